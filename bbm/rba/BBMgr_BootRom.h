// "Boot Rom": the Monahans layout (relocation table in the last page of
// block 0) for targets whose boot ROM checks the boot-ROM BCH code on the
// table page and whose reserved area may sit anywhere ("RBA area: Start
// block", "RBA area: Number of blocks") and be filled from its top down
// or from its start up ("Reserved block direction"). The table page always
// carries the code; no page of block 0 is left erased.
#pragma once

#include "bbm/rba/BBMgr_Monahans.h"

class BBMgr_BootRom : public BBMgr_Monahans {
 public:
  BBMgr_BootRom(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;

 protected:
  void SocketDebugPost(int s) override;
  void ReplaceBlocksAssign(const BadBlkTable* list, uint32_t n, uint32_t* replace) override;
  void TableWordSizeRefused() override;
  void TablePageEccUpdate(uint8_t* page) override;

  uint32_t m_dwReserveStart;  // S
  bool m_bTopDown;
};
