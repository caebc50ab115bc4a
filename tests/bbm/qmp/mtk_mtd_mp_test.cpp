// "MTK_MTD_MP": partitions given in bytes, data back to back in the image,
// each partition moved past every bad block from device block 0, the
// program range cut to the partitions' data, and a whole job.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

constexpr uint32_t kMtkId = 0xD5;
// Only main bytes count towards a block here. The spare area has no part in the partitions' byte
// addresses.
constexpr uint32_t kBlockBytes = 2048 * kPagesPerBlk;  // 131,072

// The fields are signed 64-bit so that -1 can stand beside the full range of the 32-bit
// parameters. A field of -1 means that PartsSet does not set the parameter, which differs from
// setting it to 0.
struct Part {
  int index;
  int64_t start;  // bytes; -1 = not given
  int64_t size;   // bytes; -1 = not given
};

// The good block with exactly t good blocks before it, from device block 0.
uint32_t GoodBlockAfter(uint32_t t, const std::vector<uint32_t>& bad) {
  uint32_t good = 0;
  for (uint32_t b = 0;; ++b) {
    bool isBad = false;
    for (uint32_t x : bad) isBad = isBad || x == b;
    if (isBad) continue;
    if (good == t) return b;
    ++good;
  }
}

class MtkMtd : public SchemeJob {
 protected:
  // Parameters that are not given are left as they are, not removed, so values from an earlier
  // layout stay until PartsClear runs.
  void PartsSet(const std::vector<Part>& parts) {
    char name[64];
    for (const Part& p : parts) {
      if (p.start >= 0) {
        std::snprintf(name, sizeof name, "Partition %d Physical Start", p.index);
        Host().ParamSet(name, static_cast<uint32_t>(p.start));
      }
      if (p.size >= 0) {
        std::snprintf(name, sizeof name, "Partition %d Data Size", p.index);
        Host().ParamSet(name, static_cast<uint32_t>(p.size));
      }
    }
  }
  // Removes both names for numbers 0 to 31. Partition 31 is used below, so a shorter loop would
  // let it leak into the next row.
  void PartsClear() {
    char name[64];
    for (int p = 0; p < 32; ++p) {
      std::snprintf(name, sizeof name, "Partition %d Physical Start", p);
      Host().ParamRemove(name);
      std::snprintf(name, sizeof name, "Partition %d Data Size", p);
      Host().ParamRemove(name);
    }
  }
  // Partition 0: 1 MiB at 0; partition 1: 4 MiB at 32 MiB.
  BadBlockMgr* MakeTwo() {
    // In blocks of 131,072 bytes this is 8 blocks at 0 and 32 blocks at 256. The image therefore
    // has logical blocks 0 to 39, with partition 1 starting at 8.
    PartsSet({{0, 0, 1048576}, {1, 33554432, 4194304}});
    return Build(kMtkId);
  }
  // Collects the committed blocks one by one, so the comparison shows gaps and extra blocks alike.
  std::vector<uint32_t> CommittedProgram() {
    std::vector<uint32_t> out;
    for (uint32_t b = 0; b < kDevBlocks; ++b)
      if (Host().Ranges().Committed(1, b)) out.push_back(b);
    return out;
  }
};

TEST_F(MtkMtd, RegistersUnderItsNameWithItsOwnLines) {
  ose::DebugClear();
  BadBlockMgr* s = MakeTwo();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = MTK_MTD_MP"));
  const std::string debug = ose::DebugText();
  EXPECT_NE(debug.find("BBMgr_MTK_MTD_MP: ctor\n"), std::string::npos);
  EXPECT_NE(debug.find("BBMgr_MTK_MTD_MP::Initialize()\n"), std::string::npos);
  EXPECT_TRUE(EventLogHas("Please note data blocks should be continuously allocated, NO padding data!!!!\n"));
  EXPECT_TRUE(EventLogHas("Please note FW >= 5.35.00 required!!!!\n"));
  EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks);
  EXPECT_EQ(s->NumBlocksReadGet(), kDevBlocks);
  // This text is compared whole as well: the class sits directly on the base, with no skip
  // scheme's line between the two.
  EXPECT_EQ(Released(s), "BBMgr_MTK_MTD_MP: dtor\nBadBlockMgr: dtor\n");
  // A shorter image bounds both counts.
  BadBlockMgr* shorter = Build(kMtkId, SchemeParams(&Host(), kDevBlocks, kBadMax, 100));
  ASSERT_NE(shorter, nullptr);
  EXPECT_EQ(shorter->NumBlocksProgGet(), 100u);
  EXPECT_EQ(shorter->NumBlocksReadGet(), 100u);
}

TEST_F(MtkMtd, EachPartitionMovesPastEveryBadBlockFromTheDevicesStart) {
  // Index 0: bad at the device's first block; 1: in the middle of
  // partition 1; 2: inside partition 0; 3: at the last block of partition 1
  // and at the device's end.
  const std::vector<std::vector<uint32_t>> bad = {{0}, {270}, {3}, {287, 4095}};
  BadBlockMgr* s = MakeTwo();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, bad), 0);
  for (uint32_t l = 0; l < 40; ++l) {
    // Logical blocks 0 to 7 aim at themselves and 8 to 39 at 256 to 287. The result is the good
    // block with that many good blocks before it, so a bad block below the partition counts too.
    const uint32_t t = l < 8 ? l : 256 + (l - 8);
    const std::vector<uint32_t> got = Translate(*s, l);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(got[k], GoodBlockAfter(t, bad[k])) << "logical " << l << " socket " << k;
  }
  // The described cases themselves.
  EXPECT_EQ(Translate(*s, 3), (std::vector<uint32_t>{4, 3, 4, 3}));
  EXPECT_EQ(Translate(*s, 7), (std::vector<uint32_t>{8, 7, 8, 7}));
  EXPECT_EQ(Translate(*s, 8), (std::vector<uint32_t>{257, 256, 257, 256}));
  // The target is 287, and each socket has exactly one bad block up to there, so all four end at
  // 288, one past the partition's nominal last block.
  EXPECT_EQ(Translate(*s, 39), (std::vector<uint32_t>{288, 288, 288, 288}));
}

TEST_F(MtkMtd, TheTableFollowsTheParametersInWholeBlocks) {
  // The data start is the running sum of the earlier partitions' whole blocks. A partition without
  // a start adds to that sum (2 + 3 puts the next at 5) but gets no line and holds no block. One
  // with a start and no size gets its line with 0 blocks. In the last row the size of 0 adds
  // nothing, so partition 2 starts at 2.
  struct Row {
    const char* what;
    std::vector<Part> parts;
    std::vector<std::string> lines;                          // event-log lines
    std::vector<std::pair<uint32_t, uint32_t>> translated;  // logical, physical (no bad blocks)
    std::vector<uint32_t> outside;                           // in no partition
  } rows[] = {
      {"the two partitions",
       {{0, 0, 1048576}, {1, 33554432, 4194304}},
       {"Partition #0: PhyStartBlock#0, DataStartBlock#0, DataBlocks#8\n",
        "Partition #1: PhyStartBlock#256, DataStartBlock#8, DataBlocks#32\n"},
       {{0, 0}, {7, 7}, {8, 256}, {39, 287}},
       {40, 41, 4095}},
      {"a size of one and a half blocks is one block",
       {{0, 196608, 196608}},
       {"Partition #0: PhyStartBlock#1, DataStartBlock#0, DataBlocks#1\n"},
       {{0, 1}},
       {1, 2}},
      {"a partition with only a data size shifts the next and holds nothing",
       {{0, 0, 2 * kBlockBytes}, {1, -1, 3 * kBlockBytes}, {2, 100 * kBlockBytes, kBlockBytes}},
       {"Partition #0: PhyStartBlock#0, DataStartBlock#0, DataBlocks#2\n",
        "Partition #2: PhyStartBlock#100, DataStartBlock#5, DataBlocks#1\n"},
       {{1, 1}, {5, 100}},
       {2, 3, 4, 6}},
      {"a start inside a block is cut down; no size holds nothing",
       {{0, kBlockBytes + 5, -1}, {31, 4000 * kBlockBytes, kBlockBytes}},
       {"Partition #0: PhyStartBlock#1, DataStartBlock#0, DataBlocks#0\n",
        "Partition #31: PhyStartBlock#4000, DataStartBlock#0, DataBlocks#1\n"},
       {{0, 4000}},
       {1}},
      {"overlapping data: the lower number wins",
       {{0, 50 * kBlockBytes, 2 * kBlockBytes}, {1, -1, 0}, {2, 10 * kBlockBytes, 4 * kBlockBytes}},
       {"Partition #0: PhyStartBlock#50, DataStartBlock#0, DataBlocks#2\n",
        "Partition #2: PhyStartBlock#10, DataStartBlock#2, DataBlocks#4\n"},
       {{0, 50}, {1, 51}, {2, 10}, {5, 13}},
       {6}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Rows set different partitions, so what the previous row left behind would otherwise join
    // this table.
    PartsClear();
    PartsSet(r.parts);
    Host().RecordsClear();
    BadBlockMgr* s = Build(kMtkId);
    ASSERT_NE(s, nullptr) << LastText();
    std::vector<std::string> lines;
    for (const std::string& l : Host().EventLog())
      if (l.rfind("Partition #", 0) == 0) lines.push_back(l);
    EXPECT_EQ(lines, r.lines);
    // With no bad blocks the translation shows the plain table: partition start plus the offset
    // into its data.
    ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
    for (auto lp : r.translated)
      EXPECT_EQ(Translate(*s, lp.first), std::vector<uint32_t>(4, lp.second)) << "logical " << lp.first;
    for (uint32_t l : r.outside) {
      // The debug text is compared whole below, so output from the build and from the earlier
      // lookups has to go first.
      ose::DebugClear();
      uint32_t phys[4] = {l, l, l, l};
      // The error carries code 40 and an empty text. The reason is found only in the debug output.
      EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(l, phys); }), 40u) << "logical " << l;
      EXPECT_EQ(LastText(), "");
      EXPECT_EQ(ose::DebugText(), "blk = #" + std::to_string(l) + ", doesn't belongs to any partition!\n");
    }
    Released(s);
  }
}

TEST_F(MtkMtd, ImageBlocksInNoPartitionLeaveTheProgramRange) {
  // The host selects 0..99 and 300..309; the partitions' data is 0..7 and
  // 8..39.
  Host().Ranges().SelectRange(1, 0, 100, true);
  // These are image block numbers, not places on the device. 300 to 309 lie past the 40 data
  // blocks and drop out, and partition 1's device blocks 256 to 287 play no part in the range.
  Host().Ranges().SelectRange(1, 300, 10, true);
  Host().Ranges().Commit();
  BadBlockMgr* s = MakeTwo();
  ASSERT_NE(s, nullptr) << LastText();
  std::vector<uint32_t> expect;
  for (uint32_t b = 0; b < 40; ++b) expect.push_back(b);
  EXPECT_EQ(CommittedProgram(), expect);
  // The range alone does not show how it was committed, so the host's call log is searched for the
  // scheme's own call.
  const std::vector<std::string> calls = Host().Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "RangeUnitCommit()"), calls.end());
}

TEST_F(MtkMtd, AResultPastTheDeviceRaises40AlsoOnAnInactiveSocket) {
  // Partition 0: two blocks from the device's last block.
  PartsSet({{0, int64_t{4095} * kBlockBytes, 2 * kBlockBytes}});
  BadBlockMgr* s = Build(kMtkId);
  ASSERT_NE(s, nullptr) << LastText();
  // Mask 0x7 clears the bit of index 3, the one socket with a bad block. Block 100 moves its
  // result to 4096, so the error can come from that inactive socket alone.
  ActiveMaskSet(0x7);  // index 3 off
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {100}}), 0);
  ose::DebugClear();
  uint32_t phys[4] = {0, 0, 0, 0};
  EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(0, phys); }), 40u);
  EXPECT_EQ(LastText(), "");
  EXPECT_EQ(ose::DebugText(), "blk = #0, dut = #3, translated_block_nums#4096 OVER RANGE as >= #4096 blcks\n");
  // Past the device on active sockets: the walk's own error.
  EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(1, phys); }), 40u);
}

// ---- A whole job through the algorithm and four devices ----

TEST(MtkMtdJob, EachPartitionsDataLandsAtItsPlaceOnEverySocket) {
  using Op = sim::SimHost::ImageOperation;
  // Partition 0: image blocks 0..1 at 0; partition 1: image block 2 at 10.
  std::vector<uint8_t> image(3 * kPagesPerBlk * kPageBytes, 0xFF);  // spare area erased: no marks
  // With 2112 bytes to a page, i * 13 moves on by 64 per page and would repeat every fourth page.
  // Adding the page number makes the step 65, so the 192 pages of the image all start with a
  // different byte.
  for (size_t i = 0; i < image.size(); ++i)
    if (i % kPageBytes < 2048) image[i] = static_cast<uint8_t>(i * 13 + i / kPageBytes);
  const std::vector<std::vector<uint32_t>> bad = {{}, {1}, {5}, {12}};
  testjob::StdNandJob job(sim::SimWorldConfig()
                              .Param("Bad block handling type", kMtkId)
                              .Param("Partition 0 Physical Start", 0)
                              .Param("Partition 0 Data Size", 2 * kBlockBytes)
                              .Param("Partition 1 Physical Start", 10 * kBlockBytes)
                              .Param("Partition 1 Data Size", kBlockBytes)
                              .FactoryBad(1, bad[1])
                              .FactoryBad(2, bad[2])
                              .FactoryBad(3, bad[3])
                              .Image(image));
  ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0)
      << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  // Index 1 loses block 1, so logical 1 goes to 2 and partition 1 from 10 to 11. Index 2's block 5
  // lies in neither partition's data and still moves partition 1. Index 3's block 12 is behind
  // everything and moves nothing.
  const uint32_t phys[4][3] = {{0, 1, 10}, {0, 2, 11}, {0, 1, 11}, {0, 1, 10}};
  for (int s = 0; s < 4; ++s)
    for (uint32_t l = 0; l < 3; ++l)
      for (uint32_t page : {0u, 63u}) {
        SCOPED_TRACE(testing::Message() << "socket " << s << " logical " << l << " page " << page);
        // Offset of the page in the image, spare bytes included. The first and last page of each
        // block are read to show that whole blocks arrive.
        const size_t at = (l * kPagesPerBlk + page) * kPageBytes;
        EXPECT_EQ(job.Dev(s).PageGet(phys[s][l], page),
                  std::vector<uint8_t>(image.begin() + at, image.begin() + at + kPageBytes));
      }
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0);
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace
