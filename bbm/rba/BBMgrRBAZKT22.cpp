/*
 * Registers the scheme under identifier 0x118 and feeds two block numbers of its own to the
 * inherited LayoutInitialize; mapping, page building and cleanup stay with BBMgrRBAZKT25.
 */
#include "bbm/rba/BBMgrRBAZKT22.h"

#include "bbm/framework/BBSchemeRegistry.h"

namespace {
const char _BBSchemeName[] = "RBAZKT22";
const char _BBFileName[] = "..\\BBMgrRBAZKT22.cpp";
const uint32_t _BBUniqueID = 0x118;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgrRBAZKT22::Construct;

const uint16_t kLayoutErrorLines[4] = {261, 264, 267, 270};
constexpr uint32_t kFirstTable = 3952;
constexpr uint32_t kRbaStart = 3968;
}  // namespace

bool BBMgrRBAZKT22::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgrRBAZKT22::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgrRBAZKT22>(p); }

// Its base writes the destructor's line.
BBMgrRBAZKT22::~BBMgrRBAZKT22() = default;

// On a 4096-block device this leaves 4096 - 3968 = 128 reserved blocks.
void BBMgrRBAZKT22::Initialize() { LayoutInitialize(kFirstTable, kRbaStart, kLayoutErrorLines); }
