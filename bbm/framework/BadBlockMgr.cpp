/*
 * Implements the part that bad-block schemes share: page geometry, per-socket lists of bad blocks,
 * the skip translation, and a default answer for most operations. Initialize has to come first,
 * because it allocates the lists that ReportBadBlock fills and NewDevicesNotify empties.
 * BadBlocksReadNotify then judges the lists and cuts an overfull one back to the limit, after
 * which the translation helpers, GetBadBlockTable and PostBadBlockInfo read what is left. Page
 * requests take a separate path, from PageDataGet through WindowPageGet into the host's image
 * window. Errors go through ErrorRaise, which can return when there is no host, so the code after
 * a raise must still leave its state usable.
 */
#include "bbm/framework/BadBlockMgr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "algorithm/LM_Phapi.h"
#include "bbm/framework/TableReadBack.h"
#include "platform/ose.h"

// These texts are the keys handed to the host's SFValueGet, not just labels. Changing a single
// character asks the host for a different parameter.
const char* const BadBlockMgr::m_spec_func_BB_type = "Bad block handling type";
const char* const BadBlockMgr::m_spec_func_spare_area_type = "Spare area";
const char* const BadBlockMgr::m_spec_func_needed_good_blk_start = "Required good block area: Start block";
const char* const BadBlockMgr::m_spec_func_needed_good_blk_size = "Required good block area: Number of blocks";
const char* const BadBlockMgr::m_spec_func_RBA_start = "RBA area: Start block";
const char* const BadBlockMgr::m_spec_func_RBA_size = "RBA area: Number of blocks";
const char* const BadBlockMgr::m_spec_func_UBA_start = "UBA area: Start block";

namespace {

// Default answer of operations whose result is a block number or a limit, where 0 would be a real
// value.
constexpr uint32_t kAllOnes = 0xFFFFFFFFu;
// Longest summary line, in characters without the terminator, to which PostBadBlockInfo still
// appends a block number.
constexpr size_t kSummaryLineMax = 85;
constexpr size_t kTextMax = 256;

// Gives the log word for a spare-area setting. The result is only printed; no programming decision
// is taken from it.
const char* SpareAreaWord(uint32_t setting) {
  switch (setting) {
    case 0: return "unused";
    case 1: return "enabled";
    case 2: return "ecc";
    case 3: return "ecc linux";
    case 4: return "update ecc field";
    case 5: return "ecc imx31";
    default: return "unkonw option";
  }
}

// Tells whether internal socket index s is in the service layer's active mask. The layer is
// initialised on demand, because a summary or translation may ask before anything else has started
// it.
bool SocketActive(int s) {
  if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
  return (theLM_Phapi.ActiveDUTMaskGet() >> s) & 1u;
}

}  // namespace

// Sizes arrive in bus words and are converted to bytes here: with a 16-bit bus, 1024 main and 32
// spare words give 1056 words and 2112 bytes per page. The derived sizes are computed from the
// parameters rather than from other members, so they don't depend on the order in which members
// are declared. No memory is allocated, so a constructed object can't take reports until
// Initialize has run.
BadBlockMgr::BadBlockMgr(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                         uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                         uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                         uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : m_dev_blocks(dev_blocks),
      m_img_blocks(img_blocks),
      m_die_avail_start(die_avail_start),
      m_die_img_start(die_img_start),
      m_dev_avail_max(dev_avail_max),
      m_die_avail_end(die_avail_end),
      m_die_img_end(die_img_end),
      m_pages_per_blk(pages_per_blk),
      m_page_size(page_size),
      m_mainarea_sz(page_size),
      m_spare_sz(spare_sz),
      m_page_sz(page_size + spare_sz),
      m_mainarea_sz_bytes(page_size * dev_word_bits / 8),
      m_spare_sz_bytes(spare_sz * dev_word_bits / 8),
      m_page_size_bytes((dev_word_bits / 8u) * (page_size + spare_sz)),
      m_page_sz_bytes((dev_word_bits / 8u) * (page_size + spare_sz)),
      m_dev_word_size(dev_word_bits / 8u),
      m_dev_word_bits(dev_word_bits),
      m_prog_spare_area(0),
      m_blk_bad_max(blk_bad_max),
      m_needed_good_blk_start(0),
      m_needed_good_blk_size(0),
      m_initialized(false),
      m_flashapi_p(flashapi_p),
      m_bad_blk_tbl{nullptr, nullptr, nullptr, nullptr},
      m_bad_blk_list(nullptr),
      m_num_bad_listed{0, 0, 0, 0},
      m_num_bad_found{0, 0, 0, 0},
      m_bb_mark_offset(bb_mark_offset),
      m_post_count(0),
      m_pSuperBoostRefusal(nullptr) {}

// Frees only what Initialize allocated. The object's own storage belongs to the pool and is
// returned by DeleteObj or operator delete.
BadBlockMgr::~BadBlockMgr() {
  for (BadBlkTable*& t : m_bad_blk_tbl) {
    heap_free(t);
    t = nullptr;
  }
  heap_free(m_bad_blk_list);
  m_bad_blk_list = nullptr;
  dbgprintf("BadBlockMgr: dtor\n");
}

void* BadBlockMgr::operator new(size_t size, ALIGNED_BUF_E) {
  void* p = theLM_Phapi.AlignedBufGet(static_cast<uint32_t>(size));
  // Only without a host does the pool answer NULL; a constructor must not
  // run on it.
  if (!p) throw std::bad_alloc();
  return p;
}

// Has the same tag parameter as the allocating form, which is how the language pairs the two.
// Without this match, an exception from a constructor would leave the pool buffer taken.
void BadBlockMgr::operator delete(void* p, ALIGNED_BUF_E) noexcept { theLM_Phapi.AlignedBufFree(p); }

void BadBlockMgr::operator delete(void* p) noexcept { theLM_Phapi.AlignedBufFree(p); }

// The destructor is virtual, so the scheme's own destructor runs before the base one. The storage
// goes back only afterwards, and no member may be touched once this returns.
void BadBlockMgr::DeleteObj() {
  this->~BadBlockMgr();
  theLM_Phapi.AlignedBufFree(this);
}

// The job's own host gets the error first, and the service layer's static handler follows if there
// is no host or its call returns. Callers can therefore get control back and must not carry on
// with the rejected value.
void BadBlockMgr::ErrorRaise(uint32_t code, uint16_t line, const char* file, const char* text) {
  if (m_flashapi_p) m_flashapi_p->ExceptionThrow(code, line, file, text);
  LM_Phapi::ExceptionThrow(code, line, file, text);
}

// ---- Initialisation and the bad-block bookkeeping ----

void BadBlockMgr::Initialize() {
  // Order matters here: the job parameters are checked before any allocation, and m_initialized is
  // set only once the lists exist. A failed start thus leaves ReportBadBlock and NewDevicesNotify
  // refusing to work instead of writing through null lists.
  uint32_t start = 0;
  uint32_t size = 0;
  if (m_flashapi_p) {
    // The area is optional. A parameter the host doesn't know counts as 0, and a size of 0 gives
    // an empty range that no block can fall into.
    if (!m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_start, &start)) start = 0;
    if (!m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_size, &size)) size = 0;
  }
  // In 64 bits: a start near the top must not wrap past the check.
  if (static_cast<uint64_t>(start) + size > m_dev_blocks) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "NeededGoodBlock area exceeds device size.");
    return;
  }
  m_needed_good_blk_start = start;
  m_needed_good_blk_size = size;
  // Set whatever the job's spare-area setting is; that setting is read below for the log text
  // only. It makes NumWordsProgPerPageGet include the spare words.
  m_prog_spare_area = 1;

  uint32_t spare = 0;
  if (m_flashapi_p && m_flashapi_p->SFValueGet(m_spec_func_spare_area_type, &spare)) {
    char text[64];
    std::snprintf(text, sizeof text, "Spare Area settings = %s", SpareAreaWord(spare));
    m_flashapi_p->EvtLogPost(text);
    dbgprintf("Please note spare area will normally programmed even set as DISABLED unless BBM has other handling\n");
  }
  dbgprintf("BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n");

  const size_t entries = static_cast<size_t>(m_blk_bad_max) + 1;
  for (BadBlkTable*& t : m_bad_blk_tbl) {
    // Lists left from an earlier Initialize are kept and only cleared, so running it again doesn't
    // leak them.
    if (!t) t = static_cast<BadBlkTable*>(heap_alloc(entries * sizeof(BadBlkTable)));
    if (!t) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the bad block lists");
      return;
    }
    std::memset(t, 0, entries * sizeof(BadBlkTable));
  }
  if (!m_bad_blk_list) m_bad_blk_list = static_cast<uint32_t*>(heap_alloc(entries * MAX_SOCKET_NUM * sizeof(uint32_t)));
  if (!m_bad_blk_list) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the bad block lists");
    return;
  }
  std::memset(m_bad_blk_list, 0, entries * MAX_SOCKET_NUM * sizeof(uint32_t));
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_num_bad_listed[s] = m_num_bad_found[s] = 0;
  m_post_count = 0;
  m_initialized = true;

  if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
}

// Appends the block to the list of each socket in the mask. With a maximum of 2, the third report
// is still stored, in the extra entry, and raises the listed count to 3, which is how
// BadBlocksReadNotify recognises an overflow. A fourth report raises only the found count.
int BadBlockMgr::ReportBadBlock(uint16_t socket_mask, uint32_t block) {
  if (!m_initialized) {
    ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, "not intialized");
    return 1;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!((socket_mask >> s) & 1u)) continue;
    if (m_num_bad_listed[s] <= m_blk_bad_max) {
      m_bad_blk_tbl[s][m_num_bad_listed[s]].bad_blk = block;
      // Cleared because list entries are reused from one set of devices to the next. Until a
      // scheme stores a replacement here, ListedReplacementGet answers 0 for this block.
      m_bad_blk_tbl[s][m_num_bad_listed[s]].aux_word = 0;
      ++m_num_bad_listed[s];
    }
    ++m_num_bad_found[s];
  }
  return 0;
}

int BadBlockMgr::ReportBackBadBlock(uint8_t*) { return 0; }

// Both counts are reset together with the entries, since a stale listed count would make the
// cleared entries read as bad block 0.
void BadBlockMgr::NewDevicesNotify() {
  if (!m_initialized) {
    ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, "not intialized");
    return;
  }
  const size_t entries = static_cast<size_t>(m_blk_bad_max) + 1;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    std::memset(m_bad_blk_tbl[s], 0, entries * sizeof(BadBlkTable));
    m_num_bad_listed[s] = 0;
    m_num_bad_found[s] = 0;
  }
}

// Produces at most one complaint per socket: too many bad blocks, block 0 bad, or a bad block in
// the required good area. The result is 1 as soon as the host answers 0 to one failure report, but
// the remaining sockets are still judged and reported.
int BadBlockMgr::BadBlocksReadNotify() {
  int result = 0;
  const uint64_t goodStart = m_needed_good_blk_start;
  const uint64_t goodEnd = goodStart + m_needed_good_blk_size;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint32_t n = m_num_bad_listed[s];
    const uint32_t k = SocketNumChange(static_cast<uint32_t>(s) + 1);
    char text[kTextMax];
    text[0] = '\0';
    if (n > m_blk_bad_max) {
      std::snprintf(text, sizeof text, "To many bad blocks on Skt%d, need:%d blocks", static_cast<int>(k),
                    static_cast<int>(n + 1));
      // Cuts off the overflow entry, so later walks see at most the permitted number of blocks.
      // The found count keeps the full total, and PostBadBlockInfo shows the difference.
      m_num_bad_listed[s] = m_blk_bad_max;
    } else {
      for (uint32_t i = 0; i < n; ++i) {
        const uint32_t b = m_bad_blk_tbl[s][i].bad_blk;
        // Tested before the area, so an area that starts at block 0 still gives the more specific
        // text.
        if (b == 0) {
          std::snprintf(text, sizeof text, "Block 0 is bad on Skt%d", static_cast<int>(k));
          break;
        }
        // The end is exclusive: start 10 with size 4 covers blocks 10 to 13.
        if (goodStart <= b && b < goodEnd) {
          std::snprintf(text, sizeof text, "Bad block in Required good block area on Skt%d", static_cast<int>(k));
          break;
        }
      }
    }
    if (text[0] == '\0' || !m_flashapi_p) continue;
    m_flashapi_p->EvtLogPost(text);
    if (m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1) == 0) result = 1;
  }
  return result;
}

// Writes one entry per socket, for example "Skt4 bad blocks= < 3> 5, 9, 12,". The post counter
// goes up even when there is no host to write to.
void BadBlockMgr::PostBadBlockInfo() {
  ++m_post_count;
  if (!m_flashapi_p) return;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    // Each piece is appended to the line, never formatted from the line
    // into itself.
    char line[kSummaryLineMax + 1 + 64];
    // snprintf returns the length it wanted to write, which equals the real length only if nothing
    // was cut. The 64 spare characters in the buffer keep the opening pieces whole, so len stays a
    // valid append position.
    size_t len = static_cast<size_t>(std::snprintf(line, sizeof line, "Skt%d bad blocks= ",
                                                   static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1))));
    if (!SocketActive(s)) {
      len += static_cast<size_t>(std::snprintf(line + len, sizeof line - len, "<disabled> "));
    } else {
      len += static_cast<size_t>(
          std::snprintf(line + len, sizeof line - len, "<%2d>", static_cast<int>(m_num_bad_found[s])));
      if (m_num_bad_found[s] > m_num_bad_listed[s])
        len += static_cast<size_t>(std::snprintf(line + len, sizeof line - len, " found(only %2d listed)",
                                                 static_cast<int>(m_num_bad_listed[s])));
    }
    for (uint32_t i = 0; i < m_num_bad_listed[s] && m_bad_blk_tbl[s]; ++i) {
      char item[16];
      const size_t itemLen = static_cast<size_t>(
          std::snprintf(item, sizeof item, " %d,", static_cast<int>(m_bad_blk_tbl[s][i].bad_blk)));
      // A number that would pass the limit starts a new line, so no number is split. Continuation
      // lines carry numbers only, without the socket label.
      if (len + itemLen > kSummaryLineMax) {
        m_flashapi_p->EvtLogPost(line);
        len = 0;
        line[0] = '\0';
      }
      // The extra byte copies the terminator, so the line is a complete string after each append.
      std::memcpy(line + len, item, itemLen + 1);
      len += itemLen;
    }
    m_flashapi_p->EvtLogPost(line);
  }
}

// ---- Page data and translation ----

uint32_t BadBlockMgr::NumWordsProgPerPageGet(uint32_t, uint32_t) {
  // Counts words, not bytes: 2048 main and 64 spare words give 2112, or 2048 when the flag is
  // anything but 1.
  return m_prog_spare_area == 1 ? m_page_size + m_spare_sz : m_page_size;
}

uint32_t BadBlockMgr::NumWordsReadPerPageGet(uint32_t block, uint32_t page) {
  // Goes through the virtual call, so a scheme that changes the programmed size changes the read
  // size with it unless it overrides this too.
  return NumWordsProgPerPageGet(block, page);
}

void BadBlockMgr::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                              ImagePageInfo& window) {
  // All four sockets get the same pointer, because in this mode they are programmed from one
  // image. After a raise that returns, the data pointers are left as the caller set them.
  mode = DATA_MODE_IMAGE;
  const uint64_t pageBytes = m_page_sz_bytes;
  // Image pages lie one after another, spare area included. With 64 pages of 2112 bytes, block 3
  // page 5 starts at (3 * 64 + 5) * 2112 = 416064. The 64-bit arithmetic keeps images above 4 GiB
  // from wrapping.
  const uint64_t offset = (static_cast<uint64_t>(block) * m_pages_per_blk + page) * pageBytes;
  const uint64_t imageEnd = static_cast<uint64_t>(m_img_blocks) * m_pages_per_blk * pageBytes;
  // A block is accepted when it lies below either the program count or the read count, since
  // PageDataGetRead comes through here as well and the two counts may differ.
  if (offset >= imageEnd || (block >= NumBlocksProgGet() && block >= NumBlocksReadGet()) ||
      page >= m_pages_per_blk) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return;
  }
  uint8_t* p = WindowPageGet(block, page, window);
  if (!p) return;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = p;
}

// Without a host there is nobody to answer stop, so the result is false and nothing is logged.
bool BadBlockMgr::SocketRefuse(int socket, const char* text, uint16_t data) {
  if (!m_flashapi_p) return false;
  m_flashapi_p->EvtLogPost(text);
  return m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << socket), 0, data) == 0;
}

bool BadBlockMgr::BlockListedBad(int socket, uint32_t block) const {
  const BadBlkTable* t = m_bad_blk_tbl[socket];
  for (uint32_t i = 0; t && i < m_num_bad_listed[socket]; ++i)
    if (t[i].bad_blk == block) return true;
  return false;
}

// A block that isn't listed maps to itself, so callers can pass any block without asking
// BlockListedBad first. For duplicate entries the first one decides.
uint32_t BadBlockMgr::ListedReplacementGet(int socket, uint32_t block) const {
  const BadBlkTable* t = m_bad_blk_tbl[socket];
  for (uint32_t i = 0; t && i < m_num_bad_listed[socket]; ++i)
    if (t[i].bad_blk == block) return t[i].aux_word;
  return block;
}

uint8_t* BadBlockMgr::WindowPageGet(uint32_t block, uint32_t page, const ImagePageInfo& window) {
  const uint64_t pageBytes = m_page_sz_bytes;
  const uint64_t offset = (static_cast<uint64_t>(block) * m_pages_per_blk + page) * pageBytes;
  // The window is below 4 GiB: its start is taken from the low word, and a
  // page before it wraps to a distance no window holds.
  const uint32_t distance = static_cast<uint32_t>(offset) - window.beg_offset;
  // end_data_p points at the last byte of the window, not past it, hence the + 1 in the size.
  const bool windowValid = window.beg_data_p && window.end_data_p >= window.beg_data_p;
  const uint64_t windowBytes = windowValid ? static_cast<uint64_t>(window.end_data_p - window.beg_data_p) + 1 : 0;
  // The sum is taken in 64 bits so that a wrapped distance can't wrap again into range: a page at
  // 0x1000 with a window starting at 0x2000 gives 0xFFFFF000, which fails here.
  if (!windowValid || static_cast<uint64_t>(distance) + pageBytes > windowBytes) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return nullptr;
  }
  return window.beg_data_p + distance;
}

void BadBlockMgr::PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window) {
  DATA_MODE_E mode = DATA_MODE_IMAGE;
  uint8_t* pages[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  // The qualified name bypasses virtual dispatch. An overriding scheme may hand out buffers of its
  // own, and read data stored there would never reach the host's window. One pointer is enough, as
  // the base version sets all four alike.
  BadBlockMgr::PageDataGet(block, page, mode, pages, window);
  data = pages[0];
}

// Each round counts the bad blocks in the stretch just covered, moves p up by that number, and
// next looks only at the newly added stretch. With bad blocks 2 and 3 and start 0, logical 2 goes
// to 3, then to 4, and stops; logical 1 stays 1. List order doesn't matter, but each block must be
// listed once, because a duplicate would push p one block too far.
uint64_t BadBlockMgr::SkipWalk(int socket, uint32_t logical, uint32_t start) const {
  // 64 bits: a walk from the top of the range must not wrap back to 0.
  uint64_t p = logical;
  // For a logical block below start the first range is empty, so the block maps to itself.
  uint64_t lower = start;
  const BadBlkTable* list = m_bad_blk_tbl[socket];
  const uint32_t n = list ? m_num_bad_listed[socket] : 0;
  for (;;) {
    uint32_t count = 0;
    for (uint32_t i = 0; i < n; ++i)
      if (lower <= list[i].bad_blk && list[i].bad_blk <= p) ++count;
    if (count == 0) return p;
    lower = p + 1;
    p += count;
  }
}

void BadBlockMgr::SkipWalkAll(uint32_t logical, uint32_t phys[4], uint32_t start, bool bActiveOnly) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint64_t p = SkipWalk(s, logical, start);
    phys[s] = static_cast<uint32_t>(p);
    // Valid blocks end at m_dev_blocks - 1. The result is stored before this test, so with
    // bActiveOnly an inactive socket's entry may lie past the device and must not be used.
    if (p >= m_dev_blocks && (!bActiveOnly || SocketActive(s))) ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
  }
}

// For 1024 device blocks, a maximum of 20 bad and an image of 1010 blocks, the answer is 1004. The
// highest logical block, 1003, then still lands on 1023 at worst when 20 bad blocks are skipped.
uint32_t BadBlockMgr::SkipBlocksGet() const {
  // A maximum above the device leaves no room rather than wrapping.
  const uint32_t room = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
  return m_img_blocks < room ? m_img_blocks : room;
}

void BadBlockMgr::BlockNumTranslate_Skip(uint32_t logical, uint32_t phys[4], uint32_t start) {
  SkipWalkAll(logical, phys, start, true);
}

// ---- Byte order and table copies ----

void BadBlockMgr::BBMgr_SwapEndian(uint8_t* src, uint32_t length, uint8_t* dst, uint8_t width) {
  // Each group is read into locals before it is written, which is what makes conversion in place
  // possible.
  if (!dst) dst = src;
  if (!dst) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "wrong parameters 1\n");
    return;
  }
  const uint32_t bits = width ? width : m_dev_word_size * 8;
  if (length == 0) length = m_page_sz_bytes;
  switch (bits) {
    case 8:
      // memmove rather than memcpy, because source and destination may overlap.
      if (dst != src) std::memmove(dst, src, length);
      return;
    case 16:
      // A length that isn't a whole number of groups leaves the switch and raises at the end,
      // before a byte has been changed.
      if (length % 2) break;
      for (uint32_t i = 0; i < length; i += 2) {
        const uint8_t a = src[i], b = src[i + 1];
        dst[i] = b;
        dst[i + 1] = a;
      }
      return;
    case 32:
      if (length % 4) break;
      for (uint32_t i = 0; i < length; i += 4) {
        const uint8_t a = src[i], b = src[i + 1], c = src[i + 2], d = src[i + 3];
        dst[i] = d;
        dst[i + 1] = c;
        dst[i + 2] = b;
        dst[i + 3] = a;
      }
      return;
    default:
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "wrong parameters 2\n");
      return;
  }
  ErrorRaise(ERR_ALG, __LINE__, __FILE__, "wrong parameters A\n");
}

void BadBlockMgr::BBTable_Flexmemcpy(uint8_t* dst, uint8_t* src, uint32_t count, uint8_t width) {
  const uint32_t bits = width ? width : m_dev_word_size * 8;
  // The count is in words, so the default is the page's word count and not its byte size. The
  // source must be aligned for 16-bit access, since it is read as uint16_t.
  if (count == 0) count = m_page_size + m_spare_sz;
  // `src` holds the core's read-back words, 16-bit values in this machine's
  // byte order: each is taken by value, so the bytes come out as on the
  // big-endian board whatever the host's order.
  if (!TableReadWordsToBytes(dst, reinterpret_cast<const uint16_t*>(src), count, bits))
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "BBTable_Flexmemcpy Error\n");
}

// ---- Offered to schemes ----

uint32_t BadBlockMgr::UserDataSizeCheck(uint32_t limit) {
  const char* sizeText = m_flashapi_p ? m_flashapi_p->JobInfoStringGet(JOB_INFO_IMAGE_SIZE) : nullptr;
  // The host supplies the size as decimal text. A missing text counts as size 0.
  const uint32_t size = sizeText ? static_cast<uint32_t>(std::strtoul(sizeText, nullptr, 10)) : 0;
  const char* sentence = nullptr;
  uint32_t given = 0;
  uint32_t max = 0;
  // A device maximum of 0 means none was set, so only the caller's limit applies. Otherwise the
  // whole image is checked first and the die ranges after it, and the first check that fails
  // supplies the message.
  if (m_dev_avail_max == 0) {
    if (size > limit) {
      sentence = "User data image size exceeds maximum available size";
      given = size;
      max = limit;
    }
  } else if (size > m_dev_avail_max) {
    sentence = "Whole user data image size exceeds whole maximum available size on the devic";
    given = size;
    max = m_dev_avail_max;
  } else {
    // Both spans are unsigned differences, so each end must not lie below its start; a reversed
    // pair would wrap to a huge span.
    const uint32_t imageSpan = m_die_img_end - m_die_img_start;
    const uint32_t areaSpan = m_die_avail_end - m_die_avail_start;
    if (imageSpan > areaSpan) {
      sentence = "User data image size for the Die exceeds maximum available size on the Die";
      given = imageSpan;
      max = areaSpan;
    } else if (areaSpan > limit) {
      sentence = "User data image size exceeds maximum available size on the Die for the requirement of the "
                 "BadBlockScheme";
      given = areaSpan;
      max = limit;
    }
  }
  if (sentence) {
    char text[kTextMax];
    std::snprintf(text, sizeof text, "%s (%u bytes provided, %u bytes max)", sentence, given, max);
    ErrorRaise(ERR_IMAGE_SIZE, __LINE__, __FILE__, text);
  }
  return size;
}

uint32_t BadBlockMgr::GetBadBlockTable(uint32_t socket, uint32_t** list) {
  if (!list) {
    ExcErrorMsg(ERR_ASSERT, __LINE__, __FILE__, "assert failed: pBBTable != NULL");
    return 0;
  }
  if (socket >= MAX_SOCKET_NUM) {
    ExcErrorMsg(ERR_ASSERT, __LINE__, __FILE__, "assert failed: nDUT < MAX_SOCKET_NUM");
    return 0;
  }
  // Before Initialize there is nothing to copy: the caller gets a null list and a count of 0,
  // without an error.
  if (!m_bad_blk_list || !m_bad_blk_tbl[socket]) {
    *list = nullptr;
    return 0;
  }
  const uint32_t entries = m_blk_bad_max + 1;
  // Each socket owns a fixed slice. With a maximum of 20 there are 21 entries per socket, so
  // socket 2 starts at index 42. The extra entry leaves room for a list that BadBlocksReadNotify
  // hasn't cut yet.
  uint32_t* flat = m_bad_blk_list + static_cast<size_t>(socket) * entries;
  // Entries past the count read as 0, which is also a valid block number, so callers must go by
  // the returned count and not look for a terminator.
  std::memset(flat, 0, entries * sizeof(uint32_t));
  const uint32_t n = m_num_bad_listed[socket];
  for (uint32_t i = 0; i < n; ++i) flat[i] = m_bad_blk_tbl[socket][i].bad_blk;
  *list = flat;
  return n;
}

void BadBlockMgr::SFValueGetPrivate(const char* name, uint32_t* value, uint16_t line, const char* file) {
  // With no host, every name counts as missing and raises.
  if (m_flashapi_p && m_flashapi_p->SFValueGet(name, value)) return;
  char text[kTextMax];
  std::snprintf(text, sizeof text, "Missing parameter: %s", name ? name : "");
  ErrorRaise(ERR_ALG, line, file, text);
}

// Expects a number from 1 to 4, so callers add 1 to the internal index: index 0 becomes 5 - 1 = 4.
// Applying it twice gives the number back.
uint32_t BadBlockMgr::SocketNumChange(uint32_t n) { return 5 - n; }

// ---- Defaults of the remaining operations ----

void BadBlockMgr::NewImageDataNotify() {}
uint32_t BadBlockMgr::GetBadBlockMarkOffset() { return m_bb_mark_offset; }
int BadBlockMgr::GetBlocksToMarkBad(int*, uint32_t**, uint8_t*, int*) { return 2; }
void BadBlockMgr::CleanUpGetBlocksToMarkBad(int*, uint32_t**) {}
int BadBlockMgr::FillBadBlocksWithZeros() { return 0; }
int BadBlockMgr::EraseBadBlockBeforeFillWithZeros() { return 0; }
int BadBlockMgr::HasSpecialBBmark() { return 0; }
uint16_t* BadBlockMgr::GetSpecialBBmark() { return nullptr; }
int BadBlockMgr::GetNumBlocksPreProg() { return 0; }
uint32_t BadBlockMgr::GetPreProgBlock(uint32_t, uint32_t*) { return kAllOnes; }
int BadBlockMgr::BBMDisturbBlankCheck() { return 0; }
// The default style leaves reading the marks to the algorithm, so the page-check and table
// operations below offer no pages. A scheme that answers another style must also override the
// matching group.
int BadBlockMgr::BB_QueryStyle() { return BBMARK_DEFAULT; }
int BadBlockMgr::BB_InitialHandleBBMark() { return 1; }
int BadBlockMgr::BB_MarkQueryPage(int, int, int&, uint16_t*, uint16_t*) { return 0; }
// The high byte reports all sockets in error and the low byte no marks, so a page-check scheme
// that doesn't judge its pages fails instead of passing them as good.
int BadBlockMgr::BB_MarkAnalyzePageResult(int, int, uint16_t*) { return 0xFF00; }
int BadBlockMgr::BB_MarkGetNumPages(int) { return 0; }
int BadBlockMgr::BB_TableQueryPage(int, int&, int&) { return 0; }
int BadBlockMgr::BB_TableAnalyzeResult(int, uint16_t**) { return 0; }
int BadBlockMgr::BB_TableGetNumPages() { return 0; }
bool BadBlockMgr::BB_GetBadBlockInfo(uint8_t*) { return false; }
int BadBlockMgr::GetPIValue(uint32_t*, uint32_t) { return 0; }
int BadBlockMgr::QueryExpOnChipECCState(int) { return 0; }
int BadBlockMgr::NeedBBMStyleErase() { return 0; }
uint32_t BadBlockMgr::ErrorBitsAllowedPerPage(int) { return kAllOnes; }
// Asks the per-page limit through the virtual call, so a scheme that overrides only that one sets
// the sector limit to the same number.
uint32_t BadBlockMgr::ErrorBitsAllowedPerSector(int block) { return ErrorBitsAllowedPerPage(block); }
uint32_t BadBlockMgr::TotallyErrorBitsAllowedInBlock(int) { return kAllOnes; }
