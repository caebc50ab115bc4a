#include "bbm/mpf_table_ecc/BBMgr_MPF_DaVinci_BBT.h"

#include <cstdio>
#include <cstring>

#include "algorithm/LM_Phapi.h"
#include "bbm/ecc/Rs10Ecc4Sector.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/MtdStyleBbt.h"

namespace {
const char _BBSchemeName[] = "MPF DavinCi with Bbt";
const char _BBFileName[] = "..\\BBMgr_MPF_DaVinci_BBT.cpp";
const uint32_t _BBUniqueID = 0x13E;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_MPF_DaVinci_BBT::Construct;

constexpr uint32_t kSectorBytes = 512;
constexpr size_t kTextMax = 100;

int Dut(int s) { return static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<uint32_t>(s) + 1)); }
}  // namespace

bool BBMgr_MPF_DaVinci_BBT::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_MPF_DaVinci_BBT::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_MPF_DaVinci_BBT>(p); }

const char* BBMgr_MPF_DaVinci_BBT::BuildNameGet() const { return "BBMgr_MPF_DaVinci_BBT"; }

bool BBMgr_MPF_DaVinci_BBT::TableSwitchRead() {
  m_bbt_enabled = 0;
  m_flashapi_p->SFValueGet("BBT Enabled", &m_bbt_enabled);
  m_alg_debug = 1;
  BBMgr_GMPF_NFC_IMX_ECC_BBT::DebugLevelRead();
  return true;
}

void BBMgr_MPF_DaVinci_BBT::DebugLevelRead() { BBMgr_GMPF_NFC_IMX_ECC_BBT::DebugLevelRead(); }

bool BBMgr_MPF_DaVinci_BBT::ListingGet() const { return m_alg_debug != 0; }

// The codes' places assume 2048 main and 64 spare bytes.
bool BBMgr_MPF_DaVinci_BBT::GeometryFits() const {
  return m_mainarea_sz_bytes == DAVINCI_MAIN_BYTES && m_page_sz_bytes == DAVINCI_PAGE_BYTES;
}

int BBMgr_MPF_DaVinci_BBT::GetNumBlocksPreProg() { return 0; }

// The detection style is announced, but no page is taken for a table.
int BBMgr_MPF_DaVinci_BBT::BB_TableAnalyzeResult(int, uint16_t**) { return 0; }

void BBMgr_MPF_DaVinci_BBT::Compute512_ReedSolomon(const uint8_t* data, uint8_t* ecc) {
  Rs10Ecc4Parity(data, kSectorBytes, ecc);
}

void BBMgr_MPF_DaVinci_BBT::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                        ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  mode = DATA_MODE_IMAGE;
  if (block < m_dev_blocks - 2 || page != 0) return;
  TablePageRequestPost(block, page, m_bbt_enabled);
  if (m_bbt_enabled || !PageBuffersReady()) return;
  if (!data[0]) {  // no image page to complete
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Malloc is not successful.");
    return;
  }
  char text[kTextMax];
  mode = DATA_MODE_SCHEME;
  for (uint8_t* buf : m_bbt_page_buf) std::memcpy(buf, data[0], m_page_sz_bytes);
  const uint32_t mapBytes = MtdStyleBbt::MapBytesGet(m_dev_blocks);
  const uint16_t active = theLM_Phapi.ActiveDUTMaskGet();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(active >> s & 1)) continue;
    uint8_t* buf = m_bbt_page_buf[s];
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? ListedCountGet(s) : 0;
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t b = list[k].bad_blk;
      // The map stays inside the main area.
      if (b >= m_dev_blocks || b / 4 >= mapBytes || b / 4 >= m_mainarea_sz_bytes) continue;
      MtdStyleBbt::BlockBadSet(buf, mapBytes, b);
      if (m_alg_debug) {
        std::snprintf(text, sizeof text, "Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x",
                      static_cast<unsigned>(Dut(s)), static_cast<unsigned>(m_dev_blocks - block), static_cast<int>(b),
                      static_cast<unsigned>(b / 4), buf[b / 4], static_cast<unsigned>(b % 4));
        m_flashapi_p->EvtLogPost(text);
      }
    }
    if (m_dev_word_size == 2) SwapEndianBuff(buf, m_page_sz_bytes);
    for (uint32_t k = 0; k < m_page_sz_bytes / kSectorBytes; ++k) {
      uint8_t* ecc = buf + DAVINCI_CODES_AT + 16 * k;
      Compute512_ReedSolomon(buf + kSectorBytes * k, ecc);
      if (m_alg_debug) {
        std::snprintf(text, sizeof text, "ecc-tbl0 Check Dut: %x Row: %x  %X %X %X %X %X %X %X %X %X %X",
                      static_cast<unsigned>(s), static_cast<unsigned>(k), ecc[0], ecc[1], ecc[2], ecc[3], ecc[4],
                      ecc[5], ecc[6], ecc[7], ecc[8], ecc[9]);
        m_flashapi_p->EvtLogPost(text);
      }
    }
    data[s] = buf;
  }
  if (m_alg_debug) TablePageAddedPost(block, page, data[0]);
}
