#include "bbm/ftl/BBMgr_TrelvonUBI.h"

#include <cstring>

#include "bbm/ecc/Bch4Gf14Spare521.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Trelvon UBI Style";
const char _BBFileName[] = "..\\BBMgr_TrelvonUBI.cpp";
const uint32_t _BBUniqueID = 0xfa;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_TrelvonUBI::Construct;
}  // namespace

bool BBMgr_TrelvonUBI::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_TrelvonUBI::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_TrelvonUBI>(p); }

BBMgr_TrelvonUBI::~BBMgr_TrelvonUBI() { dbgprintf("BBMgr_TrelvonUBI: dtor\n"); }

void BBMgr_TrelvonUBI::Initialize() {
  dbgprintf("BBMgr_TrelvonUBI::Initialize\n");
  blankdatacheck = currentblocknum = 0;
  BadBlockMgr::Initialize();
  HeaderRead();
  RangeSet(RANGE_ASSERT);
  MapsTake();
  for (uint32_t i = 0; i < m_dwPartitions; ++i) {
    if (!IsUbi(i)) {
      dbgprintf("UBIFSNONE[%d]\n", static_cast<int>(i));
      continue;
    }
    dbgprintf("UBI[%d]'s PartitionStart = %0X\n", static_cast<int>(i),
              static_cast<unsigned>((m_entry[i].LStart + 1) * m_pages_per_blk * m_page_sz_bytes + 24));
    // The sequence number in the controller's word order, as the image
    // stores it; reversed back, it is the UBI header's.
    uint8_t stored[4];
    ImageSeqRead(i, stored);
    dbgprintf("UBI[%d]'s img_seq = %02X%02X%02X%02X\n", static_cast<int>(i), stored[0], stored[1], stored[2],
              stored[3]);
    const uint8_t seq[4] = {stored[3], stored[2], stored[1], stored[0]};
    uint8_t* page = HeaderPageTake(i);
    std::memset(page, 0xFF, m_page_sz_bytes);
    EcHeaderBuild(page, seq);
    BBMgr_SwapEndian(page, 64, nullptr, 32);
    BrcmBch4PageSpareSet(page, m_mainarea_sz_bytes, page + m_mainarea_sz_bytes, m_spare_sz_bytes, false);
    if (m_dev_word_size == 2) BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 16);
  }
  dbgprintf("UBI Loading complite\n");
  FFPageTake();
}
