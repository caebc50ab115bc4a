// "File System style": the last m_blk_bad_max blocks of the device are a
// reserved area; every listed bad block is replaced one for one by the
// next good block of it, and the (bad block, replacement) pairs, 16-bit
// little-endian, follow the first eight bytes of the image's page 0 of
// block 0, where the target's file system finds them; 0xFF after the last
// pair, spare area included. Logical block n is physical block n.
#pragma once

#include "bbm/framework/BadBlockMgr.h"

class BBMgrFS : public BadBlockMgr {
 public:
  static constexpr uint32_t MAP_OFFSET = 8;  // the image's own bytes before the pairs

  BBMgrFS(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max, uint32_t page_size,
          uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
          uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
          uint32_t bb_mark_offset);
  ~BBMgrFS() override;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  int BadBlocksReadNotify() override;

  // The replacements and each socket's map; 1 when the host chose to stop.
  uint32_t BMPBufferGenerate();

 private:
  uint32_t m_usRBAStartNo;
  uint32_t m_usRBABlkAmount;
  uint32_t m_dwPageBytes;
  uint8_t* m_pFSMap[MAX_SOCKET_NUM];
  uint8_t* m_pFSMapPage0[MAX_SOCKET_NUM];
};
