#include "bbm/skip_ecc/BBMgr_Skip_MX51.h"

#include <cstdio>
#include <cstring>

#include "bbm/ecc/BchGf13TextLe16.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/skip_ecc/KvtBootStructure.h"
#include "bbm/framework/SpecialBBMarkParams.h"
#include "bbm/framework/SpecialBBMarkTable.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip_MX51";
const char _BBFileName[] = "..\\BBMgr_Skip_MX51.cpp";
const uint32_t _BBUniqueID = 0xB1;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_MX51::Construct;

const char kNoMemory[] = "No Enough memory allocated\n";
constexpr uint32_t kMainBytes = 4096;
constexpr uint32_t kSpareBytes = 224;
constexpr uint32_t kBootBlocks = BBMgr_BootStructSkip::BOOT_BLOCKS;
constexpr uint32_t kStructPages = 4;
constexpr uint32_t kProgramRange = 1;

// The controller's sector: 512 data bytes, 12 more under the code, 14 code
// bytes. Structure offsets past the first sector's data skip 26 bytes.
constexpr uint32_t kSectorBytes = 538;
constexpr uint32_t kSectorCoded = 524;
constexpr uint32_t kCodeBytes = 14;
constexpr uint32_t kSpareGap = kSectorBytes - 512;
constexpr uint32_t kCodedSectors = 2;  // sectors of page 0 whose code is recomputed

constexpr uint32_t kBootWord = 0xCB000002u;

// The "BADT" page: signature, count, list, all in sector 0's coded bytes.
const uint8_t kBadtSignature[4] = {'B', 'A', 'D', 'T'};
constexpr uint32_t kBadtCountAt = 4;
constexpr uint32_t kBadtListAt = 8;
constexpr uint32_t kBadtListRoom = (kSectorCoded - kBadtListAt) / 4;
constexpr AlgorithmTypes::DEV_OP_E kBadtFailOp = AlgorithmTypes::READ;

constexpr uint32_t kMarkCodes = 200;
constexpr uint32_t kMarkEnd = kMarkCodes - 1;

const BBMarkerOffsetChoice kMarkerOffsets[] = {{0, 0}, {2, 96}, {3, 183}};
constexpr uint32_t kMarkerPageSize = 4096;

void SectorCode(uint8_t* sector) {
  uint8_t code[16];
  ECC_Skip_MX51_14BYTE(sector, code);
  std::memcpy(sector + kSectorCoded, code, kCodeBytes);
}
}  // namespace

bool BBMgr_Skip_MX51::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_MX51::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Skip_MX51>(p); }

BBMgr_Skip_MX51::BBMgr_Skip_MX51(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                 uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                 FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                 uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                 uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_BootStructSkip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                           dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                           bb_mark_offset, kStructPages, kSpareGap),
      m_spare_bytes(m_spare_sz_bytes),
      m_special_bbmark_p(nullptr),
      m_badt_block(NO_BADT_BLOCK),
      m_page_buf{nullptr, nullptr, nullptr, nullptr} {
  dbgprintf("page pattern: %d + %d\n", static_cast<int>(m_main_bytes), static_cast<int>(m_spare_bytes));
  const uint32_t offset = BBMarkerOffsetSelect(m_flashapi_p, m_page_size, kMarkerPageSize, kMarkerOffsets,
                                               sizeof kMarkerOffsets / sizeof kMarkerOffsets[0]);
  if (offset) m_bb_mark_offset = offset;
}

BBMgr_Skip_MX51::~BBMgr_Skip_MX51() {
  dbgprintf("BBMgr_Skip_MX51: dtor\n");
  if (m_flashapi_p) {
    for (uint8_t* buf : m_page_buf)
      if (buf) m_flashapi_p->MemFree(buf);
    if (m_special_bbmark_p) m_flashapi_p->MemFree(m_special_bbmark_p);
  }
  for (uint8_t*& buf : m_page_buf) buf = nullptr;
  m_special_bbmark_p = nullptr;
}

void BBMgr_Skip_MX51::Initialize() {
  BBMgr_Skip::Initialize();
  if (m_main_bytes != kMainBytes || m_spare_bytes != kSpareBytes) {
    dbgprintf("BBM Skip_MX51 only support device with 4096 + 224 bytes page size.\n");
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return;
  }
  if (!MapsAllocate(kNoMemory)) return;

  // Below the reserve the host's selection stands; the reserve holds nothing.
  const uint64_t reserveFirst = static_cast<uint64_t>(m_dev_blocks) > uint64_t{m_blk_bad_max} + kBootBlocks
                                    ? m_dev_blocks - m_blk_bad_max - kBootBlocks
                                    : 0;
  const uint32_t bootFirst = m_dev_blocks > kBootBlocks ? m_dev_blocks - kBootBlocks : 0;
  for (uint64_t i = reserveFirst; i < m_dev_blocks; ++i)
    m_flashapi_p->RangeUnitSelect(kProgramRange, static_cast<uint32_t>(i), i >= bootFirst ? 1 : 0);
  m_flashapi_p->RangeUnitCommit();

  if (!StructPagesRead()) return;
  for (uint32_t i = 0; i < 4; ++i) {
    if (m_work[kvt::kOffSignature + i] == static_cast<uint8_t>(kvt::kSignature >> (8 * i))) continue;
    m_flashapi_p->EvtLogPost("Wrong KVT Signature in data file");
    dbgprintf("Wrong KVT Signature.\n");
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return;
  }
  RecordsRead();
  // The record after the last one in use has block 0; the one before names
  // the "BADT" block.
  m_badt_block = NO_BADT_BLOCK;
  for (uint32_t j = 1; j < kvt::kRecords; ++j)
    if (m_rec_block[j] == 0 && m_rec_block[j - 1] != 0) m_badt_block = m_rec_block[j - 1];
  CopiesReset();

  if (!m_special_bbmark_p) MarkTableBuild();
  for (uint8_t*& pb : m_page_buf) {
    if (pb) continue;
    pb = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_page_bytes));
    if (!pb) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemory);
      return;
    }
  }
}

void BBMgr_Skip_MX51::MarkTableBuild() {
  uint32_t position = 0;
  uint32_t valid = 0;
  m_flashapi_p->SFValueGet(kBBMarkerOffsetParam, &position);
  m_flashapi_p->SFValueGet(kSpecialBBMarkValidParam, &valid);
  uint16_t mark = 0;
  uint32_t smallPage = 0;
  if (m_dev_word_bits == 8) {
    mark = BBMK_LOW_ALL;
    smallPage = 512;
  } else if (m_dev_word_bits == 16) {
    mark = BBMK_WORD_ALL;
    smallPage = 256;
  } else {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "device data width specified neither 16 nor 8!?");
    return;
  }
  // The extra code must not reach the end code or beyond the table.
  if (valid && position >= kMarkEnd) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Invalid setting for \"BB Marker Offset\"");
    return;
  }
  m_special_bbmark_p = static_cast<uint16_t*>(m_flashapi_p->MemAlloc(kMarkCodes * sizeof(uint16_t)));
  if (!m_special_bbmark_p) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemory);
    return;
  }
  for (uint32_t i = 0; i < kMarkCodes; ++i) m_special_bbmark_p[i] = BBMK_SKIP;
  m_special_bbmark_p[kMarkEnd] = BBMK_END;
  m_special_bbmark_p[0] = mark;
  if (m_page_size == smallPage) m_special_bbmark_p[5] = mark;
  if (valid) m_special_bbmark_p[position] = mark;
}

int BBMgr_Skip_MX51::HasSpecialBBmark() { return 1; }

uint16_t* BBMgr_Skip_MX51::GetSpecialBBmark() { return m_special_bbmark_p; }

bool BBMgr_Skip_MX51::BadtPageBuild(int s, const uint8_t* image_page) {
  uint8_t* page = m_page_buf[s];
  std::memcpy(page, image_page, m_page_bytes);
  const BadBlkTable* list = m_bad_blk_tbl[s];
  const uint32_t n = list ? m_num_bad_listed[s] : 0;
  if (n == 0) return true;
  const uint8_t mask = static_cast<uint8_t>(1u << s);
  const int shown = static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1));
  char text[64];
  for (uint32_t i = 0; i < 4; ++i) {
    if (page[i] == kBadtSignature[i]) continue;
    std::snprintf(text, sizeof text, "BBT Signature is not correct in SKT%d", shown);
    m_flashapi_p->EvtLogPost(text);
    if (m_flashapi_p->FailureReport(kBadtFailOp, mask, 0, 1) == 0) return false;
  }
  // The list must stay within the coded bytes of sector 0.
  uint32_t listed = n;
  if (listed > kBadtListRoom) {
    listed = kBadtListRoom;
    std::snprintf(text, sizeof text, "Too many bad blocks for BBT in SKT%d", shown);
    m_flashapi_p->EvtLogPost(text);
    if (m_flashapi_p->FailureReport(kBadtFailOp, mask, 0, 1) == 0) return false;
  }
  StoreLE32(page + kBadtCountAt, listed);
  for (uint32_t i = 0; i < listed; ++i) StoreLE32(page + kBadtListAt + 4 * i, list[i].bad_blk);
  SectorCode(page);
  return true;
}

void BBMgr_Skip_MX51::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                  ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  if (!m_work) return;
  if (block + kBootBlocks >= m_dev_blocks && block < m_dev_blocks) {
    BootPageServe(block, page, mode, data);
    return;
  }
  if (block != m_badt_block || page != 0 || !data[0]) return;
  const uint8_t* image = data[0];
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_page_buf[s]) return;
    const bool go_on = BadtPageBuild(s, image);
    data[s] = m_page_buf[s];
    if (!go_on) return;
  }
}

int BBMgr_Skip_MX51::BadBlocksReadNotify() {
  const int refused = BBMgr_Skip::BadBlocksReadNotify();
  if (refused) return refused;
  if (!m_map[0] || !m_work) return 0;

  MapsBuild();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* copy = CopyPatch(s);
    StoreLE32(copy + kvt::PageByte(kvt::kOffBootWord, kSpareGap), kBootWord);
    StoreLE32(copy + kvt::PageByte(kvt::kOffWord56, kSpareGap), 1);
    StoreLE32(copy + kvt::PageByte(kvt::kOffWord60, kSpareGap), 1);
    for (uint32_t k = 0; k < kCodedSectors; ++k) SectorCode(copy + kSectorBytes * k);
  }
  return 0;
}
