#include "bbm/mpf_table_ecc/BBMgr_GMPF_Xilinx_ECC_BBT.h"

#include <cstdio>
#include <cstring>

#include "algorithm/LM_Phapi.h"
#include "bbm/ecc/Hamming3ByteXilinx512.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/MtdStyleBbt.h"
#include "bbm/partition_skip/PartitionSkipMap.h"

namespace {
const char _BBSchemeName[] = "Generic MPF NFC BBT ECC";
const char _BBFileName[] = "..\\BBMgr_GMPF_Xilinx_ECC_BBT.cpp";
const uint32_t _BBUniqueID = 0x121;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_GMPF_Xilinx_ECC_BBT::Construct;

constexpr uint32_t kSectorBytes = 512;
constexpr size_t kTextMax = 100;

int Dut(int s) { return static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<uint32_t>(s) + 1)); }
}  // namespace

bool BBMgr_GMPF_Xilinx_ECC_BBT::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_GMPF_Xilinx_ECC_BBT::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_GMPF_Xilinx_ECC_BBT>(p);
}

BBMgr_GMPF_Xilinx_ECC_BBT::BBMgr_GMPF_Xilinx_ECC_BBT(uint32_t dev_blocks, uint32_t img_blocks,
                                                     uint32_t pages_per_blk, uint32_t blk_bad_max,
                                                     uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p,
                                                     uint8_t dev_word_bits, uint32_t die_avail_start,
                                                     uint32_t die_img_start, uint32_t die_avail_end,
                                                     uint32_t die_img_end, uint32_t dev_avail_max, uint32_t)
    : BBMgr_GMPF_NFC_IMX_ECC_BBT(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                                 dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end,
                                 dev_avail_max, 0),
      m_bbt_enabled(0) {
  m_alg_debug = 1;
}

const char* BBMgr_GMPF_Xilinx_ECC_BBT::ClassNameGet() const { return "BBMgr_GMPF_Xilinx_ECC_BBT"; }

uint32_t BBMgr_GMPF_Xilinx_ECC_BBT::PageBytesNeededGet() const { return XIL_RECORD_AT + 5; }

void BBMgr_GMPF_Xilinx_ECC_BBT::Initialize() {
  if (!m_flashapi_p) return;
  FlashProgAPI& api = *m_flashapi_p;
  m_bbt_enabled = 0;
  api.SFValueGet("BBT Enabled", &m_bbt_enabled);
  m_bbt_enabled = m_bbt_enabled ? 1 : 0;
  m_alg_debug = 1;
  api.SFValueGet("Debug Messages in Eventlog", &m_alg_debug);
  char text[kTextMax];
  std::snprintf(text, sizeof text, "%s was built on %s %s    Bbt-P?:%d dbg:%d", ClassNameGet(), __DATE__, __TIME__,
                static_cast<int>(m_bbt_enabled), static_cast<int>(m_alg_debug));
  api.EvtLogPost(text);
  // The table partition from its top end down.
  FamilyInitialize(PageBytesNeededGet(), true, PARTITION_CHECK_LENGTH | PARTITION_CHECK_ENDS_ONLY,
                   m_bbt_enabled ? 0 : TABLE_RANGE_FROM_END);
}

uint32_t BBMgr_GMPF_Xilinx_ECC_BBT::DataPartitionsGet() {
  return m_max_partitions + m_bbt_enabled > 0 ? m_max_partitions + m_bbt_enabled - 1 : 0;
}

void BBMgr_GMPF_Xilinx_ECC_BBT::TablePartitionMap(int s, uint32_t j) { TableCopiesMapTopDown(s, j); }

int BBMgr_GMPF_Xilinx_ECC_BBT::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result) return result;
  MapBlocks();
  ListingPost(true, MAPPED_LIST_UNMOVED_NOT_USED);
  return 0;
}

void BBMgr_GMPF_Xilinx_ECC_BBT::PrintMappedBlocks(int s) { MappedBlocksList(s, MAPPED_LIST_UNMOVED_NOT_USED); }

int BBMgr_GMPF_Xilinx_ECC_BBT::GetNumBlocksPreProg() { return 0; }

// The detection style is announced, but no page is taken for a table.
int BBMgr_GMPF_Xilinx_ECC_BBT::BB_TableAnalyzeResult(int, uint16_t**) { return 0; }

bool BBMgr_GMPF_Xilinx_ECC_BBT::BB_GetBadBlockInfo(uint8_t*) { return false; }

void BBMgr_GMPF_Xilinx_ECC_BBT::Compute512_Xil(const uint8_t* data, uint8_t* ecc, int offset) {
  Hamming3ByteXilinx512(data + offset, ecc);
}

void BBMgr_GMPF_Xilinx_ECC_BBT::TableRecordWrite(uint8_t* buf, uint32_t at, uint32_t version_at, bool mirror) {
  std::memcpy(buf + at, mirror ? MtdStyleBbt::m_mirror_pattern : MtdStyleBbt::m_main_pattern,
              MtdStyleBbt::BBT_PATTERN_BYTES);
  buf[version_at] = MtdStyleBbt::BBT_VERSION;
}

void BBMgr_GMPF_Xilinx_ECC_BBT::TableMapMark(int s, uint8_t* buf, uint32_t map_bytes, bool mirror) {
  const BadBlkTable* list = m_bad_blk_tbl[s];
  const uint32_t n = list ? ListedCountGet(s) : 0;
  char text[kTextMax];
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t b = list[k].bad_blk;
    // Blocks whose byte would fall on the record are left out of the map.
    if (b >= m_dev_blocks || b / 4 >= map_bytes) continue;
    MtdStyleBbt::BlockBadSet(buf, map_bytes, b);
    if (m_alg_debug > 1) {
      std::snprintf(text, sizeof text, "Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x",
                    static_cast<unsigned>(Dut(s)), mirror ? 2u : 1u, static_cast<int>(b), static_cast<unsigned>(b / 4),
                    buf[b / 4], static_cast<unsigned>(b % 4));
      m_flashapi_p->EvtLogPost(text);
    }
  }
}

void BBMgr_GMPF_Xilinx_ECC_BBT::SpareTablePageBuild(int s, uint8_t* buf, bool mirror) {
  TableRecordWrite(buf, XIL_RECORD_AT, XIL_RECORD_AT + 4, mirror);
  TableMapMark(s, buf, XIL_RECORD_AT, mirror);
  if (m_dev_word_size == 2) SwapEndianBuff(buf, m_page_sz_bytes);
  char text[kTextMax];
  for (uint32_t k = 0; k < m_page_sz_bytes / kSectorBytes; ++k) {
    uint8_t code[3];
    const uint32_t at = XIL_CODES_AT + 3 * k;
    if (at + 3 > m_page_sz_bytes) break;
    Compute512_Xil(buf, code, static_cast<int>(kSectorBytes * k));
    std::memcpy(buf + at, code, 3);
    if (m_alg_debug) {
      std::snprintf(text, sizeof text, "ecc-tbl0Check %X %X %X %X   %X %X %X", buf[0], buf[1], buf[2], buf[3], code[0],
                    code[1], code[2]);
      m_flashapi_p->EvtLogPost(text);
    }
  }
}

void BBMgr_GMPF_Xilinx_ECC_BBT::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                            ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  mode = DATA_MODE_IMAGE;
  if (block < m_dev_blocks - 2 || page != 0) return;
  TablePageRequestPost(block, page, m_bbt_enabled);
  if (m_bbt_enabled) return;
  mode = DATA_MODE_SCHEME;
  const uint16_t active = theLM_Phapi.ActiveDUTMaskGet();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* buf = m_bbt_page_buf[s];
    if (!buf) {  // no Initialize yet
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Malloc is not successful.");
      return;
    }
    std::memset(buf, 0xFF, m_page_sz_bytes);
    if (!(active >> s & 1)) continue;
    SpareTablePageBuild(s, buf, block == m_dev_blocks - 2);
    data[s] = buf;
  }
  if (m_alg_debug) TablePageAddedPost(block, page, data[0]);
}
