// "VOR No Map Config style": "VOR No Map style" whose bad-block limit is
// counted over the boot area alone and may be set by the job ("# of
// Allowable Bad Blocks in Boot Area", the reserved count by default).
#pragma once

#include "bbm/rba/BBMgrVOR_No_Map.h"

class BBMgrVOR_No_Map_Config : public BBMgrVOR_No_Map {
 public:
  BBMgrVOR_No_Map_Config(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                         uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                         uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                         uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  ~BBMgrVOR_No_Map_Config() override;

 protected:
  bool LimitExceeded(int s, char* text, size_t size) const override;
  void LimitRead() override;

  uint32_t m_dwAllowedBad;  // A
};
