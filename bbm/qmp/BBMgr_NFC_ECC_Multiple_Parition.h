// "NFC MPF": the generic multi-partition scheme with a fixed bad-block-mark
// code table of its own for every page size (spare entries 0 and 53 on an
// 8-bit bus, 0 and 5 on a 16-bit bus), and bad blocks filled with zeros
// whenever a job programs. The generic table is still built by Initialize
// but never handed out.
#pragma once

#include "bbm/skip/BBMgr_GenericMPF.h"

class BBMgr_NFC_ECC_Multiple_Parition : public BBMgr_GenericMPF {
 public:
  static constexpr uint32_t NFC_MARK_ENTRIES = 64;

  // Raises 553 for a bus width other than 8 or 16 bits.
  BBMgr_NFC_ECC_Multiple_Parition(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                  uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p,
                                  uint8_t dev_word_bits, uint32_t die_avail_start, uint32_t die_img_start,
                                  uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
                                  uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  int HasSpecialBBmark() override;
  uint16_t* GetSpecialBBmark() override;
  int FillBadBlocksWithZeros() override;
  ~BBMgr_NFC_ECC_Multiple_Parition() override;

 private:
  uint16_t* m_nfc_bbmark_p;  // NFC_MARK_ENTRIES entries from the heap
};
