#include "bbm/gbbm_xsr/BBMgr_MTK_YUQ.h"

#include <cstdio>
#include <cstring>

#include "bbm/ecc/HammingSides256.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "YUQ NAND Training";
const char _BBFileName[] = "..\\BBMgr_MTK_YUQ.cpp";
const uint32_t _BBUniqueID = 0x94;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_MTK_YUQ::Construct;

const char* const kBBTSizeStr = "Bad Block Table Size";
const char* const kBitMaskSizeStr = "Bit Mask Table Size";
constexpr uint32_t kCodedMainBytes = 2048;  // eight chunks of 256
constexpr uint32_t kSlotBytes = 16;
}  // namespace

bool BBMgr_MTK_YUQ::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_MTK_YUQ::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_MTK_YUQ>(p); }

BBMgr_MTK_YUQ::BBMgr_MTK_YUQ(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                             uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                             uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                             uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_usRBAStartNo(0),
      m_usRBABlkAmount(0),
      m_usUBAStartNo(0),
      m_usBitMaskSize(0),
      m_usBBTSize(0),
      m_dwPageBytes(m_page_size_bytes),
      m_dwNextRepl{},
      m_dwLogicalBlks(0),
      m_pBBT{},
      m_pBitMask{},
      m_pPageBuf{},
      m_dwTableBlk{} {
  dbgprintf("BBMgr_MTK_YUQ::ctor\n");
}

BBMgr_MTK_YUQ::~BBMgr_MTK_YUQ() {
  dbgprintf("BBMgr_MTK_YUQ: dtor\n");
  if (!m_flashapi_p) return;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    for (uint8_t* p : {m_pBBT[s], m_pBitMask[s], m_pPageBuf[s]})
      if (p) m_flashapi_p->MemFree(p);
}

uint32_t BBMgr_MTK_YUQ::ListPagesGet() const {
  const uint32_t half = m_mainarea_sz_bytes / 2;
  return half ? (m_usBBTSize + half - 1) / half : 0;
}

void BBMgr_MTK_YUQ::Initialize() {
  if (!m_flashapi_p) return;
  SFValueGetPrivate(kBBTSizeStr, &m_usBBTSize, __LINE__, __FILE__);
  SFValueGetPrivate(kBitMaskSizeStr, &m_usBitMaskSize, __LINE__, __FILE__);
  dbgprintf("m_usBBTSize = %d\n", static_cast<int>(m_usBBTSize));
  dbgprintf("m_usBitMaskSize = %d\n", static_cast<int>(m_usBitMaskSize));

  // The sizes decide the lists and buffers: checked before they are taken,
  // in 64 bits.
  const uint64_t amount = uint64_t{m_usBBTSize} + TABLE_COPIES;
  const char* fault = nullptr;
  if (m_img_blocks > m_dev_blocks)
    fault = "Image blks exceed device blks";
  else if (m_dev_blocks == 0)
    fault = "UBA area exceeds device size.";
  else if (amount > m_dev_blocks)
    fault = "RBA area exceeds device size.";
  else if (amount == m_dev_blocks)
    fault = "UBA start block is in RBA area.";
  if (fault) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, fault);
    return;
  }
  m_usRBABlkAmount = static_cast<uint32_t>(amount);
  m_usRBAStartNo = m_dev_blocks - m_usRBABlkAmount;
  m_usUBAStartNo = 0;
  // The bit mask covers every block below the reserved area inside the
  // page it is written into; the list's pages follow page 3 in the block.
  if (static_cast<uint64_t>(m_usBitMaskSize) * 8 < m_usRBAStartNo || m_usBitMaskSize > m_mainarea_sz_bytes) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Bit Mask Table Size does not fit the blocks below the RBA area");
    return;
  }
  if (static_cast<uint64_t>(LIST_FIRST_PAGE) + ListPagesGet() > m_pages_per_blk) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Bad Block Table Size does not fit the table block");
    return;
  }
  m_blk_bad_max = m_usBBTSize;
  BadBlockMgr::Initialize();

  m_dwPageBytes = m_page_size_bytes;
  auto take = [&](uint8_t*& p, uint32_t bytes) {
    if (!p) p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(bytes ? bytes : 1));
    if (!p) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the training tables");
      return;
    }
    std::memset(p, 0xFF, bytes);
  };
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    take(m_pBBT[s], m_usBBTSize);
    take(m_pBitMask[s], m_usBitMaskSize);
    take(m_pPageBuf[s], m_dwPageBytes);
  }
  m_dwLogicalBlks = m_img_blocks > m_usRBABlkAmount ? m_img_blocks - m_usRBABlkAmount : 0;

  for (uint32_t b = m_usRBAStartNo; b + TABLE_COPIES < m_dev_blocks; ++b)
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 0);
  for (uint32_t b = m_dev_blocks - TABLE_COPIES; b < m_dev_blocks; ++b)
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 1);
  m_flashapi_p->RangeUnitCommit();
}

uint32_t BBMgr_MTK_YUQ::NumBlocksProgGet() { return m_dev_blocks; }
uint32_t BBMgr_MTK_YUQ::NumBlocksReadGet() { return m_dev_blocks; }

uint32_t BBMgr_MTK_YUQ::NumWordsProgPerPageGet(uint32_t block, uint32_t) {
  if (!m_prog_spare_area && block < m_dwLogicalBlks) return m_page_size;
  return m_page_size + m_spare_sz;
}

uint32_t BBMgr_MTK_YUQ::NumWordsReadPerPageGet(uint32_t, uint32_t) {
  return m_prog_spare_area ? m_page_size + m_spare_sz : m_page_size;
}

void BBMgr_MTK_YUQ::NewImageDataNotify() {}

int BBMgr_MTK_YUQ::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  if (logical >= m_dev_blocks) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return 0;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (logical == m_dev_blocks - 1)
      phys[s] = m_dwTableBlk[s][0];
    else if (logical == m_dev_blocks - 2)
      phys[s] = m_dwTableBlk[s][1];
    else if (logical < m_dwLogicalBlks)
      phys[s] = ListedReplacementGet(s, logical);
    else
      // Reserved blocks are out of the job range; an image shorter than the
      // device leaves the blocks up to the reserved area in place.
      phys[s] = logical;
  }
  return 0;
}

int BBMgr_MTK_YUQ::BadBlocksReadNotify() {
  const int checked = BadBlockMgr::BadBlocksReadNotify();
  if (checked) return checked;
  return static_cast<int>(CalculateReplacementBlks());
}

uint32_t BBMgr_MTK_YUQ::CalculateReplacementBlks() {
  uint32_t result = 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    std::memset(m_pBitMask[s], 0xFF, m_usBitMaskSize);
    int64_t t = static_cast<int64_t>(m_dev_blocks) - 1;
    while (t > 0 && BlockListedBad(s, static_cast<uint32_t>(t))) --t;
    m_dwTableBlk[s][0] = static_cast<uint32_t>(t);
    --t;
    while (t > 0 && BlockListedBad(s, static_cast<uint32_t>(t))) --t;
    m_dwTableBlk[s][1] = static_cast<uint32_t>(t < 0 ? 0 : t);

    BadBlkTable* list = m_bad_blk_tbl[s];
    uint32_t next = m_usRBAStartNo;
    uint32_t below = 0;
    for (uint32_t i = 0; i < m_num_bad_listed[s]; ++i) {
      const uint32_t b = list[i].bad_blk;
      if (b >= m_usRBAStartNo) {
        list[i].aux_word = b;
        continue;
      }
      while (next < m_dev_blocks && BlockListedBad(s, next)) ++next;
      m_pBitMask[s][b / 8] = static_cast<uint8_t>(m_pBitMask[s][b / 8] & ~(1u << (b % 8)));
      list[i].aux_word = next++;
      ++below;
    }
    m_dwNextRepl[s] = next;
    // The list holds m_usBBTSize bytes, two a bad block: more bad blocks
    // below the reserved area than that overflow it as the reserved area
    // itself does.
    if (next - 1 >= m_dwTableBlk[s][1] || 2ull * below > m_usBBTSize) {
      char text[100];
      std::snprintf(text, sizeof text, "Bad block Table overflow : %d bad blocks on DUT%d \n",
                    static_cast<int>(m_num_bad_listed[s]), s + 1);
      if (SocketRefuse(s, text)) result = 1;
      continue;
    }
    std::memset(m_pBBT[s], 0xFF, m_usBBTSize);
    uint8_t* at = m_pBBT[s];
    for (uint32_t i = 0; i < m_num_bad_listed[s]; ++i)
      if (list[i].bad_blk < m_usRBAStartNo) {
        StoreLE16(at, static_cast<uint16_t>(list[i].bad_blk));
        at += 2;
      }
  }
  return result;
}

void BBMgr_MTK_YUQ::UpdateECCLargeBlk(uint8_t* page, uint8_t* spare) {
  for (uint32_t c = 0; c < kCodedMainBytes / 256; ++c)
    HammingSides256(page + 256 * c, spare + kSlotBytes * (c / 2) + 8 + 4 * (c % 2));
}

void BBMgr_MTK_YUQ::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                ImagePageInfo& window) {
  if (block >= m_dev_blocks || page >= m_pages_per_blk) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return;
  }
  if (block < m_dwLogicalBlks) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    return;
  }
  if (block + TABLE_COPIES < m_dev_blocks) {
    // Reserved blocks: nothing to program.
    mode = DATA_MODE_SCHEME;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
    return;
  }
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  const bool list = page >= LIST_FIRST_PAGE && page < LIST_FIRST_PAGE + ListPagesGet();
  if ((page != 0 && page != BIT_MASK_PAGE && !list) || !data[0]) return;
  if (page == BIT_MASK_PAGE)
    dbgprintf("Make BitMaskTable : blk = %d, page = %d\n", static_cast<int>(block), static_cast<int>(page));
  if (list) dbgprintf("Make BadBlkTable : blk = %d, page = %d\n", static_cast<int>(block), static_cast<int>(page));
  const uint8_t* image = data[0];
  const bool words16 = m_dev_word_size == 2;
  // The code covers 2048 main bytes and four spare slots: a page of more
  // than 512 main words with less (1024 words on an 8-bit bus) gets none.
  const bool coded =
      m_page_size > 512 && m_mainarea_sz_bytes >= kCodedMainBytes && m_spare_sz_bytes >= 4 * kSlotBytes;
  const uint32_t half = m_mainarea_sz_bytes / 2;
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* buf = m_pPageBuf[s];
    std::memcpy(buf, image, m_dwPageBytes);
    // On a 16-bit bus the fields go into the page as the bytes lie on the bus.
    if (words16) BBMgr_SwapEndian(buf, m_dwPageBytes, nullptr, 16);
    if (page == 0) {
      StoreLE16(buf + NEXT_REPL_AT, static_cast<uint16_t>(m_dwNextRepl[s]));
    } else if (page == BIT_MASK_PAGE) {
      std::memcpy(buf, m_pBitMask[s], m_usBitMaskSize);
    } else {
      const uint32_t from = (page - LIST_FIRST_PAGE) * half;
      const uint32_t n = m_usBBTSize - from < half ? m_usBBTSize - from : half;
      std::memcpy(buf, m_pBBT[s] + from, n);
    }
    if (coded) UpdateECCLargeBlk(buf, buf + m_mainarea_sz_bytes);
    if (words16) BBMgr_SwapEndian(buf, m_dwPageBytes, nullptr, 16);
    data[s] = buf;
  }
}
