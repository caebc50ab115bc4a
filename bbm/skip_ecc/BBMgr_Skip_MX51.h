// "Skip_MX51": for 4096 + 224-byte-page targets that boot from the boot
// structure kept in pages 0 to 3 of each of the device's last four blocks
// and read their bad-block list from a "BADT" page named by the structure.
// The image holds the four structure pages at the start of its block device
// blocks - 4; they are read into the host's work space at Initialize and,
// after each detection, copied per socket with the structure's block
// numbers made physical, the socket's bad-block count filled in and the
// codes of sectors 0 and 1 of page 0 recomputed. The copy goes into the
// socket's four highest good blocks; every other block skips bad blocks
// upward. Page 0 of the "BADT" block gets the socket's bad-block list.
//
// Page frame: eight sectors of 538 bytes (512 data, 12 further coded bytes,
// 14 code bytes of the 8-bit BCH) and 16 trailing bytes.
#pragma once

#include "bbm/skip_ecc/BBMgr_BootStructSkip.h"

class BBMgr_Skip_MX51 : public BBMgr_BootStructSkip {
 public:
  // Reads "Bad Block Marker Offset": 0, 2 and 3 ask for mark offsets 0, 96
  // and 183, only on a 4096-word main area.
  BBMgr_Skip_MX51(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                  uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                  uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                  uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // The framework's, the page geometry, the maps, the program range, the
  // structure pages read from the image (signature checked), the "BADT"
  // block, the mark table and the page buffers.
  void Initialize() override;
  // Pages 0 to 3 of the four boot blocks from the socket's copy; page 0 of
  // the "BADT" block with the socket's list.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  // The framework's judgement, then the maps and the patched copies.
  int BadBlocksReadNotify() override;
  int HasSpecialBBmark() override;
  uint16_t* GetSpecialBBmark() override;
  ~BBMgr_Skip_MX51() override;

  static constexpr uint32_t NO_BADT_BLOCK = 0xFFFFFFFFu;
  // The logical block whose page 0 is the "BADT" page; NO_BADT_BLOCK when
  // the structure names none.
  uint32_t BadtBlockGet() const { return m_badt_block; }

 private:
  void MarkTableBuild();
  // Fills socket s's "BADT" page buffer from the image page; false when the
  // host's answer to a failure report stops the operation.
  bool BadtPageBuild(int socket, const uint8_t* image_page);

  uint32_t m_spare_bytes;
  uint16_t* m_special_bbmark_p;
  uint32_t m_badt_block;
  uint8_t* m_page_buf[MAX_SOCKET_NUM];
};
