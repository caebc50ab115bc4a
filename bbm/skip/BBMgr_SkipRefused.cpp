#include "bbm/skip/BBMgr_SkipRefused.h"

#include "platform/ose.h"

int BBMgr_SkipRefused::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  BlockNumTranslate(logical, phys, 0);
  return 0;
}

void BBMgr_SkipRefused::BlockNumTranslate(uint32_t logical, uint32_t phys[4], uint32_t start) {
  SkipWalkAll(logical, phys, start, false);
}

uint32_t BBMgr_SkipRefused::NumBlocksProgGet() { return SkipBlocksGet(); }

uint32_t BBMgr_SkipRefused::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_SkipRefused::ReportBadBlock(uint16_t socket_mask, uint32_t block) {
  if (!m_initialized) {
    ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, "not intialized");
    return 1;
  }
  const uint64_t first = m_refused_start;
  const bool refused = first <= block && block < first + m_refused_count;
  int result = 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint16_t bit = static_cast<uint16_t>(1u << s);
    if (!(socket_mask & bit)) continue;
    if (!refused) {
      BadBlockMgr::ReportBadBlock(bit, block);
      continue;
    }
    dbgprintf("%s::ReportBadBlock() ERROR:  badblk#%d found within the block#%d~#%d is not allowed\n",
              RefusingClassGet(), static_cast<int>(block), static_cast<int>(m_refused_start),
              static_cast<int>(m_refused_start + m_refused_count - 1));
    // The address names the block and, in its page bits, 2048.
    if (m_flashapi_p && m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(bit),
                                                    block * 4096u + 2048u, 0) == 0)
      result = 1;
  }
  return result;
}
