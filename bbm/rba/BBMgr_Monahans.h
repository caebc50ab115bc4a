// "Monahans BBM": the image block for block; a block bad on a socket goes to
// a good block of a reserved area taken downward from its end, and the last
// page of block 0 carries the socket's relocation table, with the
// controller's 6-byte sector codes in its spare area when asked for.
//
// The family's variants and the boot-ROM scheme keep this layout and differ
// in the table page's spare codes, their parameters and checks: the
// protected operations below are where they differ.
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
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window) override;
  int BadBlocksReadNotify() override;
  ~BBMgr_Monahans() override;
  // The start block is not used.
  virtual void BlockNumTranslate(uint32_t logical, uint32_t phys[4], uint32_t start);

 protected:
  // The debug lines of Initialize and of the destructor.
  void DebugTextsSet(const char* init, const char* dtor);
  // The main-area sizes whose table-page codes fit the 64-byte spare area
  // (at most four sectors for the sector codes).
  virtual bool MainBytesAccepted(uint32_t main_bytes) const;
  // After the framework's initialisation, before the spare-size check.
  virtual void EarlyParamsRead() {}
  // The reserve parameters, then the range and the buffers.
  void ReserveParamsRead();
  // Right after "Spare area" was read.
  virtual void SpareParamsRead() {}
  // The removal of the top R blocks from the program range and the
  // per-socket buffers.
  void ReserveRangeAndBuffersTake();
  // The check of the new devices after the framework's; 1 when the host
  // asked to stop.
  virtual int DevicesCheck() { return 0; }
  // Before a socket's table is built.
  virtual void SocketDebugPost(int /*s*/) {}
  // The replacement of each of the socket's n listed blocks.
  virtual void ReplaceBlocksAssign(const BadBlkTable* list, uint32_t n, uint32_t* replace);
  // A bus word size the table cannot be written for.
  virtual void TableWordSizeRefused();
  // The table page's spare bytes after the image's were copied behind the
  // table.
  virtual void TablePageEccUpdate(uint8_t* page);
  // The places of the device's on-chip code, bytes 8..15 of each sector's
  // 16 spare bytes, left 0xFF for it.
  void OnChipEccPlacesFill(uint8_t* page) const;

  const char* m_szInitText;
  const char* m_szDtorText;
  uint32_t m_dwReservedBlks;  // R
  uint32_t m_dwReserveEnd;    // E: the reserved area is E - R .. E - 1
  bool m_bUpdateECC;
  bool m_bForceFillFF;  // pages P - 24 .. P - 2 of block 0 stay erased
  uint32_t* m_pdwReplaceBlk[MAX_SOCKET_NUM];
  uint8_t* m_pTablePage[MAX_SOCKET_NUM];
  // Entries of the socket's list that have a replacement: 0 for a socket
  // refused for too many bad blocks, whose list outgrows its array.
  uint32_t m_dwNumReplaced[MAX_SOCKET_NUM];
};
