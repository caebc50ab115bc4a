// The multi-partition scheme with main-area bad-block marks: the mark's
// place from the job parameters, the compare data and masks of each
// checked page, the judgement of the results, the bad-block information
// handed to the algorithm, and a whole power-up through the standard NAND
// algorithm.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bbm/qmp/BBMgr_QMPwithSpecialBBM.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/QmpPartitions.h"
#include "tests/bbm/shared/SchemeFixture.h"
#include "tests/support/NandPageWrite.h"

namespace {

constexpr uint32_t kId = 0xDB;
// MarkParamsSet removes these four before it sets a row's own values, so nothing set for one row
// reaches the next. A parameter used in a table below but absent from this list would leak.
const char* const kMarkParams[] = {"BBM location Page within Block", "BBM location Pages", "BBM location in Main Area",
                                   "BBM bytes in Main Area"};

class QmpSpecialBbm : public SchemeFixture {
 protected:
  void SetUp() override {
    SchemeFixture::SetUp();
    // A partition is written {first block, last block, data length}: {0, 99, 90} spans blocks 0 to
    // 99 with data in 0 to 89, which leaves blocks 90 to 99 as reserve for bad blocks.
    qmptest::PartitionsSet(Host(), {{0, 99, 90}, {100, 4095, 3900}});
  }
  void MarkParamsSet(const std::vector<std::pair<const char*, uint32_t>>& params) {
    for (const char* n : kMarkParams) Host().ParamRemove(n);
    for (auto& p : params) Host().ParamSet(p.first, p.second);
  }
  BadBlockMgr* BuildWidth(uint8_t bits) {
    // kMainWords and kSpareWords count 8-bit words. A 16-bit device gets half as many words, so
    // the page holds the same bytes on both widths: 2048 words become 1024.
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.dev_word_bits = bits;
    p.page_size = bits == 16 ? kMainWords / 2 : kMainWords;
    p.spare_sz = bits == 16 ? kSpareWords / 2 : kSpareWords;
    return Build(kId, p);
  }
  // The four lines Initialize posts after the partitions.
  std::vector<std::string> MarkLines(int loc, int bytes, int first, int last) {
    char a[160];
    char b[160];
    std::snprintf(a, sizeof a,
                  "BB location in Main Area: #%d(byte or word, depends on device, 0 based), takes #%d bytes\n", loc,
                  bytes);
    std::snprintf(b, sizeof b, "In page #%d to #%d, (0 based) of each block\n", first, last);
    return {"If use the BBM specified BBM detection, then:\n", a, b,
            "----------------------------------------------\n"};
  }
  std::vector<std::string> LastLines(size_t n) {
    const std::vector<std::string> log = Host().EventLog();
    // A log shorter than n is returned whole. The comparison then fails on its size, where
    // stepping back n lines would take the iterator before begin().
    return log.size() < n ? log : std::vector<std::string>(log.end() - static_cast<long>(n), log.end());
  }
};

struct MaskRow {
  const char* what;
  uint8_t bits;
  std::vector<std::pair<const char*, uint32_t>> params;
  std::vector<int> pages;                           // asked for, in order
  int loc, bytes;                                   // as the event log shows them
  // A zero bit in the mask is a compared bit. 0xFF00 compares the low byte and 0x0000 both bytes
  // of a 16-bit word; three bytes at word 10 therefore give {10, 0x0000}, {11, 0xFF00}.
  std::vector<std::pair<uint32_t, uint16_t>> mask;  // entries other than 0xFFFF
};

TEST_F(QmpSpecialBbm, TheJobPlacesTheMarkAndEachCheckedPageComparesOnlyItsBytes) {
  // A refused value falls back to its default alone and leaves the others in force. Page 62 with
  // three pages would end past page 63, so the count returns to two and 62 stays; four bytes at
  // 2045 would end at 2049 of 2048, so one byte is checked there. From page 63 the default of two
  // shrinks to one page.
  const MaskRow rows[] = {
      {"no parameters, 8-bit", 8, {}, {0, 1}, 0, 1, {{0, 0xFF00}}},
      {"no parameters, 16-bit", 16, {}, {0, 1}, 0, 2, {{0, 0x0000}}},
      {"first page 62", 8, {{"BBM location Page within Block", 62}}, {62, 63}, 0, 1, {{0, 0xFF00}}},
      {"first page 62, three pages refused",
       8,
       {{"BBM location Page within Block", 62}, {"BBM location Pages", 3}},
       {62, 63},
       0,
       1,
       {{0, 0xFF00}}},
      {"first page 10, four pages",
       8,
       {{"BBM location Page within Block", 10}, {"BBM location Pages", 4}},
       {10, 11, 12, 13},
       0,
       1,
       {{0, 0xFF00}}},
      {"first page 64 refused", 8, {{"BBM location Page within Block", 64}}, {0, 1}, 0, 1, {{0, 0xFF00}}},
      {"last page alone: the default two would leave the block",
       8,
       {{"BBM location Page within Block", 63}},
       {63},
       0,
       1,
       {{0, 0xFF00}}},
      {"three bytes at word 10, 16-bit",
       16,
       {{"BBM location in Main Area", 10}, {"BBM bytes in Main Area", 3}},
       {0, 1},
       10,
       3,
       {{10, 0x0000}, {11, 0xFF00}}},
      {"four bytes at word 10, 16-bit",
       16,
       {{"BBM location in Main Area", 10}, {"BBM bytes in Main Area", 4}},
       {0, 1},
       10,
       4,
       {{10, 0x0000}, {11, 0x0000}}},
      {"three bytes at byte 2045, 8-bit",
       8,
       {{"BBM location in Main Area", 2045}, {"BBM bytes in Main Area", 3}},
       {0, 1},
       2045,
       3,
       {{2045, 0xFF00}, {2046, 0xFF00}, {2047, 0xFF00}}},
      {"four bytes at byte 2045 refused",
       8,
       {{"BBM location in Main Area", 2045}, {"BBM bytes in Main Area", 4}},
       {0, 1},
       2045,
       1,
       {{2045, 0xFF00}}},
      {"location 1024 refused on 1024 words", 16, {{"BBM location in Main Area", 1024}}, {0, 1}, 0, 2, {{0, 0x0000}}},
      {"no bytes", 8, {{"BBM bytes in Main Area", 0}}, {0, 1}, 0, 0, {}},
  };
  for (const MaskRow& r : rows) {
    SCOPED_TRACE(r.what);
    MarkParamsSet(r.params);
    Host().RecordsClear();
    BadBlockMgr* s = BuildWidth(r.bits);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(LastLines(4), MarkLines(r.loc, r.bytes, r.pages.front(), r.pages.back()));
    EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_PAGECHECK);
    ASSERT_EQ(s->BB_MarkGetNumPages(7), static_cast<int>(r.pages.size()));
    const uint32_t words = r.bits == 16 ? kMainWords / 2 : kMainWords;
    std::vector<uint16_t> expectMask(words, 0xFFFF);
    for (auto& m : r.mask) expectMask[m.first] = m.second;
    for (size_t i = 0; i < r.pages.size(); ++i) {
      // 0x1234 occurs in no expected word, so an entry the call leaves unwritten shows up as a
      // mismatch.
      std::vector<uint16_t> compare(words, 0x1234);
      std::vector<uint16_t> mask(words, 0x1234);
      int page = -1;
      ASSERT_TRUE(Host().Run(
          [&] { EXPECT_EQ(s->BB_MarkQueryPage(static_cast<int>(i), 7, page, compare.data(), mask.data()), 1); }));
      EXPECT_EQ(page, r.pages[i]);
      EXPECT_EQ(compare, std::vector<uint16_t>(words, 0xFFFF));
      EXPECT_EQ(mask, expectMask) << "page index " << i;
    }
    // A later job without the parameters goes back to the defaults.
    MarkParamsSet({});
    // The same object is initialized again, which shows that Initialize resets the mark's
    // location, size and pages and doesn't rely on a fresh construction. The default size is one
    // device word: 8 / 8 = 1 byte, 16 / 8 = 2 bytes.
    ASSERT_TRUE(Host().Run([&] { s->Initialize(); })) << LastText();
    EXPECT_EQ(LastLines(4), MarkLines(0, r.bits / 8, 0, 1));
    Drop(s);
  }
}

TEST_F(QmpSpecialBbm, ASocketsMismatchInAnyMarkByteOfAnyPageMarksTheBlockBadThere) {
  struct Check {
    int index, block;
    // A result word carries one bit per socket index in its low four bits: 0x04 is a mismatch on
    // index 2. The answer keeps those bits from words the mark occupies and drops the rest, so
    // 0x0130 gives 0 and 0x0102 gives 0x02.
    std::vector<std::pair<uint32_t, uint16_t>> result;  // nonzero entries
    int sockets;                                        // the answer
  };
  struct Row {
    const char* what;
    uint8_t bits;
    std::vector<std::pair<const char*, uint32_t>> params;
    std::vector<Check> checks;
    // What the power-up has gathered for a block is the union over its checked pages: 0x01 from
    // page index 0 and 0x08 from index 1 leave 0x09 for block 5.
    std::vector<std::pair<uint32_t, uint8_t>> info;  // nonzero entries
  } rows[] = {
      {"socket index 2 on byte 0", 8, {}, {{0, 5, {{0, 0x04}}, 0x04}, {1, 5, {}, 0}}, {{5, 0x04}}},
      {"two pages add up", 8, {}, {{0, 5, {{0, 0x01}}, 0x01}, {1, 5, {{0, 0x08}}, 0x08}}, {{5, 0x09}}},
      {"bytes outside the mark and high bits are ignored",
       8,
       {},
       {{0, 9, {{1, 0x0F}, {0, 0x0130}}, 0x00}, {1, 9, {{0, 0x0102}}, 0x02}},
       {{9, 0x02}}},
      {"the last word of an odd 16-bit mark",
       16,
       {{"BBM location in Main Area", 10}, {"BBM bytes in Main Area", 3}},
       {{0, 4000, {{11, 0x02}, {12, 0x01}, {9, 0x04}}, 0x02}, {1, 4001, {{10, 0x08}}, 0x08}},
       {{4000, 0x02}, {4001, 0x08}}},
      {"no bytes: nothing is bad", 8, {{"BBM bytes in Main Area", 0}}, {{0, 5, {{0, 0x0F}}, 0}}, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    MarkParamsSet(r.params);
    BadBlockMgr* s = BuildWidth(r.bits);
    ASSERT_NE(s, nullptr) << LastText();
    const uint32_t words = r.bits == 16 ? kMainWords / 2 : kMainWords;
    // A stale table from an earlier power-up is cleared first.
    EXPECT_EQ(s->BB_MarkAnalyzePageResult(0, 77, std::vector<uint16_t>(words, 0x0F).data()), r.info.empty() ? 0 : 0xF);
    // Where the row has mark bytes, block 77 was just marked on four sockets, yet it is expected
    // as 0 below, so the comparison fails if this call leaves old entries in place. It has to come
    // before the first page of a new detection.
    EXPECT_EQ(s->BB_InitialHandleBBMark(), 1);
    for (const Check& c : r.checks) {
      std::vector<uint16_t> result(words, 0);
      for (auto& e : c.result) result[e.first] = e.second;
      EXPECT_EQ(s->BB_MarkAnalyzePageResult(c.index, c.block, result.data()), c.sockets) << "block " << c.block;
    }
    // 0xEE is neither a good block's 0 nor a socket mask, so an entry that BB_GetBadBlockInfo
    // leaves out is seen too.
    std::vector<uint8_t> info(kDevBlocks, 0xEE);
    ASSERT_TRUE(s->BB_GetBadBlockInfo(info.data()));
    std::vector<uint8_t> expect(kDevBlocks, 0);
    for (auto& e : r.info) expect[e.first] = e.second;
    EXPECT_EQ(info, expect);
    Drop(s);
  }
}

TEST_F(QmpSpecialBbm, ConstructionAndReleaseAreLogged) {
  m_params = SchemeParams(&Host());
  ose::DebugClear();
  BadBlockMgr* s = Keep(BBMgr_QMP_spBBM::Construct(&m_params));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(ose::DebugText(), "BBMgr_QMP_spBBM construct\n");
  ose::DebugClear();
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); })) << LastText();
  EXPECT_EQ(ose::DebugText().rfind("BBMgr_QMP_spBBM Initialize()\n", 0), 0u);
  ose::DebugClear();
  Drop(s);
  // Destruction through the base pointer has to reach the most derived destructor first and then
  // each base in turn; the text shows the complete chain.
  EXPECT_EQ(ose::DebugText(),
            "BBMgr_QMP_spBBM Destruct()\nBBMgr_QualcommMPF: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\n"
            "BadBlockMgr: dtor\n");
}

TEST_F(QmpSpecialBbm, AnotherBusWidthIsRefusedByThePageCheck) {
  m_params = SchemeParams(&Host());
  m_params.dev_word_bits = 32;
  BadBlockMgr* s = Keep(BBMgr_QMP_spBBM::Construct(&m_params));
  ASSERT_NE(s, nullptr);
  std::vector<uint16_t> a(kMainWords), b(kMainWords);
  int page = 0;
  // Initialize isn't run: both page calls look at the bus width for themselves and raise 553.
  EXPECT_EQ(RunCode([&] { s->BB_MarkQueryPage(0, 3, page, a.data(), b.data()); }), 553u);
  EXPECT_EQ(LastText(), "DEVICE WIDTH not supported!\n");
  EXPECT_EQ(RunCode([&] { s->BB_MarkAnalyzePageResult(0, 3, a.data()); }), 553u);
  EXPECT_EQ(LastText(), "DEVICE WIDTH not supported!\n");
}

// ---- Whole power-up ----

using testjob::StdNandJob;

std::string JobError(sim::SimHost& host) { return host.LastError() ? host.LastError()->what() : ""; }

// Compares complete lines, so "Skt3 bad blocks= < 0>" can't be satisfied by a line that goes on to
// list blocks.
bool EventLogHas(sim::SimHost& host, const std::string& line) {
  for (const std::string& l : host.EventLog())
    if (l == line) return true;
  return false;
}

TEST(QmpSpecialBbmJob, DetectionReadsTheMainAreaMarksInsteadOfTheSpareAreas) {
  sim::SimWorldConfig c;
  c.Param("Bad block handling type", kId)
      .Param("bad block detection", 1)
      .Param("BBM location in Main Area", 100)
      .FactoryBad(1, {400});
  qmptest::PartitionParamsEach({{0, 99, 90}, {100, 4095, 3900}},
                               [&](const char* name, uint32_t value) { c.Param(name, value); });
  StdNandJob job(c);
  // Main byte 100 of page 1 of block 300 on socket index 2, and of page 2
  // (not checked) of block 301 on socket index 0.
  NandPageWrite(job.Dev(2), 300, 1, 100, {0x7F});
  // With no page parameters pages 0 and 1 are checked, so this byte on page 2 must leave block 301
  // good even though it is programmed to 0x00.
  NandPageWrite(job.Dev(0), 301, 2, 100, {0x00});
  ASSERT_TRUE(job.Start()) << JobError(job.Host());
  // The log numbers sockets downwards from 4: socket index k appears as Skt 4 - k, so index 2 is
  // Skt2, the factory mark on index 1 belongs to Skt3 and the write to index 0 to Skt4.
  EXPECT_TRUE(EventLogHas(job.Host(), "Skt2 bad blocks= < 1> 300,"));
  EXPECT_TRUE(EventLogHas(job.Host(), "Skt3 bad blocks= < 0>")) << "the spare-area mark is not read";
  EXPECT_TRUE(EventLogHas(job.Host(), "Skt4 bad blocks= < 0>"));
}

}  // namespace
