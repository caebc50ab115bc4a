// "Skip_MX31": for targets that boot from the boot structure kept in pages 0
// to 7 of each of the device's last four blocks. The image holds those
// eight pages at the start of its block device blocks - 4; they are read
// into the host's work space at Initialize and, after each detection,
// copied per socket with the structure's block numbers made physical, the
// socket's bad-block count filled in and the sector codes of pages 0 to 2
// recomputed. The copy goes into the socket's four highest good blocks;
// every other block skips bad blocks upward. The blocks between the
// upward range and the boot blocks are kept out of the program range.
#pragma once

#include "bbm/skip_ecc/BBMgr_BootStructSkip.h"

class BBMgr_Skip_MX31 : public BBMgr_BootStructSkip {
 public:
  // Reads "Bad Block Marker Offset": 1 asks for mark offset 48, only on a
  // 2048-word main area.
  BBMgr_Skip_MX31(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                  uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                  uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                  uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // The framework's, then the maps, the program range, and the structure
  // pages read from the image (signature checked).
  void Initialize() override;
  // Pages 0 to 7 of the four boot blocks from the socket's copy.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  // The framework's judgement, then the maps and the patched copies.
  int BadBlocksReadNotify() override;
  ~BBMgr_Skip_MX31() override;
};
