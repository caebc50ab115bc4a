#include "bbm/skip_ecc/BBMgr_PyrandelSkipType.h"

#include <cstdio>

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/BlockMapLookup.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Mixed style Multiple Partition";
const char _BBFileName[] = "..\\BBMgr_PyrandelSkipType.cpp";
const uint32_t _BBUniqueID = 0xCB;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_PyrandelSkipType::Construct;

const char kFsLengthParam[] = "Pyrandel FileSystem Partition Length";

constexpr uint32_t kBootAreaBlocks = 8;
constexpr uint32_t kBootLogicalBlocks = 4;
constexpr uint32_t kBootBadLimit = 4;
// A file-system area with fewer spare blocks than this limits its bad
// blocks to its spare count.
constexpr uint32_t kSpareCountLimit = 20;
}  // namespace

bool BBMgr_PyrandelSkipType::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_PyrandelSkipType::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_PyrandelSkipType>(p); }

BBMgr_PyrandelSkipType::BBMgr_PyrandelSkipType(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                               uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                               FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                               uint32_t die_avail_start, uint32_t die_img_start,
                                               uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
                                               uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                 die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_dwAreaStart{0, 0},
      m_dwAreaEnd{0, 0},
      m_dwAreaBadLimit{0, 0},
      m_dwAreaBadCnt{},
      m_pdwBlockMap{nullptr, nullptr, nullptr, nullptr} {
  dbgprintf("BBMgr_PyrandelSkipType: construct\n");
}

BBMgr_PyrandelSkipType::~BBMgr_PyrandelSkipType() {
  dbgprintf("BBMgr_PyrandelSkipType: dtor\n");
  for (uint32_t*& map : m_pdwBlockMap) {
    if (map && m_flashapi_p) m_flashapi_p->MemFree(map);
    map = nullptr;
  }
}

void BBMgr_PyrandelSkipType::Initialize() {
  dbgprintf("*******StdNand was built at %s*******************\n", __DATE__ " " __TIME__);
  BBMgr_Skip::Initialize();

  m_dwAreaStart[0] = 0;
  m_dwAreaEnd[0] = kBootAreaBlocks - 1;
  m_dwAreaBadLimit[0] = kBootBadLimit;
  m_dwAreaStart[1] = kBootAreaBlocks;
  m_dwAreaEnd[1] = m_dev_blocks - 1;
  m_dwAreaBadLimit[1] = m_blk_bad_max;

  uint32_t fsLength = m_dev_blocks - m_blk_bad_max - kBootAreaBlocks;
  uint32_t value = 0;
  if (m_flashapi_p->SFValueGet(kFsLengthParam, &value)) fsLength = value;

  // Unsigned on purpose: a partition longer than the area leaves a wrapped,
  // large count and the framework's maximum in force.
  const uint32_t spare = m_dev_blocks - kBootAreaBlocks - fsLength;
  if (spare < kSpareCountLimit) m_dwAreaBadLimit[1] = spare;

  // Blocks 0 to fsLength + 3 in the range, the rest of the device out. In
  // 64 bits and bounded by the device: a length near the top must neither
  // wrap nor name blocks the device does not have.
  const uint64_t lastInRange = static_cast<uint64_t>(fsLength) + kBootLogicalBlocks - 1;
  for (uint32_t b = 0; b < m_dev_blocks; ++b)
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, b <= lastInRange ? 1 : 0);
  m_flashapi_p->RangeUnitCommit();

  for (uint32_t*& map : m_pdwBlockMap) {
    if (map) continue;
    map = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(m_dev_blocks * sizeof(uint32_t)));
    if (!map) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the block maps");
      return;
    }
    // Nothing is mapped before the first bad-block detection.
    for (uint32_t k = 0; k < m_dev_blocks; ++k) map[k] = NOT_MAPPED;
  }

  if (m_dev_word_size == 2)
    m_flashapi_p->EvtLogPost(
        "Warning: Mixed style for 16bit device has not been implemented yet. Only support remapping function under "
        "16bit mode.\n");
}

uint32_t BBMgr_PyrandelSkipType::NumBlocksProgGet() { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }

uint32_t BBMgr_PyrandelSkipType::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_PyrandelSkipType::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  if (!BlockMapLookup(m_pdwBlockMap, m_dev_blocks, logical, phys)) ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
  return 0;
}

int BBMgr_PyrandelSkipType::BadBlocksReadNotify() {
  const int result = BBMgr_Skip::BadBlocksReadNotify();
  if (result != 0) return result;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_pdwBlockMap[s]) continue;
    for (uint32_t k = 0; k < m_dev_blocks; ++k) m_pdwBlockMap[s][k] = NOT_MAPPED;
    for (int area = 0; area < AREA_COUNT; ++area) m_dwAreaBadCnt[s][area] = 0;
    for (int area = 0; area < AREA_COUNT; ++area) {
      m_dwAreaBadCnt[s][area] = AreaMap(s, area);
      if (m_dwAreaBadCnt[s][area] <= m_dwAreaBadLimit[area]) continue;
      char text[96];
      std::snprintf(text, sizeof text, "Not enough blocks in partition %d on skt %d \n", area,
                    static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
      m_flashapi_p->EvtLogPost(text);
      m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1);
    }
  }
  return 0;
}

uint32_t BBMgr_PyrandelSkipType::AreaMap(int socket, int area) {
  const BadBlkTable* list = m_bad_blk_tbl[socket];
  const uint32_t n = list ? m_num_bad_listed[socket] : 0;
  const uint32_t start = m_dwAreaStart[area];
  const uint32_t end = m_dwAreaEnd[area];

  uint32_t count = 0;
  for (uint32_t i = 0; i < n; ++i)
    if (start <= list[i].bad_blk && list[i].bad_blk <= end) ++count;

  // The candidate in 64 bits: past the device it keeps counting, it never
  // wraps back onto block 0.
  uint64_t j = start;
  uint32_t i = 0;
  while (i < n && list[i].bad_blk < start) ++i;
  for (uint32_t k = area == 0 ? start : start - kBootLogicalBlocks; k <= end && k < m_dev_blocks; ++k) {
    while (i < n && list[i].bad_blk == j) {
      ++j;
      ++i;
    }
    m_pdwBlockMap[socket][k] = static_cast<uint32_t>(j);
    ++j;
  }
  return count;
}
