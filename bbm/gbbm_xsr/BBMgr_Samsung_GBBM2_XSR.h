// "Samsung GBBM2 XSR": the Samsung GBBM2 layout with a partition table for
// the target's XSR layer in the locked PCB block ("PARTI" and three zeros,
// the main area's rest 0x00), the locked map page headed FE FC 00 00, and
// on pages of 1024 main words composite control pages with the software
// ECC of each sector (ECC_GenM over the sector's bytes pair-swapped and
// then reversed in 4-byte groups, its words exchanged in the slot).
#pragma once

#include "bbm/gbbm_xsr/BBMgr_Gbbm2Line.h"
#include "bbm/gbbm_xsr/XsrPartitionTable.h"

class BBMgr_Samsung_GBBM2_XSR : public BBMgr_Gbbm2Line {
 public:
  BBMgr_Samsung_GBBM2_XSR(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                          uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                          uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                          uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);
  ~BBMgr_Samsung_GBBM2_XSR() override;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  uint32_t PCBBufferGenerate() override;
  uint8_t* PageBufferGet(int s, uint8_t kind) override;

  uint32_t PartitionNumGet() const { return m_partition_num; }

 protected:
  void InitializePartInfo();
  const uint8_t* LockedMapHeaderGet() const override;
  void PagesClear(int s) override;
  void PageBuild(int s, uint8_t kind, uint8_t* page) override;
  void SpareAreaFill(uint8_t* page, uint8_t kind) override;
  void SmallPagesGet(uint32_t k, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                     ImagePageInfo& window) override;
  void LargePagesGet(uint32_t k, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                     ImagePageInfo& window) override;

 private:
  // The code of the composed page's four sectors into their spare slots.
  void CompositeEccPut(uint8_t* page);

  uint8_t m_ucDevWordBits;
  uint32_t m_partition_num;
  XsrPartitionTable m_part;
  uint8_t* m_pPartTablePage[MAX_SOCKET_NUM];
  uint8_t* m_pMarkedBlankPage;  // the blank page marked 01 F8 00 00 at bytes 4..7 and FE in spare byte 4
  uint8_t* m_pEmptyMapPage[2];  // the unlocked and the locked map header alone
};
