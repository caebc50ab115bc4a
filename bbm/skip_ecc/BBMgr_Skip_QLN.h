// "Skip QLN": the skip scheme with up to eight serial-number areas, each at
// most one page of main area long. Every non-blank image page inside an
// area is rebuilt with a 12-bit-correcting BCH code over GF(2^14) in each
// 1056-byte chunk (1024 data bytes, 32 spare bytes); the image's own spare
// bytes of those pages are replaced. Every other page is the image's.
//
// Chunk c of a rebuilt page, at page offset 1056c:
//   0..1023    the image's bytes
//   1024..1032 0xFF, part of the BCH message
//   1033..1053 the 21 parity bytes
//   1054..1055 0xFF
//
// Areas come from "QLN Partition n Start" and "QLN Partition n Size"
// (n = 1..8, all required), in main-area words over the whole device; a
// Start of all ones or a Size above one page's main area switches an area
// off.
#pragma once

#include "bbm/skip/BBMgr_Skip.h"

class BBMgr_Skip_QLN : public BBMgr_Skip {
 public:
  static constexpr int QLN_AREAS = 8;
  static constexpr int QLN_DATA_BITS = 8264;   // 1033 message bytes
  static constexpr int QLN_PARITY_BITS = 168;  // 12 errors x 14 bits
  static constexpr int QLN_CODE_BITS = QLN_DATA_BITS + QLN_PARITY_BITS;
  static constexpr uint32_t QLN_CHUNK_DATA = 1024;
  static constexpr uint32_t QLN_CHUNK_SPARE = 32;
  static constexpr uint32_t QLN_CHUNK_BYTES = QLN_CHUNK_DATA + QLN_CHUNK_SPARE;
  static constexpr uint32_t QLN_MSG_SPARE = 9;     // spare bytes inside the message
  static constexpr uint32_t QLN_PARITY_BYTES = 21;  // at spare bytes 9..29

  // One serial-number area in logical blocks and pages, both ends
  // included; all ones = off.
  struct SnArea {
    uint32_t StartBlock;
    uint32_t EndBlock;
    uint32_t StartPage;
    uint32_t EndPage;
  };

  BBMgr_Skip_QLN(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                 uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                 uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                 uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // Reads the areas; takes the buffers once.
  void Initialize() override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // A non-blank page of an area: the rebuilt page for every socket (data
  // mode 0); anything else: the image.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  ~BBMgr_Skip_QLN() override;

  // Erases the spare bytes of every chunk of `page` and fills in their
  // parity.
  void SetSpareAreaValues(uint8_t* page);
  // The parity of one chunk: message = the 1024 data bytes and spare bytes
  // 0..8; parity into spare bytes 9..29, spare bytes 30 and 31 0xFF.
  void iGenBch(const uint8_t* data, uint8_t* spare);

  const SnArea& SnAreaGet(int k) const { return SnUpdateinfo[k]; }
  // The generator: 169 words of 0 or 1, word j = coefficient of x^j.
  static const int32_t* G14_12();

 private:
  void* ErasedMemTake(uint32_t bytes);
  // True when 1056 bytes per 1024 main-area bytes fit the page.
  bool ChunksFit() const;

  uint8_t* m_pPageBuf;
  uint8_t* m_pBlankPage;
  const char* m_pszStartName[QLN_AREAS];
  const char* m_pszSizeName[QLN_AREAS];
  uint32_t m_dwSnStart[QLN_AREAS];
  uint32_t m_dwSnSize[QLN_AREAS];
  SnArea SnUpdateinfo[QLN_AREAS];
};
