/*
 * Registers the scheme and runs the inherited start-up steps in a fixed order, from the header
 * read to the FF page.
 */
#include "bbm/ftl/BBMgr_T7XX_UBIFS.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "T7XX UBIFS Style";
const char _BBFileName[] = "..\\BBMgr_T7XX_UBIFS.cpp";
const uint32_t _BBUniqueID = 0x104;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_T7XX_UBIFS::Construct;
}  // namespace

bool BBMgr_T7XX_UBIFS::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_T7XX_UBIFS::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_T7XX_UBIFS>(p); }

BBMgr_T7XX_UBIFS::~BBMgr_T7XX_UBIFS() { dbgprintf("BBMgr_T7XX_UBIFS: dtor\n"); }

void BBMgr_T7XX_UBIFS::Initialize() {
  dbgprintf("BBMgr_T7XX_UBIFS::Initialize\n");
  // Cleared before the steps below, so that none of them sees values from an earlier run.
  blankdatacheck = currentblocknum = 0;
  // The qualified name is needed: a plain Initialize() would call this method again without end.
  BadBlockMgr::Initialize();
  HeaderRead();
  RangeSet(RANGE_ASSERT);
  MapsTake();
  HeaderPagesFromImage();
  dbgprintf("UBI Loading complite\n");
  FFPageTake();
}
