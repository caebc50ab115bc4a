#include "bbm/mpf_table_ecc/BBMgr_MPF_DaVinci.h"

#include <cstdio>

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/partition_skip/PartitionSkipMap.h"

namespace {
const char _BBSchemeName[] = "MPF - Davinci";
const char _BBFileName[] = "..\\BBMgr_MPF_DaVinci.cpp";
const uint32_t _BBUniqueID = 0x11C;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_MPF_DaVinci::Construct;

constexpr size_t kTextMax = 100;
constexpr uint32_t kKernelBlockDefault = 50;
// TiBootMagic 0xA1ACEDxx, little-endian: bytes 1..3 of the page.
const uint8_t kTiBootMagic[3] = {0xED, 0xAC, 0xA1};

int Dut(int s) { return static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<uint32_t>(s) + 1)); }
}  // namespace

bool BBMgr_MPF_DaVinci::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_MPF_DaVinci::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_MPF_DaVinci>(p); }

void BBMgr_MPF_DaVinci::OwnParamsRead() {
  m_kernel_block = kKernelBlockDefault;
  m_flashapi_p->SFValueGet("Kernel Block #", &m_kernel_block);
  m_alg_debug = 1;
  m_flashapi_p->SFValueGet("Debug Messages in Eventlog", &m_alg_debug);
  char text[kTextMax];
  std::snprintf(text, sizeof text, "BBMgr_MPF_DaVinci was built on %s %s    Bbt-P?:%d dbg:%d", __DATE__, __TIME__,
                static_cast<int>(m_kernel_block), static_cast<int>(m_alg_debug));
  m_flashapi_p->EvtLogPost(text);
}

int BBMgr_MPF_DaVinci::BBMDisturbBlankCheck() { return 1; }

int BBMgr_MPF_DaVinci::QueryExpOnChipECCState(int) { return 0; }

void BBMgr_MPF_DaVinci::MapBlocks() {
  char text[kTextMax];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t* map = m_dwBlockMap[s];
    if (!map) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Malloc is not successful.");
      return;
    }
    for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = b;
    for (uint32_t& bad : m_part_bad[s]) bad = 0;
    for (uint32_t j = 0; j < m_max_partitions; ++j) {
      if (!IsPartitionUsed(j)) continue;
      if (j >= BOOT_PARTITIONS) {
        if (!PartitionSkipMap(s, j, NotEnoughTextGet())) return;
        CursorClip(s, j);
        continue;
      }
      // A boot partition keeps every block in place: the socket fails only
      // when none of them is good.
      const BadBlkTable* list = m_bad_blk_tbl[s];
      const uint32_t n = list ? ListedCountGet(s) : 0;
      const uint32_t start = m_part_start[j];
      const uint32_t end = m_part_end[j];
      m_part_bad[s][j] = PartitionBadCount(list, n, start, end);
      if (m_part_bad[s][j] >= m_part_size[j])
        PartitionShortReport(s, j, "Not enough good blocks in partition %d on DUT%d \n");
      if (end >= m_dev_blocks) {
        ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, "assert failed: endPart<m_dev_blocks");
        return;
      }
      if (static_cast<int32_t>(start) < 0) {
        ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, "assert failed: logBlock>=0");
        return;
      }
      if (m_alg_debug <= 1) continue;
      for (uint32_t k = 0; k < n; ++k) {
        const uint32_t b = list[k].bad_blk;
        if (b < start || b > end) continue;
        std::snprintf(text, sizeof text, "BB found & ignored for Skt: %d P: %d i:%d LogB:%5d Map2:%5d EndP:%5d", Dut(s),
                      static_cast<int>(j), static_cast<int>(k + 1), static_cast<int>(b), static_cast<int>(b),
                      static_cast<int>(end));
        m_flashapi_p->EvtLogPost(text);
      }
    }
  }
}

BBMgr_GMPF_NFC_IMX_ECC_BBT::MAPPED_LIST_E BBMgr_MPF_DaVinci::MappedListStyleGet() const {
  return m_alg_debug > 1 ? MAPPED_LIST_UNMOVED_NOT_USED : MAPPED_LIST_MOVED_ONLY;
}

void BBMgr_MPF_DaVinci::PrintMappedBlocks(int s) { MappedBlocksList(s, MappedListStyleGet()); }

bool BBMgr_MPF_DaVinci::SignatureCheck(const uint8_t* page) {
  if (page[1] == kTiBootMagic[0] && page[2] == kTiBootMagic[1] && page[3] == kTiBootMagic[2]) return true;
  char text[kTextMax];
  std::snprintf(text, sizeof text, "Image does not have proper Signature- %2X %2X %2X %2X!", page[1], page[2], page[3],
                page[4]);
  m_flashapi_p->EvtLogPost(text);
  ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__, "Signature missing in image.");
  return false;
}

void BBMgr_MPF_DaVinci::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                    ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  mode = DATA_MODE_IMAGE;
  if (block >= m_kernel_block) return;
  // Only a program or verify pass hands over the image's page; the blank
  // check's window is scratch memory of the algorithm.
  const uint32_t* op = m_flashapi_p->CurrentOperationGet();
  const bool imagePass = op && (op[0] == HOST_OP_PROGRAM || op[0] == HOST_OP_VERIFY || op[0] == HOST_OP_VERIFY_READ);
  if (block == SIGNATURE_BLOCK && page == 0 && imagePass && data[0] && !SignatureCheck(data[0])) return;
  // The socket's own block for it: a skip-mapped partition below the kernel
  // block has moved its blocks past the bad ones.
  BadSocketsLeaveOut(block, page, mode, data, "Device bad block igored DUT %x block#: %x", true);
}
