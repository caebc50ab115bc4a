// "ADI With Zelfs System": an 8-block boot area at the start whose blocks
// are skip-mapped (logical blocks 0..7 through the boot map, the first
// "BootCode SizeBlock" of them programmed), and a reserved area of R = M +
// N blocks at the end ("Zelfs Version" N map blocks, 0 taken as 2): the
// first N good blocks are the map blocks, the logical blocks L .. L + N - 1
// after the image (L = image blocks - R); bad blocks are replaced from the
// top down. Every map block carries the Zelfs map pages of the reserved
// map, ceil(R / 120) of them, with a running sequence number and the XSR
// page code in the spare area.
#pragma once

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_ADI_Zelfs : public BadBlockMgr {
 public:
  static constexpr uint32_t BOOT_AREA_BLOCKS = 8;

  BBMgr_ADI_Zelfs(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                  uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                  uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                  uint32_t dev_avail_max, uint32_t bb_mark_offset);
  ~BBMgr_ADI_Zelfs() override;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  uint32_t NumWordsProgPerPageGet(uint32_t block, uint32_t page) override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  int BadBlocksReadNotify() override;
  void NewImageDataNotify() override;

  // The map blocks and the reserved map of every socket; 1 when the host
  // chose to stop.
  virtual uint32_t BMPBufferGenerate();

  // The XSR 3-byte page code of 512 bytes for the scheme's bus width.
  void MakeECC(const uint8_t* data, uint8_t* ecc);

  uint32_t MapBlkGet(int s, uint32_t k) const { return m_pMapBlk[s] ? m_pMapBlk[s][k] : 0; }
  uint32_t RsvMapEntryGet(int s, uint32_t i) const { return m_pRsvMap[s] ? m_pRsvMap[s][i] : 0; }

 private:
  void BootLoaderBlockMapGenerate();
  // Spare bytes 0..15 of a map page (the rest 0xFF).
  void SetSpareAreaValues(uint8_t* page, uint8_t* spare);
  // Exchanges the bytes of every 16-bit word of a page when the bus asks for it.
  void SwapEndianBuff(uint8_t* page);
  // Page p of socket s's map pages, with its sequence number.
  uint8_t* MapPageBuild(int s, uint32_t p, uint32_t sequence);
  uint32_t MapPagesGet() const;

  uint32_t m_usRBAStartNo;
  uint32_t m_usRBABlkAmount;
  uint32_t m_dwLogicalBlks;
  uint32_t m_dwPageBytes;
  uint32_t* m_pRsvMap[MAX_SOCKET_NUM];
  uint8_t* m_pBlankPage;
  uint8_t* m_pMapPage[MAX_SOCKET_NUM];
  uint32_t* m_pBootMap[MAX_SOCKET_NUM];
  uint32_t* m_pMapBlk[MAX_SOCKET_NUM];
  uint32_t m_dwBootAreaBlks;
  uint32_t m_dwBootLoaderBlks;
  uint32_t m_dwMapBlkCnt;
};
