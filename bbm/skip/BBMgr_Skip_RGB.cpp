#include "bbm/skip/BBMgr_Skip_RGB.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/skip/LargePageOnly.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip with Required Good Blocks";
const char _BBFileName[] = "..\\BBMgr_Skip_RGB.cpp";
const uint32_t _BBUniqueID = 0x5E;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_RGB::Construct;
}  // namespace

bool BBMgr_Skip_RGB::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_RGB::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Skip_RGB>(p); }

BBMgr_Skip_RGB::~BBMgr_Skip_RGB() { dbgprintf("BBMgr_Skip_RGB: dtor\n"); }

const char* BBMgr_Skip_RGB::RefusingClassGet() const { return "BBMgr_Skip_RGB"; }

void BBMgr_Skip_RGB::Initialize() {
  dbgprintf("BBMgr_QuostelMP::Initialize ()\n");
  BadBlockMgr::Initialize();
  if (m_spare_sz != LARGE_PAGE_SPARE_WORDS) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, LARGE_PAGE_ONLY_TEXT);
    return;
  }
  // The framework's parameters of the same names, here required.
  if (!m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_start, &m_refused_start)) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Missed Special Feature 'Required good block area: Start block'");
    return;
  }
  if (!m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_size, &m_refused_count)) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Missed Special Feature 'Required good block area: Number of blocks'");
    return;
  }
  dbgprintf("RequiredGood Block start=#%d, Number of Required good block=#%d\n", static_cast<int>(m_refused_start),
            static_cast<int>(m_refused_count));
}
