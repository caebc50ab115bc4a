// The multi bad block scheme: its three partition groups (bad blocks left
// out, pairs left out, bad blocks skipped), the page data of blocks left
// out, the program range, the shortage reports, the parameter errors and
// the code table.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bbm/qmp/BBMgr_MBBS_MPF.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/NumberedImage.h"
#include "tests/bbm/shared/QmpPartitions.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

// One value with three uses: in expected blocks, a socket that gets no page data; in bbs0 and
// bbs1, a split parameter that is not set; in a layout, a partition that is not defined.
constexpr uint32_t kNo = 0xFFFFFFFFu;

// All three count blocks. The data takes the first length blocks and size adds the reserve behind
// it, so {0, 8, 10} has data in blocks 0 to 7 and keeps 8 and 9 in reserve.
struct Part {
  uint32_t start, length, size;
};

class Mbbs : public SchemeJob {
 protected:
  // Numbers the partitions from 0 and writes only those it is given. Parameters of an earlier,
  // longer layout stay in the host, so a test that changes layouts has to remove them itself.
  void PartsSet(const std::vector<Part>& parts) {
    for (size_t i = 0; i < parts.size(); ++i) {
      char name[48];
      std::snprintf(name, sizeof name, "ALG_MBBS: Partition %d Start", static_cast<int>(i));
      Host().ParamSet(name, parts[i].start);
      std::snprintf(name, sizeof name, "ALG_MBBS: Partition %d Length", static_cast<int>(i));
      Host().ParamSet(name, parts[i].length);
      std::snprintf(name, sizeof name, "ALG_MBBS: Partition %d Size", static_cast<int>(i));
      Host().ParamSet(name, parts[i].size);
    }
  }
  // Where each socket writes a logical block: its translated block, or kNo
  // when the socket gets no page data for it.
  std::vector<uint32_t> Placed(BadBlockMgr& s, uint32_t logical) {
    // The translated number alone does not show that a block was left out, because such a socket
    // still gets a block inside the device. The page data decides: a null pointer turns the number
    // into kNo.
    std::vector<uint32_t> phys = Translate(s, logical);
    ImageWindow w(logical, 1);
    PageAnswer a = PageGet(s, logical, 0, w.Info());
    // Not an ASSERT, because a fatal assertion cannot be used in a function that returns a value.
    EXPECT_TRUE(a.ran) << LastText();
    for (int k = 0; k < 4; ++k)
      if (!a.data[k]) phys[k] = kNo;
    return phys;
  }
  // The parameters go in before the build because the scheme reads its layout from them. Callers
  // check the result for null before they use it.
  BadBlockMgr* BuildWith(const std::vector<Part>& parts) {
    PartsSet(parts);
    return Build(0xF3);
  }
  // Four small partitions and a large last one.
  const std::vector<Part> kLayout = {{0, 8, 10}, {10, 8, 10}, {20, 8, 10}, {30, 3000, 4066}};
};

TEST_F(Mbbs, EachGroupHandlesItsBadBlocksItsOwnWay) {
  struct Row {
    const char* what;
    // bbs0 is the last partition of the group that leaves blocks out, bbs1 the last of the group
    // that leaves pairs out, and the partitions after bbs1 skip. With 1 and 2, partition 2 is the
    // only one that works in pairs; with equal values no partition does.
    uint32_t bbs0, bbs1;  // kNo = not given
    std::vector<std::vector<uint32_t>> bad;
    // A logical block, then the block expected on each of the four sockets. With 30 and 4095 bad
    // on socket index 2, logical 4094 moves up to 4095, finds that bad as well and ends on 4096.
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> spot;
  } rows[] = {
      // Partition 0 leaves out, partition 1 pairs, partitions 2.. skip.
      {"no split given",
       kNo,
       kNo,
       {{21}, {13}, {3}, {}},
       {{3, {3, 3, kNo, 3}},
        {12, {12, kNo, 12, 12}},
        {13, {13, kNo, 13, 13}},
        {14, {14, 14, 14, 14}},
        {20, {20, 20, 20, 20}},
        {21, {22, 21, 21, 21}},
        {29, {30, 29, 29, 29}},
        {30, {30, 30, 30, 30}}}},
      // The bad second block of a pair leaves its good first block out too.
      {"a pair's second block bad", kNo, kNo, {{}, {}, {}, {11}}, {{10, {10, 10, 10, kNo}}, {11, {11, 11, 11, kNo}}}},
      {"partitions 0 and 1 leave out, 2 pairs",
       1,
       2,
       {{13}, {21}, {30, 4095}, {}},
       {{12, {12, 12, 12, 12}},
        {13, {kNo, 13, 13, 13}},
        {20, {20, kNo, 20, 20}},
        {21, {21, kNo, 21, 21}},
        {30, {30, 30, 31, 30}},
        {4094, {4094, 4094, 4096, 4094}}}},
      {"an empty second group", 1, 1, {{21}, {}, {}, {}}, {{20, {20, 20, 20, 20}}, {21, {22, 21, 21, 21}}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    if (r.bbs0 != kNo) Host().ParamSet("ALG_MBBS: BBS 0 partition", r.bbs0);
    if (r.bbs1 != kNo) Host().ParamSet("ALG_MBBS: BBS 1 partition", r.bbs1);
    BadBlockMgr* s = BuildWith(kLayout);
    ASSERT_NE(s, nullptr) << LastText();
    // The bad lists, one per socket index, have to be reported before Placed is called, since the
    // translation depends on them.
    ASSERT_EQ(PowerUp(*s, r.bad), 0);
    for (const auto& spot : r.spot) EXPECT_EQ(Placed(*s, spot.first), spot.second) << "logical " << spot.first;
    // Leaving out or skipping a few blocks is normal work for the scheme and must not be recorded
    // as a failure.
    EXPECT_TRUE(Host().FailuresGet().empty());
    // Removed again so that a following row can leave the split unset.
    Host().ParamRemove("ALG_MBBS: BBS 0 partition");
    Host().ParamRemove("ALG_MBBS: BBS 1 partition");
    Released(s);
  }
}

// Blocks 3 and 12 lie in the first two groups, which answer in DATA_MODE_SCHEME with a null
// pointer for a socket that leaves the block out. Block 21 is bad on socket index 0 but lies in
// the skipping group, so all four sockets get its data and only the block number changes.
TEST_F(Mbbs, ABlockLeftOutGetsNoPageDataOnItsSocketOnly) {
  BadBlockMgr* s = BuildWith(kLayout);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{21}, {13}, {3}, {}}), 0);
  ImageWindow w(0, 40);
  struct Row {
    uint32_t block;
    BadBlockMgr::DATA_MODE_E mode;
    std::vector<bool> written;
  } rows[] = {
      {3, BadBlockMgr::DATA_MODE_SCHEME, {true, true, false, true}},
      {12, BadBlockMgr::DATA_MODE_SCHEME, {true, false, true, true}},
      {21, BadBlockMgr::DATA_MODE_IMAGE, {true, true, true, true}},
      {35, BadBlockMgr::DATA_MODE_IMAGE, {true, true, true, true}},
  };
  for (const Row& r : rows) {
    PageAnswer a = PageGet(*s, r.block, 7, w.Info());
    ASSERT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, r.mode) << "block " << r.block;
    // The pointers are compared, not the bytes, so page data copied to another buffer would fail
    // here.
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(a.data[k], r.written[k] ? w.Page(r.block, 7) : nullptr) << "block " << r.block << " socket " << k;
  }
  // A socket without page data keeps the pre-filled block, inside the device.
  EXPECT_EQ(Translate(*s, 3), (std::vector<uint32_t>{3, 3, 3, 3}));
  EXPECT_EQ(Translate(*s, 12), (std::vector<uint32_t>{12, 12, 12, 12}));
  EXPECT_EQ(Translate(*s, 21), (std::vector<uint32_t>{22, 21, 21, 21}));
  EXPECT_EQ(s->BBMDisturbBlankCheck(), 1);
  // Both counts stay at the whole device, although the layout has only 8 + 8 + 8 + 3000 = 3024
  // blocks of data.
  EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks);
  EXPECT_EQ(s->NumBlocksReadGet(), kDevBlocks);
}

TEST_F(Mbbs, TheProgramRangeKeepsOnlyThePartitionsData) {
  // Starts from the whole device, so that every block missing from the result was taken out by the
  // build. No bad blocks are reported here: the range follows from the layout alone.
  Host().Ranges().SelectRange(1, 0, kDevBlocks, true);
  Host().Ranges().Commit();
  BadBlockMgr* s = BuildWith(kLayout);
  ASSERT_NE(s, nullptr) << LastText();
  // The runs include both ends. The last one stops at 30 + 3000 - 1 = 3029, and the reserves such
  // as 8 and 9 are gone.
  EXPECT_EQ(qmptest::ProgramRange(Host(), kDevBlocks), qmptest::Runs({{0, 7}, {10, 17}, {20, 27}, {30, 3029}}));
}

// Partition 2 has 8 data blocks in a size of 10. Two bad blocks still leave 8 good ones, and
// logical 27 ends on 29, the last block of the partition. A third leaves 7, which is reported, and
// logical 27 runs on to 30, the first block of the next partition.
TEST_F(Mbbs, ShortPartitionsAreReportedPerGroup) {
  struct Row {
    const char* what;
    uint32_t bbs0, bbs1;
    std::vector<uint32_t> bad;  // socket index 1
    std::vector<std::string> lines;
    // In the third row logical 20 gets no data although block 20 is good, because partition 1
    // before it in the same group has no good block. Group 3 is not affected, so 30 stays on 30.
    // In the last row one bad block in each pair is enough to use up partition 1.
    std::vector<std::pair<uint32_t, uint32_t>> spot;  // logical -> block on socket index 1
  } rows[] = {
      {"group 3 with two bad in a reserve of two", 0, 1, {20, 21}, {}, {{27, 29}}},
      {"group 3 with three bad in a reserve of two", 0, 1, {20, 21, 22},
       {"Not enough blocks in partition 2 on SKT 3 \n"}, {{27, 30}}},
      // Every block of partition 1 bad: the rest of group 1 is not mapped.
      {"group 1 without a good block", 2, 2, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
       {"Not enough blocks in partition 1 on SKT 3 \n"}, {{9, 9}, {10, kNo}, {20, kNo}, {30, 30}}},
      {"group 2 without a good pair", 0, 1, {11, 13, 15, 17, 19}, {"Not enough blocks in partition 1 on SKT 3 \n"},
       {{10, kNo}, {20, 20}}},
  };
  Host().FailureAnswerSet(0);  // not used
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Host().ParamSet("ALG_MBBS: BBS 0 partition", r.bbs0);
    Host().ParamSet("ALG_MBBS: BBS 1 partition", r.bbs1);
    Host().RecordsClear();
    // The failure list goes on growing from row to row, so each row counts from its own start.
    const size_t before = Host().FailuresGet().size();
    BadBlockMgr* s = BuildWith(kLayout);
    ASSERT_NE(s, nullptr) << LastText();
    // A shortage is reported, but power-up still returns 0 and the mapping stays usable.
    ASSERT_EQ(PowerUp(*s, {{}, r.bad, {}, {}}), 0);
    for (const std::string& l : r.lines) EXPECT_TRUE(EventLogHas(l)) << l;
    const std::vector<sim::SimHost::FailureRecord> f = Host().FailuresGet();
    // Fatal, because f.back() below needs at least one record in the rows that expect a report.
    ASSERT_EQ(f.size(), before + r.lines.size());
    if (!r.lines.empty()) {
      // The 0x2 is the bit of socket index 1, the same socket that the message text calls SKT 3.
      EXPECT_EQ(f.back(), (sim::SimHost::FailureRecord{AlgorithmTypes::READ, 0x2, 0, 1, 0}));
    }
    for (const auto& spot : r.spot) EXPECT_EQ(Placed(*s, spot.first)[1], spot.second) << "logical " << spot.first;
    Released(s);
  }
}

TEST_F(Mbbs, LayoutErrors) {
  struct Row {
    const char* what;
    std::vector<Part> parts;
    uint32_t bbs0, bbs1;
    uint32_t code;
    std::string text;
    // False when initialization itself refuses the layout with 553. True when the layout passes
    // initialization and the assertion, code 32, comes only once the blocks are mapped: a start of
    // 20 and a size of 4077 give an end of 4096, which is not below the block count.
    bool atMapping;
  } rows[] = {
      {"length above size", {{0, 11, 10}}, 0, 1, 553, "Partition size too small for data.", false},
      {"an overlap from partition 2 on", {{0, 8, 10}, {10, 8, 10}, {19, 8, 10}}, 0, 1, 553, "Partition overlap.",
       false},
      {"a defined partition after an undefined one",
       {{0, 8, 10}, {10, 8, 10}, {20, 8, 10}, {kNo, kNo, kNo}, {100, 8, 10}},
       0, 1, 553, "Partition overlap.", false},
      {"partition 1 without partition 0", {{kNo, kNo, kNo}, {10, 8, 10}}, 0, 1, 553,
       "Partition Start Address is invalid value.", false},
      {"group 2 before group 1", kLayout, 2, 1, 553, "BBS Partition index error.", false},
      {"an odd pair partition", {{0, 8, 10}, {10, 8, 9}, {20, 8, 10}}, 0, 1, 553, "BBS 2 must be aligned to 2.",
       false},
      {"group 3 ending at the device's block count", {{0, 8, 10}, {10, 8, 10}, {20, 8, 4077}}, 0, 1, 32,
       "assert failed: endPart<m_dev_blocks", true},
      {"group 1 ending past the device", {{0, 8, 10}, {10, 8, 10}, {20, 8, 10}}, 3, 3, 32,
       "assert failed: endPart<m_dev_blocks", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<Part> parts = r.parts;
    // The row's text serves as a key here, so the two strings have to stay equal. The added
    // partition ends at 30 + 4070 - 1 = 4099, and with both splits at 3 it belongs to group 1.
    if (std::string(r.what) == "group 1 ending past the device") parts.push_back({30, 8, 4070});
    PartsSet(parts);
    Host().ParamSet("ALG_MBBS: BBS 0 partition", r.bbs0);
    Host().ParamSet("ALG_MBBS: BBS 1 partition", r.bbs1);
    // Constructed without being initialized, so that RefusalCheck can catch the error of the step
    // that refuses.
    BadBlockMgr* s = Constructed(0xF3);
    ASSERT_NE(s, nullptr);
    RefusalCheck(*s, r.atMapping, r.code, r.text);
    Released(s);
    // PartsSet does not clear what it leaves out. Without this loop the five partitions of the
    // third row would still be there behind the two of the fourth.
    for (int i = 0; i < 16; ++i)
      for (const char* k : {"Start", "Length", "Size"}) {
        char name[48];
        std::snprintf(name, sizeof name, "ALG_MBBS: Partition %d %s", i, k);
        Host().ParamRemove(name);
      }
  }
}

// The codes expected are 3 for an 8-bit bus or the low bytes of a 16-bit one, 5 for high bytes and
// 1 for whole words. Entry 0 is marked in each row, the offset is added when valid is 1, and small
// pages also mark entry 5.
TEST_F(Mbbs, TheCodeTableComesFromTheFirstJobsMarkSettings) {
  struct Row {
    const char* what;
    uint8_t bits;
    uint32_t mainWords, spareWords;
    uint32_t valid, offset, masks;
    std::vector<std::pair<uint32_t, uint16_t>> marked;  // entries other than 0 (skip) and the end
    // Follows the kind of page, not the spare area: the 16-bit small page has 8 spare words but 16
    // entries, the 16-bit large page 32 spare words but 64 entries.
    uint32_t entries;
  } rows[] = {
      {"8-bit large page", 8, 2048, 64, 0, 0, 0, {{0, 3}}, 64},
      {"8-bit small page", 8, 512, 16, 1, 9, 0, {{0, 3}, {5, 3}, {9, 3}}, 16},
      {"16-bit, offset 2, high bytes", 16, 1024, 32, 1, 2, 2, {{0, 5}, {2, 5}}, 64},
      {"16-bit small page, low bytes", 16, 256, 8, 1, 3, 1, {{0, 3}, {3, 3}, {5, 3}}, 16},
      {"16-bit, whole words", 16, 1024, 32, 1, 7, 0, {{0, 1}, {7, 1}}, 64},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Host().ParamSet("Special BB Mark Valid", r.valid);
    Host().ParamSet("Bad Block Marker Offset", r.offset);
    Host().ParamSet("Bad Block Mark Masks", r.masks);
    PartsSet(kLayout);
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.dev_word_bits = r.bits;
    // Sizes are in bus words, so 1024 on a 16-bit bus is a 2048-byte page.
    p.page_size = r.mainWords;
    p.spare_sz = r.spareWords;
    BadBlockMgr* s = Build(0xF3, p);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(s->HasSpecialBBmark(), 1);
    std::vector<uint16_t> expect(r.entries, 0);
    expect.back() = 15;
    for (auto m : r.marked) expect[m.first] = m.second;
    const uint16_t* t = s->GetSpecialBBmark();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(t, t + r.entries), expect);

    // A later job's settings are not applied.
    Host().ParamSet("Special BB Mark Valid", 1);
    // No row marks entry 4, so a table filled again from this offset would differ from the
    // expected one. The equal pointer shows that no new table was allocated either.
    Host().ParamSet("Bad Block Marker Offset", 4);
    ASSERT_TRUE(Host().Run([&] { s->Initialize(); })) << LastText();
    EXPECT_EQ(s->GetSpecialBBmark(), t);
    EXPECT_EQ(std::vector<uint16_t>(t, t + r.entries), expect);
    Released(s);
  }

  // Neither 8 nor 16 bits.
  PartsSet(kLayout);
  BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
  p.dev_word_bits = 32;
  BadBlockMgr* s = Constructed(0xF3, p);
  EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
  // The text is compared letter by letter, its spelling included.
  EXPECT_EQ(LastText(), "device data width specified niether 16 nor 8!?");
  Released(s);
}

TEST_F(Mbbs, RegistrationAndRelease) {
  const size_t before = Host().MemLiveCount();
  BadBlockMgr* s = BuildWith(kLayout);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = Multi bad block scheme multi partition style"));
  // The memory is already taken by the build, before any bad block is reported.
  EXPECT_EQ(Host().MemLiveCount(), before + 9) << "four maps, four flag arrays and the table";
  // Each level of the class chain writes one line, the most derived first, so a destructor that is
  // not reached shows up as a missing line.
  EXPECT_EQ(Released(s), "BBMgr_MBBS_MPF: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), before);
  EXPECT_EQ(Host().MemBadFreeCount(), 0u);
}

}  // namespace

namespace {

// ---- A whole program job ----

TEST(MbbsJob, EachGroupLaysTheImageAroundItsSocketsBadBlocks) {
  // No split parameters are given, so partition 0 leaves blocks out, partition 1 leaves pairs out
  // and partition 2 skips.
  sim::SimWorldConfig c;
  c.Param("Bad block handling type", 0xF3);
  // Data blocks are 0 to 3, 6 to 9 and 10 to 13. The pair partition has no reserve, and its start
  // and size are even so that 6 and 7 form a pair. The image has 14 blocks, but its blocks 4 and 5
  // fall in the first reserve and are not programmed.
  const Part parts[] = {{0, 4, 6}, {6, 4, 4}, {10, 4, 4086}};
  for (int i = 0; i < 3; ++i) {
    const char* kinds[] = {"Start", "Length", "Size"};
    const uint32_t v[] = {parts[i].start, parts[i].length, parts[i].size};
    for (int k = 0; k < 3; ++k) {
      char name[48];
      std::snprintf(name, sizeof name, "ALG_MBBS: Partition %d %s", i, kinds[k]);
      c.Param(name, v[k]);
    }
  }
  // Socket index 1 loses a group-1 block, 2 a group-2 pair, 3 skips in group 3.
  testjob::StdNandJob job(c.FactoryBad(1, {2}).FactoryBad(2, {7}).FactoryBad(3, {11}).Image(NumberedImage(14)));
  ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kProgram), 0)
      << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    // Each image block carries its number plus one, so a block that moved is visible in its first
    // byte. These blocks lie in the first two groups and stay in place on every socket.
    for (uint32_t b : {0u, 1u, 3u, 8u, 9u}) EXPECT_EQ(job.Dev(s).PageGet(b, 5)[0], b + 1) << "block " << b;
    // Socket index 1 drops image block 2 and does not move it: block 3 still holds image block 3,
    // as checked above.
    EXPECT_EQ(job.Dev(s).ProgramCountGet(2, 5), s == 1 ? 0u : 1u);
    // Only block 7 is bad on socket index 2, yet the good block 6 is not programmed there either.
    for (uint32_t b : {6u, 7u}) EXPECT_EQ(job.Dev(s).ProgramCountGet(b, 5), s == 2 ? 0u : 1u) << "block " << b;
    // The blocks behind each partition's data stay erased.
    for (uint32_t b : {4u, 5u}) EXPECT_EQ(job.Dev(s).ProgramCountGet(b, 5), 0u) << "block " << b;
    // Group 3: socket index 3 writes image blocks 11..13 one block up.
    for (uint32_t l = 10; l < 14; ++l) {
      const uint32_t phys = s == 3 && l >= 11 ? l + 1 : l;
      EXPECT_EQ(job.Dev(s).PageGet(phys, 5)[0], l + 1) << "logical " << l;
    }
  }
  // Image blocks 2, 6 and 7 are absent on one socket each, so the verify can pass only if it
  // leaves those blocks out in the same way as the program run did.
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kVerify), 0);
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace
