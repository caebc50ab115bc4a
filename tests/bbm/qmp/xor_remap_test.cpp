// The XOR-remapping partition scheme: the processor's numbering per device
// size, partitions skipped in that numbering and translated back, the
// shortage report, the parameter errors, and its registration.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "bbm/qmp/BBMgr_KD410_Broadcom.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/NumberedImage.h"
#include "tests/bbm/shared/QmpPartitions.h"
#include "tests/bbm/shared/SchemeFixture.h"

namespace {

using qmptest::Partition;
using qmptest::Runs;

// For 128 KiB blocks the window flips fixed bits of the block number.
uint32_t XorMaskOf(uint32_t devBlocks) { return devBlocks <= 1024 ? 0x3E0 : devBlocks <= 2048 ? 0x7E0 : 0xFE0; }

// A partition laid out in the processor's view, worked out from scratch:
// the logical blocks Start .. End take the good positions from Start on in
// order, a position p being device block p ^ mask.
std::vector<uint32_t> ReferenceMap(const Partition& part, const std::set<uint32_t>& bad, uint32_t mask) {
  std::vector<uint32_t> out;
  for (uint32_t pos = part.start; out.size() < part.end - part.start + 1; ++pos)
    if (!bad.count(pos ^ mask)) out.push_back(pos ^ mask);
  return out;
}

class XorRemap : public SchemeFixture {
 protected:
  BBMgr_KD410_Broadcom* BuildWith(const std::vector<Partition>& parts, uint32_t devBlocks = kDevBlocks) {
    qmptest::PartitionsSet(Host(), parts);
    return static_cast<BBMgr_KD410_Broadcom*>(Build(0x56, SchemeParams(&Host(), devBlocks)));
  }
};

TEST_F(XorRemap, ThePositionOfABlockFlipsTheWindowBitsOfEachDeviceSize) {
  struct Row {
    uint32_t devBlocks;
    const char* debugLine;
  } rows[] = {
      {4096, "m_dev_blocks = 4096, m_dwStartOffset = 0x   0\n"},
      {2048, "m_dev_blocks = 2048, m_dwStartOffset = 0x10000000\n"},
      {1024, "m_dev_blocks = 1024, m_dwStartOffset = 0x18000000\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.devBlocks);
    ose::DebugClear();
    BBMgr_KD410_Broadcom* s = BuildWith({{0, r.devBlocks - 1, r.devBlocks}}, r.devBlocks);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_NE(ose::DebugText().find(r.debugLine), std::string::npos) << ose::DebugText();
    const uint32_t mask = XorMaskOf(r.devBlocks);
    for (uint32_t b = 0; b < r.devBlocks; ++b) {
      ASSERT_EQ(s->XorPositionGet(b), b ^ mask) << "block " << b;
      ASSERT_EQ(s->XorBlockGet(b ^ mask), b) << "block " << b;
    }
    Drop(s);
  }
}

TEST_F(XorRemap, PartitionsSkipBadBlocksInTheProcessorsNumbering) {
  struct Row {
    const char* what;
    std::vector<Partition> parts;
    std::vector<std::vector<uint32_t>> bad;  // per socket index
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> spot;  // logical -> the four blocks
  } rows[] = {
      {"no bad blocks",
       {{0, 4095, 4096}},
       {{}, {}, {}, {}},
       {{0, {4064, 4064, 4064, 4064}}, {31, {4095, 4095, 4095, 4095}}, {32, {4032, 4032, 4032, 4032}},
        {4064, {0, 0, 0, 0}}}},
      {"the first position bad on one socket",
       {{0, 4095, 4000}},
       {{4064}, {}, {}, {}},
       {{0, {4065, 4064, 4064, 4064}}, {1, {4066, 4065, 4065, 4065}}}},
      // Listed 1 and 4064 are positions 4065 and 0: sorted before mapping.
      {"bad at both ends of the device",
       {{0, 4095, 4000}},
       {{1, 4064}, {4095}, {}, {2000, 2001}},
       {{0, {4065, 4064, 4064, 4064}}, {30, {4095, 4094, 4094, 4094}}}},
      {"two partitions, bad blocks in the middle and at the end",
       {{0, 99, 90}, {100, 4095, 3900}},
       {{100 ^ 0xFE0, 4095 ^ 0xFE0}, {}, {99 ^ 0xFE0, 100 ^ 0xFE0}, {}},
       {{99, {99 ^ 0xFE0, 99 ^ 0xFE0, 101 ^ 0xFE0, 99 ^ 0xFE0}},
        {100, {101 ^ 0xFE0, 100 ^ 0xFE0, 101 ^ 0xFE0, 100 ^ 0xFE0}}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    BBMgr_KD410_Broadcom* s = BuildWith(r.parts);
    ASSERT_NE(s, nullptr) << LastText();
    ASSERT_EQ(PowerUp(*s, r.bad), 0);
    for (const auto& spot : r.spot) EXPECT_EQ(Translate(*s, spot.first), spot.second) << "logical " << spot.first;
    // Every logical block of every partition, against the reference.
    for (int k = 0; k < 4; ++k) {
      const std::set<uint32_t> bad(r.bad[k].begin(), r.bad[k].end());
      for (const Partition& part : r.parts) {
        const std::vector<uint32_t> expect = ReferenceMap(part, bad, 0xFE0);
        for (uint32_t l = part.start; l <= part.end; ++l)
          ASSERT_EQ(Translate(*s, l)[k], expect[l - part.start]) << "socket index " << k << " logical " << l;
      }
    }
    EXPECT_TRUE(Host().FailuresGet().empty());
    Drop(s);
  }
}

TEST_F(XorRemap, ASmallerDeviceUsesItsOwnWindowOffset) {
  BBMgr_KD410_Broadcom* s = BuildWith({{0, 2047, 2000}}, 2048);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{2016}, {}, {}, {5}}), 0);  // positions 0 and 5 ^ 0x7E0
  EXPECT_EQ(Translate(*s, 0), (std::vector<uint32_t>{2017, 2016, 2016, 2016}));
  EXPECT_EQ(Translate(*s, 5 ^ 0x7E0), (std::vector<uint32_t>{((5 ^ 0x7E0) + 1) ^ 0x7E0, 5, 5, 6}));
  Drop(s);
}

TEST_F(XorRemap, AShortPartitionIsReportedAndStillMapped) {
  // Partition 2 = positions 100..109 with Length 8: three bad positions on
  // socket index 1 leave a reserve of two too small.
  BBMgr_KD410_Broadcom* s = BuildWith({{0, 99, 90}, {100, 109, 8}, {110, 4095, 3900}});
  ASSERT_NE(s, nullptr) << LastText();
  Host().FailureAnswerSet(0);  // not used
  ASSERT_EQ(PowerUp(*s, {{}, {100 ^ 0xFE0, 101 ^ 0xFE0, 105 ^ 0xFE0}, {}, {}}), 0);
  EXPECT_TRUE(InEventLog("Not enough blocks in partition 1 on DUT3 \n"));
  ASSERT_EQ(Host().FailuresGet().size(), 1u);
  EXPECT_EQ(Host().FailuresGet()[0], (sim::SimHost::FailureRecord{AlgorithmTypes::READ, 0x2, 0, 1, 0}));
  // The last logical block runs past End into the next positions.
  EXPECT_EQ(Translate(*s, 109)[1], 112u ^ 0xFE0);
  EXPECT_EQ(Translate(*s, 100)[1], 102u ^ 0xFE0);

  // Two bad positions fit: no second report.
  ASSERT_EQ(PowerUp(*s, {{}, {100 ^ 0xFE0, 101 ^ 0xFE0}, {}, {}}), 0);
  EXPECT_EQ(Host().FailuresGet().size(), 1u);
  Drop(s);
}

TEST_F(XorRemap, ARefusedDeviceGetsNoMaps) {
  BBMgr_KD410_Broadcom* s = BuildWith({{0, 4095, 4000}});
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  Host().FailureAnswerSet(0);  // stop
  ASSERT_EQ(PowerUp(*s, {{0x7E0}, {}, {0}, {}}), 1);  // block 0 bad on socket index 2
  EXPECT_TRUE(InEventLog("Block 0 is bad on Skt2"));
  // The maps of the earlier power-up stay.
  EXPECT_EQ(Translate(*s, 0), (std::vector<uint32_t>{4064, 4064, 4064, 4064}));
  Drop(s);
}

TEST_F(XorRemap, PartitionErrors) {
  const std::vector<qmptest::LayoutRefusal> rows =
      qmptest::Refusals(qmptest::Refusals({{"a missing parameter", {{0, 99, 90}}, "QMP Partition 3 Length", 553,
                                            "Missing parameter: QMP Partition 3 Length", false}},
                                          qmptest::EndRefusals(90)),
                        qmptest::OrderRefusals());
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    qmptest::PartitionsSet(Host(), r.parts);
    if (r.removed) Host().ParamRemove(r.removed);
    m_params = SchemeParams(&Host());
    BadBlockMgr* s = Keep(BBMgr_KD410_Broadcom::Construct(&m_params));
    RefusalCheck(*s, r.atMapping, r.code, r.text);
    Drop(s);
  }
}

TEST_F(XorRemap, RegistrationRangeAndPagesAsTheQualcommScheme) {
  Host().Ranges().SelectRange(1, 0, kDevBlocks, true);
  Host().Ranges().Commit();
  const size_t before = Host().MemLiveCount();
  BBMgr_KD410_Broadcom* s = BuildWith({{0, 99, 90}, {100, 4095, 3900}});
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(InEventLog("Bad blocking scheme = BroadCom XOR Remapping"));
  EXPECT_EQ(qmptest::ProgramRange(Host(), kDevBlocks), Runs({{0, 89}, {100, 3999}}));
  EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks);
  EXPECT_EQ(s->NumBlocksReadGet(), kDevBlocks);
  EXPECT_EQ(s->HasSpecialBBmark(), 0);
  EXPECT_EQ(s->GetSpecialBBmark(), nullptr);
  EXPECT_EQ(Host().MemLiveCount(), before + 8) << "four maps and four remapped lists";
  ExpectImagePages(*s, 100, 5);
  ose::DebugClear();
  m_built.clear();
  s->DeleteObj();
  EXPECT_EQ(ose::DebugText(),
            "BBMgr_KD410_Broadcom: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), before);
  EXPECT_EQ(Host().MemBadFreeCount(), 0u);
}

}  // namespace

namespace {

// ---- A whole program job ----

TEST(XorRemapJob, TheImageLandsOnThePermutedBlocksAroundEachSocketsBadBlocks) {
  sim::SimWorldConfig c;
  c.Param("Bad block handling type", 0x56);
  qmptest::PartitionParamsEach({{0, 4095, 3}}, [&](const char* name, uint32_t value) { c.Param(name, value); });
  testjob::StdNandJob job(c.FactoryBad(1, {4064}).Image(NumberedImage(3)));
  ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kProgram), 0)
      << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    // Image blocks 0, 1, 2 at positions 0, 1, 2 (socket index 1: 1, 2, 3).
    const uint32_t first = s == 1 ? 4065 : 4064;
    for (uint32_t l = 0; l < 3; ++l) EXPECT_EQ(job.Dev(s).PageGet(first + l, 7)[0], l + 1) << "logical " << l;
    EXPECT_EQ(job.Dev(s).ProgramCountGet(0, 0), 0u) << "device block 0 is position 4064";
    EXPECT_EQ(job.Dev(s).ProgramCountGet(3, 0), 0u);
  }
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kVerify), 0);
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace
