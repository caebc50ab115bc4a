#include "bbm/qmp/BBMgr_MPF_Uboot.h"

#include <cstdio>
#include <cstring>

#include "bbm/ecc/Rs9NfcEcc.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/MtdStyleBbt.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Multiple Partition Uboot";
const char _BBFileName[] = "..\\BBMgr_MPF_Uboot.cpp";
const uint32_t _BBUniqueID = 0xB8;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_MPF_Uboot::Construct;

const char kNoMemory[] = "Not Enough Available memory.";
constexpr uint32_t kTableBlocks = 2;
constexpr uint32_t kCheckedBlocks = 4;  // a bad block here fails the socket

// The controller's sector: 512 main bytes and a 16-byte spare chunk whose
// first 7 bytes are coded with them and whose last 9 hold the code.
constexpr uint32_t kSectorMain = 512;
constexpr uint32_t kSectorSpare = 16;
constexpr uint32_t kSectorRaw = kSectorMain + kSectorSpare;
constexpr uint32_t kSectorCoded = kSectorMain + 7;
constexpr uint32_t kCodeAt = 7;

// The page this layout serves: 2048 + 64 bytes on an 8-bit bus.
constexpr uint32_t kMainBytes = 2048;
constexpr uint32_t kSpareBytes = 64;

// Page 0 positions that all differ from 0xFF on a bad block.
constexpr uint32_t kCheckWords[3] = {512, 517, 2048};
constexpr uint16_t kCheckCompare = 0x00FF;
constexpr uint16_t kCheckMaskHighOnly = 0x00FF;  // set bits are not compared
constexpr uint16_t kCheckMaskFull = 0x0000;

constexpr uint8_t kRecordLast = 0x00;  // taken by the first code byte
}  // namespace

bool BBMgr_MPF_Uboot::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_MPF_Uboot::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_MPF_Uboot>(p); }

BBMgr_MPF_Uboot::BBMgr_MPF_Uboot(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                 uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                 FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                 uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                 uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_GenericMPF(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                       dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                       bb_mark_offset),
      m_blank_page_p(nullptr),
      m_bbt_page_p(nullptr),
      m_bbm_compare_p(nullptr),
      m_bbm_mask_p(nullptr),
      m_bad_info_p(nullptr),
      m_page_bytes((page_size + spare_sz) * dev_word_bits / 8) {
  const size_t p = m_page_bytes ? m_page_bytes : 1;
  m_blank_page_p = static_cast<uint8_t*>(heap_alloc(p));
  m_bbt_page_p = static_cast<uint8_t**>(heap_alloc(MAX_SOCKET_NUM * sizeof(uint8_t*)));
  if (m_bbt_page_p)
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_bbt_page_p[s] = static_cast<uint8_t*>(heap_alloc(p));
  m_bbm_compare_p = static_cast<uint16_t*>(heap_alloc(p * sizeof(uint16_t)));
  m_bbm_mask_p = static_cast<uint16_t*>(heap_alloc(p * sizeof(uint16_t)));
  m_bad_info_p = static_cast<uint8_t*>(heap_alloc(m_dev_blocks ? m_dev_blocks : 1));
  bool all = m_blank_page_p && m_bbt_page_p && m_bbm_compare_p && m_bbm_mask_p && m_bad_info_p;
  for (int s = 0; all && s < MAX_SOCKET_NUM; ++s) all = m_bbt_page_p[s] != nullptr;
  if (!all) {
    // The destructor does not run for a constructor that raises.
    BuffersRelease();
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemory);
    return;
  }
  std::memset(m_blank_page_p, 0xFF, m_page_bytes);
  for (uint32_t i = 0; i < m_page_bytes; ++i) {
    m_bbm_compare_p[i] = kCheckCompare;
    m_bbm_mask_p[i] = kCheckMaskHighOnly;
  }
  for (uint32_t w : kCheckWords)
    if (w < m_page_bytes) m_bbm_mask_p[w] = kCheckMaskFull;
  std::memset(m_bad_info_p, 0, m_dev_blocks);
}

void BBMgr_MPF_Uboot::BuffersRelease() {
  if (m_bbt_page_p) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) heap_free(m_bbt_page_p[s]);
    heap_free(m_bbt_page_p);
  }
  heap_free(m_blank_page_p);
  heap_free(m_bbm_compare_p);
  heap_free(m_bbm_mask_p);
  heap_free(m_bad_info_p);
  m_bbt_page_p = nullptr;
  m_blank_page_p = nullptr;
  m_bbm_compare_p = nullptr;
  m_bbm_mask_p = nullptr;
  m_bad_info_p = nullptr;
}

BBMgr_MPF_Uboot::~BBMgr_MPF_Uboot() { BuffersRelease(); }

uint32_t BBMgr_MPF_Uboot::SectorsGet() const { return m_mainarea_sz_bytes / kSectorMain; }

void BBMgr_MPF_Uboot::Initialize() {
  BBMgr_GenericMPF::Initialize();
  // The interleaving and the check positions are those of one page layout.
  if (m_dev_word_size != 1 || m_mainarea_sz_bytes != kMainBytes || m_spare_sz_bytes != kSpareBytes) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Page Size is not supported");
    return;
  }
  // Every map byte, the last one partly used included, must lie in the main area.
  if (MtdStyleBbt::MapBytesGet(m_dev_blocks) > m_mainarea_sz_bytes) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Bad block manager does not support creating tables larger than 1 page.");
    return;
  }
  for (uint32_t i = kTableBlocks; i > 0 && i <= m_dev_blocks; --i) {
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, m_dev_blocks - i, 1);
    m_flashapi_p->RangeUnitCommit();
  }
}

int BBMgr_MPF_Uboot::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  if (logical + kTableBlocks >= m_dev_blocks && logical < m_dev_blocks) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = logical;
    return 0;
  }
  return BBMgr_GenericMPF::BlockNumTranslate(logical, phys);
}

void BBMgr_MPF_Uboot::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                  ImagePageInfo& window) {
  if (block + kTableBlocks < m_dev_blocks) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    return;
  }
  mode = DATA_MODE_IMAGE;
  if (block >= m_dev_blocks || page >= m_pages_per_blk) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return;
  }
  if (page != 0) {
    GetBlankPage(mode, data);
    return;
  }
  GetBBTable(static_cast<int>(m_dev_blocks - block), mode, data);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) InsertECCInPage(data[s]);
}

void BBMgr_MPF_Uboot::GetBlankPage(DATA_MODE_E& mode, uint8_t* data[4]) {
  mode = DATA_MODE_IMAGE;
  data[0] = m_blank_page_p;
}

void BBMgr_MPF_Uboot::GetBBTable(int which, DATA_MODE_E& mode, uint8_t* data[4]) {
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    GenerateBBTable(which, m_bbt_page_p[s], m_bad_blk_tbl[s],
                    m_bad_blk_tbl[s] ? static_cast<int>(m_num_bad_listed[s]) : 0);
    data[s] = m_bbt_page_p[s];
  }
}

void BBMgr_MPF_Uboot::GenerateBBTable(int which, uint8_t* page, BadBlkTable* list, int count) {
  std::memset(page, 0xFF, m_page_bytes);
  const MtdStyleBbt::BBT_COPY_E copy =
      which == 1 ? MtdStyleBbt::BBT_MAIN : which == 2 ? MtdStyleBbt::BBT_MIRROR : MtdStyleBbt::BBT_NONE;
  uint8_t* record = page + m_mainarea_sz_bytes;
  if (copy != MtdStyleBbt::BBT_NONE) {
    MtdStyleBbt::RecordWrite(record, copy);
    record[MtdStyleBbt::BBT_RECORD_BYTES - 1] = kRecordLast;
  }
  // A block the main area cannot hold is left out rather than written into the record.
  for (int i = 0; list && i < count; ++i) MtdStyleBbt::BlockBadSet(page, m_mainarea_sz_bytes, list[i].bad_blk);
}

void BBMgr_MPF_Uboot::PopulateSubPageBuffer(int k, uint8_t* page, uint8_t* buf) {
  std::memcpy(buf, page + kSectorMain * k, kSectorMain);
  std::memcpy(buf + kSectorMain, page + m_mainarea_sz_bytes + kSectorSpare * k, kSectorCoded - kSectorMain);
}

void BBMgr_MPF_Uboot::CopyECCToPageBuffer(int k, uint8_t* page, uint8_t* ecc) {
  std::memcpy(page + m_mainarea_sz_bytes + kSectorSpare * k + kCodeAt, ecc + kCodeAt, kSectorSpare - kCodeAt);
}

void BBMgr_MPF_Uboot::InsertECCInPage(uint8_t* page) {
  uint8_t buf[kSectorCoded];
  uint8_t ecc[kSectorSpare];
  const uint32_t n = SectorsGet();
  for (uint32_t k = 0; k < n; ++k) {
    PopulateSubPageBuffer(static_cast<int>(k), page, buf);
    calc_ecc(buf, ecc);
    CopyECCToPageBuffer(static_cast<int>(k), page, ecc);
  }
  RearrangePageBuffer(page);
}

void BBMgr_MPF_Uboot::RearrangePageBuffer(uint8_t* page) {
  const uint32_t n = SectorsGet();
  if (n == 0 || n * kSectorRaw > m_page_bytes || m_spare_sz_bytes < n * kSectorSpare) return;
  uint8_t spare[kSpareBytes];
  if (n * kSectorSpare > sizeof spare) return;
  std::memcpy(spare, page + m_mainarea_sz_bytes, n * kSectorSpare);
  // Downward: a sector's main bytes only move up, so none is overwritten
  // before it is read.
  for (uint32_t p = n * kSectorRaw; p-- > 0;) {
    const uint32_t q = p / kSectorRaw;
    const uint32_t r = p % kSectorRaw;
    page[p] = r < kSectorMain ? page[kSectorMain * q + r] : spare[kSectorSpare * q + r - kSectorMain];
  }
}

int BBMgr_MPF_Uboot::BB_QueryStyle() { return BBMARK_PAGECHECK; }

int BBMgr_MPF_Uboot::BB_InitialHandleBBMark() {
  if (m_bad_info_p) std::memset(m_bad_info_p, 0, m_dev_blocks);
  return 1;
}

int BBMgr_MPF_Uboot::BB_MarkGetNumPages(int) { return 1; }

int BBMgr_MPF_Uboot::BB_MarkQueryPage(int index, int, int& page, uint16_t* compare, uint16_t* mask) {
  page = index;
  // The algorithm's buffers hold one page of bus words.
  const uint32_t words = m_page_bytes < m_page_sz ? m_page_bytes : m_page_sz;
  std::memcpy(compare, m_bbm_compare_p, words * sizeof(uint16_t));
  std::memcpy(mask, m_bbm_mask_p, words * sizeof(uint16_t));
  return 1;
}

int BBMgr_MPF_Uboot::BB_MarkAnalyzePageResult(int, int block, uint16_t* result) {
  if (block < 0 || static_cast<uint32_t>(block) >= m_dev_blocks || !m_bad_info_p) return 0;
  if (kCheckWords[2] >= m_page_sz) return 0;  // a geometry Initialize refuses
  const uint16_t v = result[kCheckWords[0]] & result[kCheckWords[1]] & result[kCheckWords[2]];
  if (v) m_bad_info_p[block] = static_cast<uint8_t>(v);
  return 0;
}

bool BBMgr_MPF_Uboot::BB_GetBadBlockInfo(uint8_t* info) {
  if (!info || !m_bad_info_p) return false;
  std::memcpy(info, m_bad_info_p, m_dev_blocks);
  return true;
}

int BBMgr_MPF_Uboot::BadBlocksReadNotify() {
  const int r = BBMgr_GenericMPF::BadBlocksReadNotify();
  const uint64_t areaFirst = m_dev_blocks > kCheckedBlocks ? m_dev_blocks - kCheckedBlocks : 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? m_num_bad_listed[s] : 0;
    for (uint32_t i = 0; i < n; ++i) {
      if (list[i].bad_blk < areaFirst) continue;
      char text[96];
      std::snprintf(text, sizeof text, "Device failed due to bad block in table area: skt:%d blkNum:%d", s,
                    static_cast<int>(list[i].bad_blk));
      if (m_flashapi_p) {
        m_flashapi_p->EvtLogPost(text);
        m_flashapi_p->FailureReport(AlgorithmTypes::BB_READ, static_cast<uint8_t>(1u << s), 0, 0);
      }
      break;
    }
  }
  return r;
}
