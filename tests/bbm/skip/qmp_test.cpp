// The Qualcomm-style base and the generic multi-partition scheme: the
// partition parameters and their errors, the narrowed program range, the
// per-socket block maps with their reserve check, and the mark table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/skip/BBMgr_GenericMPF.h"
#include "tests/bbm/shared/QmpPartitions.h"
#include "tests/bbm/shared/SchemeFixture.h"

namespace {

using qmptest::kNone;
using qmptest::Partition;

// Checks the Qualcomm base scheme and the multi-partition scheme built on it. A partition is given
// as first block, last block and number of data blocks; the difference between its size and its
// data is the reserve for bad blocks. Initialize reads the partitions and narrows the program
// range to their data, and each accepted bad-block report then rebuilds one map per socket,
// starting afresh at every partition. The partitions therefore have to be set before Build, and
// PowerUp has to run before Translate.
class Qmp : public SchemeFixture {
 protected:
  // Partitions 1.. as given, the rest of the 16 not used.
  void PartitionsSet(const std::vector<Partition>& parts) { qmptest::PartitionsSet(Host(), parts); }
  // The two-partition layout: 0..99 with 90 blocks of data, 100..4095 with 3900.
  void TwoPartitionsSet() { PartitionsSet({{0, 99, 90}, {100, 4095, 3900}}); }
};

// ---- "Qualcomm MSM6100 style" ----

TEST_F(Qmp, TheQualcommBaseIsTheSkipSchemeAndKeepsNothingPerImage) {
  BadBlockMgr* s = Build(0x6);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks - kBadMax);
  ASSERT_EQ(PowerUp(*s, {{1, 2}, {}, {4095}, {}}), 0);
  // Comes between the report and the translations to show that new image data leaves the maps as
  // they are.
  s->NewImageDataNotify();
  // Bad blocks 1 and 2 move logical 1 to 3 on index 0. The bad block 4095 on index 2 lies behind
  // every block translated here.
  EXPECT_EQ(Translate(*s, 1), (std::vector<uint32_t>{3, 1, 1, 1}));
  EXPECT_EQ(Translate(*s, 4055), (std::vector<uint32_t>{4057, 4055, 4055, 4055}));
  ose::DebugClear();
  m_built.clear();
  s->DeleteObj();
  EXPECT_EQ(ose::DebugText(), "BBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

// ---- "Generic Multiple Partition" ----

TEST_F(Qmp, TheProgramRangeIsCutToThePartitionsData) {
  struct Row {
    const char* what;
    std::vector<Partition> parts;
    std::vector<std::pair<uint32_t, uint32_t>> selected;  // inclusive runs
  } rows[] = {
      {"two partitions", {{0, 99, 90}, {100, 4095, 3900}}, {{0, 89}, {100, 3999}}},
      {"a gap below the first", {{10, 59, 50}, {60, 4095, 4036}}, {{10, 59}, {60, 4095}}},
      {"a single partition", {{200, 299, 1}}, {{200, 200}}},
      {"no partition", {}, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Selects everything again, since the scheme of the row before narrowed this range.
    Host().Ranges().SelectRange(1, 0, 4096, true);
    Host().Ranges().Commit();
    PartitionsSet(r.parts);
    BadBlockMgr* s = Build(0x74);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(qmptest::ProgramRange(Host(), kDevBlocks), qmptest::Runs(r.selected));
    // The counts stay at the full device, as the reserves lie inside the partitions.
    EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks);
    EXPECT_EQ(s->NumBlocksReadGet(), kDevBlocks);
    // The narrowed range ends with a commit, so it is in force once Initialize returns.
    EXPECT_EQ(Host().Calls().back(), "RangeUnitCommit()");
    Drop(s);
  }
}

// Logical blocks take a partition's good blocks in order, and a shift ends with the partition. On
// index 0, blocks 5 and 6 bad put logical 99 at 101, while logical 100 is back at 100. On index 1,
// block 100 bad moves 4094 to 4095, which is bad too, so it gets 4096, past the device. Such
// overruns concern the reserve; the data ends at 89 and 3999.
TEST_F(Qmp, EachSocketsPartitionTakesItsGoodBlocksInOrder) {
  TwoPartitionsSet();
  BadBlockMgr* s = Build(0x74);
  ASSERT_NE(s, nullptr) << LastText();
  // Index 0: two bad blocks in the middle of partition 1; 1: bad at the
  // first block of partition 2 and at the device's last block; 2: bad at
  // partition 1's last block; 3: none.
  ASSERT_EQ(PowerUp(*s, {{5, 6}, {100, 4095}, {99}, {}}), 0);
  struct Row {
    uint32_t logical;
    std::vector<uint32_t> phys;
  } rows[] = {
      {0, {0, 0, 0, 0}},
      {4, {4, 4, 4, 4}},
      {5, {7, 5, 5, 5}},
      {89, {91, 89, 89, 89}},
      {90, {92, 90, 90, 90}},  // the reserve, never programmed
      {98, {100, 98, 98, 98}},
      {99, {101, 99, 100, 99}},
      {100, {100, 101, 100, 100}},
      {101, {101, 102, 101, 101}},
      {3999, {3999, 4000, 3999, 3999}},
      {4094, {4094, 4096, 4094, 4094}},
      {4095, {4095, 4097, 4095, 4095}},
  };
  for (const Row& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << "logical " << r.logical;

  // The next power-up's report rebuilds the maps.
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {50}}), 0);
  EXPECT_EQ(Translate(*s, 5), (std::vector<uint32_t>{5, 5, 5, 5}));
  EXPECT_EQ(Translate(*s, 50), (std::vector<uint32_t>{50, 50, 50, 51}));
}

// Logical blocks below the first partition and above the last give kNone on all sockets, with or
// without bad blocks.
TEST_F(Qmp, BlocksOutsideEveryPartitionHaveNoPhysicalBlock) {
  PartitionsSet({{100, 199, 90}});
  BadBlockMgr* s = Build(0x74);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{150}, {}, {}, {}}), 0);
  EXPECT_EQ(Translate(*s, 99), (std::vector<uint32_t>(4, kNone)));
  EXPECT_EQ(Translate(*s, 200), (std::vector<uint32_t>(4, kNone)));
  EXPECT_EQ(Translate(*s, 150), (std::vector<uint32_t>{151, 150, 150, 150}));
}

TEST_F(Qmp, PagesAreTheImagesBytes) {
  TwoPartitionsSet();
  BadBlockMgr* s = Build(0x74);
  ASSERT_NE(s, nullptr);
  ExpectImagePages(*s, 100, 0);
  ExpectImagePages(*s, 4094, 63);
}

// Partition 0 has 100 blocks and 90 of data, so a reserve of 10. Ten bad blocks, 10 to 19, put the
// last data block 89 at 99, exactly the partition's end. An eleventh fails the socket, but PowerUp
// still returns 0 and the socket is mapped.
TEST_F(Qmp, ASocketWithoutEnoughReserveIsFailedAndStillMapped) {
  TwoPartitionsSet();
  BadBlockMgr* s = Build(0x74);
  ASSERT_NE(s, nullptr);
  std::vector<uint32_t> eleven;
  for (uint32_t b = 10; b < 21; ++b) eleven.push_back(b);
  std::vector<uint32_t> ten(eleven.begin(), eleven.end() - 1);
  Host().FailureAnswerSet(0);  // the answer is not used
  ASSERT_EQ(PowerUp(*s, {ten, eleven, {}, {}}), 0);
  EXPECT_TRUE(InEventLog("Not enough blocks in partition 0 on DUT3 \n"));
  EXPECT_FALSE(InEventLog("Not enough blocks in partition 0 on DUT4 \n")) << "ten bad blocks fit a reserve of ten";
  ASSERT_EQ(Host().FailuresGet().size(), 1u);
  // Mask 0x2 is socket index 1, which the log calls DUT3.
  EXPECT_EQ(Host().FailuresGet()[0], (sim::SimHost::FailureRecord{AlgorithmTypes::READ, 0x2, 0, 1, 0}));
  // The last logical blocks run on past the partition's end.
  EXPECT_EQ(Translate(*s, 89)[0], 99u);
  // With 10 to 20 bad, logical 10 starts at 21, so logical 99 ends at 110.
  EXPECT_EQ(Translate(*s, 99)[1], 110u);

  // A bad block in the second partition is counted there, not in the first.
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {20, 4000, 4001}}), 0);
  EXPECT_EQ(Host().FailuresGet().size(), 1u);
}

// A bad block 0 is turned down before the scheme maps anything, so logical 5 keeps the block 6 it
// got from the first report.
TEST_F(Qmp, TheFrameworksRefusalLeavesTheMapsAlone) {
  TwoPartitionsSet();
  BadBlockMgr* s = Build(0x74);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(PowerUp(*s, {{5}, {}, {}, {}}), 0);
  Host().FailureAnswerSet(0);
  EXPECT_EQ(PowerUp(*s, {{0}, {}, {}, {}}), 1);
  EXPECT_TRUE(InEventLog("Block 0 is bad on Skt4"));
  EXPECT_EQ(Translate(*s, 5)[0], 6u) << "maps of the last accepted report";
}

// Initialize checks the numbers as signed values and accepts an end equal to the block count; the
// stricter test, end below 4096, comes with the first mapping. An end of 4097 thus fails with 553
// and 4096 with assert code 32. The data check uses start plus length: 4000 + 97 is 4097, one too
// many. The end of an unused partition is checked too.
TEST_F(Qmp, PartitionErrors) {
  struct Row {
    const char* what;
    std::vector<Partition> parts;
    const char* removed;  // a parameter the host does not know
    uint32_t code;
    std::string text;
    bool atMapping;  // raised by the first mapping, not by Initialize
  } rows[] = {
      {"a missing parameter", {{0, 99, 90}}, "QMP Partition 7 Length", 553, "Missing parameter: QMP Partition 7 Length",
       false},
      {"a missing start", {{0, 99, 90}}, "QMP Partition 1 Start", 553, "Missing parameter: QMP Partition 1 Start", false},
      {"end beyond the device", {{0, 4097, 90}}, nullptr, 553, "Partition End Address exceeds device size.", false},
      {"end of an unused partition beyond the device", {{0, 99, 90}, {kNone, 5000, 0}}, nullptr, 553,
       "Partition End Address exceeds device size.", false},
      {"a negative start", {{0x80000000u, 99, 0}}, nullptr, 553, "Partition Start Address is invalid value.", false},
      {"a start beyond the device", {{4097, 99, 0}}, nullptr, 553, "Partition Start Address is invalid value.", false},
      {"data beyond the device", {{4000, 4095, 97}}, nullptr, 553, "Partition Length is invalid value.", false},
      {"a negative data end", {{0, 99, 0x80000000u}}, nullptr, 553, "Partition Length is invalid value.", false},
      {"end at the device's block count", {{0, 4096, 90}}, nullptr, 32, "assert failed: endPart<m_dev_blocks", true},
      {"no end on a used partition", {{0, kNone, 90}}, nullptr, 32, "assert failed: endPart<m_dev_blocks", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    PartitionsSet(r.parts);
    // Has to follow PartitionsSet, which would put the parameter back; for the same reason the
    // next row starts complete.
    if (r.removed) Host().ParamRemove(r.removed);
    m_params = SchemeParams(&Host());
    // Constructed directly and initialized apart, so that the raised code can be compared.
    BadBlockMgr* s = Keep(BBMgr_GenericMPF::Construct(&m_params));
    uint32_t code = RunCode([&] { s->Initialize(); });
    // These rows must pass Initialize first; only the report and its notification bring out the
    // error.
    if (r.atMapping) {
      ASSERT_EQ(code, 0u) << LastText();
      code = RunCode([&] {
        Report(*s, {{}, {}, {}, {}});
        s->BadBlocksReadNotify();
      });
    }
    EXPECT_EQ(code, r.code);
    EXPECT_EQ(LastText(), r.text);
    Drop(s);
  }
  // An end at the device's last block is accepted.
  PartitionsSet({{0, 4095, 4096}});
  BadBlockMgr* s = Build(0x74);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
}

// The failing Initialize leaves the negative start it read in the scheme, and a mapping tried
// afterwards stops at the assert, code 32, instead of using it as a block number.
TEST_F(Qmp, ANegativeStartLeftFromAnEarlierInitializeStopsTheMapping) {
  TwoPartitionsSet();
  BadBlockMgr* s = Build(0x74);
  ASSERT_NE(s, nullptr);
  PartitionsSet({{0x80000000u, 99, 0}});
  EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
  EXPECT_EQ(RunCode([&] {
              Report(*s, {{}, {}, {}, {}});
              s->BadBlocksReadNotify();
            }),
            32u);
  EXPECT_EQ(LastText(), "assert failed: logBlock>=0");
}

// The table depends on the bus width and the flag on the page size. Main sizes are in words, so
// 512 at 8 bits and 256 at 16 bits are both 512 bytes and set the flag; with 2048 words it is 0,
// but the table is still there.
TEST_F(Qmp, TheMarkTableSuitsSmallPagesAndTheBusWidth) {
  struct Row {
    uint8_t bits;
    uint32_t main, spare;
    int has;
    std::vector<uint16_t> table;
  } rows[] = {
      {8, 512, 16, 1, {3, 0, 0, 0, 0, 3, 15}},
      {16, 256, 8, 1, {1, 0, 0, 0, 0, 1, 15}},
      {8, 2048, 64, 0, {3, 0, 0, 0, 0, 3, 15}},
      {16, 2048, 64, 0, {1, 0, 0, 0, 0, 1, 15}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(r.bits) << "-bit, " << r.main << " words");
    PartitionsSet({{0, 99, 90}});
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.dev_word_bits = r.bits;
    p.page_size = r.main;
    p.spare_sz = r.spare;
    BadBlockMgr* s = Build(0x74, p);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(s->HasSpecialBBmark(), r.has);
    ASSERT_NE(s->GetSpecialBBmark(), nullptr);
    EXPECT_EQ(std::vector<uint16_t>(s->GetSpecialBBmark(), s->GetSpecialBBmark() + 7), r.table);
    // Built once: a later Initialize keeps it.
    uint16_t* table = s->GetSpecialBBmark();
    ASSERT_TRUE(Host().Run([&] { s->Initialize(); }));
    // The same address, not just the same contents: the table is not allocated a second time.
    EXPECT_EQ(s->GetSpecialBBmark(), table);
    Drop(s);
  }
}

// The two shortages are treated differently: without a map Initialize raises 553, without the
// table it succeeds and GetSpecialBBmark returns null.
TEST_F(Qmp, WithoutHostMemoryTheMapsRefuseAndTheTableIsLeftOut) {
  PartitionsSet({{0, 99, 90}});
  m_params = SchemeParams(&Host());
  BadBlockMgr* s = Keep(BBMgr_GenericMPF::Construct(&m_params));
  Host().MemFailSet(2);  // the third map
  EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
  EXPECT_EQ(LastText(), "No enough memory for the partition block maps");
  Drop(s);

  // Maps complete, the table's memory refused: no table and no error.
  Host().MemFailSet(0);
  BadBlockMgr* t = Keep(BBMgr_GenericMPF::Construct(&m_params));
  // Four allocations succeed, one map per socket, and the fifth, the table, is refused.
  Host().MemFailSet(4);
  ASSERT_EQ(RunCode([&] { t->Initialize(); }), 0u) << LastText();
  EXPECT_EQ(t->GetSpecialBBmark(), nullptr);
}

// A width of 32 ends Initialize with an error, as there is a mark table for 8 and 16 bits.
TEST_F(Qmp, OtherBusWidthsAreRefused) {
  PartitionsSet({{0, 99, 90}});
  BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
  p.dev_word_bits = 32;
  m_params = p;
  BadBlockMgr* s = Keep(BBMgr_GenericMPF::Construct(&m_params));
  EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
  EXPECT_EQ(LastText(), "device data width specified niether 16 nor 8!?");
}

TEST_F(Qmp, InitializeNamesTheBuildAndTheDestructorReturnsTheHostsMemory) {
  TwoPartitionsSet();
  const size_t before = Host().MemLiveCount();
  BadBlockMgr* s = Build(0x74);
  ASSERT_NE(s, nullptr);
  // rfind with position 0 tests for a prefix, so the text after "built on" may change from build
  // to build.
  EXPECT_EQ(Host().EventLog()[1].rfind("Generic Multiple Partition was built on ", 0), 0u);
  EXPECT_EQ(Host().MemLiveCount(), before + 5) << "four maps and the table";
  // Keeps the lines written while building out of the destructor text compared below.
  ose::DebugClear();
  m_built.clear();
  s->DeleteObj();
  EXPECT_EQ(ose::DebugText(),
            "BBMgr_GenericMPF: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), before);
  // The live count alone would not show a wrong free, so bad frees are checked separately.
  EXPECT_EQ(Host().MemBadFreeCount(), 0u);
}

}  // namespace
