#include "bbm/skip_ecc/BBMgr_Skip_iMX51_2Kpage.h"

#include <cstring>

#include "bbm/ecc/BchGf13TextLe16.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/MtdStyleBbt.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip_iMX51_2Kpage";
const char _BBFileName[] = "..\\BBMgr_Skip_iMX51_2Kpage.cpp";
const uint32_t _BBUniqueID = 0xC5;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_iMX51_2Kpage::Construct;

const char kMarkOffsetParam[] = "Bad Block Marker Offset";
const char kNoMemory[] = "No Enough memory allocated\n";
constexpr uint32_t kNotMapped = 0xFFFFFFFFu;
constexpr uint32_t kTableMainBytes = 2048;
constexpr uint32_t kSectorData = 512;
constexpr uint32_t kSectorRaw = 528;     // 512 data + 16 spare
constexpr uint32_t kSectorCoded = 520;   // data and free spare bytes under the parity
constexpr uint32_t kSectors = 4;
constexpr uint32_t kRecordOffset = 512;
}  // namespace

bool BBMgr_Skip_iMX51_2Kpage::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_iMX51_2Kpage::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_Skip_iMX51_2Kpage>(p);
}

BBMgr_Skip_iMX51_2Kpage::BBMgr_Skip_iMX51_2Kpage(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                                 uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                                 FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                                 uint32_t die_avail_start, uint32_t die_img_start,
                                                 uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
                                                 uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                 die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_main_bytes(m_dev_word_size * page_size),
      m_map{nullptr, nullptr, nullptr, nullptr},
      m_phys{0, 0, 0, 0},
      m_smp(),
      m_bbt_buf(nullptr),
      // The algorithm takes a whole page, main and spare, from the buffer.
      m_table_page_stride(m_page_sz_bytes > TABLE_PAGE_BYTES ? m_page_sz_bytes : TABLE_PAGE_BYTES) {
  uint32_t offset = 0;
  if (m_flashapi_p && m_flashapi_p->SFValueGet(kMarkOffsetParam, &offset)) m_bb_mark_offset = offset;
}

BBMgr_Skip_iMX51_2Kpage::~BBMgr_Skip_iMX51_2Kpage() {
  dbgprintf("BBMgr_Skip_iMX51_2Kpage: dtor\n");
  if (m_flashapi_p) {
    if (m_bbt_buf) m_flashapi_p->MemFree(m_bbt_buf);
    for (uint32_t* map : m_map)
      if (map) m_flashapi_p->MemFree(map);
  }
  m_bbt_buf = nullptr;
  for (uint32_t*& map : m_map) map = nullptr;
}

void* BBMgr_Skip_iMX51_2Kpage::MemTake(uint32_t bytes) {
  void* p = m_flashapi_p ? m_flashapi_p->MemAlloc(bytes) : nullptr;
  if (!p) ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemory);
  return p;
}

void BBMgr_Skip_iMX51_2Kpage::Initialize() {
  BBMgr_Skip::Initialize();
  m_smp.NamesFill();
  m_smp.Read(*this, m_flashapi_p, m_pages_per_blk * m_main_bytes, m_dev_blocks, __LINE__, __FILE__);
  if (m_main_bytes != kTableMainBytes) {
    dbgprintf("BBM Skip_iMX51_2Kpage only support device with 2048 bytes page size.\n");
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return;
  }
  for (uint32_t*& map : m_map) {
    if (map) continue;
    map = static_cast<uint32_t*>(MemTake(m_dev_blocks * sizeof(uint32_t)));
    if (!map) return;
    // Nothing is mapped before the first power-up.
    for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = kNotMapped;
  }

  // Loops are bounded by the device: an open end (all ones) would
  // otherwise walk the whole 32-bit range.
  const uint64_t dev = m_dev_blocks;
  auto select = [&](uint64_t from, uint64_t to, uint32_t on) {  // [from, to)
    for (uint64_t b = from; b < to && b < dev; ++b)
      m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, static_cast<uint32_t>(b), on);
  };
  uint64_t after = 0;
  for (uint32_t i = 0; i < m_smp.m_smp_count; ++i) {
    const uint64_t first = m_smp.m_smp_first[i];
    const uint64_t dataEnd = first + m_smp.m_smp_data[i];
    const uint64_t lastEnd = static_cast<uint64_t>(m_smp.m_smp_last[i]) + 1;
    select(first, dataEnd, 1);
    select(dataEnd, lastEnd, 0);
    after = dataEnd > lastEnd ? dataEnd : lastEnd;
  }
  if (dev >= 2) {
    select(after, dev - 2, 0);
    select(dev - 2, dev, 1);
  }
  m_flashapi_p->RangeUnitCommit();

  if (!m_bbt_buf) {
    m_bbt_buf = static_cast<uint8_t*>(MemTake(2 * MAX_SOCKET_NUM * m_table_page_stride));
    if (!m_bbt_buf) return;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) TablePagesBuild(s);
}

void BBMgr_Skip_iMX51_2Kpage::ParseBlockNum(uint32_t block, uint32_t* byte_index, uint8_t* clear_mask) const {
  MtdStyleBbt::BlockPosGet(block, byte_index, clear_mask);
}

uint8_t* BBMgr_Skip_iMX51_2Kpage::MirrorPageGet(int socket) const {
  return m_bbt_buf + static_cast<size_t>(socket) * 2 * m_table_page_stride;
}

uint8_t* BBMgr_Skip_iMX51_2Kpage::MainPageGet(int socket) const { return MirrorPageGet(socket) + m_table_page_stride; }

void BBMgr_Skip_iMX51_2Kpage::TablePagesBuild(int socket) {
  if (!m_bbt_buf) return;
  uint8_t* pages[2] = {MirrorPageGet(socket), MainPageGet(socket)};
  const MtdStyleBbt::BBT_COPY_E copies[2] = {MtdStyleBbt::BBT_MIRROR, MtdStyleBbt::BBT_MAIN};
  for (int c = 0; c < 2; ++c) {
    uint8_t* page = pages[c];
    std::memset(page, 0xFF, m_table_page_stride);
    MtdStyleBbt::RecordWrite(page + kRecordOffset, copies[c]);
    const BadBlkTable* list = m_bad_blk_tbl[socket];
    for (uint32_t i = 0; list && i < m_num_bad_listed[socket]; ++i) {
      const uint32_t b = list[i].bad_blk;
      if (b >= m_dev_blocks) continue;
      uint32_t j = 0;
      uint8_t mask = 0xFF;
      ParseBlockNum(b, &j, &mask);
      // Map byte j sits in sector j / 512; what the page cannot hold is left out.
      if (j >= kSectors * kSectorData) continue;
      page[(j / kSectorData) * kSectorRaw + j % kSectorData] &= mask;
    }
    for (uint32_t k = 0; k < kSectors; ++k)
      ECC_Skip_iMX51_8BYTE(page + k * kSectorRaw, page + k * kSectorRaw + kSectorCoded);
  }
}

int BBMgr_Skip_iMX51_2Kpage::BadBlocksReadNotify() {
  const int result = BBMgr_Skip::BadBlocksReadNotify();
  if (result) return result;
  const uint32_t mapped = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t* map = m_map[s];
    if (!map) continue;
    for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = kNotMapped;
    for (uint32_t l = 0; l < mapped; ++l) {
      const uint64_t p = SkipWalk(s, l, 0);
      map[l] = p < m_dev_blocks ? static_cast<uint32_t>(p) : kNotMapped;
    }
    for (uint32_t b = m_dev_blocks >= 2 ? m_dev_blocks - 2 : 0; b < m_dev_blocks; ++b) map[b] = b;
    TablePagesBuild(s);
  }
  return 0;
}

int BBMgr_Skip_iMX51_2Kpage::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  if (logical >= m_dev_blocks) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return 0;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    m_phys[s] = m_map[s] ? m_map[s][logical] : kNotMapped;
    phys[s] = m_phys[s];
  }
  return 0;
}

uint32_t BBMgr_Skip_iMX51_2Kpage::NumBlocksProgGet() { return m_dev_blocks; }

uint32_t BBMgr_Skip_iMX51_2Kpage::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_iMX51_2Kpage::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                          ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  if (page != 0 || m_dev_blocks < 2 || block < m_dev_blocks - 2) return;
  const bool mirror = block == m_dev_blocks - 2;
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    data[s] = !m_bbt_buf ? nullptr : mirror ? MirrorPageGet(s) : MainPageGet(s);
}
