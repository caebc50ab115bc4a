#include "bbm/skip/BBMgr_Skip_PRA.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/skip/LargePageOnly.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip Bad Blocks within PrivateArea";
const char _BBFileName[] = "..\\BBMgr_Skip_PRA.cpp";
const uint32_t _BBUniqueID = 0x6B;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_PRA::Construct;

constexpr uint32_t kDefaultPrivateBlocks = 33;
}  // namespace

bool BBMgr_Skip_PRA::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_PRA::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Skip_PRA>(p); }

BBMgr_Skip_PRA::~BBMgr_Skip_PRA() { dbgprintf("BBMgr_Skip_PRA: dtor\n"); }

void BBMgr_Skip_PRA::Initialize() {
  dbgprintf("BBMgr_Skip_PRA::Initialize ()\n");
  BadBlockMgr::Initialize();
  if (m_spare_sz != LARGE_PAGE_SPARE_WORDS) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, LARGE_PAGE_ONLY_TEXT);
    return;
  }
  m_private_blocks = kDefaultPrivateBlocks;
  uint32_t blocks = m_private_blocks;
  if (!m_flashapi_p->SFValueGet("Blocks of Private Area", &blocks)) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Missed Special Feature 'Blocks of Private Area'");
    return;
  }
  // A refused size is not kept: the area stays at its default.
  const uint32_t room = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
  if (blocks > room) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "the value of 'Blocks of Private Area' is over range!");
    return;
  }
  m_private_blocks = blocks;
  dbgprintf("Blocks of Private Area=#%d\n", static_cast<int>(m_private_blocks));
}

int BBMgr_Skip_PRA::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  BlockNumTranslate(logical, phys, 0);
  return 0;
}

void BBMgr_Skip_PRA::BlockNumTranslate(uint32_t logical, uint32_t phys[4], uint32_t start) {
  SkipWalkAll(logical, phys, start, false);
}

uint32_t BBMgr_Skip_PRA::NumBlocksProgGet() { return m_img_blocks < m_private_blocks ? m_img_blocks : m_private_blocks; }

uint32_t BBMgr_Skip_PRA::NumBlocksReadGet() { return NumBlocksProgGet(); }
