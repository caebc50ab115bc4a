#include "bbm/skip/BBMgr_ZoneSkip.h"

#include <cstdio>

void BBMgr_ZoneSkip::ZoneCountSet() { m_zone_count = static_cast<uint16_t>(m_dev_blocks / ZONE_BLOCKS); }

void BBMgr_ZoneSkip::ZoneCountCheck() {
  if (m_zone_count == 0)
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Device does not contain the correct number of blocks for this method");
}

void BBMgr_ZoneSkip::ZoneWalk(uint32_t zone, uint32_t candidate, uint32_t phys[4]) {
  SkipWalkAll(candidate, phys, zone * ZONE_BLOCKS, false);
}

int BBMgr_ZoneSkip::ZoneBadBlocksCheck(uint32_t limit) {
  int result = 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const BadBlkTable* list = m_bad_blk_tbl[s];
    if (!list) continue;
    for (uint32_t z = 0; z < m_zone_count; ++z) {
      const uint32_t first = z * ZONE_BLOCKS;
      uint32_t count = 0;
      for (uint32_t i = 0; i < m_num_bad_listed[s]; ++i)
        if (first <= list[i].bad_blk && list[i].bad_blk < first + ZONE_BLOCKS) ++count;
      if (count <= limit) continue;
      // This message numbers the socket by its index plus one.
      char text[80];
      std::snprintf(text, sizeof text, "Too many bad blocks in DUT%d (Zone %d: %d blks)", s + 1, static_cast<int>(z),
                    static_cast<int>(count));
      if (m_flashapi_p) {
        m_flashapi_p->EvtLogPost(text);
        if (m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1) == 0) result = 1;
      }
      break;
    }
  }
  return result;
}
