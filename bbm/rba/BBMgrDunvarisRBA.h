// "Dunvaris RBA style": bad blocks of the image replaced one for one by
// blocks counted down from the next block of the reserved area (the lowest
// bad block by N - 1, the next by N - 2, ...), and block 0 of each socket
// carrying the device information (page 0) and the remap pairs (page 30 of
// 512-byte pages at byte 0, page 63 of 2048-byte pages at byte 1024), each
// with a sector code and CRC byte in the spare area. A device programmed
// before gives its bad blocks back from that table.
//
// Table page (all 0xFF first), 32-bit words in the "Data Swap Mode" order:
//   68  device ID x 256 + maker ID     72  main words x pages per block
//   76  blocks x main words x pages    104 maximum bad blocks
//   108 byte offset of the pairs in block 0 (main bytes)
//   132 main bytes per page            176 + 4i  bad block i x 65536 + its replacement
#pragma once

#include "bbm/framework/BadBlockMgr.h"

class BBMgrDunvarisRBA : public BadBlockMgr {
 public:
  BBMgrDunvarisRBA(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                   uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                   uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                   uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window) override;
  int BadBlocksReadNotify() override;
  int BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int index, int& block, int& page) override;
  int BB_TableAnalyzeResult(int index, uint16_t* data[4]) override;
  int BB_TableGetNumPages() override;
  bool BB_GetBadBlockInfo(uint8_t* info) override;
  uint32_t ErrorBitsAllowedPerSector(int block) override;
  uint32_t TotallyErrorBitsAllowedInBlock(int block) override;
  ~BBMgrDunvarisRBA() override;
  // The start block is not used.
  virtual void BlockNumTranslate(uint32_t logical, uint32_t phys[4], uint32_t start);

 protected:
  // The page of block 0 that holds the pairs, and where they start in it;
  // false for a page size the table is not served on.
  bool PairPlaceGet(uint32_t* page, uint32_t* offset) const;
  // A 32-bit table word in the swap mode's byte order.
  void WordStore(uint8_t* at, uint32_t value) const;
  // The sector code of the 512 bytes at `sector` into the 16-byte slot.
  static void SectorSlotSet(const uint8_t* sector, uint8_t* slot);

  uint32_t m_dwManufactoryID;
  uint32_t m_dwDeviceID;
  uint32_t m_dwReservedBlks;  // R
  uint32_t m_dwReserveNext;   // N
  uint32_t m_dwDataSwapMode;
  uint32_t m_dwMaxErrorBits;
  uint32_t m_dwNoErrStart;
  uint32_t m_dwNoErrBlocks;
  uint32_t m_dwPairOffset;  // in block 0, counted in main bytes
  uint32_t* m_pdwReplaceBlk[MAX_SOCKET_NUM];
  uint8_t* m_pTablePage[MAX_SOCKET_NUM];
  uint8_t* m_pServePage[MAX_SOCKET_NUM];
  bool m_bTableRead[MAX_SOCKET_NUM];
  // Entries of the socket's list with a replacement: 0 for a refused socket.
  uint32_t m_dwNumReplaced[MAX_SOCKET_NUM];
  uint8_t* m_BadBlockInfo_p;
};
