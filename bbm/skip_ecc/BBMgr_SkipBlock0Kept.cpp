#include "bbm/skip_ecc/BBMgr_SkipBlock0Kept.h"

#include <cstdio>

BBMgr_SkipBlock0Kept::BBMgr_SkipBlock0Kept(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                           uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                           FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                           uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                           uint32_t dev_avail_max, uint32_t bb_mark_offset, bool bBlock0Refused)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                 die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_bBlock0Refused(bBlock0Refused) {}

int BBMgr_SkipBlock0Kept::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  BlockNumTranslate(logical, phys, 0);
  return 0;
}

void BBMgr_SkipBlock0Kept::BlockNumTranslate(uint32_t logical, uint32_t phys[4], uint32_t start) {
  if (logical == 0) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = 0;
    return;
  }
  BBMgr_Skip::BlockNumTranslate(logical, phys, start);
}

uint32_t BBMgr_SkipBlock0Kept::NumBlocksProgGet() { return SkipBlocksGet(); }

uint32_t BBMgr_SkipBlock0Kept::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_SkipBlock0Kept::BadBlocksReadNotify() {
  // With block 0 tested the judgement is the framework's, texts and reports alike.
  if (m_bBlock0Refused) return BBMgr_Skip::BadBlocksReadNotify();
  int result = 0;
  const uint64_t goodStart = m_needed_good_blk_start;
  const uint64_t goodEnd = goodStart + m_needed_good_blk_size;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint32_t n = m_num_bad_listed[s];
    const int shown = static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1));
    char text[128];
    text[0] = '\0';
    if (n > m_blk_bad_max) {
      std::snprintf(text, sizeof text, "To many bad blocks on Skt%d, need:%d blocks", shown, static_cast<int>(n + 1));
      m_num_bad_listed[s] = m_blk_bad_max;
    } else {
      for (uint32_t i = 0; i < n && m_bad_blk_tbl[s]; ++i) {
        const uint32_t b = m_bad_blk_tbl[s][i].bad_blk;
        if (b == 0) continue;  // block 0 is used bad or not
        if (goodStart <= b && b < goodEnd) {
          std::snprintf(text, sizeof text, "Bad block in Required good block area on Skt%d", shown);
          break;
        }
      }
    }
    if (text[0] == '\0' || !m_flashapi_p) continue;
    m_flashapi_p->EvtLogPost(text);
    if (m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1) == 0) result = 1;
  }
  return result;
}
