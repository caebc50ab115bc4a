#include "bbm/skip_ecc/BBMgr_Skip_KVT.h"

#include <cstring>

#include "bbm/ecc/Hamming3ByteLe16Words512.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/skip_ecc/KvtBootStructure.h"
#include "bbm/framework/SpecialBBMarkTable.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip with KVT";
const char _BBFileName[] = "..\\BBMgr_Skip_KVT.cpp";
const uint32_t _BBUniqueID = 0x54;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_KVT::Construct;

const char kAllocText[] = "Allocation of KVT Failed.";
const char kWidthText[] = "device data width specified niether 16 nor 8!?";

constexpr uint32_t kBootBlocks = 4;
constexpr uint32_t kMarkCodes = 56;
constexpr uint32_t kSpareGap = 16;  // spare bytes after each sector's data
constexpr uint32_t kSectorBytes = 528;
constexpr uint32_t kSectorData = 512;
constexpr uint32_t kEccAt = 518;
constexpr uint32_t kSectors = 4;
constexpr uint32_t kRecordsRun = 14;  // records 0..13 at most follow the upward skip
}  // namespace

bool BBMgr_Skip_KVT::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_KVT::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Skip_KVT>(p); }

BBMgr_Skip_KVT::BBMgr_Skip_KVT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                               uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                               uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                               uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_page_buf{nullptr, nullptr, nullptr, nullptr},
      m_special_bbmark_p(nullptr) {}

BBMgr_Skip_KVT::~BBMgr_Skip_KVT() {
  dbgprintf("BBMgr_Skip_KVT: dtor\n");
  for (uint8_t*& b : m_page_buf) {
    if (b) m_flashapi_p->MemFree(b);
    b = nullptr;
  }
  if (m_special_bbmark_p) m_flashapi_p->MemFree(m_special_bbmark_p);
  m_special_bbmark_p = nullptr;
}

void BBMgr_Skip_KVT::Initialize() {
  BadBlockMgr::Initialize();
  if (!m_special_bbmark_p) {
    if (m_dev_word_bits != 8 && m_dev_word_bits != 16) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kWidthText);
      return;
    }
    m_special_bbmark_p = static_cast<uint16_t*>(m_flashapi_p->MemAlloc(kMarkCodes * sizeof(uint16_t)));
    if (!m_special_bbmark_p) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kAllocText);
      return;
    }
    for (uint32_t i = 0; i < kMarkCodes; ++i) m_special_bbmark_p[i] = BBMK_SKIP;
    if (m_dev_word_bits == 8) {
      m_special_bbmark_p[0] = BBMK_LOW_ALL;
      m_special_bbmark_p[53] = BBMK_LOW_ALL;
      m_special_bbmark_p[54] = BBMK_END;
    } else {
      // A 16-bit target's mark is the first spare word; the table must end
      // for the algorithm to stop reading it.
      m_special_bbmark_p[0] = BBMK_WORD_ALL;
      m_special_bbmark_p[1] = BBMK_END;
    }
  }
  for (uint8_t*& b : m_page_buf) {
    if (b) continue;
    b = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
    if (!b) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kAllocText);
      return;
    }
  }
}

uint32_t BBMgr_Skip_KVT::NumBlocksProgGet() { return SkipBlocksGet(); }

uint32_t BBMgr_Skip_KVT::NumBlocksReadGet() { return BootBlockFirstGet(); }

uint32_t BBMgr_Skip_KVT::BootBlockFirstGet() {
  const uint32_t p = NumBlocksProgGet();
  return p > kBootBlocks ? p - kBootBlocks : 0;
}

int BBMgr_Skip_KVT::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  BlockNumTranslate(logical, phys, 0);
  return 0;
}

void BBMgr_Skip_KVT::BlockNumTranslate(uint32_t logical, uint32_t phys[4], uint32_t start) {
  if (logical < BootBlockFirstGet()) {
    SkipWalkAll(logical, phys, start, false);
    return;
  }
  const uint32_t p = NumBlocksProgGet();
  // Block P - 1 goes to the last block; a logical block past P has no place.
  if (logical >= p || p - logical > m_dev_blocks) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t q = m_dev_blocks - (p - logical);
    const BadBlkTable* list = m_bad_blk_tbl[s];
    for (uint32_t i = list ? m_num_bad_listed[s] : 0; i > 0 && q > 0 && list[i - 1].bad_blk >= q; --i) --q;
    phys[s] = q;
  }
}

void BBMgr_Skip_KVT::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                 ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  if (block < BootBlockFirstGet() || page != 0) return;
  const uint8_t* image = data[0];
  // Without the image page or before Initialize the page stays the image's.
  if (!image || !m_page_buf[MAX_SOCKET_NUM - 1]) return;
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    std::memcpy(m_page_buf[s], image, m_page_sz_bytes);
    BootPagePatch(s, m_page_buf[s]);
    data[s] = m_page_buf[s];
  }
}

void BBMgr_Skip_KVT::PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window) {
  BadBlockMgr::PageDataGetRead(block, page, data, window);
}

void BBMgr_Skip_KVT::BootPagePatch(int socket, uint8_t* page) {
  const uint32_t bytes = m_page_sz_bytes;
  // Words that would lie past a small page are left alone.
  auto at = [&](uint32_t offset) -> uint8_t* {
    const uint32_t b = kvt::PageByte(offset, kSpareGap);
    return b + 4 <= bytes ? page + b : nullptr;
  };
  const BadBlkTable* list = m_bad_blk_tbl[socket];
  const uint32_t n = list ? m_num_bad_listed[socket] : 0;

  if (uint8_t* p = at(kvt::kOffBlock)) {
    uint32_t v = LoadLE32(p);
    for (uint32_t i = 0; i < n; ++i)
      if (list[i].bad_blk <= v) ++v;
    StoreLE32(p, v);
  }
  if (uint8_t* p = at(kvt::kOffBadCount)) StoreLE32(p, n);

  uint32_t rec[kvt::kRecords];
  uint8_t* recAt[kvt::kRecords];
  for (uint32_t j = 0; j < kvt::kRecords; ++j) {
    recAt[j] = at(kvt::RecordBlockOffset(j));
    rec[j] = recAt[j] ? LoadLE32(recAt[j]) : 0;
  }
  // The leading run of increasing block numbers follows the upward skip.
  uint32_t run = 1;
  while (run < kRecordsRun && recAt[run] && rec[run - 1] < rec[run]) ++run;
  if (!recAt[0]) run = 0;
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t j = 0; j < run; ++j)
      if (list[i].bad_blk <= rec[j]) ++rec[j];
  for (uint32_t j = 0; j < run; ++j) StoreLE32(recAt[j], rec[j]);
  // The last record counts down from the top.
  if (uint8_t* p = recAt[kvt::kRecords - 1]) {
    uint32_t v = rec[kvt::kRecords - 1];
    for (uint32_t i = n; i > 0; --i)
      if (list[i - 1].bad_blk >= v) --v;
    StoreLE32(p, v);
  }

  for (uint32_t k = 0; k < kSectors && kSectorBytes * k + kEccAt + 3 <= bytes; ++k) {
    uint8_t* sector = page + kSectorBytes * k;
    const uint32_t r = make_ecc_256word(sector);
    sector[kEccAt] = static_cast<uint8_t>(r);
    sector[kEccAt + 1] = static_cast<uint8_t>(r >> 8);
    sector[kEccAt + 2] = static_cast<uint8_t>(r >> 16);
  }
}

uint32_t BBMgr_Skip_KVT::make_ecc_256word(const uint8_t* sector) { return Hamming3ByteLe16Words512(sector); }

int BBMgr_Skip_KVT::HasSpecialBBmark() { return 1; }

uint16_t* BBMgr_Skip_KVT::GetSpecialBBmark() { return m_special_bbmark_p; }
