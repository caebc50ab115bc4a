// "Skip with Partition style" under IDs 0x78 (OMAP boot partition) and 0x95:
// 16 SMP partitions, the program range each narrows, the skip maps against
// a mapper written here, the boot copies of image block 0, the refusals and
// whole jobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bbm/partition_skip/BBMgr_SkipMPF_No_OMAP.h"
#include "bbm/partition_skip/BBMgr_SkipMPF_OMAP.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/NumberedImage.h"
#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/partition_skip/PartitionRangeFixture.h"
#include "tests/bbm/shared/SmpPartitions.h"

namespace {

using rangetest::Blocks;
using rangetest::Cat;

constexpr uint32_t kOmap = 0x78;
constexpr uint32_t kNoOmap = 0x95;
constexpr uint32_t P = kPagesPerBlk;
constexpr uint32_t kBlockBytes = P * kPageBytes;

std::vector<smptest::SmpPartition> InPages(const std::vector<smptest::SmpPartition>& blocks) {
  return smptest::SmpInPages(blocks, P);
}

// Logical start..end of one partition onto the good blocks from start.
void ReferenceSkip(std::vector<uint32_t>& map, const std::vector<uint32_t>& bad, uint32_t start, uint32_t end) {
  uint32_t p = start;
  for (uint32_t l = start; l <= end; ++l) {
    while (std::find(bad.begin(), bad.end(), p) != bad.end()) ++p;
    map[l] = p++;
  }
}

class SkipPartitionOmap : public rangetest::PartitionRangeFixture {
 protected:
  BadBlockMgr* Make(uint32_t id, const std::vector<smptest::SmpPartition>& blocks) {
    smptest::SmpPartitionsSet(Host(), InPages(blocks));
    ProgramRangeFull();
    return Build(id, SchemeParams(&Host()));
  }
  void SetUp() override {
    rangetest::PartitionRangeFixture::SetUp();
    Host().WorkSpaceSet(kBlockBytes);
    Host().ImageSet(NumberedImage(4));
  }
};

TEST_F(SkipPartitionOmap, BothRegisterUnderTheNameOfTheRangeSkipWithoutAMarkTable) {
  const struct {
    uint32_t id;
    std::string dtor;
  } rows[] = {{kOmap, "BBMgr_SkipMPF_OMAP: dtor\nBBMgr_SkipMPF_No_OMAP: dtor\n"},
              {kNoOmap, "BBMgr_SkipMPF_No_OMAP: dtor\n"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    BadBlockMgr* s = Make(r.id, {{0, 3, 3}});
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_TRUE(EventLogHas("Bad blocking scheme = Skip with Partition style"));
    EXPECT_FALSE(s->HasSpecialBBmark());
    EXPECT_EQ(s->GetSpecialBBmark(), nullptr);
    EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks);
    EXPECT_EQ(Released(s), r.dtor + "BBMgr_SkipMPF: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(Host().MemLiveCount(), 0u);
    EXPECT_EQ(Host().MemBadFreeCount(), 0u);
  }
}

TEST_F(SkipPartitionOmap, OnlyTheTailsOfTheLaterPartitionsLeaveTheRange) {
  struct Row {
    const char* what;
    uint32_t id;
    std::vector<smptest::SmpPartition> parts;  // blocks
    std::vector<uint32_t> added, removed;
  } rows[] = {
      {"0x95, one partition: no tail", kNoOmap, {{0, 9, 2}}, {}, {}},
      {"0x95, three partitions from the top down",
       kNoOmap,
       {{0, 9, 2}, {10, 19, 4}, {30, 39, 9}},
       {},
       Cat(Blocks(39, 39), Blocks(19, 14))},
      {"0x78, boot partition 0..3", kOmap, {{0, 3, 1}}, {0, 1, 2}, {3}},
      {"0x78, boot partition and a second", kOmap, {{2, 5, 4}, {6, 11, 3}}, {2, 3, 4}, Cat({5}, Blocks(11, 9))},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    BadBlockMgr* s = Make(r.id, r.parts);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(Selected(1), r.added);
    RemovedCheck(r.removed);
    Released(s);
  }
}

TEST_F(SkipPartitionOmap, EachSocketSkipsItsBadBlocksInsideThePartition) {
  const std::vector<smptest::SmpPartition> parts = {{0, 3, 2}, {4, 11, 5}, {12, 15, 4}};
  const std::vector<std::vector<uint32_t>> bad = {{}, {1}, {1, 2, 5}, {3, 11, 12}};
  for (uint32_t id : {kOmap, kNoOmap}) {
    SCOPED_TRACE(id);
    Host().RecordsClear();
    BadBlockMgr* s = Make(id, parts);
    ASSERT_NE(s, nullptr) << LastText();
    ASSERT_EQ(PowerUp(*s, bad), 0);
    for (int k = 0; k < 4; ++k) {
      std::vector<uint32_t> want(kDevBlocks, 0xFFFFFFFFu);
      for (auto p : parts) ReferenceSkip(want, bad[k], p.start, p.end);
      for (uint32_t l = 0; l < 20; ++l) ASSERT_EQ(Translate(*s, l)[k], want[l]) << "socket " << k << " logical " << l;
    }
    // Two bad blocks in the boot partition are one too many for 0x78 (its
    // data is all its blocks but one), not for 0x95; partition 3 is full
    // on socket index 3.
    EXPECT_EQ(EventLogHas("Not enough blocks in partition 0 on DUT2 \n"), id == kOmap);
    EXPECT_TRUE(EventLogHas("Not enough blocks in partition 2 on DUT1 \n"));
    EXPECT_FALSE(EventLogHas("Not enough blocks in partition 0 on DUT3 \n"));
    Released(s);
  }
}

TEST_F(SkipPartitionOmap, TheBootPartitionServesImageBlockZero) {
  // Image block 0: main bytes 1, spare erased; the window holds 0x5A.
  BadBlockMgr* s = Make(kOmap, {{0, 3, 1}, {4, 7, 2}});
  ASSERT_NE(s, nullptr) << LastText();
  ImageWindow w(0, 8);
  for (uint32_t block : {0u, 2u, 3u}) {
    for (uint32_t page : {0u, 63u}) {
      SCOPED_TRACE(block * 100 + page);
      PageAnswer a = PageGet(*s, block, page, w.Info());
      ASSERT_TRUE(a.ran) << LastText();
      EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
      for (int k = 0; k < 4; ++k) {
        ASSERT_NE(a.data[k], nullptr);
        const std::vector<uint8_t> bytes(a.data[k], a.data[k] + kPageBytes);
        std::vector<uint8_t> want(kPageBytes, 0xFF);
        std::fill(want.begin(), want.begin() + kMainWords, 1);
        EXPECT_EQ(bytes, want);
      }
    }
  }
  // Past the boot partition: the image window's own page.
  PageAnswer a = PageGet(*s, 4, 5, w.Info());
  ASSERT_TRUE(a.ran) << LastText();
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(a.data[k], w.Page(4, 5));
}

TEST_F(SkipPartitionOmap, Refusals) {
  struct Row {
    const char* what;
    uint32_t id;
    std::vector<smptest::SmpPartition> parts;
    uint32_t workSpace, imageBlocks;
    uint32_t code;
    std::string text;
  } rows[] = {
      {"0x78 without a boot partition", kOmap, {}, kBlockBytes, 4, 553,
       "The OMAP boot partition (SMP Partition 1) is missing."},
      {"0x78 with a work space short of a block", kOmap, {{0, 3, 1}}, kBlockBytes - 1, 4, 545,
       "Work Space not large enough, check Database !!!"},
      {"0x78 without a work space", kOmap, {{0, 3, 1}}, 0, 4, 545, "Work Space not large enough, check Database !!!"},
      {"0x78 with an image short of a block", kOmap, {{0, 3, 1}}, kBlockBytes, 0, 553,
       "Image smaller than the boot block."},
      {"an end past the device", kNoOmap, {{0, 4097, 1}}, kBlockBytes, 4, 553,
       "Partition End Address exceeds device size."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    smptest::SmpPartitionsSet(Host(), InPages(r.parts));
    Host().WorkSpaceSet(r.workSpace);
    std::vector<uint8_t> image = NumberedImage(r.imageBlocks);
    if (r.imageBlocks == 0) image.assign(kBlockBytes - 1, 0x5A);
    Host().ImageSet(image);
    InitializeRefused(r.id, SchemeParams(&Host()), r.code, r.text);
  }
  // More than the 16 the tables hold.
  for (uint32_t id : {kOmap, kNoOmap}) {
    smptest::SmpPartitionsSet(Host(), std::vector<smptest::SmpPartition>(17, {0, P - 1, P}));
    InitializeRefused(id, SchemeParams(&Host()), 553, "SMP Partition Number 17 exceeds 16.");
  }
}

TEST_F(SkipPartitionOmap, ABootPartitionEndOnTheDeviceSizeIsRefusedByTheMapping) {
  // Block 4096 passes the size check; the boot blocks added stay on the
  // device and the mapping refuses the end.
  smptest::SmpPartitionsSet(Host(), {{0, 4096 * P, P}});
  ProgramRangeFull();
  BadBlockMgr* s = Build(kOmap, SchemeParams(&Host()));
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(Selected(1).size(), kDevBlocks);
  EndOnTheDeviceSizeAsserts(*s);
}

TEST(SkipPartitionOmapWholeJob, TheBootCopiesAndThePartitionsDataLandOnGoodBlocks) {
  // Boot partition 0..3 (three copies of image block 0), partition 2 4..9
  // with image blocks 4..6; block 1 bad on socket index 2, 5 on index 3.
  testjob::StdNandJob job(sim::SimWorldConfig()
                              .Param("Bad block handling type", kOmap)
                              .Param("SMP Partition Number", 2)
                              .Param("SMP Partition 1 Start", 0)
                              .Param("SMP Partition 1 End", 4 * P - 1)
                              .Param("SMP Partition 1 Length", P)
                              .Param("SMP Partition 2 Start", 4 * P)
                              .Param("SMP Partition 2 End", 10 * P - 1)
                              .Param("SMP Partition 2 Length", 3 * P)
                              .FactoryBad(2, {1})
                              .FactoryBad(3, {5})
                              .Image(NumberedImage(7)));
  job.Host().WorkSpaceSet(kBlockBytes);
  ASSERT_TRUE(schemejob::ProgramVerifyRun(job));
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const std::vector<uint32_t> boot = s == 2 ? std::vector<uint32_t>{0, 2, 3} : std::vector<uint32_t>{0, 1, 2};
    for (uint32_t b : boot)
      for (uint32_t page : {0u, 63u}) EXPECT_EQ(job.Dev(s).PageGet(b, page)[0], 1u) << "boot copy on block " << b;
    if (s != 2) {
      EXPECT_EQ(job.Dev(s).ProgramCountGet(3, 0), 0u) << "the reserve block";
    }
    const std::vector<uint32_t> data = s == 3 ? std::vector<uint32_t>{4, 6, 7} : std::vector<uint32_t>{4, 5, 6};
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(job.Dev(s).PageGet(data[i], 3)[0], 5u + i) << "image block " << 4 + i;
  }
}

}  // namespace
