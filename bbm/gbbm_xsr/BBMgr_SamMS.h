// "Samsung Windows CE style": bad blocks replaced from the top of the
// device down, the replacement of every block in a block table (BBFI)
// written into the last usable block of each socket (logical block
// T = D - M - 1), and the image programmed one page early: the image's
// first page goes to page 0 of the table block, every other image page one
// page towards the start of the device.
//
// BBFI table, pages 1 .. ppb - 1 of the table block: a stream of 16-bit
// little-endian units in the main areas, each page's spare area stepped
// over: unit 0 the bad-block count, unit 1 + b block b's replacement
// (0xFFFF for a good block). A page's main area holds main bytes / 2 units
// (on a 16-bit bus its main words; an 8-bit bus gets the same byte layout,
// so that units never run across a page); a finished page carries the
// image's first spare area with make_ecc_512 of its first 512 bytes in
// spare bytes 8..10.
#pragma once

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_SamMS : public BadBlockMgr {
 public:
  static constexpr uint32_t BB_MARK_OFFSET = 2;

  struct BBFI_INFO {
    uint32_t dwTableBlk;   // physical table block: the highest good block from D - 1 down
    uint32_t dwBadCnt;     // the count written into the table
    uint32_t dwFirstRepl;  // dwTableBlk - 1, the first replacement candidate
    uint8_t* pBBFI;        // the table, (ppb - 1) pages of main + spare bytes
  };

  BBMgr_SamMS(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
              uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
              uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
              uint32_t dev_avail_max, uint32_t bb_mark_offset);
  ~BBMgr_SamMS() override;

  // Built with the bad-block mark offset 2.
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  int BadBlocksReadNotify() override;

  // The entry of `block` in a table.
  uint16_t* GetPointerToBlockInBBFI(uint16_t* table, uint32_t block);
  const BBFI_INFO& BBFIInfoGet(int s) const { return m_BBFIInfo[s]; }
  uint32_t TableLogicalBlkGet() const { return m_dwTableLogBlk; }

 private:
  // Byte offset of unit u in the table.
  uint32_t UnitOffsetGet(uint64_t u) const;
  // Gives table page k its spare area and code.
  void TablePageFinish(uint8_t* table, uint32_t k);
  // The maximum-count line and report; true when the host answered stop.
  bool BadCountRefuse(int s);

  BBFI_INFO m_BBFIInfo[MAX_SOCKET_NUM];
  uint8_t* m_pImagePage0;
  uint8_t* m_pNextPage;
  uint8_t* m_pSpareTemplate;
  uint32_t m_dwBBFISize;
  uint32_t m_dwSpareBytes;
  uint32_t m_dwUnitsPerPage;
  uint32_t m_dwTableLogBlk;  // T
};
