#include "bbm/page_bbt/BBMgr_ZOLP_TR48B.h"

#include <cstring>

#include "bbm/ecc/Bch8Gf13Lsb512.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/MtdStyleBbt.h"
#include "bbm/partition_skip/PartitionSkipMap.h"
#include "bbm/page_bbt/PageBbtBlocks.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "ZOLP_TR48B";
const char _BBFileName[] = "..\\BBMgr_ZOLP_TR48B.cpp";
const uint32_t _BBUniqueID = 0x141;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_ZOLP_TR48B::Construct;

constexpr int kTablePages = 8;
constexpr uint32_t kSector = 512;
constexpr uint32_t kSlot = 16;
constexpr uint32_t kParity = 13;
constexpr uint32_t kMainWord = 0x30746242;    // "Bbt0" stored low byte first
constexpr uint32_t kMirrorWord = 0x42627431;  // "1tbB"
}  // namespace

bool BBMgr_ZOLP_TR48B::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_ZOLP_TR48B::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_ZOLP_TR48B>(p); }

BBMgr_ZOLP_TR48B::BBMgr_ZOLP_TR48B(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                   uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                   FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                   uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                   uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_QualcommMPF_21(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                           dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                           bb_mark_offset),
      m_main_bytes(m_mainarea_sz_bytes),
      m_spare_bytes(m_spare_sz_bytes),
      m_page_bytes(m_mainarea_sz_bytes + m_spare_sz_bytes),
      m_block_bytes((m_mainarea_sz_bytes + m_spare_sz_bytes) * pages_per_blk),
      m_pWorkSpace(nullptr),
      m_dwPhysBlock{} {}

BBMgr_ZOLP_TR48B::~BBMgr_ZOLP_TR48B() {
  dbgprintf("BBMgr_ZOLP_TR48B: dtor\n");
  m_rb.InfoRelease(m_flashapi_p);
}

uint64_t BBMgr_ZOLP_TR48B::WorkSpaceNeeded() const {
  const uint64_t images = 2ull * MAX_SOCKET_NUM * m_block_bytes;
  return images > WORKSPACE_MIN ? images : WORKSPACE_MIN;
}

uint8_t* BBMgr_ZOLP_TR48B::TableImagePage(int s, uint32_t mirror, uint32_t page) {
  return TableImagePageGet(m_pWorkSpace, m_block_bytes, m_page_bytes, s, mirror, page);
}

bool BBMgr_ZOLP_TR48B::LayoutCheck() {
  // The tables take the two highest good blocks of the top four (a socket
  // with more of them bad is refused), under logical D - 1 and D - 2.
  const int64_t D = m_dev_blocks;
  for (uint32_t i = 0; i < m_num_partitions; ++i) {
    if (m_part_start[i] == PART_UNUSED) continue;
    const int64_t start = static_cast<int32_t>(m_part_start[i]);
    const int64_t windowEnd = start + m_data_offset_blks + static_cast<int32_t>(m_part_length[i]);
    if (static_cast<int64_t>(m_part_end[i]) >= D - 4 || windowEnd > D - 2) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Image blocks reach the bad block table blocks.");
      return false;
    }
  }
  return true;
}

void BBMgr_ZOLP_TR48B::Initialize() {
  BBMgr_QualcommMPF_21::Initialize();
  if (!m_flashapi_p || !LayoutCheck()) return;
  if (!m_rb.InfoTake(m_flashapi_p, m_dev_blocks)) {
    ErrorRaise(ERR_NO_MEMORY, __LINE__, __FILE__, "No engoht memory for m_pBadBlockInfo\n");
    return;
  }
  if (m_dev_blocks >= 2) {
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, m_dev_blocks - 1, 1);
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, m_dev_blocks - 2, 1);
  }
  m_flashapi_p->RangeUnitCommit();
  void* base = nullptr;
  const uint32_t size = m_flashapi_p->WorkSpaceGet(&base);
  m_pWorkSpace = static_cast<uint8_t*>(base);
  if (!m_pWorkSpace || size < WorkSpaceNeeded()) {
    m_pWorkSpace = nullptr;
    ErrorRaise(ERR_NO_MEMORY, __LINE__, __FILE__, "Work Space not large enough, check Database !!!");
  }
}

void BBMgr_ZOLP_TR48B::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                   ImagePageInfo& window) {
  if (TableImagesServe(m_pWorkSpace, m_block_bytes, m_page_bytes, m_dev_blocks, m_pages_per_blk, block, page, data))
    mode = DATA_MODE_SCHEME;
  else
    BBMgr_QualcommMPF_21::PageDataGet(block, page, mode, data, window);
}

void BBMgr_ZOLP_TR48B::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  m_rb.NewDevices();
  if (m_pWorkSpace) std::memset(m_pWorkSpace, 0xFF, WorkSpaceNeeded());
}

void BBMgr_ZOLP_TR48B::GenEccReConstruct(uint8_t* page) {
  for (uint32_t k = 0; k < m_main_bytes / kSector && kSlot * (k + 1) <= m_spare_bytes; ++k) {
    uint8_t* slot = page + m_main_bytes + kSlot * k;
    Ecc_bch_512In_Out16Byte(page + kSector * k, slot);
    std::memset(slot + kParity, 0x00, kSlot - kParity);
  }
}

void BBMgr_ZOLP_TR48B::SetMarkerInPrimBBT(uint8_t value, uint32_t block, uint32_t offset) {
  if (!m_pWorkSpace || block / 4 >= m_main_bytes) return;
  uint8_t& b = m_pWorkSpace[offset + block / 4];
  const uint32_t shift = 2 * (block % 4);
  b = static_cast<uint8_t>((b & ~(3u << shift)) | (value & 3u) << shift);
}

void BBMgr_ZOLP_TR48B::PutWordIntoWorkspace(uint32_t word, uint32_t offset) {
  if (m_pWorkSpace) StoreLE32(m_pWorkSpace + offset, word);
}

int BBMgr_ZOLP_TR48B::BadBlocksReadNotify() {
  const int result = BBMgr_QualcommMPF_21::BadBlocksReadNotify();
  const uint32_t D = m_dev_blocks;
  if (D < 4) return result;
  for (uint32_t L : {D - 1, D - 2})
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      const BadBlkTable* list = m_bad_blk_tbl[s];
      const uint32_t n = list ? m_num_bad_listed[s] : 0;
      m_dwPhysBlock[s] = TableBlockTopDown(list, n, L, D);
      if (m_map[s]) m_map[s][L] = m_dwPhysBlock[s];
    }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? m_num_bad_listed[s] : 0;
    if (PartitionBadCount(list, n, D - 4, D - 1) <= 2) continue;
    m_flashapi_p->EvtLogPost("Reject NAND as more than 2 blocks are bad among blocks 1019-1023, for BBT & MBBT!");
    m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1);
  }
  if (result == 0) {
    const char* fault = PageBbtMappingFault(m_flashapi_p, m_map, D, D, true, false);
    if (fault) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, fault);
      return 0;
    }
  }
  if (!m_pWorkSpace) return result;
  std::memset(m_pWorkSpace, 0xFF, WorkSpaceNeeded());
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? m_num_bad_listed[s] : 0;
    const uint32_t base = static_cast<uint32_t>(TableImagePage(s, 0, 0) - m_pWorkSpace);
    for (uint32_t i = 0; i < n; ++i) SetMarkerInPrimBBT(0, list[i].bad_blk, base);
    PutWordIntoWorkspace(kMainWord, base + m_page_bytes);
    TableImagePage(s, 0, 1)[4] = MtdStyleBbt::BBT_VERSION;
    std::memcpy(TableImagePage(s, 1, 0), TableImagePage(s, 0, 0), m_block_bytes);
    PutWordIntoWorkspace(kMirrorWord, base + m_block_bytes + m_page_bytes);
    for (uint32_t mirror = 0; mirror < 2; ++mirror)
      for (uint32_t page = 0; page < 2; ++page) GenEccReConstruct(TableImagePage(s, mirror, page));
  }
  return result;
}

int BBMgr_ZOLP_TR48B::BB_QueryStyle() { return BBMARK_TABLE; }

int BBMgr_ZOLP_TR48B::BB_InitialHandleBBMark() {
  m_rb.Start();
  return 1;
}

int BBMgr_ZOLP_TR48B::BB_TableGetNumPages() { return kTablePages; }

int BBMgr_ZOLP_TR48B::BB_TableQueryPage(int index, int& block, int& page) {
  if (index < 0 || index >= kTablePages) return 0;
  block = static_cast<int>(m_dev_blocks) - 1 - index / 2;
  page = index % 2 == 0 ? 1 : 0;
  return 1;
}

int BBMgr_ZOLP_TR48B::BB_TableAnalyzeResult(int index, uint16_t* data[4]) {
  dbgprintf("BBMgr_ZOLP_TR48B- Searching BBTABLE pageindex:#%d %x\n", index, static_cast<unsigned>(m_page_size));
  if (index < 0 || index >= kTablePages) return 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!data[s] || !m_rb.Pending(s)) continue;
    if (index % 2 == 0)
      m_rb.PatternNote(s, data[s]);
    else
      m_rb.MtdMapTake(s, data[s], m_main_bytes, m_dev_blocks, m_dev_blocks - 1 - static_cast<uint32_t>(index) / 2,
                      index);
  }
  return VxqTableReadBack::AnyActive() ? 1 : 0;
}

bool BBMgr_ZOLP_TR48B::BB_GetBadBlockInfo(uint8_t* info) { return m_rb.InfoGet(info, m_flashapi_p); }
