#include "bbm/partition_skip/BBMgr_SkipMPF_V21.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip with Partition V21 style";
const char _BBFileName[] = "..\\BBMgr_Skip_Partition_V21.cpp";
const uint32_t _BBUniqueID = 0xD7;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_SkipMPF_V21::Construct;
}  // namespace

bool BBMgr_SkipMPF_V21::QueryBBScheme(BB_SUPPORT_QUERY_E code, void **answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr *BBMgr_SkipMPF_V21::Construct(BB_SCHEME_PARAMS *p) { return BBSchemeBuild<BBMgr_SkipMPF_V21>(p); }

BBMgr_SkipMPF_V21::~BBMgr_SkipMPF_V21() { dbgprintf("BBMgr_SkipMPF_V21: dtor\n"); }

void BBMgr_SkipMPF_V21::Initialize() {
  BadBlockMgr::Initialize();
  uint32_t v = SPECIAL_START_DEFAULT;
  m_special_start = m_flashapi_p->SFValueGet("KWZ: Special Range Start Block", &v) ? v : SPECIAL_START_DEFAULT;
  v = SPECIAL_END_DEFAULT;
  m_special_end = m_flashapi_p->SFValueGet("KWZ: Special Range End Block", &v) ? v : SPECIAL_END_DEFAULT;
  if (((m_special_end - m_special_start + 1u) & 1u) != 0) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "The special Range must have even number of blocks!");
    return;
  }
  SmpLayoutInitialize();
}

void BBMgr_SkipMPF_V21::PartitionFill(int s, uint32_t i, uint32_t *map, const BadBlockMgr::BadBlkTable *list,
                                      uint32_t listed) {
  const uint32_t start = m_part_start[i];
  const uint32_t end = m_part_end[i];
  const bool special = start <= m_special_start && m_special_end <= end;
  if (!special) {
    BBMgr_SkipMPF::PartitionFill(s, i, map, list, listed);
    return;
  }
  uint32_t p = start;
  uint32_t k = 0;
  while (k < listed && list[k].bad_blk < start) ++k;
  // The bounds check leaves end below the device, so l + 1 stays in the map
  // (the range ends on an even count inside the partition).
  for (int64_t l = start; l <= static_cast<int64_t>(end);) {
    if (m_special_start <= l && l <= m_special_end) {
      while (k < listed && (list[k].bad_blk == p || list[k].bad_blk == p + 1u)) {
        p += 2;
        while (k < listed && list[k].bad_blk < p) ++k;
      }
      map[l] = p;
      map[l + 1] = p + 1u;
      l += 2;
      p += 2;
    } else {
      while (k < listed && list[k].bad_blk == p) {
        ++p;
        ++k;
      }
      map[l] = p;
      ++l;
      ++p;
    }
  }
}
