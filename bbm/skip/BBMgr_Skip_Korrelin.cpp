#include "bbm/skip/BBMgr_Skip_Korrelin.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/skip/LargePageOnly.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip_Korrelin";
const char _BBFileName[] = "..\\BBMgr_Skip_Korrelin.cpp";
const uint32_t _BBUniqueID = 0x58;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_Korrelin::Construct;

constexpr uint32_t kRefusedBlocks = 10;
}  // namespace

bool BBMgr_Skip_Korrelin::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_Korrelin::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Skip_Korrelin>(p); }

BBMgr_Skip_Korrelin::~BBMgr_Skip_Korrelin() { dbgprintf("BBMgr_Skip_Korrelin: dtor\n"); }

const char* BBMgr_Skip_Korrelin::RefusingClassGet() const { return "BBMgr_Skip_Korrelin"; }

void BBMgr_Skip_Korrelin::Initialize() {
  dbgprintf("BBMgr_QuostelMP::Initialize ()\n");
  BadBlockMgr::Initialize();
  if (m_spare_sz != LARGE_PAGE_SPARE_WORDS) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, LARGE_PAGE_ONLY_TEXT);
    return;
  }
  m_refused_start = 0;
  m_refused_count = kRefusedBlocks;
}
