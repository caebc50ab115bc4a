// "Skip with Partition style" (0x42): partitions in pages cut the program
// range, per-socket skip maps inside each partition, the special mark
// table, the refusals, and a whole job.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bbm/partition_skip/BBMgr_SkipMPF.h"
#include "tests/bbm/partition_skip/PartitionRangeFixture.h"
#include "tests/bbm/shared/SmpPartitions.h"

namespace {

using rangetest::Blocks;
using rangetest::Cat;
using rangetest::Codes;

constexpr uint32_t kId = 0x42;
constexpr uint32_t P = kPagesPerBlk;

using Pages = smptest::SmpPartition;  // pages

class SkipPartition : public rangetest::PartitionRangeFixture {
 protected:
  void PartitionsSet(const std::vector<Pages>& parts) { smptest::SmpPartitionsSet(Host(), parts); }
  BadBlockMgr *Make(const std::vector<Pages> &parts, BadBlockMgr::BB_SCHEME_PARAMS params) {
    PartitionsSet(parts);
    ProgramRangeFull();
    return Build(kId, params);
  }
  BadBlockMgr *Make(const std::vector<Pages> &parts) { return Make(parts, SchemeParams(&Host())); }
  void MarkParamsRemove() {
    for (const char *n : {"Special BB Mark Valid", "Bad Block Marker Offset", "Bad Block Mark Masks"})
      Host().ParamRemove(n);
  }
};

TEST_F(SkipPartition, RegistersAndReturnsItsHostMemory) {
  BadBlockMgr *s = Make({{0, 64 * P - 1, 64 * P}});
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = Skip with Partition style"));
  EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks);
  EXPECT_EQ(s->NumBlocksReadGet(), kDevBlocks);
  EXPECT_EQ(s->GetBadBlockMarkOffset(), 0u);
  EXPECT_GT(Host().MemLiveCount(), 0u);
  // A second initialisation keeps the maps and the mark table.
  const size_t live = Host().MemLiveCount();
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); })) << LastText();
  EXPECT_EQ(Host().MemLiveCount(), live);
  EXPECT_EQ(Released(s), "BBMgr_SkipMPF: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), 0u);
  EXPECT_EQ(Host().MemBadFreeCount(), 0u);
}

TEST_F(SkipPartition, PartitionsCutTheProgramRangeInOrder) {
  struct Row {
    const char *what;
    std::vector<Pages> parts;
    std::vector<uint32_t> removed;
  } rows[] = {
      {"3 data blocks of 64", {{0, 4095, 130}}, Cat(Blocks(63, 3), Blocks(64, 4095))},
      {"two full partitions with a gap",
       {{0, 64 * P - 1, 64 * P}, {128 * P, 192 * P - 1, 64 * P}},
       Cat(Blocks(64, 127), Blocks(192, 4095))},
      {"length of exactly the partition", {{0, 10 * P - 1, 10 * P}}, Blocks(10, 4095)},
      {"pages inside the blocks", {{5 * P + 3, 8 * P + 1, 1}}, Cat(Blocks(8, 6), Cat(Blocks(0, 4), Blocks(9, 4095)))},
      {"no partition", {}, Blocks(0, 4095)},
      {"length beyond the partition removes no tail", {{0, 2 * P - 1, 5 * P}}, Blocks(2, 4095)},
      {"to the device end", {{4000 * P, 4096 * P - 1, P}}, Cat(Blocks(4095, 4001), Blocks(0, 3999))},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    BadBlockMgr *s = Make(r.parts);
    ASSERT_NE(s, nullptr) << LastText();
    RemovedCheck(r.removed);
    Released(s);
  }
}

TEST_F(SkipPartition, EachSocketSkipsItsBadBlocksInsideThePartition) {
  // Blocks 10..29 with 15 data blocks, 40..49 with 10.
  BadBlockMgr *s = Make({{10 * P, 30 * P - 1, 15 * P}, {40 * P, 50 * P - 1, 10 * P}});
  ASSERT_NE(s, nullptr) << LastText();
  const std::vector<std::vector<uint32_t>> bad = {
      {},               // socket 0: 1:1
      {10},             // at the start: the whole partition shifts
      {3, 15, 16, 17},  // one below the partition, a run in the middle
      {29, 41},         // at the end of one, inside the other (too few blocks there)
  };
  ASSERT_EQ(PowerUp(*s, bad), 0);
  struct Row {
    uint32_t logical;
    std::vector<uint32_t> phys;
  } rows[] = {
      {10, {10, 11, 10, 10}}, {14, {14, 15, 14, 14}}, {15, {15, 16, 18, 15}}, {16, {16, 17, 19, 16}},
      {24, {24, 25, 27, 24}}, {28, {28, 29, 31, 28}}, {29, {29, 30, 32, 30}}, {40, {40, 40, 40, 40}},
      {41, {41, 41, 41, 42}}, {49, {49, 49, 49, 50}},
  };
  for (const Row &r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << "logical " << r.logical;
  // Outside every partition nothing is mapped.
  EXPECT_EQ(Translate(*s, 35), std::vector<uint32_t>(4, 0xFFFFFFFFu));
  EXPECT_TRUE(EventLogHas("Not enough blocks in partition 1 on DUT1 \n"));
  EXPECT_FALSE(EventLogHas("Not enough blocks in partition 0 on DUT1 \n"));
  ShortPartitionReported(1u << 3);
  // Past the map: error 40.
  uint32_t phys[4];
  EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(kDevBlocks, phys); }), 40u);
}

TEST_F(SkipPartition, AFrameworkRefusalKeepsThePreviousMaps) {
  BadBlockMgr *s = Make({{0, 20 * P - 1, 10 * P}});
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {5}, {}, {}}), 0);
  Host().FailureAnswerSet(0);
  EXPECT_NE(PowerUp(*s, {{0}, {}, {}, {}}), 0);
  EXPECT_TRUE(EventLogHas("Block 0 is bad on Skt4"));
  EXPECT_EQ(Translate(*s, 5), (std::vector<uint32_t>{5, 6, 5, 5}));
}

TEST_F(SkipPartition, MarkTable) {
  struct Row {
    const char *what;
    uint8_t bits;
    uint32_t mainWords;
    int valid, offset, masks;  // -1 = not given
    std::vector<std::pair<uint32_t, uint16_t>> codes;
  } rows[] = {
      {"8-bit large page", 8, 2048, -1, -1, -1, {{0, 3}}},
      {"8-bit 512-byte page", 8, 512, -1, -1, -1, {{0, 3}, {5, 3}}},
      {"8-bit 512-byte page, offset 7", 8, 512, 1, 7, -1, {{0, 3}, {5, 3}, {7, 3}}},
      {"8-bit masks ignored", 8, 2048, 1, 7, 2, {{0, 3}, {7, 3}}},
      {"offset without valid", 8, 2048, 0, 7, -1, {{0, 3}}},
      {"16-bit large page", 16, 1024, -1, -1, -1, {{0, 1}}},
      {"16-bit 256-word page", 16, 256, -1, -1, -1, {{0, 1}, {5, 1}}},
      {"16-bit high byte", 16, 1024, 1, 3, 2, {{0, 5}, {3, 5}}},
      {"16-bit low byte, small page", 16, 256, 1, 9, 1, {{0, 3}, {5, 3}, {9, 3}}},
      {"16-bit masks ignored while not valid", 16, 1024, 0, 3, 2, {{0, 1}}},
      {"16-bit other masks keep the word", 16, 1024, 1, 62, 7, {{0, 1}, {62, 1}}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    MarkParamsRemove();
    if (r.valid >= 0) Host().ParamSet("Special BB Mark Valid", static_cast<uint32_t>(r.valid));
    if (r.offset >= 0) Host().ParamSet("Bad Block Marker Offset", static_cast<uint32_t>(r.offset));
    if (r.masks >= 0) Host().ParamSet("Bad Block Mark Masks", static_cast<uint32_t>(r.masks));
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.dev_word_bits = r.bits;
    p.page_size = r.mainWords;
    BadBlockMgr *s = Make({}, p);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(Marks(*s), Codes(r.codes));
    Released(s);
  }
}

TEST_F(SkipPartition, Refusals) {
  struct Row {
    const char *what;
    std::vector<Pages> parts;
    std::string drop;  // parameter taken away
    uint8_t bits;
    int offset;
    uint32_t code;
    std::string text;
  } rows[] = {
      {"no count", {}, "SMP Partition Number", 8, -1, 553, "Missing parameter: SMP Partition Number"},
      {"no length",
       {{0, P - 1, P}, {P, 2 * P - 1, P}},
       "SMP Partition 2 Length",
       8,
       -1,
       553,
       "Missing parameter: SMP Partition 2 Length"},
      {"end past the device", {{0, 4097 * P, P}}, "", 8, -1, 553, "Partition End Address exceeds device size."},
      {"width", {}, "", 32, -1, 553, "device data width specified niether 16 nor 8!?"},
      {"offset on the end code", {}, "", 8, 63, 553, "Invalid setting for \"BB Marker Offset\""},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    MarkParamsRemove();
    PartitionsSet(r.parts);
    if (!r.drop.empty()) Host().ParamRemove(r.drop);
    if (r.offset >= 0) {
      Host().ParamSet("Special BB Mark Valid", 1);
      Host().ParamSet("Bad Block Marker Offset", static_cast<uint32_t>(r.offset));
    }
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.dev_word_bits = r.bits;
    InitializeRefused(kId, p, r.code, r.text);
  }
  // More than the tables hold.
  MarkParamsRemove();
  PartitionsSet(std::vector<Pages>(29, Pages{0, P - 1, P}));
  InitializeRefused(kId, SchemeParams(&Host()), 553, "SMP Partition Number 29 exceeds 28.");
}

TEST_F(SkipPartition, AnEndOnTheLastBlockPlusOneFailsTheMapping) {
  // Block 4096 passes the size check but is not a block of the device.
  BadBlockMgr *s = Make({{4000 * P, 4096 * P, P}});
  ASSERT_NE(s, nullptr) << LastText();
  EndOnTheDeviceSizeAsserts(*s);
}

TEST(SkipPartitionWholeJob, ProgramsEachPartitionsDataAroundABadBlock) {
  // Blocks 0..3 with 2 data blocks, 4..7 with 2.
  rangetest::TwoPartitionsAroundABadBlockRun(sim::SimWorldConfig()
                                                 .Param("Bad block handling type", kId)
                                                 .Param("SMP Partition Number", 2)
                                                 .Param("SMP Partition 1 Start", 0)
                                                 .Param("SMP Partition 1 End", 4 * P - 1)
                                                 .Param("SMP Partition 1 Length", 2 * P)
                                                 .Param("SMP Partition 2 Start", 4 * P)
                                                 .Param("SMP Partition 2 End", 8 * P - 1)
                                                 .Param("SMP Partition 2 Length", 2 * P - 5));
}

}  // namespace
