/*
 * Prepares two bad-block table blocks for each socket in host memory and serves them page by page
 * during programming, while other blocks come from the framework. BadBlocksReadNotify does the
 * main work once the bad blocks are known: it maps the partitions, checks the boot partition and
 * the device's end, places the table blocks, and fills the images in the work space. PageDataGet
 * then only hands out pages from those images, so the notification must come first. On read-back,
 * query and analysis step through the last four blocks in pairs of pages, with m_rb carrying the
 * state from one page to the next.
 */
#include "bbm/page_bbt/BBMgr_Skip_BBT_MPF_BCH18_STM.h"

#include <cstring>

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/MtdStyleBbt.h"
#include "bbm/partition_skip/PartitionSkipMap.h"
#include "bbm/page_bbt/PageBbtBlocks.h"

namespace {
const char _BBSchemeName[] = "Skip BBT MPF BCH18 STM";
const char _BBFileName[] = "..\\BBMgr_Skip_BBT_MPF_BCH18_STM.cpp";
const uint32_t _BBUniqueID = 0x13F;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_BBT_MPF_BCH18_STM::Construct;

// Four blocks with two pages each.
constexpr int kTablePages = 8;
constexpr uint32_t kSixGood = 6;
const char kToolText[] = "    STM NAND Tools (0.6.0)";
}  // namespace

bool BBMgr_Skip_BBT_MPF_BCH18_STM::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_BBT_MPF_BCH18_STM::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_Skip_BBT_MPF_BCH18_STM>(p);
}

// The offset argument is ignored and 0 handed on; the geometry check is switched on.
BBMgr_Skip_BBT_MPF_BCH18_STM::BBMgr_Skip_BBT_MPF_BCH18_STM(
    uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max, uint32_t page_size,
    uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
    uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max, uint32_t)
    : BBMgr_Skip_BBT_MPF_BCH18_STM(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                                   dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end,
                                   dev_avail_max, 0, true) {}

// A derived class can pass false for the last argument to leave out the geometry check made here.
BBMgr_Skip_BBT_MPF_BCH18_STM::BBMgr_Skip_BBT_MPF_BCH18_STM(
    uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max, uint32_t page_size,
    uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
    uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
    uint32_t bb_mark_offset, bool geometry_checked)
    : BBMgr_VxqV2Partitions(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                            dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                            bb_mark_offset) {
  m_szDtorLine = "BBMgr_Skip_BBT_MPF_BCH18_STM: dtor\n";
  // The long-BCH layout needs the 2048 + 64-byte page.
  if (geometry_checked) GeometryCheck();
}

// Two block images for each of four sockets, but never less than the minimum. Blocks of 135168
// bytes need 8 x 135168 = 1081344, below the minimum of 1114112, so the minimum applies; blocks
// twice as large need 2162688, which is returned. The product is formed in 64 bits.
uint64_t BBMgr_Skip_BBT_MPF_BCH18_STM::WorkSpaceNeeded() {
  const uint64_t images = 2ull * MAX_SOCKET_NUM * m_dwBlockBytes;
  return images > WORKSPACE_MIN ? images : WORKSPACE_MIN;
}

void BBMgr_Skip_BBT_MPF_BCH18_STM::TablesBlank() {
  if (m_pWorkSpace) std::memset(m_pWorkSpace, 0xFF, WorkSpaceNeeded());
}

uint8_t* BBMgr_Skip_BBT_MPF_BCH18_STM::TableImagePage(int s, uint32_t mirror, uint32_t page) {
  return TableImagePageGet(m_pWorkSpace, m_dwBlockBytes, m_dwPageBytes, s, mirror, page);
}

// Table pages never reach the framework's fetch, so they need no counterpart in the image.
void BBMgr_Skip_BBT_MPF_BCH18_STM::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                               ImagePageInfo& window) {
  if (TableImagesServe(m_pWorkSpace, m_dwBlockBytes, m_dwPageBytes, m_dev_blocks, m_pages_per_blk, block, page, data))
    mode = DATA_MODE_SCHEME;
  else
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
}

// Works on the page in place and has to be the last step on it, since a later change would leave
// the codes out of date.
void BBMgr_Skip_BBT_MPF_BCH18_STM::GenEccReConstruct(uint8_t* page) { LongBchPageCode(page); }

void BBMgr_Skip_BBT_MPF_BCH18_STM::SocketReport(int s, const char* text) {
  // strncpy adds no terminator when the text fills the buffer, so the last byte is set by hand and
  // a longer text is cut.
  std::strncpy(m_szText, text, sizeof m_szText - 1);
  m_szText[sizeof m_szText - 1] = '\0';
  m_flashapi_p->EvtLogPost(m_szText);
  m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1);
}

// Relies on the list being in ascending order and on the partition's end block being included. An
// unused first partition passes.
bool BBMgr_Skip_BBT_MPF_BCH18_STM::BootBlocksCheck(int s) {
  if (!IsPartitionUsed(0)) return true;
  uint32_t n = 0;
  const BadBlkTable* list = ListGet(s, &n);
  const uint32_t start = m_part_start[0];
  const uint32_t end = m_part_end[0];
  // The listed blocks of the partition, ascending: the runs of good blocks
  // before the first, between neighbours and after the last.
  bool any = false;
  uint32_t prev = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t b = list[i].bad_blk;
    if (b < start || b > end) continue;
    // The first run includes the start block, later runs exclude the bad block before them, hence
    // the two comparisons. With start 0 and the first bad block at 6, blocks 0 to 5 are six good
    // ones; between bad blocks 3 and 10 lie 4 to 9, and 10 - 3 = 7 passes.
    if (!any ? b - start >= kSixGood : b - prev > kSixGood) return true;
    any = true;
    prev = b;
  }
  // The run after the last bad block includes the end block: a bad block at 3 and an end of 9
  // leave 4 to 9, which is just enough.
  return !any || end - prev >= kSixGood;
}

void BBMgr_Skip_BBT_MPF_BCH18_STM::LastFourCheck(int s, const char* text) {
  // On a smaller device the subtraction below would wrap around.
  if (m_dev_blocks < 4) return;
  uint32_t n = 0;
  const BadBlkTable* list = ListGet(s, &n);
  // With no more than two bad, the two highest good blocks lie among the last four, which are the
  // ones the read-back searches.
  if (PartitionBadCount(list, n, m_dev_blocks - 4, m_dev_blocks - 1) > 2) SocketReport(s, text);
}

// Runs in a fixed order: the framework's check, the partition maps, the table block places, then
// the images. A socket failing the boot or last-four check is only reported, and the loop carries
// on with it.
int BBMgr_Skip_BBT_MPF_BCH18_STM::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result) return result;
  if (!MapsClear()) return 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!PartitionsMapSocket(s)) return 0;
    if (!BootBlocksCheck(s)) SocketReport(s, "Bootloader partition don't have six contiguous good blocks!");
    LastFourCheck(s, "Reject NAND as more than 2 blocks are bad among blocks 4092-4095, for BBT!");
  }
  TableBlocksMap();
  if (!MappingCheck() || !m_pWorkSpace) return 0;
  // Pages 1 up to the one before last are never written below, so their 0xFF content comes from
  // this step, as does the rest of the two written pages.
  TablesBlank();
  const uint32_t last = m_pages_per_blk - 1;
  const uint32_t mapBytes = MtdStyleBbt::MapBytesGet(m_dev_blocks);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t n = 0;
    const BadBlkTable* list = ListGet(s, &n);
    // The map is limited to the main area of one page. At two bits a block, 4096 blocks take 1024
    // bytes.
    MtdStyleBbt::MapBuild(TableImagePage(s, 0, 0), mapBytes < m_dwMainBytes ? mapBytes : m_dwMainBytes, m_dev_blocks,
                          list, n);
    uint8_t* rec = TableImagePage(s, 0, last);
    std::memcpy(rec, MtdStyleBbt::m_main_pattern, MtdStyleBbt::BBT_PATTERN_BYTES);
    rec[4] = 0x01;
    std::memset(rec + 5, 0x00, 3);
    std::memset(rec + 8, 0x10, 8);
    // The text's 26 characters fill bytes 16 to 41 without the terminating zero, so the zeros that
    // follow start at 42 and end at 83.
    std::memcpy(rec + 16, kToolText, sizeof kToolText - 1);
    std::memset(rec + 42, 0x00, 42);
    // The mirror is copied while the pages still lack their codes, then gets its own pattern. The
    // codes come last because the two last pages differ in their first bytes.
    std::memcpy(TableImagePage(s, 1, 0), TableImagePage(s, 0, 0), m_dwBlockBytes);
    std::memcpy(TableImagePage(s, 1, last), MtdStyleBbt::m_mirror_pattern, MtdStyleBbt::BBT_PATTERN_BYTES);
    for (uint32_t mirror = 0; mirror < 2; ++mirror) {
      GenEccReConstruct(TableImagePage(s, mirror, 0));
      GenEccReConstruct(TableImagePage(s, mirror, last));
    }
  }
  return 0;
}

int BBMgr_Skip_BBT_MPF_BCH18_STM::BB_TableGetNumPages() { return kTablePages; }

// Two indexes share a block, the last page before page 0. With 4096 blocks, index 0 is the last
// page of block 4095, index 1 its page 0, and index 5 is page 0 of 4095 - 2 = 4093.
int BBMgr_Skip_BBT_MPF_BCH18_STM::BB_TableQueryPage(int index, int& block, int& page) {
  if (index < 0 || index >= kTablePages) return 0;
  block = static_cast<int>(m_dev_blocks) - 1 - index / 2;
  // The record sits in the block's last page, where it was written.
  page = index % 2 == 0 ? static_cast<int>(m_pages_per_blk) - 1 : 0;
  return 1;
}

int BBMgr_Skip_BBT_MPF_BCH18_STM::BB_TableAnalyzeResult(int index, uint16_t* data[4]) {
  if (index < 0 || index >= kTablePages) return 0;
  // The even index notes the pattern and the odd one that follows takes the map from the same
  // block, so the pages must be analyzed in ascending order. Sockets no longer pending are passed
  // over, which keeps later blocks from affecting them.
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!data[s] || !m_rb.Pending(s)) continue;
    if (index % 2 == 0)
      m_rb.PatternNote(s, data[s]);
    else
      m_rb.MtdMapTake(s, data[s], m_dwMainBytes, m_dev_blocks, m_dev_blocks - 1 - static_cast<uint32_t>(index) / 2,
                      index);
  }
  return VxqTableReadBack::AnyActive() ? 1 : 0;
}
