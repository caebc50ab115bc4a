/*
 * Writes an image around bad blocks and rewrites selected pages of logical blocks 0 to 3 so that
 * each socket's device carries its own block addresses and bad-block list. On programming,
 * PageDataGet lets the framework fetch the image page, then a builder patches a copy for each
 * socket and renews the 7-byte codes over the patched bytes. On read-back, the boot page of block
 * 0 tells where each socket's table lies, the table pages are collected one socket at a time, and
 * the last one starts the decoding. Both directions place list entries through EntryAt, so writer
 * and reader agree on the layout. Initialize must have supplied the buffers before pages are built
 * or tables read.
 */
#include "bbm/page_bbt/BBMgr_SkipWithBBT7ByteECC.h"

#include <cstdio>
#include <cstring>

#include "algorithm/LM_Phapi.h"
#include "bbm/ecc/Bch4Gf13Sector.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip BBT With 7ByteECC";
const char _BBFileName[] = "..\\BBMgr_SkipWithBBT7ByteECC.cpp";
const uint32_t _BBUniqueID = 0x131;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_SkipWithBBT7ByteECC::Construct;

constexpr uint32_t kBootLinkAt = 514;    // boot page: first page of logical block 1, 24-bit
constexpr uint32_t kBootLinkPages = 8;   // ... written in pages 0..7
// One byte for each block, so only physical block numbers up to 255 can be expressed here.
constexpr uint32_t kTableBlocksAt = 517;  // boot page: low bytes of logical blocks 2 and 3
constexpr uint32_t kOtherTableAt = 514;   // table page: the other table block, 16-bit
// Reads deliver one page byte in each 16-bit word, so the offsets here serve both as byte offsets
// when writing and as word indexes when reading.
constexpr uint32_t kMarkerAt = 512;
constexpr uint32_t kCodeAt = 520;
constexpr uint32_t kSecondCodeAt = 1041;
constexpr uint16_t kBootMarker = 0xC9;
constexpr uint16_t kTableMarker = 0xBB;
constexpr uint32_t kListEnd = 0xFFFF;
constexpr uint16_t kFirstTableBlock = 2;
// The boot page, then one table page for each of the four sockets.
constexpr uint32_t kTablePages = 5;

// One bit for each socket, bit 0 for socket 0. The programmer interface is initialized on first
// use, because the mask is asked from it directly.
uint16_t ActiveMaskGet() {
  if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
  return theLM_Phapi.ActiveDUTMaskGet() & 0xF;
}

// Where entry c of the list stands in the page.
uint32_t EntryAt(uint32_t c) {
  // Entry 255 stands at byte 510 and entry 256 at 528, past the marker, the link and the first
  // code; the last entry, 511, stands at 528 + 510 = 1038.
  return c < BBMgr_SkipWithBBT7ByteECC::REGION_ENTRIES
             ? 2 * c
             : BBMgr_SkipWithBBT7ByteECC::SECOND_REGION + 2 * (c - BBMgr_SkipWithBBT7ByteECC::REGION_ENTRIES);
}
}  // namespace

bool BBMgr_SkipWithBBT7ByteECC::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_SkipWithBBT7ByteECC::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_SkipWithBBT7ByteECC>(p);
}

// The buffers start as null and are allocated in Initialize, so destruction is possible at any
// point in between. Every socket's table block starts as block 2, the place used until a boot page
// names another.
BBMgr_SkipWithBBT7ByteECC::BBMgr_SkipWithBBT7ByteECC(uint32_t dev_blocks, uint32_t img_blocks,
                                                     uint32_t pages_per_blk, uint32_t blk_bad_max,
                                                     uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p,
                                                     uint8_t dev_word_bits, uint32_t die_avail_start,
                                                     uint32_t die_img_start, uint32_t die_avail_end,
                                                     uint32_t die_img_end, uint32_t dev_avail_max,
                                                     uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                 die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_table_found(),
      m_table_mask(0),
      m_page_buf{nullptr, nullptr, nullptr, nullptr},
      m_bb_info(nullptr),
      m_bbt_block{kFirstTableBlock, kFirstTableBlock, kFirstTableBlock, kFirstTableBlock},
      m_read_buf{nullptr, nullptr, nullptr, nullptr} {
  dbgprintf("BBMgr_SkipWithBBT7ByteECC: Ctor\n");
}

BBMgr_SkipWithBBT7ByteECC::~BBMgr_SkipWithBBT7ByteECC() {
  dbgprintf("BBMgr_SkipWithBBT7ByteECC: dtor\n");
  // The buffers came from this interface and can only go back through it; without it none was
  // allocated.
  if (!m_flashapi_p) return;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_page_buf[s]) m_flashapi_p->MemFree(m_page_buf[s]);
    if (m_read_buf[s]) m_flashapi_p->MemFree(m_read_buf[s]);
    m_page_buf[s] = nullptr;
    m_read_buf[s] = nullptr;
  }
  if (m_bb_info) m_flashapi_p->MemFree(m_bb_info);
  m_bb_info = nullptr;
}

void BBMgr_SkipWithBBT7ByteECC::Initialize() {
  BadBlockMgr::Initialize();
  // The fixed byte offsets of the boot and table pages hold for this one geometry only, so a
  // device of another width or page size is refused before anything is allocated.
  if (m_dev_word_size != 1) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Current only support 8 bit device.");
    return;
  }
  if (m_page_size != 2048 || m_spare_sz != 64) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Current only support 2048+64 8bit.");
    return;
  }
  // Existing buffers are kept, so a repeated call neither leaks nor reallocates them. The array
  // has one byte for each device block, in which bit s marks the block bad on socket s.
  if (!m_bb_info) {
    m_bb_info = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_dev_blocks));
    if (!m_bb_info) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Malloc is not successful.");
      return;
    }
    std::memset(m_bb_info, 0, m_dev_blocks);
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_page_buf[s]) m_page_buf[s] = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
    // Twice the page size, as each byte read back occupies a 16-bit word.
    if (!m_read_buf[s]) m_read_buf[s] = static_cast<uint16_t*>(m_flashapi_p->MemAlloc(2 * m_page_sz_bytes));
    if (!m_page_buf[s] || !m_read_buf[s]) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Malloc is not successful.\n");
      return;
    }
    std::memset(m_page_buf[s], 0xFF, m_page_sz_bytes);
    std::memset(m_read_buf[s], 0xFF, 2 * m_page_sz_bytes);
  }
}

int BBMgr_SkipWithBBT7ByteECC::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  BlockNumTranslate_Skip(logical, phys, 0);
  return 0;
}

uint32_t BBMgr_SkipWithBBT7ByteECC::NumBlocksProgGet() { return m_dev_blocks; }

int BBMgr_SkipWithBBT7ByteECC::ecc_caculator(const uint8_t* data, uint32_t length, uint8_t* code) {
  // A longer input would exceed the one sector the code is defined for; the code bytes are then
  // left as they were.
  if (length > SECTOR_BYTES) return -1;
  Bch4Gf13SectorParity(data, length, code);
  return 0;
}

void BBMgr_SkipWithBBT7ByteECC::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                            ImagePageInfo& window) {
  // The image page must be fetched first: the builders copy it from data and change only a few
  // bytes. The mode the framework set is then replaced, and becomes the scheme's only when a
  // builder reports a page.
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  mode = DATA_MODE_IMAGE;
  if (!data[0]) return;
  int built = 0;
  if (block <= 1)
    built = CreateBootPage(block, page, data);
  else if (block <= 3)
    built = CreateBBTablePage(block, page, data);
  if (built) mode = DATA_MODE_SCHEME;
}

// Builds in the socket's single page buffer and redirects data[s] to it, so the content lasts only
// until the next page is built for that socket.
int BBMgr_SkipWithBBT7ByteECC::CreateBootPage(uint32_t, uint32_t page, uint8_t* data[4]) {
  // Seeded with the logical numbers, which stand for any socket the translation does not write.
  // All three are translated for each socket because skipping depends on that socket's own bad
  // blocks.
  uint32_t boot1[4] = {1, 1, 1, 1}, table0[4] = {2, 2, 2, 2}, table1[4] = {3, 3, 3, 3};
  BlockNumTranslate(1, boot1);
  BlockNumTranslate(2, table0);
  BlockNumTranslate(3, table1);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* buf = m_page_buf[s];
    if (!buf) {
      ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, "not intialized");
      return 0;
    }
    std::memcpy(buf, data[s], m_page_sz_bytes);
    if (page < kBootLinkPages) {
      // A page number, low byte first: physical block 3 with 128 pages a block gives 384 = 0x180,
      // stored as 80 01 00.
      const uint32_t first = boot1[s] * m_pages_per_blk;
      buf[kBootLinkAt] = static_cast<uint8_t>(first);
      buf[kBootLinkAt + 1] = static_cast<uint8_t>(first >> 8);
      buf[kBootLinkAt + 2] = static_cast<uint8_t>(first >> 16);
    }
    buf[kTableBlocksAt] = static_cast<uint8_t>(table0[s]);
    buf[kTableBlocksAt + 1] = static_cast<uint8_t>(table1[s]);
    // When the five bytes 514 to 518 already match the image, data[s] keeps pointing at the image
    // page, whose own code stays in force. From page 8 on the first three always match, so only
    // the two table bytes decide.
    if (std::memcmp(buf + kBootLinkAt, data[s] + kBootLinkAt, 5) == 0) continue;
    // Must follow the patches, since the code covers bytes 0 to 519 and so includes them.
    ecc_caculator(buf, SECTOR_BYTES, buf + kCodeAt);
    data[s] = buf;
  }
  return 1;
}

// Applies the same filter as CreateBBTablePage, and the two must stay in step: this count decides
// beforehand whether the page can hold the list. A socket without a list counts as zero.
uint32_t BBMgr_SkipWithBBT7ByteECC::TableEntriesCount(int socket) const {
  const BadBlkTable* list = m_bad_blk_tbl[socket];
  uint32_t n = 0;
  for (uint32_t k = 0; list && k < m_num_bad_listed[socket]; ++k)
    if (list[k].bad_blk >= 1 && list[k].bad_blk < m_dev_blocks) ++n;
  return n;
}

int BBMgr_SkipWithBBT7ByteECC::CreateBBTablePage(uint32_t block, uint32_t page, uint8_t* data[4]) {
  // The other pages of the table blocks go out as the image has them.
  if (page != 0) return 0;
  uint32_t other[4] = {0, 0, 0, 0};
  // Each table block names its partner: block 2 carries the physical place of logical block 3, and
  // block 3 that of logical block 2.
  const uint32_t otherLogical = block == 2 ? 3 : 2;
  for (uint32_t& o : other) o = otherLogical;
  BlockNumTranslate(otherLogical, other);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* buf = m_page_buf[s];
    if (!buf) {
      ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, "not intialized");
      return 0;
    }
    std::memcpy(buf, data[s], m_page_sz_bytes);
    StoreLE16(buf + kOtherTableAt, static_cast<uint16_t>(other[s]));
    const BadBlkTable* list = m_bad_blk_tbl[s];
    uint32_t c = 0;
    for (uint32_t k = 0; list && k < m_num_bad_listed[s]; ++k) {
      const uint32_t b = list[k].bad_blk;
      if (b < 1 || b >= m_dev_blocks) continue;
      // The two regions hold 512 entries; the notification refused more.
      if (c == TABLE_ENTRIES) {
        ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Too many bad blocks for the bad block table.");
        return 0;
      }
      // Block 300 = 0x012C is stored as 2C 01. Nothing is written after the last entry; the end of
      // the list comes from the image's own bytes.
      StoreLE16(buf + EntryAt(c++), static_cast<uint16_t>(b));
    }
    // With no entries and an unchanged partner number the page equals the image, so it is passed
    // on with the codes it already has.
    if (c == 0 && std::memcmp(buf + kOtherTableAt, data[s] + kOtherTableAt, 2) == 0) continue;
    ecc_caculator(buf, SECTOR_BYTES, buf + kCodeAt);
    if (c >= REGION_ENTRIES) ecc_caculator(buf + SECOND_REGION, 2 * REGION_ENTRIES, buf + kSecondCodeAt);
    data[s] = buf;
  }
  return 1;
}

// Refuses an overlong list here, before any page is built. The framework's own result comes first
// and a nonzero one is passed on unchanged.
int BBMgr_SkipWithBBT7ByteECC::BadBlocksReadNotify() {
  const int r = BadBlockMgr::BadBlocksReadNotify();
  if (r != 0) return r;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint32_t n = TableEntriesCount(s);
    if (n <= TABLE_ENTRIES) continue;
    char text[100];
    std::snprintf(text, sizeof text, "Too many bad blocks for the bad block table on Skt%d: %d, at most %d",
                  static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)), static_cast<int>(n),
                  static_cast<int>(TABLE_ENTRIES));
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, text);
    return 1;
  }
  return 0;
}

int BBMgr_SkipWithBBT7ByteECC::BB_QueryStyle() { return BBMARK_TABLE; }

int BBMgr_SkipWithBBT7ByteECC::BB_TableGetNumPages() { return static_cast<int>(kTablePages); }

// Index 0 must be read and analyzed before the others are asked for, because that analysis sets
// the table block each later index returns.
int BBMgr_SkipWithBBT7ByteECC::BB_TableQueryPage(int index, int& block, int& page) {
  if (index == 0) {
    block = 0;
    page = 0;
    return 1;
  }
  if (index < 1 || index > MAX_SOCKET_NUM) return 0;
  block = m_bbt_block[index - 1];
  page = 0;
  return 1;
}

int BBMgr_SkipWithBBT7ByteECC::BB_TableAnalyzeResult(int index, uint16_t* data[4]) {
  if (index < 0 || index > MAX_SOCKET_NUM) return 0;
  // A boot page without its marker, or naming a block beyond the device, leaves the socket at
  // block 2. With the marker and 5 at byte 517, that socket's table is looked for in block 5.
  if (index == 0) {
    // A new reading: nothing of an earlier one counts.
    std::memset(m_table_found, 0, sizeof m_table_found);
    m_table_mask = 0;
    if (m_bb_info) std::memset(m_bb_info, 0, m_dev_blocks);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      m_bbt_block[s] = kFirstTableBlock;
      if (data[s] && data[s][kMarkerAt] == kBootMarker && data[s][kTableBlocksAt] < m_dev_blocks)
        m_bbt_block[s] = data[s][kTableBlocksAt];
    }
    return 1;
  }
  const int s = index - 1;
  if (!m_read_buf[s] || !data[s]) return 0;
  // The page asked for at this index was chosen for socket s alone, so only its data is kept. The
  // copies wait until the last index, when all sockets are decoded together.
  std::memcpy(m_read_buf[s], data[s], 2 * m_page_sz_bytes);
  return index == MAX_SOCKET_NUM ? BBT_PageAnalyzeResult(m_read_buf) : 1;
}

// Adds bits to m_bb_info without clearing it, and so relies on the reset made at index 0. Inactive
// sockets and pages without both marker bytes leave no trace in the mask.
int BBMgr_SkipWithBBT7ByteECC::BBT_PageAnalyzeResult(uint16_t* pages[4]) {
  std::memset(m_table_found, 0, sizeof m_table_found);
  m_table_mask = 0;
  const uint16_t active = ActiveMaskGet();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint16_t* v = pages[s];
    if (!(active >> s & 1u) || !v || !m_bb_info) continue;
    if (v[kMarkerAt] != kTableMarker || v[kMarkerAt + 1] != 0xFF) continue;
    m_table_found[s] = 1;
    m_table_mask = static_cast<uint8_t>(m_table_mask | 1u << s);
    // The entries where the writer puts them: bytes 0..511, then 528..1039.
    for (uint32_t c = 0; c < TABLE_ENTRIES; ++c) {
      const uint32_t at = EntryAt(c);
      const uint32_t e = v[at] + (static_cast<uint32_t>(v[at + 1]) << 8);
      // A value outside the device ends the list just as the end mark does, which also keeps the
      // array index in range.
      if (e == kListEnd || e >= m_dev_blocks) break;
      m_bb_info[e] = static_cast<uint8_t>(m_bb_info[e] | 1u << s);
    }
  }
  return 1;
}

// An empty mask means no table was found and is not an error. With sockets 0 and 1 active, the
// mask must be 0x3 for the result to be copied; 0x1 means one device has a table and the other has
// none, and raises the error.
bool BBMgr_SkipWithBBT7ByteECC::BB_GetBadBlockInfo(uint8_t* info) {
  if (m_table_mask == 0) return false;
  if (m_table_mask == ActiveMaskGet()) {
    if (!info || !m_bb_info) return false;
    std::memcpy(info, m_bb_info, m_dev_blocks);
    return true;
  }
  const char text[] = "Can not put new device and programmed device together!\n";
  m_flashapi_p->EvtLogPost(text);
  ErrorRaise(ERR_ALG, __LINE__, __FILE__, text);
  return false;
}
