// "Mixed style Multiple Partition" for a target with a boot area and one
// file-system partition. Physical blocks 0 to 7 form the boot area and hold
// logical blocks 0 to 3; physical blocks 8 to the device end form the
// file-system area and hold logical blocks 4 onward. Each area skips its
// own bad blocks. An area with more bad blocks than it may hold is
// reported per socket and the job goes on; the scheme refuses nothing
// beyond the framework's checks.
#pragma once

#include "bbm/skip/BBMgr_Skip.h"

class BBMgr_PyrandelSkipType : public BBMgr_Skip {
 public:
  static constexpr int AREA_COUNT = 2;  // 0 = boot area, 1 = file-system area
  static constexpr uint32_t NOT_MAPPED = 0xFFFFFFFF;

  BBMgr_PyrandelSkipType(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                         uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                         uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                         uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // Areas, the program range (boot blocks plus the file-system length) and
  // one map per socket, kept across jobs.
  void Initialize() override;
  // Entry `logical` of each socket's map; raises 40 past the map.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  using BBMgr_Skip::BlockNumTranslate;
  // min(device blocks, image blocks).
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // The framework's check, then the maps rebuilt area by area.
  int BadBlocksReadNotify() override;
  ~BBMgr_PyrandelSkipType() override;

 protected:
  // Maps one area of a socket; the bad blocks listed inside it.
  uint32_t AreaMap(int socket, int area);

  uint32_t m_dwAreaStart[AREA_COUNT];
  uint32_t m_dwAreaEnd[AREA_COUNT];  // inclusive
  uint32_t m_dwAreaBadLimit[AREA_COUNT];
  uint32_t m_dwAreaBadCnt[MAX_SOCKET_NUM][AREA_COUNT];
  uint32_t* m_pdwBlockMap[MAX_SOCKET_NUM];  // m_dev_blocks entries, NOT_MAPPED = none
};
