// "YUQ NAND Training": a reserved area of "Bad Block Table Size" + 2
// blocks at the end of the device; bad blocks of the image area replaced
// one for one from its bottom up, and two copies of a table block in the
// last two good blocks (the image's logical blocks D - 1 and D - 2): page 0
// carries at bytes 12..13 the first reserved block not handed out, page 3
// the bit-mask table of the bad blocks (bit b mod 8 of byte b / 8 clear
// for a bad block), pages 4 on the list of the bad blocks (16-bit LE, then
// 0xFF), half a main area a page; each over the image's own page, with the
// bit-position parity code of pages of more than 512 main words in bytes
// 8..15 of each spare slot.
#pragma once

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_MTK_YUQ : public BadBlockMgr {
 public:
  static constexpr uint32_t TABLE_COPIES = 2;
  static constexpr uint32_t NEXT_REPL_AT = 12;  // page 0 bytes 12..13
  static constexpr uint32_t BIT_MASK_PAGE = 3;
  static constexpr uint32_t LIST_FIRST_PAGE = 4;

  BBMgr_MTK_YUQ(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                uint32_t dev_avail_max, uint32_t bb_mark_offset);
  ~BBMgr_MTK_YUQ() override;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  uint32_t NumWordsProgPerPageGet(uint32_t block, uint32_t page) override;
  uint32_t NumWordsReadPerPageGet(uint32_t block, uint32_t page) override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  int BadBlocksReadNotify() override;
  void NewImageDataNotify() override;

  // The table blocks and the replacements; 1 when the host chose to stop.
  virtual uint32_t CalculateReplacementBlks();
  // The bit-position parity code of the page's 2048 main bytes into bytes
  // 8..15 of its four spare slots.
  void UpdateECCLargeBlk(uint8_t* page, uint8_t* spare);

  uint32_t TableBlkGet(int s, int copy) const { return m_dwTableBlk[s][copy]; }
  uint32_t NextReplGet(int s) const { return m_dwNextRepl[s]; }

 private:
  // Pages of the list: half a main area each.
  uint32_t ListPagesGet() const;

  uint32_t m_usRBAStartNo;
  uint32_t m_usRBABlkAmount;
  uint32_t m_usUBAStartNo;
  uint32_t m_usBitMaskSize;
  uint32_t m_usBBTSize;
  uint32_t m_dwPageBytes;
  uint32_t m_dwNextRepl[MAX_SOCKET_NUM];
  uint32_t m_dwLogicalBlks;
  uint8_t* m_pBBT[MAX_SOCKET_NUM];
  uint8_t* m_pBitMask[MAX_SOCKET_NUM];
  uint8_t* m_pPageBuf[MAX_SOCKET_NUM];
  uint32_t m_dwTableBlk[MAX_SOCKET_NUM][TABLE_COPIES];
};
