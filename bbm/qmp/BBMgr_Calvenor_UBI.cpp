/*
 * Maps blocks like its 256-partition base, but leaves a logical block unmapped where a partition
 * has run out of good ones. Initialize reads four start blocks, of which m_MTD1_StartBLK decides
 * the shortage reports. The protected overrides are hooks for the base's mapping; BlockPastEndGet
 * answers with all ones, and PageDataGet drops the page of a socket without a block.
 */
#include "bbm/qmp/BBMgr_Calvenor_UBI.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "BBM_Calvenor_UBI";
const char _BBFileName[] = "..\\BBMgr_Calvenor_UBI.cpp";
const uint32_t _BBUniqueID = 0x114;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Calvenor_UBI::Construct;

constexpr uint32_t kNoBlock = 0xFFFFFFFFu;
}  // namespace

bool BBMgr_Calvenor_UBI::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Calvenor_UBI::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Calvenor_UBI>(p); }

BBMgr_Calvenor_UBI::BBMgr_Calvenor_UBI(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                       uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                       FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                       uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                       uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_NumberedPartitions<256>(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz,
                                    flashapi_p, dev_word_bits, die_avail_start, die_img_start, die_avail_end,
                                    die_img_end, dev_avail_max, bb_mark_offset),
      m_MTD1_StartBLK(0),
      m_MTD2_StartBLK(0),
      m_MTD3_StartBLK(0),
      m_MTD4_StartBLK(0) {}

BBMgr_Calvenor_UBI::~BBMgr_Calvenor_UBI() { dbgprintf("BBMgr_Calvenor_UBI: dtor\n"); }

// Without a flash API the start blocks keep their values, 0 after construction. No partition start
// lies below 0, so ShortageReportWanted is then false for every partition.
void BBMgr_Calvenor_UBI::Initialize() {
  BBMgr_NumberedPartitions<256>::Initialize();
  if (!m_flashapi_p) return;
  struct Mtd {
    const char* name;
    const char* text;
    uint32_t* member;
  } const mtds[] = {
      {"MTD1 Start block", "m_MTD1_StartBLK=%x\n", &m_MTD1_StartBLK},
      {"MTD2 Start block", "m_MTD2_StartBLK=%x\n", &m_MTD2_StartBLK},
      {"MTD3 Start block", "m_MTD3_StartBLK=%x\n", &m_MTD3_StartBLK},
      {"MTD4 Start block", "m_MTD4_StartBLK=%x\n", &m_MTD4_StartBLK},
  };
  for (const Mtd& m : mtds) {
    uint32_t value = 0;
    // A parameter that isn't given leaves its member as it was, so a repeated call can still hold
    // an earlier value.
    if (!m_flashapi_p->SFValueGet(m.name, &value)) continue;
    *m.member = value;
    dbgprintf(m.text, value);
  }
}

// Compares bytes, not words: 2048 words of one byte and 1024 words of two bytes both pass as 2048.
void BBMgr_Calvenor_UBI::PageSizeCheck() {
  const uint32_t mainBytes = m_page_size * m_dev_word_size;
  if (mainBytes != 512 && mainBytes != 2048 && mainBytes != 4096 && mainBytes != 8192)
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Page Size is not supported");
}

// Writes debug text only. With partitions 0 and 1 used and 2 unused, it logs m_dwPad[0] at p = 0
// and m_dwPad[2] at p = 2; the p > 0 test keeps p - 1 from wrapping.
void BBMgr_Calvenor_UBI::RangeStepNote(uint32_t p) {
  if (IsPartitionUsed(p)) {
    if (p != PARTITIONS - 1) dbgprintf("PassCCCCC\n");
    if (p == 0) dbgprintf("m_dwPad[%d]=%x\n", 0, m_dwPad[0]);
  } else if (p > 0 && IsPartitionUsed(p - 1)) {
    dbgprintf("m_dwPad[%d]=%x\n", static_cast<int>(p), m_dwPad[p]);
  }
}

bool BBMgr_Calvenor_UBI::ShortageReportWanted(uint32_t p) { return m_part_start[p] < m_MTD1_StartBLK; }

// The answer is all ones for every block; the comparison only picks which ones are logged.
uint32_t BBMgr_Calvenor_UBI::BlockPastEndGet(uint32_t logical, uint32_t phys, uint32_t) {
  if (phys >= m_MTD1_StartBLK) dbgprintf("m_dwBlockMap[3][%x]=%x\n", logical, kNoBlock);
  return kNoBlock;
}

int BBMgr_Calvenor_UBI::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  return MappedBlockTranslate(logical, phys);
}

void BBMgr_Calvenor_UBI::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                     ImagePageInfo& window) {
  // Checked before the base call, so a block or page outside the limits leaves mode, data and
  // window untouched.
  if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return;
  }
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  UnmappedPageDrop(block, mode, data);
}
