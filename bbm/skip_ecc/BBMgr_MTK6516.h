// "MTK Android Nand Writer 6516": the skip scheme's layout plus one logical
// block after the image, the re-mark block. It always lands in the last
// physical block of the device and carries the re-mark record the target
// looks for: marker pages with the text of MARK and a 0x00 mark byte in the
// spare area, and on the last page the socket's bad blocks as 32-bit
// big-endian words. Erase goes through the scheme's translation, so the
// re-mark block is erased with the image's blocks.
//
// The re-mark block is not tested: it is the last physical block even when
// that block is bad or the last image block reaches it.
#pragma once

#include "bbm/skip/BBMgr_Skip.h"

class BBMgr_MTK6516 : public BBMgr_Skip {
 public:
  // The marker text with its terminating 0x00: 41 bytes.
  static const char MARK[41];

  BBMgr_MTK6516(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // "BB: mark position", the page buffers (kept across jobs) and the
  // re-mark block added to the program range.
  void Initialize() override;
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  // The skip scheme's count plus the re-mark block.
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // The re-mark record in the re-mark block, image data elsewhere.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  // The framework's check; the bad-block list page is written from then on,
  // also after a refusal.
  int BadBlocksReadNotify() override;
  int NeedBBMStyleErase() override;
  ~BBMgr_MTK6516() override;
  // The re-mark block to the last physical block on every socket, any other
  // block the skip walk from `start`.
  void BlockNumTranslate(uint32_t logical, uint32_t phys[4], uint32_t start) override;
  // Swaps the bytes of each pair from the start while the pair's first
  // index is below `count` (41 swaps bytes 0 to 41).
  virtual void SwapBuff(uint8_t* buffer, uint32_t count);

 protected:
  void MarkerPageFill(uint8_t* page);
  void ListPageFill(int socket);

  uint16_t m_usRemarkBlock;
  bool m_bSetBBTable;
  uint32_t m_dwBBMarkPos;
  uint8_t* m_pPageBuf[MAX_SOCKET_NUM];  // m_page_sz_bytes each, zero when taken
};
