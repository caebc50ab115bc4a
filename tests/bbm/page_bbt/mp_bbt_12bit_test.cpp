// "MP BBT with 12BitECC" on the geometry it serves (8-bit, 2048 + 128-byte
// pages), given to the scheme by its construction values: this device's
// simulated world has 64-byte spare areas, which the scheme refuses (also
// tested here). The skip area with its adjacent pairs, the replacement
// area, the replacement table page read back from its layout with the
// BCH-12 parity checked against the code's definition, the page-check
// detection and the refused parameters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/byteorder.h"
#include "tests/bbm/shared/PageBbtReader.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using pagebbt::Bytes;
using pagebbt::Slice;
constexpr uint32_t kId = 0x12E;
constexpr uint32_t D = kDevBlocks;
constexpr uint32_t R = 204;  // 5 % of the device
constexpr uint32_t kPage = 2176;
constexpr uint32_t kNone = 0xFFFFFFFFu;

struct Record {
  uint32_t start, end, length;
};

class MpBbt12 : public SchemeJob {
 protected:
  void SetUp() override {
    SchemeJob::SetUp();
    Records(5, {{0, 100, 60}, {1000, 3000, 2000}});
  }
  // N records; the given ones are records 2, 3, ... (parameters %d = 3 ..),
  // record 1 (parameters %d = 2) unused. The host's range: the two areas,
  // the blocks the scheme maps.
  void Records(uint32_t n, const std::vector<Record>& areas) {
    Host().Ranges().SelectRange(1, 0, D, false);
    if (areas.size() >= 2 && areas[0].end <= D && areas[1].end <= D && areas[1].start < areas[1].end) {
      Host().Ranges().SelectRange(1, 0, areas[0].end, true);
      Host().Ranges().SelectRange(1, areas[1].start, areas[1].end - areas[1].start, true);
    }
    Host().Ranges().Commit();
    Host().ParamSet("MP BBT Totoal Partition:", n);
    for (uint32_t d = 2; d + 1 <= n && d < 16; ++d) {
      const std::string pre = "MP BBT Partition " + std::to_string(d) + " ";
      const Record r = d >= 3 && d - 3 < areas.size() ? areas[d - 3] : Record{kNone, kNone, 0};
      Host().ParamSet(pre + "Attribute", 0);
      Host().ParamSet(pre + "Start", r.start);
      Host().ParamSet(pre + "End", r.end);
      Host().ParamSet(pre + "Length", r.length);
    }
  }
  BadBlockMgr::BB_SCHEME_PARAMS Params(uint32_t badMax = kBadMax) {
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host(), D, badMax);
    p.spare_sz = 128;
    return p;
  }
  BadBlockMgr* Make(uint32_t badMax = kBadMax) { return Build(kId, Params(badMax)); }
  Bytes TablePage(BadBlockMgr& s, uint32_t block, int socket) {
    ImageWindow w(block, 1, 0x5A, kPagesPerBlk, kPage);
    PageAnswer a = PageGet(s, block, 0, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    return a.data[socket] ? Bytes(a.data[socket], a.data[socket] + kPage) : Bytes();
  }
};

// The table entries a page holds, read from its layout: the stream of
// four 512-byte chunks, each followed by 6 marker or filler bytes and its
// 20 BCH-12 parity bytes, which must be the code of the chunk's 518 bytes.
struct Entry {
  uint16_t w[4];
  bool operator==(const Entry& o) const { return std::equal(w, w + 4, o.w); }
};
std::vector<Entry> EntriesRead(const Bytes& page, uint32_t count) {
  EXPECT_EQ(page.size(), kPage);
  Bytes stream;
  for (uint32_t k = 0; k < 4; ++k) {
    const Bytes chunk = Slice(page, 538 * k, 518);
    EXPECT_EQ(Slice(page, 538 * k + 518, 20), pagebbt::ReferenceParity(chunk, 13, 0x201B, 12, false, 20)) << k;
    EXPECT_EQ(Slice(chunk, 512, 6), k == 0 ? (Bytes{0xBB, 0xBB, 0xFF, 0xFF, 0xFF, 0xFF}) : Bytes(6, 0xFF));
    stream.insert(stream.end(), chunk.begin(), chunk.begin() + 512);
  }
  EXPECT_EQ(Slice(page, 2152, 24), Bytes(24, 0xFF));
  EXPECT_EQ(Slice(stream, 8 * count, 2048 - 8 * count), Bytes(2048 - 8 * count, 0xFF));
  std::vector<Entry> out(count);
  for (uint32_t e = 0; e < count; ++e)
    for (int i = 0; i < 4; ++i) out[e].w[i] = LoadLE16(&stream[8 * e + 2 * i]);
  return out;
}

TEST_F(MpBbt12, RefusesThisDeviceAndOtherGeometries) {
  EXPECT_EQ(Build(kId), nullptr) << "2048 + 64-byte pages";
  EXPECT_EQ(Host().LastError()->Code(), 553u);
  EXPECT_EQ(LastText(), "Current only support 2048+128 8bit.");
  BadBlockMgr::BB_SCHEME_PARAMS p = Params();
  p.dev_word_bits = 16;
  EXPECT_EQ(Build(kId, p), nullptr);
  EXPECT_EQ(LastText(), "Current only support 8 bit device.");
  p = Params();
  p.dev_blocks = 4097;
  EXPECT_EQ(Build(kId, p), nullptr);
  EXPECT_EQ(LastText(), "Unsupport dev_block.currently only support <= 4096: page buff should change in SW");
}

TEST_F(MpBbt12, RefusesRecordsThatLeaveAnAreaOutOrPassTheDevice) {
  struct Row {
    const char* what;
    uint32_t n;
    std::vector<Record> areas;
    std::string text;
  } rows[] = {
      {"four records: the replacement area is never read",
       4,
       {{0, 100, 60}},
       "MP BBT Totoal Partition: 4 is not in 5 .. 4096."},
      {"no records", 0, {}, "MP BBT Totoal Partition: 0 is not in 5 .. 4096."},
      {"all ones", kNone, {}, "MP BBT Totoal Partition: 4294967295 is not in 5 .. 4096."},
      {"more than blocks", D + 1, {}, "MP BBT Totoal Partition: 4097 is not in 5 .. 4096."},
      {"skip area unused", 5, {{kNone, kNone, 0}, {1000, 3000, 2000}}, "MP BBT Partition 3: the area is not used."},
      {"replacement area unused", 6, {{0, 100, 60}, {kNone, 0, 0}}, "MP BBT Partition 4: the area is not used."},
      {"skip area past the device",
       5,
       {{0, D + 1, 60}, {1000, 3000, 2000}},
       "MP BBT Partition 3: End exceeds device size."},
      {"replacement area past the device",
       5,
       {{0, 100, 60}, {1000, kNone - 1, 0}},
       "MP BBT Partition 4: End exceeds device size."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Records(r.n, r.areas);
    EXPECT_EQ(Make(), nullptr);
    EXPECT_EQ(Host().LastError()->Code(), 553u);
    EXPECT_EQ(LastText(), r.text);
  }
  Records(5, {{0, 100, 60}, {1000, D, 0}});
  EXPECT_NE(Make(), nullptr) << "End = D is the device's end";
  Host().ParamRemove("MP BBT Partition 4 Length");
  EXPECT_EQ(Make(), nullptr);
  EXPECT_EQ(LastText(), "Missing parameter: MP BBT Partition 4 Length");
}

TEST_F(MpBbt12, MapsTheSkipAreaInAdjacentPairsAndReplacesFromTheTop) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(s->NumBlocksProgGet(), D - R);
  // The range: blocks Start + Length .. End - 1 of each record left out.
  EXPECT_FALSE(Host().Ranges().Committed(1, 60));
  EXPECT_FALSE(Host().Ranges().Committed(1, 99));
  EXPECT_TRUE(Host().Ranges().Committed(1, 1000));
  EXPECT_TRUE(Host().Ranges().Committed(1, 2999));
  EXPECT_TRUE(Host().Ranges().Committed(1, 1)) << "the table blocks";
  const std::vector<std::vector<uint32_t>> bad = {{8}, {1001, 1500, 2000, D - 2}, {7, 10, 12}, {}};
  ASSERT_EQ(PowerUp(*s, bad), 0) << LastText();
  struct Row {
    uint32_t logical;
    std::vector<uint32_t> phys;
  } rows[] = {
      {6, {6, 6, 6, 6}},
      {7, {9, 7, 8, 7}},  // socket 0: 8 bad, so 7/8 go to 9/10; socket 2: 7 bad, 8/9 adjacent
      {8, {10, 8, 9, 8}},
      {9, {11, 9, 13, 9}},  // socket 2: 10 bad after 9, and 12 after 11: 13/14
      {10, {12, 10, 14, 10}},
      {1001, {1001, D - 1, 1001, 1001}},
      {1500, {1500, D - 3, 1500, 1500}},  // D - 2 is bad on socket 1
      {2000, {2000, D - 4, 2000, 2000}},
      {1000, {1000, 1000, 1000, 1000}},
  };
  for (const Row& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << r.logical;

  for (uint32_t block : {1u, 2u}) {
    const std::vector<Entry> e1 = EntriesRead(TablePage(*s, block, 1), R);
    EXPECT_EQ(e1[0], (Entry{{0, 1001, 0, D - 1}}));
    EXPECT_EQ(e1[1], (Entry{{0, 1500, 0, D - 3}}));
    EXPECT_EQ(e1[2], (Entry{{0, 2000, 0, D - 4}}));
    EXPECT_EQ(e1[3], (Entry{{0xEEEE, 0xFFFE, 0, D - 5}}));
    const std::vector<Entry> e3 = EntriesRead(TablePage(*s, block, 3), R);
    EXPECT_EQ(e3[0], (Entry{{0xEEEE, 0xFFFE, 0, D - 1}}));
    EXPECT_EQ(e3[R - 1], (Entry{{0xEEEE, 0xFFFE, 0, D - R}}));
  }
  // Page 1 on of the table blocks is not programmed; the rest is the image.
  ImageWindow w(1, 2, 0x5A, kPagesPerBlk, kPage);
  PageAnswer a = PageGet(*s, 1, 1, w.Info());
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(a.data[0], nullptr);
  ImageWindow img(5, 1, 0x5A, kPagesPerBlk, kPage);
  a = PageGet(*s, 5, 0, img.Info());
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(a.data[0], img.Page(5, 0));
  EXPECT_EQ(Released(s), "BBMgr_MP_BBT_with_12BitECC: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

// Socket index 2 (mask 4) carries the bad blocks; a refusal by the areas'
// limits answers the mask, the host's stop answers 1.
struct LimitRow {
  const char* what;
  std::vector<uint32_t> bad;
  std::vector<uint8_t> answers;  // the host's answers to the reports
  int result;
  uint32_t reports;
};
const LimitRow kLimitRows[] = {
    {"block 2 bad, the host goes on", {2}, {1}, 0, 1},
    {"block 2 bad, the host stops", {2}, {0}, 1, 1},
    {"51 bad in the skip area's data, room for 51", Blocks(10, 51), {}, 0, 0},
    {"52 bad in the skip area's data", Blocks(10, 52), {}, 4, 0},
    {"205 bad blocks, the host goes on", Blocks(1000, 205), {1}, 4, 1},
    {"205 bad blocks, the host stops", Blocks(1000, 205), {0}, 1, 1},
    // Past the replacement area's data, where the limit does not count
    // them: without a list the replacements run out (no read past it).
    {"205 bad blocks past the data, the host goes on", Blocks(2600, 205), {1}, 4, 1},
    {"204 bad blocks past the data: all replaced", Blocks(2600, 204), {}, 0, 0},
};

class MpBbt12Limits : public MpBbt12, public testing::WithParamInterface<LimitRow> {};

TEST_P(MpBbt12Limits, RefusesSocketsTheAreasCannotServeAndHonoursTheHostsStop) {
  const LimitRow& r = GetParam();
  Records(5, {{0, 200, 150}, {1000, 3000, 1500}});
  BadBlockMgr* s = Make(300);
  ASSERT_NE(s, nullptr) << LastText();
  Host().FailureAnswersSet(r.answers);
  Host().RecordsClear();
  EXPECT_EQ(PowerUp(*s, {{}, {}, r.bad, {}}), r.result) << LastText();
  EXPECT_EQ(Host().FailuresGet().size(), r.reports);
  if (r.bad.size() == 205) {
    EXPECT_TRUE(EventLogHas("Found too many bad blocks: 205, on DUT2, max allowed is 204 \n"));
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, MpBbt12Limits, testing::ValuesIn(kLimitRows),
                         [](const testing::TestParamInfo<LimitRow>& i) { return "row" + std::to_string(i.index); });

TEST_F(MpBbt12, ChecksPagesForTheMarksAndTheTableMarker) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_PAGECHECK);
  EXPECT_EQ(s->BB_MarkGetNumPages(7), 2);
  std::vector<uint16_t> compare(kPage, 0x1234), mask(kPage, 0);
  int page = -1;
  s->BB_MarkQueryPage(0, 1, page, compare.data(), mask.data());
  EXPECT_EQ(page, 0);
  EXPECT_EQ(compare[512], 0x00BB);
  EXPECT_EQ(compare[513], 0x00BB);
  EXPECT_EQ(mask[512], 0xFF00);
  EXPECT_EQ(mask[513], 0xFF00);
  EXPECT_EQ(mask[0], 0xFFFF);
  EXPECT_EQ(mask[kPage - 1], 0xFFFF);
  s->BB_MarkQueryPage(1, 9, page, compare.data(), mask.data());
  EXPECT_EQ(page, 1);
  EXPECT_EQ(compare[512], 0x0000);
  EXPECT_EQ(mask[512], 0xFF00);
  EXPECT_EQ(mask[513], 0xFFFF);

  // Per-word mismatch masks: socket s's bit set = it differs.
  auto analyze = [&](int index, int block, uint16_t w512, uint16_t w513) {
    std::vector<uint16_t> result(kPage, 0);
    result[512] = w512;
    result[513] = w513;
    return s->BB_MarkAnalyzePageResult(index, block, result.data());
  };
  ASSERT_EQ(s->BB_InitialHandleBBMark(), 1);
  EXPECT_EQ(analyze(0, 1, 0x0, 0x0), 0) << "marker on every socket";
  EXPECT_EQ(analyze(0, 2, 0x0, 0x0), 0);
  EXPECT_EQ(analyze(0, 9, 0xF & ~0x2u, 0xF), 0) << "socket 1 reads 0x00 at 512";
  EXPECT_EQ(analyze(1, 20, 0xF & ~0x8u, 0xF), 0) << "socket 3 on page 1";
  EXPECT_EQ(analyze(0, 21, 0xF, 0xF), 0);
  std::vector<uint8_t> info(D, 0xEE);
  ASSERT_TRUE(s->BB_GetBadBlockInfo(info.data()));
  std::vector<uint8_t> expect(D, 0);
  expect[9] = 2;
  expect[20] = 8;
  EXPECT_EQ(info, expect);
  // A table block without its marker on one socket: no table on the set.
  s->BB_InitialHandleBBMark();
  analyze(0, 2, 0x4, 0x0);
  EXPECT_FALSE(s->BB_GetBadBlockInfo(info.data()));
}

}  // namespace
