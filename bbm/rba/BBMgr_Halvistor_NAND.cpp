/*
 * Builds two tables per socket, a two-bit state for each block and a 16-bit replacement number for
 * each replaced block, and serves them as five extra logical blocks behind the image. Initialize
 * takes the buffers and the bad-block mark table. BadBlocksReadNotify then has MapTableGenerate
 * fill the tables, record replacements in the bad-block list and choose the physical table blocks.
 * BlockNumTranslate reads those records, while PageDataGet copies a table page into a per-socket
 * buffer and adds codes and marker.
 */
#include "bbm/rba/BBMgr_Halvistor_NAND.h"

#include <cstring>

#include "bbm/ecc/Hamming3ByteHalvistor512.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/SpecialBBMarkTable.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

// Each array holds four characters and the terminating zero; only the four characters go to the
// spare area.
const char BBMgr_Halvistor_NAND::NFI_MARKER[5] = "fN0i";
const char BBMgr_Halvistor_NAND::BBT0_MARKER[5] = "bB0t";
const char BBMgr_Halvistor_NAND::BBT1_MARKER[5] = "t1Bb";
const char BBMgr_Halvistor_NAND::BBM0_MARKER[5] = "bB0m";
const char BBMgr_Halvistor_NAND::BBM1_MARKER[5] = "m1Bb";

namespace {
const char _BBSchemeName[] = "Halvistor NAND";
const char _BBFileName[] = "..\\BBMgr_Halvistor_NAND.cpp";
const uint32_t _BBUniqueID = 0xAE;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Halvistor_NAND::Construct;

constexpr uint32_t kSpecialMarkEntries = 64;
constexpr uint32_t kMaxDevBlocks = 8192;
constexpr uint32_t kSector = 512;
constexpr uint32_t kEccAt = 40;
constexpr uint32_t kMarkerBytes = 4;
constexpr uint32_t kBbtCopies = 3;  // the three lowest table blocks

// A missing list counts as having no bad blocks.
bool Listed(const BadBlockMgr::BadBlkTable* list, uint32_t n, uint32_t block) {
  for (uint32_t i = 0; list && i < n; ++i)
    if (list[i].bad_blk == block) return true;
  return false;
}
}  // namespace

bool BBMgr_Halvistor_NAND::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Halvistor_NAND::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Halvistor_NAND>(p); }

BBMgr_Halvistor_NAND::BBMgr_Halvistor_NAND(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                           uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                           FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                           uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                           uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_dwBbmPages(0),
      m_dwBbtPages(0),
      m_pBbmTable{},
      m_pBbtTable{},
      m_pServePage{},
      m_pBlankPage(nullptr),
      m_pSpecialBBMark(nullptr),
      m_dwTableBlk{},
      m_bMapped(false) {}

// The buffers are owned by this object and go back through the flash API, so that object must
// still exist here.
BBMgr_Halvistor_NAND::~BBMgr_Halvistor_NAND() {
  if (m_flashapi_p) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
      for (uint8_t* p : {m_pBbmTable[s], m_pBbtTable[s], m_pServePage[s]})
        if (p) m_flashapi_p->MemFree(p);
    if (m_pBlankPage) m_flashapi_p->MemFree(m_pBlankPage);
    if (m_pSpecialBBMark) m_flashapi_p->MemFree(m_pSpecialBBMark);
  }
}

void BBMgr_Halvistor_NAND::Initialize() {
  BadBlockMgr::Initialize();
  const uint32_t mainBytes = m_mainarea_sz_bytes;
  // One byte holds four blocks, so a page covers 4 * mainBytes of them, rounded up. 2048 blocks
  // with 2048-byte pages need one page.
  m_dwBbtPages =
      static_cast<uint32_t>((static_cast<uint64_t>(m_dev_blocks) + 4ull * mainBytes - 1) / (4ull * mainBytes));
  // Two bytes per block: 2048 blocks take 4096 bytes, or two pages of 2048. The next line then
  // adds a third, which also takes in any remainder the division dropped.
  m_dwBbmPages = static_cast<uint32_t>(2ull * m_dev_blocks / mainBytes);
  if (m_dwBbmPages < 1024 && m_page_size > 512) ++m_dwBbmPages;

  // Buffers held from an earlier call are kept, so a repeated call does not allocate them twice.
  if (!m_pBlankPage) m_pBlankPage = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
  if (!m_pBlankPage) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Unable to allocate Blank Page memory");
    return;
  }
  std::memset(m_pBlankPage, 0xFF, m_page_sz_bytes);
  const uint64_t bbmBytes = static_cast<uint64_t>(m_dwBbmPages) * mainBytes;
  const uint64_t bbtBytes = static_cast<uint64_t>(m_dwBbtPages) * mainBytes;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    // The size is worked out in 64 bits and the allocator is given 32. A larger table is not
    // requested and ends in the same error as a failed allocation.
    if (!m_pBbmTable[s] && bbmBytes <= UINT32_MAX)
      m_pBbmTable[s] = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(static_cast<uint32_t>(bbmBytes)));
    if (!m_pBbmTable[s]) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Unable to allocate BBM table memory");
      return;
    }
    std::memset(m_pBbmTable[s], 0xFF, static_cast<size_t>(bbmBytes));
    if (!m_pBbtTable[s] && bbtBytes <= UINT32_MAX)
      m_pBbtTable[s] = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(static_cast<uint32_t>(bbtBytes)));
    if (!m_pBbtTable[s]) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Unable to allocate BBT table memory");
      return;
    }
    std::memset(m_pBbtTable[s], 0xFF, static_cast<size_t>(bbtBytes));
    if (!m_pServePage[s]) m_pServePage[s] = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
    if (!m_pServePage[s]) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Unable to allocate BBM table memory");
      return;
    }
  }
  if (m_dev_blocks < m_img_blocks) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Image blks exceed device blks");
    return;
  }
  // The image needs a block of its own below the five table blocks, and
  // the device room for the replacements and tables above it.
  if (static_cast<uint64_t>(m_blk_bad_max) + TABLE_BLOCKS + 1 > m_img_blocks) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Not enough blocks for the image and the BB tables");
    return;
  }
  if (!m_pSpecialBBMark) SpecialMarkTableBuild();
}

// The new table is stored in the member only at the end, so a refused setting leaves it null and
// HasSpecialBBmark answers 0.
void BBMgr_Halvistor_NAND::SpecialMarkTableBuild() {
  if (!SpecialBBMarkWidthCheck(m_flashapi_p, m_dev_word_size)) return;
  const SpecialBBMarkSettings set = SpecialBBMarkSettingsGet(m_flashapi_p);
  // The marker's code must stand for a spare word, before the end code.
  const uint32_t words = m_spare_sz < kSpecialMarkEntries - 1 ? m_spare_sz : kSpecialMarkEntries - 1;
  // With 64 spare words the limit is 63, so 62 is the highest offset accepted.
  if (set.valid && set.offset >= words) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Invalid setting for \"BB Marker Offset\"");
    return;
  }
  uint16_t* table = SpecialBBMarkTableTake(m_flashapi_p, kSpecialMarkEntries);
  if (!table) return;
  uint16_t code = m_dev_word_size == 1 ? BBMK_LOW_ALL : BBMK_WORD_ALL;
  // On a 16-bit bus the setting may narrow the mark to one byte of the word; other mask values
  // keep the whole word.
  if (m_dev_word_size == 2 && set.valid) {
    if (set.masks == 1) code = BBMK_LOW_ALL;
    if (set.masks == 2) code = BBMK_HIGH_ALL;
  }
  table[0] = code;
  // The comparison is in words: 512 on an 8-bit bus and 256 on a 16-bit one both mean a 512-byte
  // page, which gets a second mark entry at word 5.
  if (m_page_size == (m_dev_word_size == 1 ? 512u : 256u)) table[5] = code;
  if (set.valid) table[set.offset] = code;
  m_pSpecialBBMark = table;
}

int BBMgr_Halvistor_NAND::HasSpecialBBmark() { return m_pSpecialBBMark ? 1 : 0; }

uint16_t* BBMgr_Halvistor_NAND::GetSpecialBBmark() { return m_pSpecialBBMark; }

uint32_t BBMgr_Halvistor_NAND::NumBlocksProgGet() {
  // The image and the five table blocks: min(I, D - M) when the image spans
  // the device; a shorter image ends with its tables.
  return m_img_blocks > m_blk_bad_max ? m_img_blocks - m_blk_bad_max : 0;
}

uint32_t BBMgr_Halvistor_NAND::NumBlocksReadGet() { return NumBlocksProgGet(); }

// Tables and ranges are renewed only when the base reports 0; otherwise the earlier map stays. The
// commit is made in both cases.
int BBMgr_Halvistor_NAND::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result == 0) {
    const uint32_t first = FirstTableGet();
    for (uint32_t b = first; b < first + TABLE_BLOCKS; ++b) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 1);
    // The top m_blk_bad_max blocks are opened for erasing but closed to programming under their
    // own numbers.
    for (uint32_t b = m_dev_blocks - m_blk_bad_max; b < m_dev_blocks; ++b) {
      m_flashapi_p->RangeUnitSelect(RANGE_ERASE, b, 1);
      m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 0);
    }
    MapTableGenerate();
  }
  m_flashapi_p->RangeUnitCommit();
  return result;
}

void BBMgr_Halvistor_NAND::MapTableGenerate() {
  // At two bytes per block the limit corresponds to a table of 16384 bytes.
  if (m_dev_blocks > kMaxDevBlocks) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "BBM table is larger than one block");
    return;
  }
  const uint32_t lastReplaced = ReplaceStartGet() - 1;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_pBbmTable[s] || !m_pBbtTable[s]) continue;
    // Both tables start from all ones, which stands for a good block in one and no replacement in
    // the other. Refilling also clears the marks of an earlier run.
    std::memset(m_pBbmTable[s], 0xFF, static_cast<size_t>(m_dwBbmPages) * m_mainarea_sz_bytes);
    std::memset(m_pBbtTable[s], 0xFF, static_cast<size_t>(m_dwBbtPages) * m_mainarea_sz_bytes);
    BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? m_num_bad_listed[s] : 0;
    for (uint32_t j = 0; j < n; ++j) {
      const uint32_t b = list[j].bad_blk;
      // Zero means no replacement to BlockNumTranslate, so an old value has to go before the block
      // is looked at again.
      list[j].aux_word = 0;
      UPDATE_BBT(b, m_pBbtTable[s]);
      // A bad block inside the replacement area is marked in the state table but gets no
      // replacement of its own.
      if (b > lastReplaced) continue;
      // The list index picks the replacement. With the area starting at 2008 and bad blocks 5, 9
      // and 2008, block 5 gets 2009 and block 9 gets 2010.
      const uint32_t r = FindReplacement(b, j, s);
      list[j].aux_word = r;
      UPDATE_BBM(b, m_pBbmTable[s], r);
    }
    // The table copies: the five highest good blocks.
    uint32_t t = 0;
    // On a 2048-block device with 2046 bad, the copies go to 2047, 2045, 2044, 2043 and 2042. The
    // 64-bit counter is tested before it is decreased, so block 0 is visited and the loop ends.
    for (uint64_t b = m_dev_blocks; b-- > 0 && t < TABLE_BLOCKS;)
      if (!Listed(list, n, static_cast<uint32_t>(b))) m_dwTableBlk[s][t++] = static_cast<uint32_t>(b);
    for (; t < TABLE_BLOCKS; ++t) m_dwTableBlk[s][t] = m_dev_blocks;  // no good block left: refused by translation
  }
  m_bMapped = true;
}

// Gives the good block number index, counted from 0 upwards from the start of the replacement
// area. Bad blocks on the way are skipped without being counted.
uint32_t BBMgr_Halvistor_NAND::FindReplacement(uint32_t /*bad*/, uint32_t index, int s) {
  const BadBlkTable* list = m_bad_blk_tbl[s];
  const uint32_t n = list ? m_num_bad_listed[s] : 0;
  uint32_t good = 0;
  for (uint32_t b = ReplaceStartGet(); b < m_dev_blocks; ++b) {
    if (Listed(list, n, b)) continue;
    if (good++ == index) return b;
  }
  return m_dev_blocks;  // none: refused by translation
}

void BBMgr_Halvistor_NAND::UPDATE_BBT(uint32_t block, uint8_t* table) {
  uint32_t byte = 0;
  uint32_t shift = 0;
  // On a 16-bit bus block 5 has bit 10, which is byte 0 with shift 2; block 2 has bit 4, which is
  // byte 1 with shift 4. On an 8-bit bus block 5 lies in byte 1 with shift 2.
  if (m_dev_word_size == 2) {
    // Block b in bits 2 (b mod 8) of bus word b / 8, most significant byte first.
    const uint32_t bit = 2 * (block % 8);
    byte = 2 * (block / 8) + (bit >= 8 ? 0 : 1);
    shift = bit % 8;
  } else {
    byte = block / 4;
    shift = 2 * (block % 4);
  }
  if (byte >= static_cast<uint64_t>(m_dwBbtPages) * m_mainarea_sz_bytes) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Bad BBT table");
    return;
  }
  // Clears the block's two bits from 3 to 0 and leaves its three neighbours alone, so marking a
  // block twice changes nothing.
  table[byte] = static_cast<uint8_t>(table[byte] & ~(3u << shift));
}

// The entry is the distance from the start of the replacement area. Replacement 2009 with a start
// of 2008 is stored as 1, and for block 5 it goes to bytes 10 and 11, high byte first on a 16-bit
// bus.
void BBMgr_Halvistor_NAND::UPDATE_BBM(uint32_t block, uint8_t* table, uint32_t replacement) {
  const uint16_t value = static_cast<uint16_t>(replacement - ReplaceStartGet());
  uint8_t* at = table + 2 * static_cast<size_t>(block);
  if (m_dev_word_size == 2)
    StoreBE16(at, value);
  else
    StoreLE16(at, value);
}

// Three ranges are told apart: image blocks go through the bad-block list, table blocks through
// m_dwTableBlk, and higher numbers are refused. On an error the result is still 0, and phys stays
// unset for that socket and those after it.
int BBMgr_Halvistor_NAND::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  const uint32_t first = FirstTableGet();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t p = logical;
    if (logical >= first + TABLE_BLOCKS) {
      p = m_dev_blocks;  // beyond the image and its tables
    } else if (logical >= first) {
      // Before the first mapping a table block translates to its own number.
      if (m_bMapped) p = m_dwTableBlk[s][logical - first];
    } else {
      const BadBlkTable* list = m_bad_blk_tbl[s];
      for (uint32_t i = 0; list && i < m_num_bad_listed[s]; ++i)
        if (list[i].bad_blk == logical) {
          if (list[i].aux_word) p = list[i].aux_word;
          break;
        }
    }
    if (p >= m_dev_blocks) {
      ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
      return 0;
    }
    phys[s] = p;
  }
  return 0;
}

void BBMgr_Halvistor_NAND::ECC_Hamming_3BYTE(const uint8_t* data, uint8_t* ecc, uint8_t word_bytes) {
  ::ECC_Hamming_3BYTE(data, ecc, word_bytes);
}

void BBMgr_Halvistor_NAND::InsertTableMarker(uint32_t logical, uint8_t* page) {
  static const char* const kMarkers[TABLE_BLOCKS] = {NFI_MARKER, BBT0_MARKER, BBT1_MARKER, BBM0_MARKER, BBM1_MARKER};
  // A number below the first table block wraps to a large unsigned value, so the one comparison
  // refuses both sides. Two bytes beyond the marker are also required, which keeps spare byte 1
  // clear of it.
  const uint32_t t = logical - FirstTableGet();
  if (t >= TABLE_BLOCKS || m_spare_sz_bytes < kMarkerBytes + 2) return;
  uint8_t* spare = page + m_mainarea_sz_bytes;
  spare[1] = 0x00;
  std::memcpy(spare + m_spare_sz_bytes - kMarkerBytes, kMarkers[t], kMarkerBytes);
}

void BBMgr_Halvistor_NAND::TablePageFinish(uint32_t logical, uint32_t page, uint8_t* buf) {
  uint8_t* spare = buf + m_mainarea_sz_bytes;
  const uint32_t sectors = m_mainarea_sz_bytes / kSector;
  // The codes go only where the spare area holds them (not on a 16-byte one).
  if (m_dev_word_size == 2) {
    // Codes are made for pairs of sectors and their bytes interleaved. Sectors 0 and 1 fill spare
    // bytes 40 to 45, and sectors 2 and 3 fill 46 to 51. A lone last sector gets no code.
    for (uint32_t j = 0; 2 * j + 1 < sectors && kEccAt + 6 * j + 6 <= m_spare_sz_bytes; ++j) {
      uint8_t a[3], b[3];
      ECC_Hamming_3BYTE(buf + 2 * j * kSector, a, 2);
      ECC_Hamming_3BYTE(buf + (2 * j + 1) * kSector, b, 2);
      const uint8_t out[6] = {a[1], a[0], b[0], a[2], b[2], b[1]};
      std::memcpy(spare + kEccAt + 6 * j, out, 6);
    }
  } else {
    // Sector k has its three bytes at 40 + 3k, so a 2048-byte page fills spare bytes 40 to 51.
    // With 16 spare bytes the loop does not run.
    for (uint32_t k = 0; k < sectors && kEccAt + 3 * k + 3 <= m_spare_sz_bytes; ++k)
      ECC_Hamming_3BYTE(buf + k * kSector, spare + kEccAt + 3 * k, 1);
  }
  // The marker goes on the first page alone and is written after the codes, so its bytes are the
  // ones that stand.
  if (page == 0) InsertTableMarker(logical, buf);
}

// Table blocks are recognised by logical number. Their pages are rebuilt on each call in the
// socket's one serving buffer, so a returned pointer holds its content only until the next table
// page is fetched. The buffers remain the property of this object.
void BBMgr_Halvistor_NAND::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                       ImagePageInfo& window) {
  const uint32_t first = FirstTableGet();
  if (block < first || block >= first + TABLE_BLOCKS) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    return;
  }
  if (page >= m_pages_per_blk) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return;
  }
  mode = DATA_MODE_SCHEME;
  // The first three table blocks carry the block states and the last two the replacement numbers.
  const bool bbt = block - first < kBbtCopies;
  const uint32_t pages = bbt ? m_dwBbtPages : m_dwBbmPages;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint8_t* table = bbt ? m_pBbtTable[s] : m_pBbmTable[s];
    // Pages past the table's end, and sockets without buffers, get the shared blank page, which
    // has neither codes nor a marker.
    if (page >= pages || !table || !m_pServePage[s]) {
      data[s] = m_pBlankPage;
      continue;
    }
    uint8_t* buf = m_pServePage[s];
    std::memcpy(buf, table + static_cast<size_t>(page) * m_mainarea_sz_bytes, m_mainarea_sz_bytes);
    // The spare area is reset to 0xFF on each call because the buffer still holds the codes and
    // perhaps the marker of the page served before.
    std::memset(buf + m_mainarea_sz_bytes, 0xFF, m_spare_sz_bytes);
    if (m_mainarea_sz_bytes >= kSector) TablePageFinish(block, page, buf);
    data[s] = buf;
  }
}
