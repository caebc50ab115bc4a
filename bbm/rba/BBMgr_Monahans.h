// "Monahans BBM": the image block for block; a block bad on a socket goes to
// a good block of a reserved area taken downward from its end, and the last
// page of block 0 carries the socket's relocation table, with the
// controller's 6-byte sector codes in its spare area when asked for.
#pragma once

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_Monahans : public BadBlockMgr {
 public:
  BBMgr_Monahans(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                 uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                 uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                 uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window) override;
  int BadBlocksReadNotify() override;
  ~BBMgr_Monahans() override;
  // The start block is not used.
  virtual void BlockNumTranslate(uint32_t logical, uint32_t phys[4], uint32_t start);

 protected:
  // The reserve parameters, the removal of the top blocks from the program
  // range and the per-socket buffers.
  void ReserveParamsRead();
  // The table page's spare bytes after the image's were copied behind the
  // table.
  virtual void TablePageEccUpdate(uint8_t* page);

  uint32_t m_dwReservedBlks;  // R
  uint32_t m_dwReserveEnd;    // E: the reserved area is E - R .. E - 1
  bool m_bUpdateECC;
  bool m_bForceFillFF;        // pages P - 24 .. P - 2 of block 0 stay erased
  uint32_t* m_pdwReplaceBlk[MAX_SOCKET_NUM];
  uint8_t* m_pTablePage[MAX_SOCKET_NUM];
  // Entries of the socket's list that have a replacement: 0 for a socket
  // refused for too many bad blocks, whose list outgrows its array.
  uint32_t m_dwNumReplaced[MAX_SOCKET_NUM];
};
