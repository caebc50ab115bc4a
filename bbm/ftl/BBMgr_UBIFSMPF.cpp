#include "bbm/ftl/BBMgr_UBIFSMPF.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "UBIFS Multiple Partition Style";
const char _BBFileName[] = "..\\BBMgr_UBIFSMPF.cpp";
const uint32_t _BBUniqueID = 0x11a;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_UBIFSMPF::Construct;
}  // namespace

bool BBMgr_UBIFSMPF::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_UBIFSMPF::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_UBIFSMPF>(p); }

BBMgr_UBIFSMPF::~BBMgr_UBIFSMPF() { dbgprintf("BBMgr_UBIFSMPF: dtor\n"); }

void BBMgr_UBIFSMPF::Initialize() {
  dbgprintf("BBMgr_UBIFSMPF::Initialize\n");
  BadBlockMgr::Initialize();
  HeaderRead();
  RangeSet(RANGE_OVERFLOW);
  MapsTake();
  HeaderPagesFromImage();
  dbgprintf("UBI Loading complete\n");
  FFPageTake();
}

void BBMgr_UBIFSMPF::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                 ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  uint32_t i = UBI_MAX_PARTITIONS;
  if (block == 0) {
    if (m_bOverflow) i = m_dwOverflowPart;
  } else if (block >= m_tot_real_img_blks && block < m_tot_img_blks) {
    i = FillerOwnerGet(block);
  }
  if (i == UBI_MAX_PARTITIONS) {
    UnmappedLeftOut(block, mode, data);
    return;
  }
  PagesSet(block, page == 0 ? m_pUbiPage[i] : nullptr, mode, data);
  if (page == 0)
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
      if (!data[s])
        dbgprintf("Skip to program on skt %d: block_num == %d && page_num == %d\n", s, static_cast<int>(block),
                  static_cast<int>(page));
}
