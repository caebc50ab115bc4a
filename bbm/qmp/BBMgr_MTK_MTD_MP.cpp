#include "bbm/qmp/BBMgr_MTK_MTD_MP.h"

#include <cstdio>

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "MTK_MTD_MP";
const char _BBFileName[] = "..\\BBMgr_MTK_MTD_MP.cpp";
const uint32_t _BBUniqueID = 0xD5;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_MTK_MTD_MP::Construct;

constexpr uint32_t kNotDefined = 0xFFFFFFFFu;
}  // namespace

bool BBMgr_MTK_MTD_MP::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_MTK_MTD_MP::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_MTK_MTD_MP>(p); }

BBMgr_MTK_MTD_MP::BBMgr_MTK_MTD_MP(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                   uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                   FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                   uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                   uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset) {
  for (uint32_t p = 0; p < MTD_PARTITIONS; ++p) {
    m_dwPhyStartBlock[p] = kNotDefined;
    m_dwDataStartBlock[p] = 0;
    m_dwDataBlocks[p] = 0;
  }
  dbgprintf("BBMgr_MTK_MTD_MP: ctor\n");
}

BBMgr_MTK_MTD_MP::~BBMgr_MTK_MTD_MP() { dbgprintf("BBMgr_MTK_MTD_MP: dtor\n"); }

bool BBMgr_MTK_MTD_MP::IsPartitionUsed(uint32_t index) const { return m_dwPhyStartBlock[index] != kNotDefined; }

uint32_t BBMgr_MTK_MTD_MP::NumBlocksProgGet() { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }

uint32_t BBMgr_MTK_MTD_MP::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_MTK_MTD_MP::Initialize() {
  BadBlockMgr::Initialize();
  dbgprintf("BBMgr_MTK_MTD_MP::Initialize()\n");
  if (!m_flashapi_p) return;

  const uint32_t blockBytes = m_mainarea_sz_bytes * m_pages_per_blk;
  char name[48];
  for (uint32_t p = 0; p < MTD_PARTITIONS; ++p) {
    m_dwDataStartBlock[p] = 0;
    m_dwPhyStartBlock[p] = kNotDefined;
    uint32_t value = 0;
    std::snprintf(name, sizeof name, "Partition %d Physical Start", static_cast<int>(p));
    if (m_flashapi_p->SFValueGet(name, &value)) m_dwPhyStartBlock[p] = value / blockBytes;
    m_dwDataBlocks[p] = 0;
    std::snprintf(name, sizeof name, "Partition %d Data Size", static_cast<int>(p));
    if (m_flashapi_p->SFValueGet(name, &value)) m_dwDataBlocks[p] = value / blockBytes;
    if (p > 0) m_dwDataStartBlock[p] = m_dwDataStartBlock[p - 1] + m_dwDataBlocks[p - 1];
    if (IsPartitionUsed(p)) {
      char line[128];
      std::snprintf(line, sizeof line, "Partition #%d: PhyStartBlock#%d, DataStartBlock#%d, DataBlocks#%d\n",
                    static_cast<int>(p), static_cast<int>(m_dwPhyStartBlock[p]),
                    static_cast<int>(m_dwDataStartBlock[p]), static_cast<int>(m_dwDataBlocks[p]));
      m_flashapi_p->EvtLogPost(line);
    }
  }

  for (uint32_t l = 0; l < NumBlocksProgGet(); ++l)
    if (m_flashapi_p->RangeUnitSelected(RANGE_PROGRAM, l) && PartitionOf(l) == MTD_PARTITIONS)
      m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, l, 0);
  m_flashapi_p->RangeUnitCommit();

  m_flashapi_p->EvtLogPost("Please note data blocks should be continuously allocated, NO padding data!!!!\n");
  m_flashapi_p->EvtLogPost("Please note FW >= 5.35.00 required!!!!\n");
}

uint32_t BBMgr_MTK_MTD_MP::PartitionOf(uint32_t logical) const {
  for (uint32_t p = 0; p < MTD_PARTITIONS; ++p)
    if (IsPartitionUsed(p) && m_dwDataStartBlock[p] <= logical &&
        logical - m_dwDataStartBlock[p] < m_dwDataBlocks[p])
      return p;
  return MTD_PARTITIONS;
}

int BBMgr_MTK_MTD_MP::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = logical;
  const uint32_t p = PartitionOf(logical);
  if (p == MTD_PARTITIONS) {
    dbgprintf("blk = #%d, doesn't belongs to any partition!\n", static_cast<int>(logical));
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return 0;
  }
  const uint32_t target = m_dwPhyStartBlock[p] + (logical - m_dwDataStartBlock[p]);
  BlockNumTranslate_Skip(target, phys, 0);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (phys[s] < m_dev_blocks) continue;
    dbgprintf("blk = #%d, dut = #%d, translated_block_nums#%d OVER RANGE as >= #%d blcks\n",
              static_cast<int>(logical), s, static_cast<int>(phys[s]), static_cast<int>(m_dev_blocks));
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return 0;
  }
  return 0;
}
