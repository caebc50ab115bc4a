#include "bbm/skip/BBMgr_ReadBack.h"

#include <cstdio>
#include <string>

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/SpecialBBMarkTable.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "BBM_ReadBack";
const char _BBFileName[] = "..\\BBMgr_ReadBack.cpp";
const uint32_t _BBUniqueID = 0x8C;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_ReadBack::Construct;

const char kReadBadParam[] = "BBM RB: Read Bad Blocks";
const char kMoveParam[] = "BBM RB: Move Read Blocks";
const char kFromParam[] = "BBM RB: Read Chip Blocks From";
const char kTotalParam[] = "BBM RB: Total Read Blocks";
const char kStyleParam[] = "BBM RB: BB Mark Style";
const char kLocationParam[] = "BBM RB: BB Mark Location";

constexpr uint32_t kTableSlackBytes = 20;
constexpr size_t kTextMax = 256;
}  // namespace

bool BBMgr_ReadBack::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_ReadBack::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_ReadBack>(p); }

BBMgr_ReadBack::BBMgr_ReadBack(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                               uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p,
                               uint8_t dev_word_bits, uint32_t die_avail_start, uint32_t die_img_start,
                               uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
                               uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_read_bad(false),
      m_move_read(false),
      m_chip_start(0),
      m_read_blocks(img_blocks < dev_blocks ? img_blocks : dev_blocks),
      m_default_bbmark(true),
      m_special_bbmark_p(nullptr) {}

BBMgr_ReadBack::~BBMgr_ReadBack() {
  dbgprintf("BBMgr_ReadBack: dtor\n");
  if (m_special_bbmark_p) m_flashapi_p->MemFree(m_special_bbmark_p);
  m_special_bbmark_p = nullptr;
}

void BBMgr_ReadBack::Initialize() {
  const std::string bangs(58, '!');
  m_flashapi_p->EvtLogPost("BBMgr_ReadBack::Initialize()\n");
  m_flashapi_p->EvtLogPost(("\n" + bangs + "\n").c_str());
  m_flashapi_p->EvtLogPost("This BBM can only be used for 'Load Master' or 'Read Job'\n");
  m_flashapi_p->EvtLogPost("If you machine get dead while read or verify, Please ask Tevrolan Algo Engineer\n");
  m_flashapi_p->EvtLogPost(
      "wether the algo had handled the NULL return of data_p of PageDataGet() and PageDataGetRead() properly\n");
  m_flashapi_p->EvtLogPost("\nAnd, it's prefered to close the 'partial download' feature\n");
  m_flashapi_p->EvtLogPost((bangs + "\n\n").c_str());

  BadBlockMgr::Initialize();

  m_read_bad = false;
  m_move_read = false;
  m_chip_start = 0;
  m_read_blocks = m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks;
  m_default_bbmark = true;
  // A table of an earlier initialisation goes back to the host, not astray.
  if (m_special_bbmark_p) m_flashapi_p->MemFree(m_special_bbmark_p);
  m_special_bbmark_p = nullptr;

  ParamsRead();
  SettingsReport();
}

void BBMgr_ReadBack::ParamsRead() {
  uint32_t v = 0;
  if (m_flashapi_p->SFValueGet(kReadBadParam, &v)) m_read_bad = v != 0;
  if (m_flashapi_p->SFValueGet(kMoveParam, &v)) m_move_read = v != 0;
  if (m_flashapi_p->SFValueGet(kFromParam, &v))
    m_chip_start = v < (m_move_read ? m_dev_blocks : m_read_blocks) ? v : 0;

  const uint32_t S = m_chip_start;
  if (m_flashapi_p->SFValueGet(kTotalParam, &v)) {
    if (m_move_read) {
      const bool fits = v != 0 && v <= m_img_blocks && static_cast<uint64_t>(v) + S <= m_dev_blocks;
      m_read_blocks = fits ? v : m_dev_blocks - S;
      if (m_read_blocks > m_img_blocks) m_read_blocks = m_img_blocks;
    } else {
      const bool fits = v != 0 && static_cast<uint64_t>(v) + S <= m_read_blocks;
      m_read_blocks = fits ? v : m_read_blocks - S;
    }
  } else if (m_move_read && static_cast<uint64_t>(S) + m_read_blocks > m_dev_blocks) {
    // A moved window must end on the device: translation has no range test.
    m_read_blocks = m_dev_blocks - S;
  }

  uint32_t style = 0;
  if (m_flashapi_p->SFValueGet(kStyleParam, &style)) m_default_bbmark = style == 0;
  if (!m_default_bbmark) MarkTableBuild(style);
}

void BBMgr_ReadBack::MarkTableBuild(uint32_t style) {
  uint32_t at = 0;
  if (!m_flashapi_p->SFValueGet(kLocationParam, &at)) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "'BBM RB: BB Mark Location' missed");
    return;
  }
  if (at >= m_spare_sz) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "'BBM RB: BB Mark Location' has bad value");
    return;
  }
  auto* table = static_cast<uint16_t*>(m_flashapi_p->MemAlloc(2 * m_spare_sz + kTableSlackBytes));
  if (!table) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the special bad block mark table");
    return;
  }
  for (uint32_t i = 0; i < at; ++i) table[i] = BBMK_SKIP;
  table[at] = static_cast<uint16_t>(style);
  for (uint32_t i = at + 1; i <= m_spare_sz; ++i) table[i] = BBMK_END;
  m_special_bbmark_p = table;

  char text[kTextMax];
  std::snprintf(text, sizeof text, "BB mark located at #%dth of spare area, style is 0x%X\n", static_cast<int>(at),
                style);
  m_flashapi_p->EvtLogPost(text);
}

void BBMgr_ReadBack::SettingsReport() {
  const int first = static_cast<int>(m_chip_start);
  const int last = static_cast<int>(m_chip_start + m_read_blocks - 1);
  char text[kTextMax];
  m_flashapi_p->EvtLogPost("\nAccording the default settings and/or the special feature settings, \n");
  m_flashapi_p->EvtLogPost("This BBM will work as below information: \n");
  if (m_read_bad) {
    m_flashapi_p->EvtLogPost("As enabled to read the bad block, Please pay attention to the below settings:\n");
    m_flashapi_p->EvtLogPost(
        "___1st, If it's a OneNand device, please disable the 'Spare Area' and 'Hardware ECC';\n");
    m_flashapi_p->EvtLogPost("___2nd, Verify may have errors because of the error-bits;\n\n");
  }
  std::snprintf(text, sizeof text,
                "Only blocks #%dth ~ #%dth of the chip will be read and other location of the image file is "
                "meaningless\n",
                first, last);
  m_flashapi_p->EvtLogPost(text);
  if (m_move_read)
    std::snprintf(text, sizeof text,
                  "#%dth ~ #%dth blocks of the chip will located from 0th ~ #%dth blocks of the image file.\n", first,
                  last, static_cast<int>(m_read_blocks - 1));
  else
    std::snprintf(text, sizeof text,
                  "#%dth ~ #%dth blocks of the chip will located at the same location of the image file.\n", first,
                  last);
  m_flashapi_p->EvtLogPost(text);
  m_flashapi_p->EvtLogPost(
      "\nPlease Note that this BBM may automatically adjust some parameters if you settings had been over range!\n");
}

int BBMgr_ReadBack::BadBlocksReadNotify() { return 0; }

uint32_t BBMgr_ReadBack::NumBlocksProgGet() {
  if (m_move_read) return m_read_blocks;
  return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks;
}

uint32_t BBMgr_ReadBack::NumBlocksReadGet() { return NumBlocksProgGet(); }

uint32_t BBMgr_ReadBack::DeviceBlockOf(uint32_t logical) const {
  return m_move_read ? logical + m_chip_start : logical;
}

bool BBMgr_ReadBack::ListedBad(int socket, uint32_t block) const {
  const BadBlkTable* list = m_bad_blk_tbl[socket];
  if (!list) return false;
  for (uint32_t i = 0; i < m_num_bad_listed[socket]; ++i)
    if (list[i].bad_blk == block) return true;
  return false;
}

int BBMgr_ReadBack::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  const uint32_t block = DeviceBlockOf(logical);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    phys[s] = block;
    if (m_read_bad || !ListedBad(s, block)) continue;
    phys[s] = 0;
    dbgprintf("BlockNumTranslate Bad block at dut #%d, block #%d\n", s, static_cast<int>(logical));
  }
  return 0;
}

void BBMgr_ReadBack::PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window) {
  // A page not wholly inside the host's window, before it as well as past
  // its end, raises 40.
  data = WindowPageGet(block, page, window);
  if (!data) return;

  const uint64_t end = static_cast<uint64_t>(m_chip_start) + m_read_blocks;
  if (m_move_read ? block >= m_read_blocks : (block < m_chip_start || block >= end)) {
    data = nullptr;
    if (page == 0)
      dbgprintf(m_move_read ? "PageDataGetRead Block #%d over range B\n" : "PageDataGetRead Block #%d over range A\n",
                static_cast<int>(block));
    return;
  }
  if (m_read_bad) return;
  const uint32_t device = DeviceBlockOf(block);
  for (int s = 0; s < MAX_SOCKET_NUM && data; ++s) {
    if (!ListedBad(s, device)) continue;
    data = nullptr;
    if (page == 0) dbgprintf("PageDataGetRead Bad block at dut #%d, block #%d\n", s, static_cast<int>(block));
  }
}

void BBMgr_ReadBack::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                 ImagePageInfo& window) {
  mode = DATA_MODE_IMAGE;
  uint8_t* p = nullptr;
  PageDataGetRead(block, page, p, window);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = p;
}

int BBMgr_ReadBack::HasSpecialBBmark() { return m_default_bbmark ? 0 : 1; }

uint16_t* BBMgr_ReadBack::GetSpecialBBmark() { return m_special_bbmark_p; }
