#include "bbm/ftl/BBMgr_FfxComposite.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "algorithm/LM_Phapi.h"
#include "platform/ose.h"

namespace {
constexpr uint32_t kFx41Id = 0xD2;
const uint8_t kMapSpareMark[8] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};
const char kNotConstructed[] = "Error, BBM not contructed";
}  // namespace

BBMgr_FfxComposite::BBMgr_FfxComposite(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                       uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                       FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                       uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                       uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_szDtorText(""),
      m_dwFxStart(0),
      m_dwDataOffset(0),
      m_dwFrontEnd(0),
      m_dwFxEnd(0),
      m_pFront(nullptr),
      m_pFx(nullptr) {}

BBMgr_FfxComposite::~BBMgr_FfxComposite() {
  dbgprintf("%s", m_szDtorText);
  // The pool releases its most recent buffer: the FlashFX scheme's.
  if (m_pFx) m_pFx->DeleteObj();
  if (m_pFront) m_pFront->DeleteObj();
  m_pFx = m_pFront = nullptr;
}

BadBlockMgr* BBMgr_FfxComposite::Construct(BB_SCHEME_PARAMS* params, uint32_t id) {
  BBQueryFn query = nullptr;
  if (!GetBBSchemeCallBack(static_cast<int>(id), &query)) {
    char text[64];
    std::snprintf(text, sizeof text, "%s ID=0x%2X", "Unsupported ", static_cast<unsigned>(id));
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, text);
    return nullptr;
  }
  const char* name = nullptr;
  if (!BBSchemeGetName(query, &name) || !name) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNotConstructed);
    return nullptr;
  }
  m_flashapi_p->EvtLogPost((std::string("Bad blocking scheme = ") + name).c_str());
  BadBlockMgr* built = nullptr;
  if (!BBSchemeContruct(query, params, &built) || !built) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNotConstructed);
    return nullptr;
  }
  return built;
}

void BBMgr_FfxComposite::LargePageCheck() {
  if (m_mainarea_sz_bytes != 2048)
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Only 2048 page devices supportted by this BBM now");
}

void BBMgr_FfxComposite::InnerSchemesInitialize(uint32_t front_id, const char* front_missing, uint32_t fx_start,
                                                uint32_t data_offset, uint32_t fx_end) {
  BB_SCHEME_PARAMS whole{m_dev_blocks,      m_img_blocks,    m_pages_per_blk, m_blk_bad_max,
                         m_page_size,       m_spare_sz,      m_flashapi_p,    static_cast<uint8_t>(m_dev_word_bits),
                         m_die_avail_start, m_die_img_start, m_die_avail_end, m_die_img_end,
                         m_dev_avail_max};
  BB_SCHEME_PARAMS fx = whole;
  fx.dev_blocks = fx_end - fx_start;
  fx.img_blocks = m_img_blocks - fx_start - (m_dev_blocks - fx_end);
  if (!m_pFront) m_pFront = Construct(&whole, front_id);
  if (!m_pFx) m_pFx = Construct(&fx, kFx41Id);
  if (!m_pFront) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, front_missing);
    return;
  }
  m_pFront->Initialize();
  m_pFront->NewImageDataNotify();
  if (!m_pFx) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "FX41 not contructed");
    return;
  }
  m_pFx->Initialize();
  m_pFx->NewImageDataNotify();
  m_dwFxStart = fx_start;
  m_dwDataOffset = data_offset;
  m_dwFrontEnd = fx_start + data_offset;
  m_dwFxEnd = fx_end;
  const uint32_t nf = m_pFx->NumBlocksProgGet();
  if (nf < 2 || data_offset > nf - 2) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Data offset exceeds the FlashFX area");
    return;
  }
  m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, fx_start + nf - 2, 1);
  m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, fx_start + nf - 1, 1);
  m_flashapi_p->RangeUnitCommit();
}

bool BBMgr_FfxComposite::MapBlockIs(uint32_t logical) const {
  return m_pFx && logical >= m_dwFxStart + m_pFx->NumBlocksProgGet() - 2;
}

uint32_t BBMgr_FfxComposite::NumBlocksProgGet() {
  uint64_t n = m_pFx ? static_cast<uint64_t>(m_pFx->NumBlocksProgGet()) + m_dwFxStart : 0;
  if (n > m_dev_blocks) n = m_dev_blocks;
  if (n > m_img_blocks) n = m_img_blocks;
  return static_cast<uint32_t>(n);
}

uint32_t BBMgr_FfxComposite::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_FfxComposite::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = logical;
  if (!m_pFront || !m_pFx) return 0;
  if (logical < m_dwFrontEnd) return m_pFront->BlockNumTranslate(logical, phys);
  if (logical >= m_dwFxEnd) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "BlockNumTranslate() blk over range!");
    return 0;
  }
  const bool map = MapBlockIs(logical);
  const uint32_t inner = (map ? logical : logical - m_dwDataOffset) - m_dwFxStart;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = inner;
  const int result = m_pFx->BlockNumTranslate(inner, phys);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] += m_dwFxStart;
  if (map)
    dbgprintf("BlockNumTranslate blk = %d translated_block_nums[0] = %d\n", static_cast<int>(logical),
              static_cast<int>(phys[0]));
  return result;
}

void BBMgr_FfxComposite::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                     ImagePageInfo& window) {
  if (block >= NumBlocksProgGet() || page >= m_pages_per_blk || !m_pFront || !m_pFx) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return;
  }
  mode = DATA_MODE_IMAGE;
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  if (!MapBlockIs(block) || page != 0) {
    m_pFront->PageDataGet(block, page, mode, data, window);
    return;
  }
  if (block >= m_dwFxEnd) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "PageDataGet() block_num over range!");
    return;
  }
  m_pFx->PageDataGet(block - m_dwFxStart, 0, mode, data, window);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    if (data[s] && m_spare_sz_bytes >= sizeof kMapSpareMark)
      std::memcpy(data[s] + m_mainarea_sz_bytes, kMapSpareMark, sizeof kMapSpareMark);
}

void BBMgr_FfxComposite::PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window) {
  BadBlockMgr::PageDataGetRead(block, page, data, window);
}

int BBMgr_FfxComposite::InnerReportBadBlock(uint16_t socket_mask, uint32_t block, bool front_all) {
  int result = BadBlockMgr::ReportBadBlock(socket_mask, block);
  if (result != 0) return result;
  if (m_pFront && (front_all || block < m_dwFxStart)) result = m_pFront->ReportBadBlock(socket_mask, block);
  if (m_pFx && block >= m_dwFxStart && block < m_dwFxEnd)
    result = m_pFx->ReportBadBlock(socket_mask, block - m_dwFxStart);
  return result;
}

void BBMgr_FfxComposite::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  if (m_pFront) m_pFront->NewDevicesNotify();
  if (m_pFx) m_pFx->NewDevicesNotify();
}

int BBMgr_FfxComposite::BadBlocksReadNotify() {
  int result = BadBlockMgr::BadBlocksReadNotify();
  if (result == 0 && m_pFront) result = m_pFront->BadBlocksReadNotify();
  if (result == 0 && m_pFx) result = m_pFx->BadBlocksReadNotify();
  return result;
}
