// "Multi-Partition w NFC an BBT" (0xa0): up to 16 job-given partitions, each
// programmed from its Start with the socket's bad blocks skipped inside it
// (blocks outside every partition have no place), and a two-bit-per-block
// table (MtdStyleBbt) in page 0 of every programmed block from the start of
// the last used partition on (none when only partition 1 is used). The page
// is the i.MX NAND flash controller's interleaved page (NfcTablePage): the
// map in the units' data areas (map byte j at j + 16 (j / 512)), the record
// in unit 0's spare with the controller's code behind it, and on devices of
// more than 2048 blocks the code of every further unit the map reaches;
// everything else 0xFF. On a 16-bit bus the record's bytes are exchanged in
// pairs (62 42 30 74 FF 01 FF).
//
// The pages are built once per power-up, when the bad blocks are known. The
// algorithm reads the factory marks itself (with the scheme's mark table:
// spare byte 0 and 53, or spare words 0 and 5) and fills bad blocks with
// zeros.
#pragma once

#include <cstdint>

#include "bbm/skip/BBMgr_QualcommPartitions.h"

class BBMgr_NFC_GMPF_LinBBT : public BBMgr_QualcommPartitions {
 public:
  BBMgr_NFC_GMPF_LinBBT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                        uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                        uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                        uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  // The map entry of every socket; 40 when one has no block.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  void BlockNumTranslate(uint32_t logical, uint32_t phys[4], uint32_t start) override;
  // Page 0 of a block from the table block on: the socket's table page.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  // The framework's checks, then the table pages and the maps.
  int BadBlocksReadNotify() override;
  int FillBadBlocksWithZeros() override;
  int HasSpecialBBmark() override;
  void MapBlocks() override;
  ~BBMgr_NFC_GMPF_LinBBT() override;

 protected:
  static constexpr uint32_t MARK8_SECOND = 53;
  static constexpr uint32_t MARK16_SECOND = 5;

  // Socket s's table page into its buffer.
  void TablePageBuild(int s);

  uint32_t m_bbt_block;  // first block with the table page; m_dev_blocks = none
  uint8_t* m_bbt_page_buf[MAX_SOCKET_NUM];
};
