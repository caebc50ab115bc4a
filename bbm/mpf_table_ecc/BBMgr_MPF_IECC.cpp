#include "bbm/mpf_table_ecc/BBMgr_MPF_IECC.h"

#include <cstdio>

#include "algorithm/LM_Phapi.h"
#include "bbm/framework/BBSchemeRegistry.h"

namespace {
const char _BBSchemeName[] = "MPF IECC";
const char _BBFileName[] = "..\\BBMgr_MPF_IECC.cpp";
const uint32_t _BBUniqueID = 0x101;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_MPF_IECC::Construct;

constexpr size_t kTextMax = 100;
constexpr int kOnChipEcc = 15;
}  // namespace

bool BBMgr_MPF_IECC::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_MPF_IECC::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_MPF_IECC>(p); }

BBMgr_MPF_IECC::BBMgr_MPF_IECC(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                               uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                               uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                               uint32_t die_img_end, uint32_t dev_avail_max, uint32_t)
    : BBMgr_GMPF_NFC_IMX_ECC_BBT(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                                 dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end,
                                 dev_avail_max, 0),
      m_iecc_start_block(0) {
  m_alg_debug = 1;
}

void BBMgr_MPF_IECC::OwnParamsRead() {
  m_alg_debug = 1;
  m_flashapi_p->SFValueGet("Debug Messages in Eventlog", &m_alg_debug);
  m_iecc_start_block = 0;
  m_flashapi_p->SFValueGet("Internal ECC Starting Block #", &m_iecc_start_block);
  char text[kTextMax];
  std::snprintf(text, sizeof text, "BBMgr_MPF_IECC was built on %s %s  Int. ECC Block# :%d dbg:%d", __DATE__, __TIME__,
                static_cast<int>(m_iecc_start_block), static_cast<int>(m_alg_debug));
  m_flashapi_p->EvtLogPost(text);
}

void BBMgr_MPF_IECC::Initialize() {
  if (!m_flashapi_p) return;
  OwnParamsRead();
  FamilyInitialize(0, false, PARTITION_CHECK_LENGTH | PARTITION_CHECK_ENDS_ONLY, 0);
}

uint32_t BBMgr_MPF_IECC::DataPartitionsGet() { return m_max_partitions; }

void BBMgr_MPF_IECC::CursorClip(int s, uint32_t j) {
  uint32_t* map = m_dwBlockMap[s];
  const uint32_t end = m_part_end[j];
  if (!map || end >= m_dev_blocks) return;
  for (uint32_t l = m_part_start[j]; l <= end; ++l)
    if (map[l] > end) map[l] = 0xFFFFFFFFu;
}

void BBMgr_MPF_IECC::MapBlocks() {
  BBMgr_GMPF_NFC_IMX_ECC_BBT::MapBlocks();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    for (uint32_t j = 0; j < m_max_partitions; ++j)
      if (IsPartitionUsed(j)) CursorClip(s, j);
}

int BBMgr_MPF_IECC::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result) return result;
  MapBlocks();
  ListingPost(true, MappedListStyleGet());
  return 0;
}

BBMgr_GMPF_NFC_IMX_ECC_BBT::MAPPED_LIST_E BBMgr_MPF_IECC::MappedListStyleGet() const {
  return MAPPED_LIST_ALL_AS_MAPPED;
}

void BBMgr_MPF_IECC::PrintMappedBlocks(int s) { MappedBlocksList(s, MappedListStyleGet()); }

void BBMgr_MPF_IECC::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                 ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
}

int BBMgr_MPF_IECC::GetNumBlocksPreProg() { return 0; }

uint32_t BBMgr_MPF_IECC::GetPreProgBlock(uint32_t index, uint32_t phys[4]) {
  return BadBlockMgr::GetPreProgBlock(index, phys);
}

int BBMgr_MPF_IECC::BB_TableAnalyzeResult(int, uint16_t**) { return 0; }

int BBMgr_MPF_IECC::BB_TableGetNumPages() { return 0; }

bool BBMgr_MPF_IECC::BB_GetBadBlockInfo(uint8_t*) { return false; }

int BBMgr_MPF_IECC::QueryExpOnChipECCState(int block) {
  return static_cast<uint32_t>(block) < m_iecc_start_block ? 0 : kOnChipEcc;
}
