// The numbered-partition skip schemes of 16 and 256 partitions: mapping,
// program range, code table, shortage reports and errors; the UBI
// variant's area without shortage reports, its unmapped blocks without
// page data, its page checks and console lines; a whole job.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/NumberedImage.h"
#include "tests/bbm/shared/QmpPartitions.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using qmptest::kNone;
using qmptest::Partition;

constexpr uint32_t kSamEcc = 0x127;
constexpr uint32_t kCalvenor = 0x109;
constexpr uint32_t kUbi = 0x114;

// partitions is how many numbered partitions the scheme reads its parameters for. dtor is the line
// its destructor writes, by which the test tells that the id built the expected class.
struct Scheme {
  uint32_t id;
  int partitions;
  const char* dtor;
};
const Scheme kSchemes[] = {
    {kSamEcc, 16, "BBMgr_Skip_With_3ByteSAMECC: dtor\n"},
    {kCalvenor, 256, "BBMgr_Calvenor: dtor\n"},
    {kUbi, 256, "BBMgr_Calvenor_UBI: dtor\n"},
};

class NumberedBase : public SchemeJob {
 protected:
  // n is the scheme's full partition count, not the size of parts: the scheme refuses a missing
  // parameter up to its last partition, so the unused ones have to be set too.
  void PartsSet(const std::vector<Partition>& parts, int n) {
    qmptest::PartitionParamsEach(
        parts, [&](const char* name, uint32_t v) { Host().ParamSet(name, v); }, "QMP", n);
  }
  // The parameters go in first because Build also initialises the scheme, which reads them then.
  BadBlockMgr* BuildWith(uint32_t id, const std::vector<Partition>& parts, int n) {
    PartsSet(parts, n);
    return Build(id);
  }
};

class Numbered : public NumberedBase, public ::testing::WithParamInterface<Scheme> {
 protected:
  BadBlockMgr* BuildWith(const std::vector<Partition>& parts) {
    return NumberedBase::BuildWith(GetParam().id, parts, GetParam().partitions);
  }
};

// The reserves are 10, 5 and 96 blocks. The shifts tested below stay inside them, so no shortage
// is reported.
const std::vector<Partition> kLayout = {{0, 49, 40}, {50, 99, 45}, {100, 4095, 3900}};

TEST_P(Numbered, EachPartitionSkipsItsOwnBadBlocks) {
  Host().Ranges().SelectRange(1, 0, kDevBlocks, true);
  Host().Ranges().Commit();
  BadBlockMgr* s = BuildWith(kLayout);
  ASSERT_NE(s, nullptr) << LastText();
  // Only the data lengths remain: 0 to 39, 50 to 94 and 100 to 3999. The reserve blocks drop out
  // although the host selected the whole device.
  EXPECT_EQ(qmptest::ProgramRange(Host(), kDevBlocks), qmptest::Runs({{0, 39}, {50, 94}, {100, 3999}}));
  ASSERT_EQ(PowerUp(*s, {{}, {2}, {50, 60}, {4095}}), 0);
  // On index 2, logical 50 moves to 51, and 59 would reach 60, which is bad too, so it goes to 61.
  // From there the shift is two and 94 ends at 96. Logical 100 stays at 100 everywhere, as each
  // partition counts its own bad blocks only.
  struct Row {
    uint32_t logical;
    std::vector<uint32_t> phys;
  } rows[] = {
      {0, {0, 0, 0, 0}},       {2, {2, 3, 2, 2}},       {39, {39, 40, 39, 39}}, {50, {50, 50, 51, 50}},
      {59, {59, 59, 61, 59}},  {94, {94, 94, 96, 94}},  {100, {100, 100, 100, 100}},
      {4094, {4094, 4094, 4094, 4094}},
  };
  for (const Row& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << "logical " << r.logical;
  EXPECT_TRUE(Host().FailuresGet().empty());
  EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks);
  EXPECT_EQ(s->NumBlocksReadGet(), kDevBlocks);
  // 64 spare bytes on an 8-bit bus, no special-mark parameters: 3, 62 x 0, 15.
  ASSERT_EQ(s->HasSpecialBBmark(), 1);
  std::vector<uint16_t> table(64, 0);
  table[0] = 3;
  table[63] = 15;
  const uint16_t* got = s->GetSpecialBBmark();
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(std::vector<uint16_t>(got, got + 64), table);
  EXPECT_NE(Released(s).find(GetParam().dtor), std::string::npos);
}

TEST_P(Numbered, TheCodeTableKeepsTheFirstJobsMarkSettings) {
  // Both settings have to be there before the build, since that is when the table is filled.
  Host().ParamSet("Special BB Mark Valid", 1);
  Host().ParamSet("Bad Block Marker Offset", 5);
  BadBlockMgr* s = BuildWith(kLayout);
  ASSERT_NE(s, nullptr) << LastText();
  Host().ParamSet("Bad Block Marker Offset", 7);
  // The second Initialize runs with offset 7, but the entry stays at 5 and 7 remains 0: the
  // settings are not taken again for the same object.
  ASSERT_EQ(RunCode([&] { s->Initialize(); }), 0u) << LastText();
  const uint16_t* t = s->GetSpecialBBmark();
  EXPECT_EQ(t[0], 3);
  EXPECT_EQ(t[5], 3);
  EXPECT_EQ(t[7], 0);
}

TEST_P(Numbered, LayoutErrors) {
  char last[40];
  // Partitions are numbered from 1, so this is the last parameter of the last one. Removing it
  // shows that the scheme reads all the way to its own count.
  std::snprintf(last, sizeof last, "QMP Partition %d Length", GetParam().partitions);
  const std::vector<qmptest::LayoutRefusal> rows =
      qmptest::Refusals({{"the last parameter missing", kLayout, last, 553, std::string("Missing parameter: ") + last,
                          false},
                         {"an early parameter missing", kLayout, "QMP Partition 2 Start", 553,
                          "Missing parameter: QMP Partition 2 Start", false}},
                        qmptest::EndRefusals(10));
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // Setting the whole layout in every row also puts back the parameter that the row before
    // removed.
    PartsSet(r.parts, GetParam().partitions);
    if (r.removed) Host().ParamRemove(r.removed);
    // The scheme is constructed but not initialised, because some rows are refused at
    // initialisation and others only at mapping. RefusalCheck is told which by atMapping.
    BadBlockMgr* s = Constructed(GetParam().id);
    ASSERT_NE(s, nullptr);
    RefusalCheck(*s, r.atMapping, r.code, r.text);
    Released(s);
  }
}

INSTANTIATE_TEST_SUITE_P(Schemes, Numbered, ::testing::ValuesIn(kSchemes),
                         [](const ::testing::TestParamInfo<Scheme>& i) { return "id" + std::to_string(i.param.id); });

// ---- The 256 partitions and the UBI area ----

class Calvenor : public NumberedBase {
 protected:
  // Where each socket writes a logical block: its translated block, or
  // kNone when the socket gets no page data for it.
  std::vector<uint32_t> Placed(BadBlockMgr& s, uint32_t logical) {
    std::vector<uint32_t> phys = Translate(s, logical);
    // The window covers just the requested block, so the page request finds its image data
    // whatever the logical number is.
    ImageWindow w(logical, 1);
    PageAnswer a = PageGet(s, logical, 0, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    for (int k = 0; k < 4; ++k)
      if (!a.data[k]) phys[k] = kNone;
    return phys;
  }
};

TEST_F(Calvenor, TheUbiAreaNeitherReportsNorSpills) {
  // Partitions 1..256 all given: 1 is 0..119, 2 is 120..129 with no
  // reserve, 3 is 130..4095.
  const std::vector<Partition> parts = {{0, 119, 100}, {120, 129, 10}, {130, 4095, 100}};
  // Partition 2 has ten blocks for ten data blocks. With 125 bad on index 1, logical 128 takes 129
  // and nothing is left for 129. The first scheme goes on into 130, and the UBI one leaves the
  // block unwritten. It reports the shortage only in the last row, where the partition's start,
  // 120, lies before the area's start, 121.
  struct Row {
    const char* what;
    uint32_t id;
    uint32_t mtd1;  // kNone = not given
    bool reported;
    std::vector<uint32_t> last;  // where logical 129 is written per socket
  } rows[] = {
      {"calvenor", kCalvenor, kNone, true, {129, 130, 129, 129}},
      {"ubi from block 100", kUbi, 100, false, {129, kNone, 129, 129}},
      {"ubi without an area", kUbi, kNone, false, {129, kNone, 129, 129}},
      {"ubi from block 121", kUbi, 121, true, {129, kNone, 129, 129}},
  };
  Host().FailureAnswerSet(0);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Host().RecordsClear();
    const size_t before = Host().FailuresGet().size();
    // Must be set before the build and removed at the end of the row, since the next row may
    // depend on its absence.
    if (r.mtd1 != kNone) Host().ParamSet("MTD1 Start block", r.mtd1);
    BadBlockMgr* s = BuildWith(r.id, parts, 256);
    ASSERT_NE(s, nullptr) << LastText();
    ASSERT_EQ(PowerUp(*s, {{}, {125}, {}, {}}), 0);
    // The line counts partitions from 0, so partition 1 is the one from 120 to 129. Its SKT 3 is
    // the socket with index 1, which the failure record gives as mask 0x2.
    EXPECT_EQ(EventLogHas("Not enough blocks in partition 1 on SKT 3 \n"), r.reported);
    EXPECT_EQ(Host().FailuresGet().size(), before + (r.reported ? 1u : 0u));
    if (r.reported) {
      EXPECT_EQ(Host().FailuresGet().back(), (sim::SimHost::FailureRecord{AlgorithmTypes::READ, 0x2, 0, 1, 0}));
    }
    if (r.id == kCalvenor) {
      // The base page data: every socket gets the image.
      EXPECT_EQ(Translate(*s, 129), r.last);
    } else {
      EXPECT_EQ(Placed(*s, 129), r.last);
      EXPECT_EQ(Placed(*s, 128), (std::vector<uint32_t>{128, 129, 128, 128}));
    }
    // Partition 3 starts at its own first block on every socket. The shortage in partition 2 does
    // not push it up.
    EXPECT_EQ(Placed(*s, 130), (std::vector<uint32_t>{130, 130, 130, 130}));
    Released(s);
    Host().ParamRemove("MTD1 Start block");
  }
}

TEST_F(Calvenor, UbiChecksPagesAndWritesItsConsoleLines) {
  // The console shows these values in hexadecimal without a prefix. The second start block is left
  // out on purpose, and its line must then be absent.
  Host().ParamSet("MTD1 Start block", 0x64);
  Host().ParamSet("MTD3 Start block", 0x200);
  ose::DebugClear();
  BadBlockMgr* s = BuildWith(kUbi, {{0, 119, 100}, {120, 129, 10}}, 256);
  ASSERT_NE(s, nullptr) << LastText();
  const std::string console = ose::DebugText();
  for (const char* line : {"m_dwPad[2]=f7e\n", "PassCCCCC\nm_dwPad[0]=0\n", "m_MTD1_StartBLK=64\n",
                           "m_MTD3_StartBLK=200\n"})
    EXPECT_NE(console.find(line), std::string::npos) << line;
  EXPECT_EQ(console.find("m_MTD2_StartBLK"), std::string::npos);
  ASSERT_EQ(PowerUp(*s, {{}, {125}, {}, {}}), 0);
  ImageWindow w(0, 2);
  // The block and page limits are both exclusive: block 4096 and page 64 raise 40, while page 63
  // of block 1 is answered.
  struct Row {
    uint32_t block, page, code;
  } rows[] = {{kDevBlocks, 0, 40}, {0, kPagesPerBlk, 40}, {1, kPagesPerBlk - 1, 0}};
  for (const Row& r : rows) {
    uint8_t* data[4] = {};
    BadBlockMgr::DATA_MODE_E mode;
    EXPECT_EQ(RunCode([&] { s->PageDataGet(r.block, r.page, mode, data, w.Info()); }), r.code)
        << r.block << "/" << r.page;
    if (r.code) {
      EXPECT_EQ(LastText(), "");
    }
  }
}

TEST_F(Calvenor, UbiRefusesOtherMainAreaSizes) {
  // Only the 1024-word main area is refused. The smaller 512 and the larger sizes pass, so this is
  // no lower limit.
  struct Row {
    uint32_t mainWords, spareWords, code;
  } rows[] = {{1024, 32, 553}, {4096, 128, 0}, {8192, 256, 0}, {512, 16, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mainWords);
    PartsSet({{0, 99, 50}}, 256);
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.page_size = r.mainWords;
    p.spare_sz = r.spareWords;
    // Constructing apart from Initialize leaves an object to release even after a refusal.
    BadBlockMgr* s = Constructed(kUbi, p);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), r.code);
    if (r.code) {
      EXPECT_EQ(LastText(), "Page Size is not supported");
    }
    Released(s);
  }
}

// ---- A whole program job ----

TEST(CalvenorJob, TheUbiLayoutFitsThePoolAndLeavesUnmappedBlocksUnwritten) {
  sim::SimWorldConfig c;
  c.Param("Bad block handling type", kUbi);
  c.Param("MTD1 Start block", 4);
  qmptest::PartitionParamsEach(
      {{0, 3, 4}, {4, 7, 4}, {8, 4095, 4}}, [&](const char* name, uint32_t v) { c.Param(name, v); }, "QMP", 256);
  // Partition 2 has no reserve, so index 1 with block 5 bad has no place for image block 7.
  // Partition 3 has plenty, so index 2 only moves its blocks past 9. The area starts at block 4,
  // so the shortage on index 1 is not reported and the job goes on.
  testjob::StdNandJob job(c.FactoryBad(1, {5}).FactoryBad(2, {9}).Image(NumberedImage(12)));
  ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kProgram), 0)
      << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    // Each image byte read here is the image block number plus one, and these blocks lie before
    // both bad blocks, so all sockets agree.
    for (uint32_t b : {0u, 3u, 4u}) EXPECT_EQ(job.Dev(s).PageGet(b, 5)[0], b + 1) << "block " << b;
    // Socket index 1 moves blocks 5, 6 up by one and writes no image block 7.
    EXPECT_EQ(job.Dev(s).PageGet(6, 5)[0], s == 1 ? 6u : 7u);
    EXPECT_EQ(job.Dev(s).PageGet(7, 5)[0], s == 1 ? 7u : 8u);
    // Socket index 2 moves partition 3's blocks past its block 9.
    EXPECT_EQ(job.Dev(s).PageGet(10, 5)[0], s == 2 ? 10u : 11u);
    // Image block 11 moves to 12 on index 2. On the other sockets the data ends at 11, and 12 is
    // still erased.
    EXPECT_EQ(job.Dev(s).PageGet(12, 5)[0], s == 2 ? 12u : 0xFFu);
  }
  // The bad block itself must not be programmed at all, which the data alone would not prove.
  EXPECT_EQ(job.Dev(1).ProgramCountGet(5, 5), 0u);
  // Verify has to pass although index 1 never received image block 7: the missing page data leaves
  // that socket out of the comparison too.
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kVerify), 0);
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace
