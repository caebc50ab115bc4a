// "None_IgnoreBB": the image one to one like "None", but on each socket the
// blocks that are bad there are left out: their data is dropped, not moved.
// Every set of bad blocks is accepted. Block 0 is programmed on every
// socket, bad or not.
//
// A dropped block keeps its own physical block in the translation, so a
// read shows that socket's bad block itself and never another block's data.
#pragma once

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_None_IgnoreBB : public BadBlockMgr {
 public:
  // Reads "Bad Block Marker Offset" as the mark-offset selector (1: 48 on a
  // page of 2048 main words).
  BBMgr_None_IgnoreBB(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                      uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                      uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                      uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // The framework's Initialize, then a block map per socket (kept across
  // jobs).
  void Initialize() override;
  // Raises 40 for a block beyond the device.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  // min(image blocks, device blocks).
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // The image's page, with the sockets on which the block is bad given no
  // data (DATA_MODE_SCHEME, NULL).
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  // Rebuilds the maps from the listed bad blocks; never refuses.
  int BadBlocksReadNotify() override;
  ~BBMgr_None_IgnoreBB() override;

  // Map entry of a block listed bad on its socket.
  static constexpr uint32_t kDroppedBlock = 0xFFFFFFFF;

 private:
  void MapsIdentitySet(int socket);

  uint32_t* m_pBlockMap[MAX_SOCKET_NUM];  // per socket, m_dev_blocks entries
};
