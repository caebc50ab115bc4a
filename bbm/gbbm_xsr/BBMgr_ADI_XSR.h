// "XSR with ADI solution": a boot-loader area of blocks 0..7 whose first
// "BootCode SizeBlock" blocks are programmed with the area's bad blocks
// skipped, and an XSR layout over the rest: logical block n is physical
// block n unless replaced, the locked area (8 .. unlocked start - 1)
// replaced from the top of the RBA and the unlocked area from its bottom
// above the control blocks; six control blocks as in the GBBM v2.2 line
// with the "XSRPARTI" table (version 0x00010000) and the XSR page code in
// the spare areas of pages of 1024 and 2048 main words.
#pragma once

#include "bbm/gbbm_xsr/BBMgr_GbbmV22Line.h"

class BBMgr_ADI_XSR : public BBMgr_GbbmV22Line {
 public:
  static constexpr uint32_t BOOT_BLOCKS = 8;
  static constexpr uint8_t PAGE_EMPTY_MAP = 5;  // the map header alone, shared by the sockets

  BBMgr_ADI_XSR(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                uint32_t dev_avail_max, uint32_t bb_mark_offset);
  ~BBMgr_ADI_XSR() override;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  int BadBlocksReadNotify() override;
  uint32_t PCBBufferGenerate() override;
  uint8_t* PageBufferGet(int s, uint8_t kind) override;

  // The XSR 3-byte page code of 512 bytes for the scheme's bus width.
  int GetECC(const uint8_t* data, uint8_t* ecc);

 protected:
  void InitializePartInfo() override;
  void BuffersPlace() override;
  GBBM_SIDE_E ReplacementSideGet(uint32_t block) const override;
  uint32_t LpcbNamedBlkGet(int s) const override { return m_second_LPCB_blk[s]; }
  // Kinds 0 .. 5; the empty map page (5) is built once for all sockets.
  uint8_t PageKindsGet() const override { return 6; }
  void SetSpareAreaValuesLargeDW(uint8_t* page, uint8_t* spare, uint8_t kind) override;
  // Pairs with the blank page, the partition table and the empty map.
  uint8_t* LargePcbPageCompose(int s, uint32_t k, uint32_t page) override;

 private:
  uint32_t m_dwBootLoaderBlks;
  uint8_t* m_pEmptyMapPage;
};
