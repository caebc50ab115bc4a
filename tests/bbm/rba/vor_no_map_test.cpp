// "VOR No Map style" and "VOR No Map Config style": the boot area of the
// page geometry, the replacement rule from the end of the area, the limits
// and their reports, the range, the geometry and memory errors; and a whole
// job.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/bbm/rba/RelocationJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

constexpr uint32_t kVorId = 0x7F;
constexpr uint32_t kVorConfigId = 0xA9;
using Bytes = std::vector<uint8_t>;

class VorNoMap : public SchemeJob {
 protected:
  size_t FailuresNow() { return Host().FailuresGet().size(); }
};

TEST_F(VorNoMap, BootAreaAndRange) {
  Host().Ranges().SelectRange(RANGE_PROGRAM, 0, kDevBlocks, true);
  Host().Ranges().Commit();
  BadBlockMgr* s = Build(kVorId);
  ASSERT_NE(s, nullptr) << LastText();
  // The boot area is blocks 0 to 511. Its last 32 blocks, 480 to 511, are kept as replacements, so
  // 480 are left to program.
  EXPECT_EQ(s->NumBlocksProgGet(), 480u);
  EXPECT_EQ(s->NumBlocksReadGet(), 480u);
  // Removed and committed, so that the host's windows follow.
  for (uint32_t b : {479u, 480u, 511u, 4095u}) {
    EXPECT_EQ(Host().RangeUnitSelected(RANGE_PROGRAM, b), b < 480) << b;
    EXPECT_EQ(Host().Ranges().Committed(RANGE_PROGRAM, b), b < 480) << b;
  }
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  // Translation reaches past the 480 counted blocks to the end of the boot area: a good reserved
  // block gives its own number, and 512 is the first to raise the error.
  EXPECT_EQ(Translate(*s, 511)[0], 511u);
  uint32_t phys[4] = {};
  EXPECT_FALSE(Host().Run([&] { s->BlockNumTranslate(512, phys); }));
  EXPECT_EQ(Host().LastError()->Code(), static_cast<uint32_t>(ERR_RANGE));
  EXPECT_EQ(Released(s), "BBMgrVOR_No_Map: dtor\nBadBlockMgr: dtor\n");
}

TEST_F(VorNoMap, ReplacementRule) {
  struct Row {
    std::vector<uint32_t> bad;
    std::vector<std::pair<uint32_t, uint32_t>> expect;  // logical, physical
  };
  // Replacements go from 511 down and pass over bad blocks: with 509 and 510 bad, 5 gets 511 and 6
  // gets 508. A bad reserved block such as 500 is not replaced and keeps its own number.
  const std::vector<Row> rows = {
      {{5, 100, 500, 511}, {{5, 510}, {100, 509}, {6, 6}, {500, 500}}},
      {{5, 6, 509, 510}, {{5, 511}, {6, 508}, {7, 7}}},
      {{}, {{0, 0}, {479, 479}}},
  };
  for (uint32_t id : {kVorId, kVorConfigId})
    for (const Row& r : rows) {
      SCOPED_TRACE(testing::Message() << std::hex << id << " " << testing::PrintToString(r.bad));
      BadBlockMgr* s = Build(id);
      ASSERT_NE(s, nullptr) << LastText();
      const size_t before = FailuresNow();
      ASSERT_EQ(PowerUp(*s, {{}, r.bad, {}, {}}), 0);
      EXPECT_EQ(FailuresNow(), before);
      for (const auto& e : r.expect) {
        EXPECT_EQ(Translate(*s, e.first)[1], e.second) << e.first;
        // Index 0 has no bad blocks, so this shows that the other socket's replacements do not
        // reach it.
        EXPECT_EQ(Translate(*s, e.first)[0], e.first);
      }
      Released(s);
    }
}

TEST_F(VorNoMap, TooManyBadBlocks) {
  // 33 bad blocks: the line, and the 33rd replacement would fall below the
  // reserved blocks.
  for (uint8_t answer : {1, 0}) {
    Host().RecordsClear();
    Host().FailureAnswerSet(answer);
    BadBlockMgr* s = Build(kVorId);
    ASSERT_NE(s, nullptr) << LastText();
    const size_t before = FailuresNow();
    // Block b goes to 512 - b, so 32 blocks use up 511 to 480 and the 33rd would need 479. The
    // error is raised with either answer, in addition to the report.
    EXPECT_FALSE(Host().Run([&] {
      Report(*s, {Blocks(1, 33), {}, {}, {}});
      s->BadBlocksReadNotify();
    }));
    EXPECT_EQ(Host().LastError()->Code(), static_cast<uint32_t>(ERR_RANGE));
    EXPECT_EQ(LastText(), "Too many bad blocks in Device");
    EXPECT_TRUE(EventLogHas("Too many bad blocks in SKT4 (33 bad blks)"));
    EXPECT_EQ(FailuresNow(), before + 1);
    Released(s);
  }
  // 33 bad blocks of which one lies in the reserved blocks: the line, and the
  // host's answer decides.
  std::vector<uint32_t> bad = Blocks(1, 32);
  // Block 600 is past the boot area: it counts towards the 33 but takes no replacement, so block
  // 32 still gets the last one, 480, and no error is raised.
  bad.push_back(600);
  for (uint8_t answer : {1, 0}) {
    Host().FailureAnswerSet(answer);
    BadBlockMgr* s = Build(kVorId);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(PowerUp(*s, {{}, {}, bad, {}}), answer ? 0 : 1);
    EXPECT_TRUE(EventLogHas("Too many bad blocks in SKT2 (33 bad blks)"));
    EXPECT_EQ(Translate(*s, 32)[2], 480u);
    Released(s);
  }
}

TEST_F(VorNoMap, TheConfigLimitCountsTheBootAreaOnly) {
  Host().ParamSet("# of Allowable Bad Blocks in Boot Area", 4);
  struct Row {
    std::vector<uint32_t> bad;
    bool line;
  };
  // Block 600 is outside the boot area and left out of the count. The first list has five bad
  // blocks but four that count, which the limit of 4 allows; the second has five that count, the
  // number in the line.
  const std::vector<Row> rows = {{{1, 2, 3, 4, 600}, false}, {{1, 2, 3, 4, 5, 600}, true}};
  for (const Row& r : rows) {
    Host().RecordsClear();
    BadBlockMgr* s = Build(kVorConfigId);
    ASSERT_NE(s, nullptr) << LastText();
    const size_t before = FailuresNow();
    EXPECT_EQ(PowerUp(*s, {r.bad, {}, {}, {}}), 0);
    EXPECT_EQ(EventLogHas("Too many bad blocks in Boot Storage Area of SKT4 (5 bad blks)"), r.line);
    EXPECT_EQ(FailuresNow(), before + (r.line ? 1 : 0));
    EXPECT_EQ(Translate(*s, 1)[0], 511u);
    EXPECT_EQ(Released(s), "BBMgrVOR_No_Map_Config: dtor\nBadBlockMgr: dtor\n");
  }
}

TEST_F(VorNoMap, ConstructionErrors) {
  // memFailAfter is one more than what MemFailSet gets, as zero means no memory failure: 4 passes
  // 3. It must follow the number of allocations made during construction.
  struct Row {
    const char* what;
    uint32_t mainWords, pages, devBlocks;
    uint32_t memFailAfter;
    uint32_t code;
    const char* text;
  };
  const std::vector<Row> rows = {
      {"1024 main words", 1024, 64, kDevBlocks, 0, ERR_RANGE, "Device with these parameters is not found in table"},
      {"2048 words in 32 pages", 2048, 32, kDevBlocks, 0, ERR_RANGE,
       "Device with these parameters is not found in table"},
      {"fewer blocks than the boot area", 2048, 64, 256, 0, ERR_RANGE,
       "Device with these parameters is not found in table"},
      {"no memory for the last array", 2048, 64, kDevBlocks, 4, ERR_ALG, "No Enough memory allocated\n"},
  };
  for (uint32_t id : {kVorId, kVorConfigId})
    for (const Row& r : rows) {
      SCOPED_TRACE(r.what);
      BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host(), r.devBlocks, kBadMax, r.devBlocks);
      p.page_size = r.mainWords;
      p.pages_per_blk = r.pages;
      m_params = p;
      Host().ParamSet("Bad block handling type", id);
      if (r.memFailAfter) Host().MemFailSet(r.memFailAfter - 1);
      BadBlockMgr* s = nullptr;
      // Construct itself raises the error, so s keeps its null and there is no object to release.
      // The failed construction must have freed its own memory, which the two counts below check.
      EXPECT_EQ(RunCode([&] { s = BadBlockMgr::Construct(&m_params, nullptr); }), r.code);
      EXPECT_EQ(LastText(), r.text);
      EXPECT_EQ(s, nullptr);
      Host().MemFailSet(UINT32_MAX, 1);
      EXPECT_EQ(Host().MemLiveCount(), 0u);
      EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 0u);
    }
  // The 4096-word table row.
  BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
  // With 4096 words per page 240 blocks are left to program, half of the 480 with 2048 words.
  p.page_size = 4096;
  p.spare_sz = 128;
  BadBlockMgr* s = Build(kVorId, p);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(s->NumBlocksProgGet(), 240u);
}

// ---- A whole job ----

TEST(VorNoMapJob, RelocatedBlocksHoldTheirImageBlocks) {
  const Bytes image = schemejob::PatternedImage(6, 41);
  // On index 2 block 511 is bad, so block 1 goes to 510; on index 3 blocks 3 and 4 take 511 and
  // 510 in that order. The other blocks stay at their own numbers.
  relocationjob::ExpectImageAtHomes(
      schemejob::World(kVorId, {{2}, {}, {1, 511}, {3, 4}}, image), image,
      {{0, 1, 511, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, {0, 510, 2, 3, 4, 5}, {0, 1, 2, 511, 510, 5}}, {0, 63});
}

}  // namespace
