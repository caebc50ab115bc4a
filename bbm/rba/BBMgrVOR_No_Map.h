// "VOR No Map style": only the boot-storage area at the start of the device
// (N blocks by the page geometry) is programmed; its last R blocks are
// reserved, and each bad block below them is replaced by a reserved block
// counted down from the end of the area, by a rule the target repeats, so
// that no map is written.
//
//   main words  pages  N     R
//   512         32     1024  32
//   2048        64     512   32
//   4096        64     256   16
#pragma once

#include "bbm/framework/BadBlockMgr.h"

class BBMgrVOR_No_Map : public BadBlockMgr {
 public:
  // One record of the boot-area table.
  struct BootArea {
    uint32_t dwMainWords;
    uint32_t dwPagesPerBlk;
    uint32_t dwBootBlocks;  // N
    uint32_t dwReserved;    // R
  };
  static const BootArea findNumBootBlocks[3];

  // Raises 40 "Device with these parameters is not found in table" for a
  // geometry the table does not hold.
  BBMgrVOR_No_Map(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                  uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                  uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                  uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  int BadBlocksReadNotify() override;
  ~BBMgrVOR_No_Map() override;

 protected:
  // The event-log line when the socket's bad blocks are more than the area
  // allows; false when they are not.
  virtual bool LimitExceeded(int s, char* text, size_t size) const;
  // The job's own limit, where the scheme has one.
  virtual void LimitRead() {}

  const char* m_szDtorText;  // the destructor's line, one per class
  uint32_t m_dwBootBlocks;   // N
  uint32_t m_dwReserved;     // R
  uint32_t* m_pdwTranslate[MAX_SOCKET_NUM];
};
