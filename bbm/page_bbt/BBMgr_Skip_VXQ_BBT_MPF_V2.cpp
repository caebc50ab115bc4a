#include "bbm/page_bbt/BBMgr_Skip_VXQ_BBT_MPF_V2.h"

#include <cstring>

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/page_bbt/PageBbtBlocks.h"
#include "platform/byteorder.h"

namespace {
const char _BBSchemeName[] = "Skip VXQ BBT MPF V2";
const char _BBFileName[] = "..\\BBMgr_Skip_VXQ_BBT_MPF_V2.cpp";
const uint32_t _BBUniqueID = 0x110;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_VXQ_BBT_MPF_V2::Construct;

constexpr uint32_t kHeaderBytes = 20;
constexpr int kTablePages = 4;
}  // namespace

bool BBMgr_Skip_VXQ_BBT_MPF_V2::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_VXQ_BBT_MPF_V2::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_Skip_VXQ_BBT_MPF_V2>(p);
}

BBMgr_Skip_VXQ_BBT_MPF_V2::BBMgr_Skip_VXQ_BBT_MPF_V2(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                                     uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                                     FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                                     uint32_t die_avail_start, uint32_t die_img_start,
                                                     uint32_t die_avail_end, uint32_t die_img_end,
                                                     uint32_t dev_avail_max, uint32_t)
    : BBMgr_VxqV2Partitions(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                            dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                            MarkOffsetFor(page_size)),
      m_dwTablePages(kTablePages) {
  m_szDtorLine = "BBMgr_Skip_VXQ_BBT_MPF_V2: dtor\n";
  GeometryCheck();
}

void BBMgr_Skip_VXQ_BBT_MPF_V2::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                            ImagePageInfo& window) {
  TablePageDataGet(block, page, m_dwTablePages, mode, data, window);
}

void BBMgr_Skip_VXQ_BBT_MPF_V2::GenEccReConstruct(uint8_t* page) { LongBchPageCode(page); }

int BBMgr_Skip_VXQ_BBT_MPF_V2::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result) return result;
  if (!MapsClear() || !PartitionsMap()) return 0;
  TableBlocksMap();
  if (!MappingCheck() || !m_pWorkSpace) return 0;
  TablesBlank();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint32_t R = s * REGION_PAGES * m_dwPageBytes;
    uint32_t n = 0;
    const BadBlkTable* list = ListGet(s, &n);
    for (uint32_t copy = 0; copy < 2; ++copy) {
      uint8_t* h = m_pWorkSpace + R + 2 * copy * m_dwPageBytes;
      std::memset(h, 0, kHeaderBytes);
      h[0] = 'B';
      h[1] = 'B';
      h[2] = 'T';
      h[8] = static_cast<uint8_t>(copy);
      StoreLE32(h + 12, m_dev_blocks * 2 / 8);
      StoreLE32(h + 16, n);
    }
    for (uint32_t i = 0; i < n; ++i)
      if (list[i].bad_blk / 4 < m_dwMainBytes) SetMarkerInBBT0_and_BBT1(0, list[i].bad_blk, R + m_dwPageBytes);
    for (uint32_t p = 0; p < REGION_PAGES; ++p) GenEccReConstruct(m_pWorkSpace + R + p * m_dwPageBytes);
  }
  return 0;
}

int BBMgr_Skip_VXQ_BBT_MPF_V2::BB_TableGetNumPages() { return kTablePages; }

int BBMgr_Skip_VXQ_BBT_MPF_V2::BB_TableQueryPage(int index, int& block, int& page) {
  if (index < 0 || index >= kTablePages) return 0;
  block = static_cast<int>(m_dev_blocks) - 1 - index / 2;
  page = index % 2;
  return 1;
}

int BBMgr_Skip_VXQ_BBT_MPF_V2::BB_TableAnalyzeResult(int index, uint16_t* data[4]) {
  if (index < 0 || index >= kTablePages) return 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!data[s] || !m_rb.Pending(s)) continue;
    const uint16_t* d = data[s];
    if (index % 2 == 0) {
      if (d[0] == 'B' && d[1] == 'B' && d[2] == 'T' && d[3] == 0)
        (index == 0 ? m_rb.m_bBbt0Found : m_rb.m_bBbt1Found)[s] = 1;
    } else if ((index == 1 && m_rb.m_bBbt0Found[s]) || (index == 3 && m_rb.m_bBbt1Found[s])) {
      const uint32_t bytes = m_dwMainBytes < m_dev_blocks / 4 ? m_dwMainBytes : m_dev_blocks / 4;
      // The table blocks' own entries are taken too: a table block that was
      // bad when the table was written must not carry the next one.
      m_rb.MapMerge(s, d, bytes, m_dev_blocks, false);
      m_rb.Taken(s, m_dev_blocks - 1 - static_cast<uint32_t>(index) / 2, index);
    }
  }
  return VxqTableReadBack::AnyActive() ? 1 : 0;
}
