// "Skip BBT MPF KQ51ECC HCC": a sibling of "Skip BBT MPF BCH18 STM" for a
// target file system that reads
//   - an MTD-style table without code in page 0 of each socket's two
//     highest good blocks: the map in the main area, "Bbt0" (logical
//     D - 1) or "1tbB" (D - 2) at spare bytes 12..15 and the version 01 at
//     spare byte 16;
//   - the block header 85 19 03 20 08 00 00 00 at spare bytes 12..19 of
//     page 0 of every other good block: over the image's own page 0 in the
//     blocks with data, in an otherwise erased page 0 elsewhere.
// So the whole device is programmed: blocks the partition rules leave out
// get their page 0 only. Past each partition's data its logical blocks
// follow on without skipping up to the partition's End; the blocks outside
// every partition map one to one up to D - 5, as do D - 4 and D - 3 unless
// they hold a table. A map entry 0 (for a block other than 0) means no
// block: a bad one, or one past the partition.
//
// Read-back: page 0 of D - 1 .. D - 4; the signature is looked for at main
// bytes + "Spare area size in data file", which must leave its four bytes
// inside the page.
#pragma once

#include <cstdint>

#include "bbm/page_bbt/BBMgr_Skip_BBT_MPF_BCH18_STM.h"

class BBMgr_Skip_BBT_MPF_KQ51ECC_HCC : public BBMgr_Skip_BBT_MPF_BCH18_STM {
 public:
  static constexpr uint32_t WORKSPACE_MIN = 0x200000;

  BBMgr_Skip_BBT_MPF_KQ51ECC_HCC(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                                 uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                 uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                                 uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  int BadBlocksReadNotify() override;
  int BB_TableQueryPage(int index, int& block, int& page) override;
  int BB_TableAnalyzeResult(int index, uint16_t* data[4]) override;
  // Returns the range record to the host.
  ~BBMgr_Skip_BBT_MPF_KQ51ECC_HCC() override;

 protected:
  uint64_t WorkSpaceNeeded() override;

 private:
  // The block header at spare bytes 12..19 of `page`.
  void BlockHeaderPut(uint8_t* page);
  // Where the block-header page and the patched data page 0 are built.
  uint8_t* HeaderPageGet();
  uint8_t* DataPageGet();

  uint32_t m_sig_pos;    // page byte of the signature the read-back looks at
  uint8_t* m_pRangeSel;  // D bytes: 1 = in the range by the partition rules
};
