#include "bbm/qmp/BBMgr_TessvikMPF_V2.h"

#include <cstdio>

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/MlcSkipPages.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Tessvik Multiple Partition V2 style";
const char _BBFileName[] = "..\\BBMgr_TessvikMPF_V2.cpp";
const uint32_t _BBUniqueID = 0xDD;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_TessvikMPF_V2::Construct;
constexpr uint32_t kMarkTableEntries = 64;
}  // namespace

bool BBMgr_TessvikMPF_V2::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_TessvikMPF_V2::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_TessvikMPF_V2>(p); }

BBMgr_TessvikMPF_V2::BBMgr_TessvikMPF_V2(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                         uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                         FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                         uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                         uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_QualcommMPFCopy(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                            dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                            bb_mark_offset),
      m_part_validpagecnt{},
      m_part_count(0),
      m_sf_validpagecnt_name{} {}

BBMgr_TessvikMPF_V2::~BBMgr_TessvikMPF_V2() { dbgprintf("BBMgr_TessvikMPF_V2: dtor\n"); }

void BBMgr_TessvikMPF_V2::PartitionExtrasRead() {
  m_part_count = 0;
  while (m_part_count < QMP_PARTITIONS && IsPartitionUsed(m_part_count)) ++m_part_count;
  for (uint32_t p = QMP_SHORTENED_FIRST; p < m_part_count; ++p) {
    std::snprintf(m_sf_validpagecnt_name[p], QMP_VALID_NAME_MAX, "QMP Partition %d validpagecnt",
                  static_cast<int>(p) + 1);
    SFValueGetPrivate(m_sf_validpagecnt_name[p], &m_part_validpagecnt[p], __LINE__, __FILE__);
  }
}

void BBMgr_TessvikMPF_V2::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                      ImagePageInfo& window) {
  mode = DATA_MODE_IMAGE;
  const uint32_t perBlock = m_pages_per_blk;
  for (uint32_t p = QMP_SHORTENED_FIRST; p < m_part_count; ++p) {
    const uint32_t length = m_part_length[p];
    // 32-bit arithmetic: a count below the partition's other blocks wraps
    // and leaves nothing out.
    const uint32_t validInLast = m_part_validpagecnt[p] - (length - 1) * perBlock;
    if (block == m_part_start[p] + length - 1 && page > validInLast && page < perBlock) {
      PageDataDrop(data);
      return;
    }
  }
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
}

void BBMgr_TessvikMPF_V2::MapBlocks() { PartitionBlocksMap(QMP_SHORT_DUT); }

uint16_t* BBMgr_TessvikMPF_V2::SpecialBBMarkTableMake() { return SpecialBBMarkTableFromParams(kMarkTableEntries); }
