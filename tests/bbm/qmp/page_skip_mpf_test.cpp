// The page-skipping multi-partition schemes: erased image pages left out
// while the host programs, and the pages behind a partition's valid page
// count left out of its last data block; then both in whole jobs through
// the standard NAND algorithm.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/QmpPartitions.h"
#include "tests/bbm/shared/SchemeFixture.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using qmptest::kNone;
using qmptest::Partition;

constexpr uint32_t kMlcId = 0x99;
constexpr uint32_t kV2Id = 0xDD;

class PageSkipMpf : public SchemeFixture {
 protected:
  void PartitionsSet(const std::vector<Partition>& parts) { qmptest::PartitionsSet(Host(), parts); }
  void ValidCountsSet(const std::vector<std::pair<int, uint32_t>>& counts) {
    for (int p = 1; p <= 16; ++p) Host().ParamRemove("QMP Partition " + std::to_string(p) + " validpagecnt");
    for (auto& c : counts) Host().ParamSet("QMP Partition " + std::to_string(c.first) + " validpagecnt", c.second);
  }
  // True when the scheme gives page data for the page.
  bool HasData(BadBlockMgr& s, ImageWindow& w, uint32_t block, uint32_t page) {
    uint8_t* data[4] = {};
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SCHEME;
    EXPECT_TRUE(Host().Run([&] { s.PageDataGet(block, page, mode, data, w.Info()); })) << LastText();
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_IMAGE);
    for (int k = 1; k < 4; ++k) EXPECT_EQ(data[k], data[0]);
    if (data[0]) {
      EXPECT_EQ(data[0], w.Page(block, page));
    }
    return data[0] != nullptr;
  }
};

// Five partitions, the fifth at blocks 100..109 with two blocks of data.
const std::vector<Partition> kFive = {{0, 9, 5},   {10, 19, 5},   {20, 29, 5},
                                      {30, 39, 5}, {100, 109, 2}, {110, 4095, 3000}};

TEST_F(PageSkipMpf, TheLastDataBlockOfAPartitionEndsAtItsValidPageCount) {
  struct Row {
    const char* what;
    uint32_t valid;      // of partition 5
    uint32_t firstLeft;  // first page of block 101 without data; 64 = none
  } rows[] = {
      {"70 valid pages", 70, 7},
      {"64 valid pages: page 0 is kept", 64, 1},
      {"127 valid pages", 127, 64},
      {"10 valid pages: the difference wraps", 10, 64},
  };
  ImageWindow w(100, 12);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    PartitionsSet(kFive);
    ValidCountsSet({{5, r.valid}, {6, 0}});
    BadBlockMgr* s = Build(kV2Id);
    ASSERT_NE(s, nullptr) << LastText();
    for (uint32_t page = 0; page < 64; ++page) {
      EXPECT_TRUE(HasData(*s, w, 100, page)) << "the first data block is complete, page " << page;
      EXPECT_EQ(HasData(*s, w, 101, page), page < r.firstLeft) << "page " << page;
      // Partition 6's count of 0 wraps over its 3000 blocks: nothing left out.
      EXPECT_TRUE(HasData(*s, w, 111, page)) << "page " << page;
    }
    // Reads always see the image's page.
    for (uint32_t page : {0u, 7u, 63u}) {
      uint8_t* data = nullptr;
      ASSERT_TRUE(Host().Run([&] { s->PageDataGetRead(101, page, data, w.Info()); })) << LastText();
      EXPECT_EQ(data, w.Page(101, page));
    }
    Drop(s);
  }
}

TEST_F(PageSkipMpf, OnlyPartitionsFiveOnOfTheUnbrokenRunFromPartitionOneAreShortened) {
  struct Row {
    const char* what;
    std::vector<Partition> parts;
    std::vector<std::pair<int, uint32_t>> counts;
    std::string error;  // empty: none
    uint32_t block;     // its page 63 ...
    bool data;          // ... has data
  } rows[] = {
      {"six partitions read counts 5 and 6 only",
       {kFive[0], kFive[1], kFive[2], kFive[3], kFive[4], {110, 119, 1}},
       {{5, 127}, {6, 0}},
       "",
       110,
       false},
      {"partition 6's count missing", kFive, {{5, 64}}, "Missing parameter: QMP Partition 6 validpagecnt", 0, true},
      {"partition 5's count missing", kFive, {{6, 64}}, "Missing parameter: QMP Partition 5 validpagecnt", 0, true},
      {"three partitions read no count", {kFive[0], kFive[1], kFive[2]}, {}, "", 4, true},
      {"four partitions read no count", {kFive[0], kFive[1], kFive[2], kFive[3]}, {}, "", 34, true},
      {"partition 1 undefined", {}, {}, "", 0, true},
      // The counts follow partition 7 only when partitions 1 to 6 are there;
      // a partition after an undefined one is refused as the model does.
      {"a partition after an undefined one",
       {kFive[0], kFive[1], kFive[2], kFive[3], kFive[4], {kNone, kNone, 0}, {200, 299, 10}},
       {{5, 64}},
       "Partition Start Address is invalid value.",
       0,
       true},
  };
  ImageWindow w(0, 128);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    PartitionsSet(r.parts);
    ValidCountsSet(r.counts);
    Host().ParamSet("Bad block handling type", kV2Id);
    m_params = SchemeParams(&Host());
    BadBlockMgr* s = nullptr;
    ASSERT_TRUE(Host().Run([&] { s = BadBlockMgr::Construct(&m_params, nullptr); }));
    Keep(s);
    const uint32_t code = RunCode([&] { s->Initialize(); });
    if (!r.error.empty()) {
      EXPECT_EQ(code, 553u);
      EXPECT_EQ(LastText(), r.error);
    } else {
      ASSERT_EQ(code, 0u) << LastText();
      EXPECT_EQ(HasData(*s, w, r.block, 63), r.data);
      for (uint32_t b = 0; b < 128; ++b)
        if (b != r.block) {
          EXPECT_TRUE(HasData(*s, w, b, 63)) << "block " << b;
        }
    }
    Drop(s);
  }
}

TEST_F(PageSkipMpf, ALeftOutPageNeedsNoWindowButAnyOtherDoes) {
  PartitionsSet(kFive);
  ValidCountsSet({{5, 64}, {6, 0}});
  BadBlockMgr* s = Build(kV2Id);
  ASSERT_NE(s, nullptr) << LastText();
  ImageWindow w(0, 1);  // far from block 101
  uint8_t* data[4] = {};
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SCHEME;
  EXPECT_EQ(RunCode([&] { s->PageDataGet(101, 5, mode, data, w.Info()); }), 0u);
  EXPECT_EQ(data[0], nullptr);
  EXPECT_EQ(RunCode([&] { s->PageDataGet(101, 0, mode, data, w.Info()); }), 40u);
  EXPECT_EQ(RunCode([&] { s->PageDataGet(0, 64, mode, data, w.Info()); }), 40u) << "a page past the block";
}

TEST_F(PageSkipMpf, ErasedPagesAreLeftOutOnlyWhileTheHostPrograms) {
  PartitionsSet({{0, 99, 90}});
  BadBlockMgr* s = Build(kMlcId);
  ASSERT_NE(s, nullptr) << LastText();
  ImageWindow w(0, 1, 0xFF);
  struct Row {
    const char* what;
    uint32_t page;
    int changed;  // byte set to 0xFE, -1 = none
    uint32_t op;
    bool data;
  } rows[] = {
      {"erased, program", 3, -1, HOST_OP_PROGRAM, false},
      {"first main byte, program", 4, 0, HOST_OP_PROGRAM, true},
      {"last main byte, program", 5, 2047, HOST_OP_PROGRAM, true},
      {"first spare byte, program", 6, 2048, HOST_OP_PROGRAM, true},
      {"last spare byte, program", 7, 2111, HOST_OP_PROGRAM, true},
      {"erased, verify", 3, -1, HOST_OP_VERIFY, true},
      {"erased, verify-read", 3, -1, HOST_OP_VERIFY_READ, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    if (r.changed >= 0) w.Page(0, r.page)[r.changed] = 0xFE;
    Host().CurrentOperationSet(r.op);
    ose::DebugClear();
    EXPECT_EQ(HasData(*s, w, 0, r.page), r.data);
    EXPECT_EQ(ose::DebugText(), r.data ? "" : "Page Skip on Blk = 0, Page = " + std::to_string(r.page) + "\n");
  }
  uint8_t* data[4] = {};
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SCHEME;
  Host().CurrentOperationSet(HOST_OP_PROGRAM);
  EXPECT_EQ(RunCode([&] { s->PageDataGet(1, 0, mode, data, w.Info()); }), 40u) << "outside the window";
}

// ---- Whole jobs ----

using testjob::StdNandJob;
using Op = sim::SimHost::ImageOperation;

constexpr uint32_t kPage = 2112;

std::string JobError(sim::SimHost& host) { return host.LastError() ? host.LastError()->what() : ""; }

sim::SimWorldConfig PartitionJob(uint32_t id, const std::vector<Partition>& parts, std::vector<uint8_t> image) {
  sim::SimWorldConfig c;
  c.Param("Bad block handling type", id).Image(std::move(image));
  qmptest::PartitionParamsEach(parts, [&](const char* name, uint32_t value) { c.Param(name, value); });
  return c;
}

// Blocks 0..7 as five one-block partitions and a two-block fifth.
const std::vector<Partition> kSmall = {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {4, 7, 2}};

// Patterned main areas; spare areas erased, so that no page carries a
// bad-block mark.
std::vector<uint8_t> Patterned(uint32_t blocks) {
  std::vector<uint8_t> image(blocks * 64 * kPage, 0xFF);
  for (size_t i = 0; i < image.size(); ++i)
    if (i % kPage < 2048) image[i] = static_cast<uint8_t>(i * 13 + i / kPage);
  return image;
}

TEST(PageSkipMpfJob, TheValidPageCountLeavesTheLastDataBlocksTailErased) {
  const std::vector<uint8_t> image = Patterned(6);
  sim::SimWorldConfig c = PartitionJob(kV2Id, kSmall, image);
  c.Param("QMP Partition 5 validpagecnt", 70).FactoryBad(2, {4});
  StdNandJob job(c);
  ASSERT_TRUE(job.Start()) << JobError(job.Host());
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0) << JobError(job.Host());
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const uint32_t first = s == 2 ? 5 : 4;  // socket index 2 skips its bad block 4
    for (uint32_t p = 0; p < 64; ++p) {
      EXPECT_EQ(job.Dev(s).ProgramCountGet(first, p), 1u) << "page " << p;
      EXPECT_EQ(job.Dev(s).ProgramCountGet(first + 1, p), p <= 6 ? 1u : 0u) << "page " << p;
    }
    const uint8_t* page6 = image.data() + (5 * 64 + 6) * kPage;
    EXPECT_EQ(job.Dev(s).PageGet(first + 1, 6), std::vector<uint8_t>(page6, page6 + kPage));
    EXPECT_EQ(job.Dev(s).PageGet(first + 1, 7), std::vector<uint8_t>(kPage, 0xFF));
  }
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0) << JobError(job.Host());
  EXPECT_TRUE(job.Failures().empty());
}

TEST(PageSkipMpfJob, ErasedImagePagesAreNotProgrammedButVerify) {
  std::vector<uint8_t> image = Patterned(6);
  std::memset(image.data() + (2 * 64 + 7) * kPage, 0xFF, kPage);
  std::memset(image.data() + (2 * 64 + 8) * kPage, 0xFF, kPage);
  image[(2 * 64 + 8) * kPage + 2100] = 0xFE;  // a spare byte
  StdNandJob job(PartitionJob(kMlcId, kSmall, image));
  ASSERT_TRUE(job.Start()) << JobError(job.Host());
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0) << JobError(job.Host());
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(job.Dev(s).ProgramCountGet(2, 7), 0u);
    EXPECT_EQ(job.Dev(s).ProgramCountGet(2, 8), 1u);
    EXPECT_EQ(job.Dev(s).ProgramCountGet(2, 6), 1u);
  }
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0) << JobError(job.Host());
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace
