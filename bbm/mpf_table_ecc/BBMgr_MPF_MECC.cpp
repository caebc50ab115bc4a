#include "bbm/mpf_table_ecc/BBMgr_MPF_MECC.h"

#include <cstdio>
#include <cstring>

#include "algorithm/LM_Phapi.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/TableReadBack.h"
#include "bbm/mpf_table_ecc/NfcTablePage.h"

namespace {
const char _BBSchemeName[] = "MPF MECC";
const char _BBFileName[] = "..\\BBMgr_MPF_MECC.cpp";
const uint32_t _BBUniqueID = 0xEA;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_MPF_MECC::Construct;

constexpr size_t kTextMax = 100;
}  // namespace

bool BBMgr_MPF_MECC::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_MPF_MECC::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_MPF_MECC>(p); }

const char* BBMgr_MPF_MECC::BuildNameGet() const { return "BBMgr_MPF_MECC"; }

bool BBMgr_MPF_MECC::TableSwitchRead() {
  m_bbt_enabled = 0;
  m_flashapi_p->SFValueGet("BBT Enabled", &m_bbt_enabled);
  m_bbt_enabled = m_bbt_enabled ? 1 : 0;  // any nonzero value: off
  m_alg_debug = 1;
  BBMgr_GMPF_NFC_IMX_ECC_BBT::DebugLevelRead();
  return true;
}

void BBMgr_MPF_MECC::DebugLevelRead() { BBMgr_GMPF_NFC_IMX_ECC_BBT::DebugLevelRead(); }

bool BBMgr_MPF_MECC::GeometryFits() const { return m_page_sz_bytes >= MECC_MAP_UNITS * NfcTablePage::UNIT_BYTES; }

void BBMgr_MPF_MECC::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                 ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  mode = DATA_MODE_IMAGE;
  if (m_bbt_enabled || block < m_dev_blocks - 2 || page != 0) return;
  TablePageRequestPost(block, page, m_bbt_enabled);
  if (!PageBuffersReady()) return;
  mode = DATA_MODE_SCHEME;
  for (uint8_t* buf : m_bbt_page_buf) std::memset(buf, 0xFF, m_page_sz_bytes);
  const bool mirror = block != m_dev_blocks - 1;
  const uint16_t active = theLM_Phapi.ActiveDUTMaskGet();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(active >> s & 1)) continue;
    uint8_t* buf = m_bbt_page_buf[s];
    NfcTablePage::RecordWrite(buf, mirror);
    if (!EncoderCheck(buf, mirror, m_alg_debug ? "ecc-SanityChk " : nullptr)) return;
    NfcMapMark(s, buf, MECC_MAP_UNITS, block);
    if (m_dev_word_size == 2) SwapEndianBuff(buf, m_page_sz_bytes);
    for (uint32_t u = 0; u < MECC_MAP_UNITS; ++u) {
      NfcTablePage::UnitCodeWrite(buf, u);
      if (m_alg_debug > (u == 0 ? 1u : 0u))
        NineBytesPost(u == 0 ? "ecc-tbl0Check " : "ecc-tbl1Check ",
                      buf + NfcTablePage::UNIT_BYTES * u + NfcTablePage::CODE_AT);
    }
    data[s] = buf;
  }
  if (m_alg_debug) TablePageAddedPost(block, page, data[0]);
}

int BBMgr_MPF_MECC::BB_TableAnalyzeResult(int index, uint16_t* pages[4]) {
  if (!m_flashapi_p) return 0;
  if ((m_alg_debug && index == 0) || (m_alg_debug > 2 && index < 10)) {
    char text[kTextMax];
    std::snprintf(text, sizeof text, "BBMgr_MPF_MECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X", index,
                  static_cast<unsigned>(m_dev_blocks - TABLE_SEARCH_BLOCKS + index),
                  static_cast<unsigned>(m_page_size));
    m_flashapi_p->EvtLogPost(text);
  }
  if (index < 0 || index >= TABLE_SEARCH_BLOCKS || m_dev_blocks < TABLE_SEARCH_BLOCKS) return 0;
  // A table marking its own block puts the main copy's block in, at any
  // nonzero level.
  NfcTablesTake(index, pages, "BBMgr_MPF_MECC", m_alg_debug != 0, [&](int dut, uint32_t b, int) {
    TableOwnBlockRange(m_flashapi_p, m_alg_debug ? 2 : 0, dut, b, index, m_dev_blocks - 1);
  });
  return 1;
}
