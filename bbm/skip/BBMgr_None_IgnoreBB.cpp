#include "bbm/skip/BBMgr_None_IgnoreBB.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/SpecialBBMarkParams.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "None_IgnoreBB";
const char _BBFileName[] = "..\\BBMgr_None_IgnoreBB.cpp";
const uint32_t _BBUniqueID = 0x111;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_None_IgnoreBB::Construct;

const BBMarkerOffsetChoice kMarkerOffsets[] = {{1, 48}};
constexpr uint32_t kMarkerPageSize = 2048;
}  // namespace

bool BBMgr_None_IgnoreBB::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_None_IgnoreBB::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_None_IgnoreBB>(p); }

BBMgr_None_IgnoreBB::BBMgr_None_IgnoreBB(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                         uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                         FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                         uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                         uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_pBlockMap{nullptr, nullptr, nullptr, nullptr} {
  const uint32_t offset = BBMarkerOffsetSelect(m_flashapi_p, m_page_size, kMarkerPageSize, kMarkerOffsets,
                                               sizeof kMarkerOffsets / sizeof kMarkerOffsets[0]);
  if (offset) m_bb_mark_offset = offset;
}

BBMgr_None_IgnoreBB::~BBMgr_None_IgnoreBB() {
  for (uint32_t*& map : m_pBlockMap) {
    if (map) m_flashapi_p->MemFree(map);
    map = nullptr;
  }
}

void BBMgr_None_IgnoreBB::Initialize() {
  BadBlockMgr::Initialize();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_pBlockMap[s]) continue;
    m_pBlockMap[s] = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(m_dev_blocks * sizeof(uint32_t)));
    if (!m_pBlockMap[s]) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the block maps");
      return;
    }
    // Until the first power-up nothing is dropped.
    MapsIdentitySet(s);
  }
}

void BBMgr_None_IgnoreBB::MapsIdentitySet(int socket) {
  for (uint32_t k = 0; k < m_dev_blocks; ++k) m_pBlockMap[socket][k] = k;
}

int BBMgr_None_IgnoreBB::BadBlocksReadNotify() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_pBlockMap[s]) continue;
    MapsIdentitySet(s);
    for (uint32_t i = 0; i < m_num_bad_listed[s] && i <= m_blk_bad_max; ++i) {
      const uint32_t b = m_bad_blk_tbl[s][i].bad_blk;
      if (b < m_dev_blocks) m_pBlockMap[s][b] = kDroppedBlock;
    }
  }
  return 0;
}

int BBMgr_None_IgnoreBB::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  if (logical >= m_dev_blocks) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return 0;
  }
  // A dropped block stays where it is: no other block's data stands in.
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = logical;
  return 0;
}

uint32_t BBMgr_None_IgnoreBB::NumBlocksProgGet() { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }

uint32_t BBMgr_None_IgnoreBB::NumBlocksReadGet() { return m_img_blocks; }

void BBMgr_None_IgnoreBB::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                      ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  if (block == 0 || block >= m_dev_blocks) return;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_pBlockMap[s] || m_pBlockMap[s][block] != kDroppedBlock) continue;
    mode = DATA_MODE_SCHEME;
    data[s] = nullptr;
    if (page == 0) dbgprintf("   Drop Block %d, Skt %d\n", static_cast<int>(block), static_cast<int>(SocketNumChange(s + 1)));
  }
}
