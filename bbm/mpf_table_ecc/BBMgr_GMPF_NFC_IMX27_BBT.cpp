/*
 * Keeps a main bad-block table and its mirror in the four top blocks of an i.MX device, clear of
 * the partitions that hold the image. Initialize checks that those blocks are free and selects
 * what is programmed. Once the bad blocks are known, BadBlocksReadNotify has MapBlocks put both
 * tables on good blocks, and PageDataGet then builds their first page for each socket. On devices
 * that already carry tables, BB_TableAnalyzeResult merges what it finds until m_bbt_found_block
 * shows a table for the active sockets. Initialize takes the page buffers and maps, so it has to
 * succeed before the other steps.
 */
#include "bbm/mpf_table_ecc/BBMgr_GMPF_NFC_IMX27_BBT.h"

#include <cstdio>
#include <cstring>

#include "algorithm/LM_Phapi.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/MtdStyleBbt.h"
#include "bbm/framework/TableReadBack.h"

namespace {
const char _BBSchemeName[] = "Generic MPF IMX27 BBT";
const char _BBFileName[] = "..\\BBMgr_GMPF_NFC_IMX27_BBT.cpp";
const uint32_t _BBUniqueID = 0x10E;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_GMPF_NFC_IMX27_BBT::Construct;

constexpr size_t kTextMax = 100;

int Dut(int s) { return static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<uint32_t>(s) + 1)); }
}  // namespace

bool BBMgr_GMPF_NFC_IMX27_BBT::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_GMPF_NFC_IMX27_BBT::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_GMPF_NFC_IMX27_BBT>(p);
}

void BBMgr_GMPF_NFC_IMX27_BBT::Initialize() {
  if (!m_flashapi_p) return;
  char text[kTextMax];
  std::snprintf(text, sizeof text, "BBMgr_GMPF_NFC_IMX27_BBT was built on %s %s", __DATE__, __TIME__);
  m_flashapi_p->EvtLogPost(text);
  BBMgr_Qualcomm::Initialize();
  // Four blocks or fewer are refused first, because m_dev_blocks - IMX27_RESERVED - 1 below is
  // unsigned and would wrap around.
  if (m_dev_blocks <= IMX27_RESERVED) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "There are no enough blocks for BBTs.");
    return;
  }
  if (!PageBuffersTake()) return;
  PartitionsRead(0);
  MaxPartitionsSet();
  // The end is inclusive: with 1024 blocks the last partition may end at 1019, which leaves 1020
  // to 1023 to the tables. Testing the last partition alone relies on the partitions being in
  // ascending order.
  if (m_max_partitions > 0 && m_part_end[m_max_partitions - 1] > m_dev_blocks - IMX27_RESERVED - 1) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "There are no enough blocks for BBTs.");
    return;
  }
  FlashProgAPI& api = *m_flashapi_p;
  // Everything is deselected first, so gaps between partitions and the reserve behind each
  // m_part_length stay out of the programming range.
  for (uint32_t b = 0; b < m_dev_blocks; ++b) api.RangeUnitSelect(RANGE_PROGRAM, b, 0);
  for (uint32_t i = 0; i < m_max_partitions; ++i)
    for (uint64_t k = 0; k < m_part_length[i] && m_part_start[i] + k < m_dev_blocks; ++k)
      api.RangeUnitSelect(RANGE_PROGRAM, static_cast<uint32_t>(m_part_start[i] + k), 1);
  // These two are logical numbers; MapBlocks decides which physical blocks they reach.
  api.RangeUnitSelect(RANGE_PROGRAM, m_dev_blocks - 1, 1);
  api.RangeUnitSelect(RANGE_PROGRAM, m_dev_blocks - 2, 1);
  api.RangeUnitCommit();
  if (!MapsTake()) return;
  MarkTableBuild();
}

uint32_t BBMgr_GMPF_NFC_IMX27_BBT::NumBlocksReadGet() { return m_dev_blocks; }

uint32_t BBMgr_GMPF_NFC_IMX27_BBT::DataPartitionsGet() { return m_max_partitions; }

void BBMgr_GMPF_NFC_IMX27_BBT::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  // A block number left over from the previous devices would end the search too early and keep a
  // mirror from being accepted.
  for (uint32_t& b : m_bbt_found_block) b = 0;
}

void BBMgr_GMPF_NFC_IMX27_BBT::MapBlocks() {
  // The inherited mapping goes first, so that the entries for the two table blocks set below are
  // the ones that last.
  BBMgr_GMPF_NFC_IMX_ECC_BBT::MapBlocks();
  char text[kTextMax];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t* map = m_dwBlockMap[s];
    if (!map) return;
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? ListedCountGet(s) : 0;
    uint32_t found = 0;
    // Walks down from the top block and gives the first two good ones to main and mirror. With
    // 1024 blocks and 1023 bad, logical 1023 maps to 1022 and logical 1022 to 1021.
    for (uint32_t c = m_dev_blocks - 1; c > m_dev_blocks - IMX27_RESERVED - 1 && found < 2; --c) {
      bool bad = false;
      for (uint32_t k = 0; k < n && !bad; ++k) bad = list[k].bad_blk == c;
      if (!bad) map[m_dev_blocks - 1 - found++] = c;
    }
    // Fewer than two finds means that all four blocks were tried, so the rest are bad: one good
    // block is reported as three bad ones. Just this socket's bit is failed and the loop goes on
    // to the next.
    if (found < 2) {
      std::snprintf(text, sizeof text, "Too many bad (%d) blocks in BBTs reserved blocks on DUT%d",
                    static_cast<int>(IMX27_RESERVED - found), Dut(s));
      m_flashapi_p->EvtLogPost(text);
      m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), IMX27_RESERVED - found, 0x5555);
      continue;
    }
    std::snprintf(text, sizeof text, "SKT:%d BBT[0] mapped %d --> %d, BBT[1] mapped %d --> %d\n", Dut(s),
                  static_cast<int>(m_dev_blocks - 1), static_cast<int>(map[m_dev_blocks - 1]),
                  static_cast<int>(m_dev_blocks - 2), static_cast<int>(map[m_dev_blocks - 2]));
    m_flashapi_p->EvtLogPost(text);
  }
}

int BBMgr_GMPF_NFC_IMX27_BBT::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result) return result;
  MapBlocks();
  DebugLevelRead();
  if (m_alg_debug) ListingPost(false, MAPPED_LIST_ALL_AS_MAPPED);
  return 0;
}

int BBMgr_GMPF_NFC_IMX27_BBT::GetNumBlocksPreProg() { return 2; }

uint32_t BBMgr_GMPF_NFC_IMX27_BBT::GetPreProgBlock(uint32_t index, uint32_t phys[4]) {
  return PreProgBlockAnnounce(m_dev_blocks - 1 - (index ? 1 : 0), phys, "GMPF_NFC_IMX_ECC- ", false);
}

void BBMgr_GMPF_NFC_IMX27_BBT::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                           ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  mode = DATA_MODE_IMAGE;
  if (block < m_dev_blocks - 2) return;
  data[0] = nullptr;  // the table blocks' other pages stay erased
  if (page != 0) return;
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* buf = m_bbt_page_buf[s];
    if (!buf) {  // no Initialize yet
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Malloc is not successful.");
      return;
    }
    // Bytes that TablePageBuild does not write stay erased.
    std::memset(buf, 0xFF, m_page_sz_bytes);
    TablePageBuild(s, buf, block == m_dev_blocks - 2);
    data[s] = buf;
  }
}

int BBMgr_GMPF_NFC_IMX27_BBT::BB_TableAnalyzeResult(int index, uint16_t* pages[4]) {
  if (!TableSearchBegin(index)) return 0;
  const uint32_t q = m_table_record;
  // A mirror counts only while the socket has shown no table.
  HammingTablesTake(index, pages, [&](int s, const uint8_t* buf) {
    const MtdStyleBbt::BBT_COPY_E copy = MtdStyleBbt::CopyRecognise(buf + q);
    const bool record = buf[q + 4] == MtdStyleBbt::BBT_VERSION && buf[q + 5] == 0xFF;
    return record && (copy == MtdStyleBbt::BBT_MAIN || (copy == MtdStyleBbt::BBT_MIRROR && !m_bbt_found_block[s]));
  });
  // Reading ends once every active socket has a table.
  const uint16_t active = theLM_Phapi.ActiveDUTMaskGet();
  // Empty sockets must not hold up the search. 1 asks for the next page, 0 ends the reading.
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    if (active >> s & 1 && !m_bbt_found_block[s]) return 1;
  return 0;
}
