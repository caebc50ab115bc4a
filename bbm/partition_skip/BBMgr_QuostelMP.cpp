#include "bbm/partition_skip/BBMgr_QuostelMP.h"

#include <cstdio>

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Quostel MultiPartition";
const char _BBFileName[] = "..\\BBMgr_Quostel_MultiPartition.cpp";
const uint32_t _BBUniqueID = 0x5D;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_QuostelMP::Construct;
}  // namespace

bool BBMgr_QuostelMP::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_QuostelMP::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_QuostelMP>(p); }

BBMgr_QuostelMP::BBMgr_QuostelMP(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                 uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p,
                                 uint8_t dev_word_bits, uint32_t die_avail_start, uint32_t die_img_start,
                                 uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
                                 uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_dwBootCodeMaxBB(0),
      m_dwTokensMaxBB(0),
      m_dwTokensPhyStartBlock(0),
      m_dwOSImagePhyStartBlock(0) {
  dbgprintf("BBMgr_QuostelMP: contruct\n");
}

BBMgr_QuostelMP::~BBMgr_QuostelMP() { dbgprintf("BBMgr_QuostelMP: dtor\n"); }

void BBMgr_QuostelMP::Initialize() {
  BadBlockMgr::Initialize();
  struct Required {
    const char* name;
    uint32_t* value;
    const char* missing;
  } const required[] = {
      {"KMP: BootCode Parition MaxBB", &m_dwBootCodeMaxBB, "Missed Special Feature 'KMP: BootCode Parition MaxBB'"},
      {"KMP: Tokens Parition MaxBB", &m_dwTokensMaxBB, "Missed Special Feature 'KMP: Tokens Parition MaxBB'"},
      {"KMP: Tokens Parition Physical Block starts", &m_dwTokensPhyStartBlock,
       "Missed KMP: Tokens Parition Physical Block starts'"},
      {"KMP: OS Image Parition Physical Block starts", &m_dwOSImagePhyStartBlock,
       "Missed KMP: OS Image Parition Physical Block starts'"},
  };
  for (const Required& r : required)
    if (!m_flashapi_p->SFValueGet(r.name, r.value)) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, r.missing);
      return;
    }
  if (m_dwBootCodeMaxBB > m_dwTokensPhyStartBlock) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock");
    return;
  }
  // The partitions come in this order and the last one lies on the
  // device: otherwise the test below passes by wrap-around and the
  // partitions overlap.
  if (m_dwTokensPhyStartBlock > m_dwOSImagePhyStartBlock) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "ERROR: m_dwTokensPhyStartBlock>m_dwOSImagePhyStartBlock");
    return;
  }
  if (m_dwOSImagePhyStartBlock >= m_dev_blocks) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "ERROR: m_dwOSImagePhyStartBlock>=m_dev_blocks");
    return;
  }
  if (m_dwTokensMaxBB >= m_dwOSImagePhyStartBlock - m_dwTokensPhyStartBlock) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__,
               "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock");
    return;
  }
  for (uint32_t b = m_dwTokensPhyStartBlock - m_dwBootCodeMaxBB; b < m_dwTokensPhyStartBlock; ++b)
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 0);
  for (uint32_t b = m_dwOSImagePhyStartBlock - m_dwTokensMaxBB; b < m_dwOSImagePhyStartBlock; ++b)
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 0);
  m_flashapi_p->RangeUnitCommit();
  dbgprintf("BBMgr_QuostelMP::Initialize ()\n");
  dbgprintf("BCPMAXBB=#%d, TPMAXBB=#%d,TPBS=#%d,OPBS=#%d\n", static_cast<int>(m_dwBootCodeMaxBB),
            static_cast<int>(m_dwTokensMaxBB), static_cast<int>(m_dwTokensPhyStartBlock),
            static_cast<int>(m_dwOSImagePhyStartBlock));
}

uint32_t BBMgr_QuostelMP::NumBlocksProgGet() {
  const int64_t room = static_cast<int64_t>(m_dev_blocks) - m_blk_bad_max + m_dwTokensMaxBB + m_dwBootCodeMaxBB;
  const int64_t n = room < 0 ? 0 : room;
  return m_img_blocks < n ? m_img_blocks : static_cast<uint32_t>(n);
}

uint32_t BBMgr_QuostelMP::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_QuostelMP::InReserve(uint32_t block) const {
  return (m_dwTokensPhyStartBlock - m_dwBootCodeMaxBB <= block && block < m_dwTokensPhyStartBlock) ||
         (m_dwOSImagePhyStartBlock - m_dwTokensMaxBB <= block && block < m_dwOSImagePhyStartBlock);
}

int BBMgr_QuostelMP::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  if (InReserve(logical)) {
    // The highest block no socket lists as bad.
    int64_t top = static_cast<int64_t>(m_dev_blocks) - 1;
    for (bool hit = true; hit && top >= 0;) {
      hit = false;
      for (int s = 0; s < MAX_SOCKET_NUM && !hit; ++s)
        for (uint32_t k = 0; m_bad_blk_tbl[s] && k < m_num_bad_listed[s]; ++k)
          if (m_bad_blk_tbl[s][k].bad_blk == static_cast<uint32_t>(top)) {
            --top;
            hit = true;
            break;
          }
    }
    if (top < 0 || static_cast<int64_t>(NumBlocksProgGet()) > top) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Too many BadBlocks ERROR: Please use another chip to load!");
      return 0;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = static_cast<uint32_t>(top);
    return 0;
  }
  const uint32_t start = logical < m_dwTokensPhyStartBlock    ? 0
                         : logical < m_dwOSImagePhyStartBlock ? m_dwTokensPhyStartBlock
                                                              : m_dwOSImagePhyStartBlock;
  SkipWalkAll(logical, phys, start, false);
  return 0;
}

int BBMgr_QuostelMP::BadBlocksReadNotify() {
  const int r = BadBlockMgr::BadBlocksReadNotify();
  if (r != 0) return r;
  int result = 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t boot = 0, tokens = 0;
    for (uint32_t k = 0; m_bad_blk_tbl[s] && k < m_num_bad_listed[s]; ++k) {
      const uint32_t b = m_bad_blk_tbl[s][k].bad_blk;
      if (b < m_dwTokensPhyStartBlock)
        ++boot;
      else if (b < m_dwOSImagePhyStartBlock)
        ++tokens;
    }
    const int dut = static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1));
    char text[100];
    if (boot > m_dwBootCodeMaxBB)
      std::snprintf(text, sizeof text, "There are too many bad blocks#%d in bootcode partition on DUT%d \n",
                    static_cast<int>(boot), dut);
    else if (tokens > m_dwTokensMaxBB)
      std::snprintf(text, sizeof text, "There are too many bad blocks#%d in tokens partition on DUT%d \n",
                    static_cast<int>(tokens), dut);
    else
      continue;
    m_flashapi_p->EvtLogPost(text);
    if (m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1) == 0) result = 1;
  }
  return result;
}
