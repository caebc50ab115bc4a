#include "bbm/skip_ecc/BBMgr_MTK6516.h"

#include <cstring>

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "MTK Android Nand Writer 6516";
const char _BBFileName[] = "..\\BBMgr_MTK_Android_NAND_6516.cpp";
const uint32_t _BBUniqueID = 0xEE;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_MTK6516::Construct;

const char kMarkPosParam[] = "BB: mark position";
constexpr uint32_t kMarkPosDefault = 24;
constexpr uint32_t kMarkPosAskDefault = 0x0FFFFFFF;  // the value that asks for the default
constexpr uint32_t kListWordBytes = 4;
}  // namespace

const char BBMgr_MTK6516::MARK[41] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";

bool BBMgr_MTK6516::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_MTK6516::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_MTK6516>(p); }

BBMgr_MTK6516::BBMgr_MTK6516(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                             uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                             uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                             uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                 die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_usRemarkBlock(0),
      m_bSetBBTable(false),
      m_dwBBMarkPos(kMarkPosDefault),
      m_pPageBuf{nullptr, nullptr, nullptr, nullptr} {}

BBMgr_MTK6516::~BBMgr_MTK6516() {
  for (uint8_t*& buf : m_pPageBuf) {
    if (buf && m_flashapi_p) m_flashapi_p->MemFree(buf);
    buf = nullptr;
  }
  dbgprintf("BBMgr_MTK6516: dtor\n");
}

void BBMgr_MTK6516::Initialize() {
  BBMgr_Skip::Initialize();

  uint32_t pos = 0;
  if (!m_flashapi_p->SFValueGet(kMarkPosParam, &pos) || pos == kMarkPosAskDefault) pos = kMarkPosDefault;
  // The mark byte must lie inside the page (and clear of the marker text).
  if (static_cast<uint64_t>(m_mainarea_sz_bytes) + 2ull * pos >= m_page_sz_bytes) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "BB: mark position lies outside the page");
    return;
  }
  m_dwBBMarkPos = pos;

  for (uint8_t*& buf : m_pPageBuf) {
    if (buf) continue;
    buf = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
    if (!buf) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the page buffers");
      return;
    }
    std::memset(buf, 0x00, m_page_sz_bytes);
  }

  m_usRemarkBlock = static_cast<uint16_t>(NumBlocksProgGet() - 1);
  m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, NumBlocksProgGet() - 1, 1);
  m_flashapi_p->RangeUnitCommit();
  dbgprintf("BBMgr_MTK6516::Initialize\n");
}

uint32_t BBMgr_MTK6516::NumBlocksProgGet() { return SkipBlocksGet() + 1; }

uint32_t BBMgr_MTK6516::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_MTK6516::NeedBBMStyleErase() { return 1; }

int BBMgr_MTK6516::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  BlockNumTranslate(logical, phys, 0);
  return 0;
}

void BBMgr_MTK6516::BlockNumTranslate(uint32_t logical, uint32_t phys[4], uint32_t start) {
  if (logical == m_usRemarkBlock) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_dev_blocks - 1;
    return;
  }
  BBMgr_Skip::BlockNumTranslate(logical, phys, start);
}

void BBMgr_MTK6516::SwapBuff(uint8_t* buffer, uint32_t count) {
  for (uint32_t i = 0; i < count; i += 2) {
    const uint8_t a = buffer[i];
    buffer[i] = buffer[i + 1];
    buffer[i + 1] = a;
  }
}

int BBMgr_MTK6516::BadBlocksReadNotify() {
  m_bSetBBTable = false;
  const int result = BBMgr_Skip::BadBlocksReadNotify();
  dbgprintf("MARK = %s\n", MARK);
  m_bSetBBTable = true;
  dbgprintf("m_bSetBBTable = %d\n", m_bSetBBTable ? 1 : 0);
  return result;
}

void BBMgr_MTK6516::MarkerPageFill(uint8_t* page) {
  std::memset(page, 0xFF, m_page_sz_bytes);
  std::memcpy(page, MARK, sizeof MARK);
  page[m_mainarea_sz_bytes + 2 * m_dwBBMarkPos] = 0x00;
  // A 16-bit target reads the marker in bus words.
  if (m_dev_word_size == 2) SwapBuff(page, sizeof MARK);
}

void BBMgr_MTK6516::ListPageFill(int socket) {
  uint8_t* buf = m_pPageBuf[socket];
  const BadBlkTable* list = m_bad_blk_tbl[socket];
  const uint32_t n = list ? m_num_bad_listed[socket] : 0;
  // Only the words the page holds: a long list must not run past the buffer.
  const uint32_t room = m_page_sz_bytes / kListWordBytes;
  for (uint32_t i = 0; i < n && i < room; ++i) StoreBE32(buf + kListWordBytes * i, list[i].bad_blk);
}

void BBMgr_MTK6516::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  if (block != m_usRemarkBlock || !data[0]) return;
  const uint32_t P = m_pages_per_blk;
  uint8_t* place = data[0];
  if (page == 0 || page == 1 || page == P - 4 || page == P - 2) {
    MarkerPageFill(place);
    return;
  }
  if (page == P - 1) {
    if (!m_bSetBBTable) return;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (!m_pPageBuf[s]) {
        // Not initialised: no list to program.
        data[s] = nullptr;
        continue;
      }
      ListPageFill(s);
      data[s] = m_pPageBuf[s];
    }
    mode = DATA_MODE_SCHEME;
    return;
  }
  std::memset(place, 0xFF, m_page_sz_bytes);
}
