#include "bbm/qmp/BBMgr_MPF_QRVN.h"

#include <cstdio>
#include <cstring>

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/qmp/QrvnBlock0Table.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip MPF QRVN";
const char _BBFileName[] = "..\\BBMgr_Skip_MPF_QRVN.cpp";
const uint32_t _BBUniqueID = 0xED;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_MPF_QRVN::Construct;

constexpr uint32_t kUnmapped = 0xFFFFFFFFu;
constexpr uint32_t kPagesPerSocket = 2;  // table page, status page
}  // namespace

bool BBMgr_MPF_QRVN::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_MPF_QRVN::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_MPF_QRVN>(p); }

BBMgr_MPF_QRVN::BBMgr_MPF_QRVN(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                               uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p,
                               uint8_t dev_word_bits, uint32_t die_avail_start, uint32_t die_img_start,
                               uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
                               uint32_t bb_mark_offset)
    : BBMgr_QualcommPartitions(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                               dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end,
                               dev_avail_max, bb_mark_offset),
      m_main_bytes(m_dev_word_size * page_size),
      m_page_bytes(m_page_size_bytes),
      m_part_attr{},
      m_sf_attr_name{},
      m_workspace_size(0),
      m_workspace_p(nullptr) {}

// The maps go with the base; the work space is the host's.
BBMgr_MPF_QRVN::~BBMgr_MPF_QRVN() { dbgprintf("BBMgr_MPF_QRVN: dtor\n"); }

void BBMgr_MPF_QRVN::PartitionParamsAttrRead() {
  for (uint32_t p = 0; p < QMP_PARTITIONS; ++p) {
    std::snprintf(m_sf_attr_name[p], ATTR_NAME_MAX, "QMP Partition %d Attribute", static_cast<int>(p) + 1);
    SFValueGetPrivate(m_sf_start_name[p], &m_part_start[p], __LINE__, __FILE__);
    SFValueGetPrivate(m_sf_end_name[p], &m_part_end[p], __LINE__, __FILE__);
    SFValueGetPrivate(m_sf_length_name[p], &m_part_length[p], __LINE__, __FILE__);
    SFValueGetPrivate(m_sf_attr_name[p], &m_part_attr[p], __LINE__, __FILE__);
    m_part_size[p] = m_part_end[p] - m_part_start[p] + 1;
    if (m_part_end[p] != QMP_UNUSED && m_part_end[p] > m_dev_blocks) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition End Address exceeds device size.");
      return;
    }
  }
}

void BBMgr_MPF_QRVN::Initialize() {
  BBMgr_Qualcomm::Initialize();
  if (!m_flashapi_p) return;
  // The table pages are laid out for four 512-byte sectors and their
  // parity in the spare area; no other page fits them.
  if (m_main_bytes != QrvnBlock0Table::MAIN_BYTES || m_spare_sz_bytes < QrvnBlock0Table::SPARE_BYTES_MIN) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Page Size is not supported");
    return;
  }

  PartitionParamsAttrRead();

  for (uint32_t b = 0; b < m_dev_blocks; ++b) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 0);
  m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, 0, 1);
  for (uint32_t p = 0; p < QMP_PARTITIONS; ++p) {
    if (!IsPartitionUsed(p)) continue;
    const uint32_t start = m_part_start[p];
    const uint32_t end = start + m_part_length[p];
    if (static_cast<int32_t>(start) < 0 || start > m_dev_blocks) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition Start Address is invalid value.");
      return;
    }
    if (static_cast<int32_t>(end) < 0 || end > m_dev_blocks) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition Length is invalid value.");
      return;
    }
    for (uint32_t b = start; b < end; ++b) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 1);
  }
  PartitionSpansCheck();
  m_flashapi_p->RangeUnitCommit();

  void* base = nullptr;
  m_workspace_size = m_flashapi_p->WorkSpaceGet(&base);
  m_workspace_p = static_cast<uint8_t*>(base);
  const uint64_t needed = static_cast<uint64_t>(MAX_SOCKET_NUM) * kPagesPerSocket * m_page_bytes;
  if (!m_workspace_p || m_workspace_size < needed) {
    m_workspace_p = nullptr;
    ErrorRaise(ERR_NO_MEMORY, __LINE__, __FILE__, "Work Space not large enough, check Database !!!");
    return;
  }

  BlockMapsAllocate();
}

void BBMgr_MPF_QRVN::MapBlocks() {
  PartitionBlocksMap("Not enough blocks in partition %d on DUT%d \n");
  // Block 0 holds the tables whatever the partitions: unmapped, it would
  // send its pages to a block beyond the device. The framework's check has
  // refused any socket where it is bad.
  for (uint32_t* map : m_dwBlockMap)
    if (map && map[0] == kUnmapped) map[0] = 0;
}

int BBMgr_MPF_QRVN::BadBlocksReadNotify() {
  const int result = BBMgr_QualcommPartitions::BadBlocksReadNotify();
  Block0PagesBuild();
  return result;
}

void BBMgr_MPF_QRVN::Block0PagesBuild() {
  if (!m_workspace_p) return;  // no Initialize yet: nothing to program
  std::memset(m_workspace_p, 0xFF, m_workspace_size);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? m_num_bad_listed[s] : 0;
    if (n > QrvnBlock0Table::ENTRIES_MAX) {
      // The table and its CRC would run out of the main area.
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Too many bad blocks for the block 0 table.");
      return;
    }
    uint8_t* table = m_workspace_p + static_cast<size_t>(kPagesPerSocket) * s * m_page_bytes;
    QrvnBlock0Table::TablePageBuild(table, m_page_bytes, list, n);
    QrvnBlock0Table::StatusPageBuild(table + m_page_bytes, m_page_bytes, n);
  }
}

void BBMgr_MPF_QRVN::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                 ImagePageInfo& window) {
  if (block != 0 || page > TABLE_PAGES) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    return;
  }
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    // Without Initialize there are no pages to program.
    uint8_t* table =
        m_workspace_p ? m_workspace_p + static_cast<size_t>(kPagesPerSocket) * s * m_page_bytes : nullptr;
    data[s] = table && page == TABLE_PAGES ? table + m_page_bytes : table;
  }
}
