// "Halvistor NAND": the image block for block, a bad block replaced by a
// good block of the area that starts above the image (R0 = D - M - 5,
// M the maximum of bad blocks), and five table blocks in the five highest
// good blocks of the device: three copies of a bad-block table (BBT, two
// bits per block, 11 good, 00 bad) and two of a bad-block map (BBM, one
// 16-bit entry per block: replacement - R0, 0xFFFF for none). Each table
// page carries a 3-byte Hamming code per 512 bytes; its first page a marker
// naming the copy in the last four spare bytes.
//
//   logical 0 .. I - M - 6     the image (I image blocks)
//   logical I - M - 5 .. - 1   the tables: NFI, BBT0, BBT1 (BBT), BBM0, BBM1
//                              (BBM), at the 1st .. 5th good block down from D - 1
#pragma once

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_Halvistor_NAND : public BadBlockMgr {
 public:
  static constexpr uint32_t TABLE_BLOCKS = 5;
  static const char NFI_MARKER[5];
  static const char BBT0_MARKER[5];
  static const char BBT1_MARKER[5];
  static const char BBM0_MARKER[5];
  static const char BBM1_MARKER[5];

  BBMgr_Halvistor_NAND(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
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
  int BadBlocksReadNotify() override;
  int HasSpecialBBmark() override;
  uint16_t* GetSpecialBBmark() override;
  ~BBMgr_Halvistor_NAND() override;

  virtual void MapTableGenerate();
  // The (index + 1)-th good block of the socket from R0 up.
  virtual uint32_t FindReplacement(uint32_t bad, uint32_t index, int s);
  virtual void UPDATE_BBT(uint32_t block, uint8_t* table);
  virtual void UPDATE_BBM(uint32_t block, uint8_t* table, uint32_t replacement);
  virtual void InsertTableMarker(uint32_t logical, uint8_t* page);

  void ECC_Hamming_3BYTE(const uint8_t* data, uint8_t* ecc, uint8_t word_bytes);

 protected:
  uint32_t FirstTableGet() const { return m_img_blocks - m_blk_bad_max - TABLE_BLOCKS; }
  uint32_t ReplaceStartGet() const { return m_dev_blocks - m_blk_bad_max - TABLE_BLOCKS; }
  // The special-mark codes and their three parameters.
  void SpecialMarkTableBuild();
  // The page's sector codes and, on page 0, its marker.
  void TablePageFinish(uint32_t logical, uint32_t page, uint8_t* buf);

  uint32_t m_dwBbmPages;
  uint32_t m_dwBbtPages;
  uint8_t* m_pBbmTable[MAX_SOCKET_NUM];
  uint8_t* m_pBbtTable[MAX_SOCKET_NUM];
  uint8_t* m_pServePage[MAX_SOCKET_NUM];
  uint8_t* m_pBlankPage;
  uint16_t* m_pSpecialBBMark;
  uint32_t m_dwTableBlk[MAX_SOCKET_NUM][TABLE_BLOCKS];  // physical copies, lowest logical first
  bool m_bMapped;
};
