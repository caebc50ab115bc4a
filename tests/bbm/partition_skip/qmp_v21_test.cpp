// "Qualcomm Multiple Partition v2.1" and its two registrations: partitions
// in blocks behind a data offset cut the program range, per-socket skip
// maps, the mark table from "BB Mark position", the refusals, and a whole
// job.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bbm/partition_skip/BBMgr_QualcommMPF_21.h"
#include "tests/bbm/partition_skip/PartitionRangeFixture.h"
#include "tests/bbm/partition_skip/QmpV21Fixture.h"

namespace {

using rangetest::Blocks;
using rangetest::Cat;
using rangetest::Codes;

constexpr uint32_t kId = 0x73;
constexpr uint32_t kBlockWords = qmpv21test::kBlockWords;
constexpr uint32_t kUnused = qmpv21test::kUnused;
const std::vector<uint32_t> kNone(4, 0xFFFFFFFFu);

using Part = qmpv21test::Part;

class QmpV21 : public qmpv21test::QmpV21Fixture {
 protected:
  BadBlockMgr *Make(const std::vector<Part> &parts, uint32_t offset = 0, uint32_t id = kId,
                    BadBlockMgr::BB_SCHEME_PARAMS params = SchemeParams(nullptr)) {
    return QmpV21Fixture::Make(parts, offset, id, params);
  }
};

TEST_F(QmpV21, ThreeRegistrationsBuildTheSameScheme) {
  const struct {
    uint32_t id;
    const char *name;
  } rows[] = {
      {0x73, "Qualcomm Multiple Partition v2.1"}, {0x10A, "QMP v2.1 Enhance"}, {0x125, "QMP with Partial OOB Region"}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    BadBlockMgr *s = Make({{0, 9, 8}}, 0, r.id);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_TRUE(EventLogHas(std::string("Bad blocking scheme = ") + r.name));
    EXPECT_NE(dynamic_cast<BBMgr_QualcommMPF_21 *>(s), nullptr);
    EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks);
    EXPECT_EQ(s->NumBlocksReadGet(), kDevBlocks);
    EXPECT_EQ(Released(s),
              "BBMgr_QualcommMPF_21: dtor\nBBMgr_Qualcomm: "
              "dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(Host().MemLiveCount(), 0u);
    EXPECT_EQ(Host().MemBadFreeCount(), 0u);
  }
}

TEST_F(QmpV21, PartitionsAndOffsetCutTheProgramRange) {
  struct Row {
    const char *what;
    std::vector<Part> parts;
    uint32_t offsetBlocks;
    std::vector<uint32_t> removed;
  } rows[] = {
      {"two partitions", {{0, 9, 8}, {10, 19, 8}}, 0, Cat(Blocks(8, 9), Blocks(18, 4095))},
      {"offset of two blocks",
       {{0, 9, 8}, {10, 19, 8}},
       2,
       Cat(Blocks(0, 1), Cat(Blocks(0, 1), Cat(Blocks(10, 11), Blocks(20, 4095))))},
      {"an unused partition opens no window", {{kUnused, 0, 5}, {10, 19, 8}}, 0, Cat(Blocks(0, 9), Blocks(18, 4095))},
      {"full length", {{0, 4095, 4096}}, 0, {}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    BadBlockMgr *s = Make(r.parts, r.offsetBlocks * kBlockWords);
    ASSERT_NE(s, nullptr) << LastText();
    RemovedCheck(r.removed);
    Released(s);
  }
}

TEST_F(QmpV21, EachSocketSkipsItsBadBlocksInsideUsedPartitions) {
  BadBlockMgr *s = Make({{0, 9, 8}, {10, 19, 8}, {kUnused, 30, 2}});
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{3}, {}, {2, 3, 4}, {19}}), 0);
  struct Row {
    uint32_t logical;
    std::vector<uint32_t> phys;
  } rows[] = {
      {2, {2, 2, 5, 2}},      {3, {4, 3, 6, 3}},      {7, {8, 7, 10, 7}},     {9, {10, 9, 12, 9}},
      {10, {10, 10, 10, 10}}, {18, {18, 18, 18, 18}}, {19, {19, 19, 19, 20}}, {20, kNone},
  };
  for (const Row &r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << "logical " << r.logical;
  EXPECT_TRUE(EventLogHas("Not enough blocks in partition 0 on DUT2 \n"));
  ShortPartitionReported(1u << 2);
  uint32_t phys[4];
  EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(kDevBlocks, phys); }), 40u);
}

TEST_F(QmpV21, AnOffsetPutsTheDataFromTheStartBlockUp) {
  // Offset 2: logical 12..16 hold partition data and land from block 10 up.
  BadBlockMgr *s = Make({{10, 19, 5}}, 2 * kBlockWords);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {11}, {}, {9}}), 0);
  EXPECT_EQ(Translate(*s, 10), (std::vector<uint32_t>{8, 8, 8, 8}));
  EXPECT_EQ(Translate(*s, 11), (std::vector<uint32_t>{9, 9, 9, 9})) << "a bad block below the start is not skipped";
  EXPECT_EQ(Translate(*s, 12), (std::vector<uint32_t>{10, 10, 10, 10}));
  EXPECT_EQ(Translate(*s, 13), (std::vector<uint32_t>{11, 12, 11, 11}));
  EXPECT_EQ(Translate(*s, 16), (std::vector<uint32_t>{14, 15, 14, 14}));
}

TEST_F(QmpV21, AFrameworkRefusalKeepsThePreviousMaps) {
  BadBlockMgr *s = Make({{0, 20, 10}});
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {5}, {}, {}}), 0);
  Host().FailureAnswerSet(0);
  EXPECT_NE(PowerUp(*s, {{0}, {}, {}, {}}), 0);
  EXPECT_EQ(Translate(*s, 5), (std::vector<uint32_t>{5, 6, 5, 5}));
}

TEST_F(QmpV21, MarkTable) {
  struct Row {
    const char *what;
    uint8_t bits;
    uint32_t mainWords;
    int position;  // -1 = not given
    std::vector<std::pair<uint32_t, uint16_t>> codes;
  } rows[] = {
      {"8-bit large page", 8, 2048, -1, {{0, 3}}},
      {"8-bit large page, position 5", 8, 2048, 5, {{0, 3}, {5, 3}}},
      {"8-bit 512-byte page", 8, 512, -1, {{5, 3}}},
      {"8-bit 512-byte page, position 0", 8, 512, 0, {{0, 3}, {5, 3}}},
      {"8-bit last position", 8, 2048, 62, {{0, 3}, {62, 3}}},
      {"16-bit position 11", 16, 1024, 11, {{0, 1}, {5, 1}}},
      {"16-bit 512-word page keeps position 0", 16, 512, -1, {{0, 1}}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    Host().ParamRemove("BB Mark position");
    if (r.position >= 0) Host().ParamSet("BB Mark position", static_cast<uint32_t>(r.position));
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(nullptr);
    p.dev_word_bits = r.bits;
    p.page_size = r.mainWords;
    BadBlockMgr *s = Make({{0, 9, 8}}, 0, kId, p);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(Marks(*s), Codes(r.codes));
    Released(s);
  }
  // A second initialisation keeps the first table.
  Host().ParamSet("BB Mark position", 5);
  BadBlockMgr *s = Make({{0, 9, 8}});
  ASSERT_NE(s, nullptr) << LastText();
  Host().ParamSet("BB Mark position", 9);
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); })) << LastText();
  EXPECT_EQ(Marks(*s), Codes({{0, 3}, {5, 3}}));
}

TEST_F(QmpV21, Refusals) {
  struct Row {
    const char *what;
    std::vector<Part> parts;
    uint32_t offset;
    std::string drop;
    uint8_t bits;
    int position;
    std::string text;
  } rows[] = {
      {"no partitions", {}, 0, "QMP Data Offset", 8, -1, "Image Error: Number of Partitions set to 0."},
      {"no count", {{0, 9, 8}}, 0, "QMP Max Partitions", 8, -1, "Missing parameter: QMP Max Partitions"},
      {"no offset", {{0, 9, 8}}, 0, "QMP Data Offset", 8, -1, "Missing parameter: QMP Data Offset"},
      {"no length",
       {{0, 9, 8}, {10, 19, 8}},
       0,
       "QMP Partition 1 Length",
       8,
       -1,
       "Missing parameter: QMP Partition 1 Length"},
      {"offset of 1.5 blocks",
       {{0, 9, 8}},
       kBlockWords + kBlockWords / 2,
       "",
       8,
       -1,
       "This algorithm only supports data beginning at a block offset."},
      {"end past the device", {{0, 4097, 8}}, 0, "", 8, -1, "Partition End Address exceeds device size."},
      {"width", {{0, 9, 8}}, 0, "", 32, -1, "device data width specified niether 16 nor 8!?"},
      {"8-bit position on the end code", {{0, 9, 8}}, 0, "", 8, 63, "Invalid setting for \"BB Mark position\""},
      {"16-bit position on the end code", {{0, 9, 8}}, 0, "", 16, 126, "Invalid setting for \"BB Mark position\""},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    Host().ParamRemove("BB Mark position");
    if (r.position >= 0) Host().ParamSet("BB Mark position", static_cast<uint32_t>(r.position));
    PartitionsSet(r.parts, r.offset);
    if (!r.drop.empty()) Host().ParamRemove(r.drop);
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.dev_word_bits = r.bits;
    InitializeRefused(kId, p, 553, r.text);
  }
}

TEST_F(QmpV21, APartitionCountBeyondTheDeviceIsRefusedBeforeAnyTable) {
  const struct {
    uint32_t count;
    std::string text;
  } rows[] = {{0xFFFFFFFFu, "QMP Max Partitions 4294967295 exceeds 4096."},
              {kDevBlocks + 1, "QMP Max Partitions 4097 exceeds 4096."},
              // As many as the device has blocks: read until the first one missing.
              {kDevBlocks, "Missing parameter: QMP Partition 1 Start"}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.count);
    PartitionsSet({{0, 9, 8}}, 0);
    Host().ParamSet("QMP Max Partitions", r.count);
    InitializeRefused(kId, SchemeParams(&Host()), 553, r.text);
  }
}

TEST_F(QmpV21, AnEndOnTheDeviceSizeFailsTheMapping) {
  BadBlockMgr *s = Make({{4000, 4096, 8}});
  ASSERT_NE(s, nullptr) << LastText();
  EndOnTheDeviceSizeAsserts(*s);
}

TEST(QmpV21WholeJob, ProgramsEachPartitionsDataAroundABadBlock) {
  rangetest::TwoPartitionsAroundABadBlockRun(qmpv21test::TwoPartitionsJob(kId));
}

}  // namespace
