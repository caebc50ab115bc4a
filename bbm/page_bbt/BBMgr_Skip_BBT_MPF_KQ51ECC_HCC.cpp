#include "bbm/page_bbt/BBMgr_Skip_BBT_MPF_KQ51ECC_HCC.h"

#include <cstring>
#include <vector>

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/MtdStyleBbt.h"
#include "platform/byteorder.h"

namespace {
const char _BBSchemeName[] = "Skip BBT MPF KQ51ECC HCC";
const char _BBFileName[] = "..\\BBMgr_Skip_BBT_MPF_KQ51ECC_HCC.cpp";
const uint32_t _BBUniqueID = 0x143;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_BBT_MPF_KQ51ECC_HCC::Construct;

constexpr int kReadPages = 4;
constexpr uint32_t kHeaderAt = 12;  // spare byte of the block header and of the signature
constexpr uint32_t kVersionAt = 16;
constexpr uint32_t kHeaderWord0 = 0x85190320;
constexpr uint32_t kHeaderWord1 = 0x08000000;
}  // namespace

bool BBMgr_Skip_BBT_MPF_KQ51ECC_HCC::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_BBT_MPF_KQ51ECC_HCC::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_Skip_BBT_MPF_KQ51ECC_HCC>(p);
}

BBMgr_Skip_BBT_MPF_KQ51ECC_HCC::BBMgr_Skip_BBT_MPF_KQ51ECC_HCC(
    uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max, uint32_t page_size,
    uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
    uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max, uint32_t)
    : BBMgr_Skip_BBT_MPF_BCH18_STM(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                                   dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end,
                                   dev_avail_max, 0, false),
      m_sig_pos(0),
      m_pRangeSel(nullptr) {
  m_szDtorLine = "BBMgr_Skip_BBT_MPF_KQ51ECC_HCC: dtor\n";
}

BBMgr_Skip_BBT_MPF_KQ51ECC_HCC::~BBMgr_Skip_BBT_MPF_KQ51ECC_HCC() {
  if (m_pRangeSel && m_flashapi_p) m_flashapi_p->MemFree(m_pRangeSel);
  m_pRangeSel = nullptr;
}

uint64_t BBMgr_Skip_BBT_MPF_KQ51ECC_HCC::WorkSpaceNeeded() {
  // The table images, then the block-header page and the patched page 0.
  const uint64_t used = 2ull * MAX_SOCKET_NUM * m_dwBlockBytes + 2ull * m_dwPageBytes;
  return used > WORKSPACE_MIN ? used : WORKSPACE_MIN;
}

uint8_t* BBMgr_Skip_BBT_MPF_KQ51ECC_HCC::HeaderPageGet() {
  return m_pWorkSpace ? m_pWorkSpace + 2ull * MAX_SOCKET_NUM * m_dwBlockBytes : nullptr;
}

uint8_t* BBMgr_Skip_BBT_MPF_KQ51ECC_HCC::DataPageGet() {
  return m_pWorkSpace ? HeaderPageGet() + m_dwPageBytes : nullptr;
}

void BBMgr_Skip_BBT_MPF_KQ51ECC_HCC::Initialize() {
  if (!FrameInitialize()) return;
  if (!m_pRangeSel) {
    m_pRangeSel = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_dev_blocks));
    if (!m_pRangeSel) {
      ErrorRaise(ERR_NO_MEMORY, __LINE__, __FILE__, "No engoht memory for m_pRangeSel\n");
      return;
    }
  }
  uint32_t spare = 0xFFFF;
  SFValueGetPrivate("Spare area size in data file", &spare, __LINE__, __FILE__);
  // The read-back takes four bytes from there: they must lie in the page.
  if (static_cast<uint64_t>(m_mainarea_sz_bytes) + spare + MtdStyleBbt::BBT_PATTERN_BYTES > m_dwPageBytes) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Spare area size in data file exceeds the spare area.");
    return;
  }
  m_sig_pos = m_mainarea_sz_bytes + spare;
  TableBlocksSelect();
  // The whole device, each block remembered as the partition rules left it.
  for (uint32_t j = 0; j < m_dev_blocks; ++j) {
    m_pRangeSel[j] = m_flashapi_p->RangeUnitSelected(RANGE_PROGRAM, j) ? 1 : 0;
    if (!m_pRangeSel[j]) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, j, 1);
  }
  m_flashapi_p->RangeUnitCommit();
  m_szText[0] = '\0';
  if (!WorkSpaceTake(WorkSpaceNeeded())) return;
  m_rb.FoundClear();
}

void BBMgr_Skip_BBT_MPF_KQ51ECC_HCC::BlockHeaderPut(uint8_t* page) {
  StoreBE32(page + m_dwMainBytes + kHeaderAt, kHeaderWord0);
  StoreBE32(page + m_dwMainBytes + kHeaderAt + 4, kHeaderWord1);
}

void BBMgr_Skip_BBT_MPF_KQ51ECC_HCC::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                                 ImagePageInfo& window) {
  if (block + 2 >= m_dev_blocks || !m_pWorkSpace || !m_pRangeSel || block >= m_dev_blocks) {
    BBMgr_Skip_BBT_MPF_BCH18_STM::PageDataGet(block, page, mode, data, window);
    return;
  }
  if (m_pRangeSel[block]) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (page != 0 || !data[0]) return;
    // The image's page with the header, the same for every socket.
    uint8_t* p = DataPageGet();
    std::memcpy(p, data[0], m_dwPageBytes);
    BlockHeaderPut(p);
    mode = DATA_MODE_SCHEME;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = p;
    return;
  }
  mode = DATA_MODE_SCHEME;
  uint8_t* header = HeaderPageGet();
  std::memset(header, 0xFF, m_dwPageBytes);
  BlockHeaderPut(header);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const bool none = m_dwBlockMap[s] && m_dwBlockMap[s][block] == 0 && block != 0;
    data[s] = page == 0 && !none ? header : nullptr;
  }
}

int BBMgr_Skip_BBT_MPF_KQ51ECC_HCC::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result) return result;
  if (!MapsClear()) return 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!PartitionsMapSocket(s)) return 0;
    LastFourCheck(s, "Reject NAND as more than 2 blocks are bad, for BBT!");
  }
  const uint32_t D = m_dev_blocks;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t* map = m_dwBlockMap[s];
    uint32_t n = 0;
    const BadBlkTable* list = ListGet(s, &n);
    auto listed = [&](uint64_t b) {
      for (uint32_t i = 0; i < n; ++i)
        if (list[i].bad_blk == b) return true;
      return false;
    };
    std::vector<bool> inPartition(D, false);
    for (uint32_t p = 0; p < PARTITIONS; ++p) {
      if (!IsPartitionUsed(p)) continue;
      const uint64_t start = m_part_start[p];
      const uint64_t end = m_part_end[p];
      const uint64_t next = start + m_part_length[p];
      for (uint64_t b = start; b <= end && b < D; ++b) inPartition[b] = true;
      // Past the data the blocks follow on from the last data block's place
      // without skipping, up to the partition's End.
      const uint64_t base = m_part_length[p] ? uint64_t{map[next - 1]} : start - 1;
      for (uint64_t e = next; e <= end && e < D; ++e) {
        const uint64_t v = base + (e - next + 1);
        map[e] = v > end || listed(v) ? 0 : static_cast<uint32_t>(v);
      }
    }
    // Outside every partition, up to D - 5, block for block.
    for (uint32_t b = 0; b + 4 < D; ++b)
      if (!inPartition[b]) map[b] = listed(b) ? 0 : b;
  }
  TableBlocksMap();
  for (int s = 0; s < MAX_SOCKET_NUM && D >= 4; ++s) {
    uint32_t n = 0;
    const BadBlkTable* list = ListGet(s, &n);
    for (uint32_t b : {D - 3, D - 4}) {
      bool bad = b == m_dwBlockMap[s][D - 1] || b == m_dwBlockMap[s][D - 2];
      for (uint32_t i = 0; i < n && !bad; ++i) bad = list[i].bad_blk == b;
      m_dwBlockMap[s][b] = bad ? 0 : b;
    }
  }
  if (!MappingCheck(true, true) || !m_pWorkSpace) return 0;
  TablesBlank();
  const uint32_t mapBytes = MtdStyleBbt::MapBytesGet(D);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t n = 0;
    const BadBlkTable* list = ListGet(s, &n);
    uint8_t* page0 = TableImagePage(s, 0, 0);
    MtdStyleBbt::MapBuild(page0, mapBytes < m_dwMainBytes ? mapBytes : m_dwMainBytes, D, list, n);
    std::memcpy(page0 + m_dwMainBytes + kHeaderAt, MtdStyleBbt::m_main_pattern, MtdStyleBbt::BBT_PATTERN_BYTES);
    page0[m_dwMainBytes + kVersionAt] = MtdStyleBbt::BBT_VERSION;
    std::memcpy(TableImagePage(s, 1, 0), page0, m_dwBlockBytes);
    std::memcpy(TableImagePage(s, 1, 0) + m_dwMainBytes + kHeaderAt, MtdStyleBbt::m_mirror_pattern,
                MtdStyleBbt::BBT_PATTERN_BYTES);
  }
  return 0;
}

int BBMgr_Skip_BBT_MPF_KQ51ECC_HCC::BB_TableQueryPage(int index, int& block, int& page) {
  if (index < 0 || index >= kReadPages) return 0;
  block = static_cast<int>(m_dev_blocks) - 1 - index;
  page = 0;
  return 1;
}

int BBMgr_Skip_BBT_MPF_KQ51ECC_HCC::BB_TableAnalyzeResult(int index, uint16_t* data[4]) {
  if (index < 0 || index >= kReadPages) return 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!data[s] || !m_rb.Pending(s)) continue;
    m_rb.PatternNote(s, data[s] + m_sig_pos);
    m_rb.MtdMapTake(s, data[s], m_dwMainBytes, m_dev_blocks, m_dev_blocks - 1 - static_cast<uint32_t>(index), index);
  }
  return VxqTableReadBack::AnyActive() ? 1 : 0;
}
