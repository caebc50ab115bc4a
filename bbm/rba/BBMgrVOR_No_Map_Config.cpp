/*
 * Replaces the limit test of BBMgrVOR_No_Map and inherits its translation tables and replacement
 * rule. The base class calls LimitRead during Initialize and LimitExceeded after the bad blocks
 * are read, so the job's value is in place before the first test.
 */
#include "bbm/rba/BBMgrVOR_No_Map_Config.h"

#include <cstdio>

#include "bbm/framework/BBSchemeRegistry.h"

namespace {
const char _BBSchemeName[] = "VOR No Map Config style";
const char _BBFileName[] = "..\\BBMgr_VOR_No_Map_Config.cpp";
const uint32_t _BBUniqueID = 0xA9;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgrVOR_No_Map_Config::Construct;

const char kSfAllowed[] = "# of Allowable Bad Blocks in Boot Area";
}  // namespace

bool BBMgrVOR_No_Map_Config::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgrVOR_No_Map_Config::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgrVOR_No_Map_Config>(p); }

// The base constructor has already chosen the reserved count when it is copied here as the default
// limit.
BBMgrVOR_No_Map_Config::BBMgrVOR_No_Map_Config(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                               uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                               FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                               uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                                               uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgrVOR_No_Map(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                      dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                      bb_mark_offset),
      m_dwAllowedBad(m_dwReserved) {
  m_szDtorText = "BBMgrVOR_No_Map_Config: dtor\n";
}

// The base writes the line.
BBMgrVOR_No_Map_Config::~BBMgrVOR_No_Map_Config() = default;

void BBMgrVOR_No_Map_Config::LimitRead() { m_flashapi_p->SFValueGet(kSfAllowed, &m_dwAllowedBad); }

// With N = 512 and bad blocks 10, 500 and 700 the count is 2, since a bad reserved block counts
// but one past the area does not. A limit above R adds no replacements: with R = 32, a 33rd bad
// block below 480 still ends in the base class's error.
bool BBMgrVOR_No_Map_Config::LimitExceeded(int s, char* text, size_t size) const {
  uint32_t count = 0;
  for (uint32_t i = 0; m_bad_blk_tbl[s] && i < m_num_bad_listed[s]; ++i)
    if (m_bad_blk_tbl[s][i].bad_blk < m_dwBootBlocks) ++count;
  if (count <= m_dwAllowedBad) return false;
  std::snprintf(text, size, "Too many bad blocks in Boot Storage Area of SKT%d (%d bad blks)",
                static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)), static_cast<int>(count));
  return true;
}
