// "Mixed style Multiple Partition": the boot area of physical blocks 0 to 7
// holding logical 0 to 3, the file-system area from physical 8 holding
// logical 4 onward, each skipping its own bad blocks; the program range,
// the per-area limits and their reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bbm/skip_ecc/BBMgr_PyrandelSkipType.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

constexpr uint32_t kPyrandelId = 0xCB;
const char kLengthParam[] = "Pyrandel FileSystem Partition Length";

// An independent model of the two areas of one socket: logical 0 to 3 in
// the good blocks of 0..7 taken in order, logical 4 onward in the good
// blocks from 8 on (blocks past the device counted on as good).
std::vector<uint32_t> ExpectedMap(const std::vector<uint32_t>& bad, uint32_t logicalCount) {
  auto isBad = [&](uint64_t b) {
    for (uint32_t x : bad)
      if (x == b) return true;
    return false;
  };
  std::vector<uint32_t> out;
  uint64_t j = 0;
  for (uint32_t k = 0; k < 4; ++k) {
    while (isBad(j)) ++j;
    out.push_back(static_cast<uint32_t>(j++));
  }
  j = 8;
  for (uint32_t k = 4; k < logicalCount; ++k) {
    while (isBad(j)) ++j;
    out.push_back(static_cast<uint32_t>(j++));
  }
  return out;
}

class Pyrandel : public SchemeJob {
 protected:
  BadBlockMgr* Make(uint32_t devBlocks = kDevBlocks, uint32_t badMax = kBadMax, uint32_t wordBits = 8) {
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host(), devBlocks, badMax, devBlocks);
    p.dev_word_bits = static_cast<uint8_t>(wordBits);
    return Build(kPyrandelId, p);
  }
  void LengthUse(bool set, uint32_t length) {
    if (set)
      Host().ParamSet(kLengthParam, length);
    else
      Host().ParamRemove(kLengthParam);
  }
  // The last logical block selected into the program range, checking the
  // range is one run from block 0 and every device block is named once.
  int64_t RangeEnd(uint32_t devBlocks = kDevBlocks) {
    int64_t last = -1;
    bool off = false;
    uint32_t named = 0;
    for (const std::string& c : Host().Calls()) {
      unsigned kind = 0, block = 0, on = 0;
      if (std::sscanf(c.c_str(), "RangeUnitSelect(%u,%u,%u)", &kind, &block, &on) != 3) continue;
      EXPECT_EQ(kind, 1u);
      EXPECT_EQ(block, named) << "blocks named in order";
      ++named;
      if (on) {
        EXPECT_FALSE(off) << "block " << block << " selected after an unselected one";
        last = block;
      } else {
        off = true;
      }
    }
    EXPECT_EQ(named, devBlocks);
    EXPECT_EQ(Host().Calls().back(), "RangeUnitCommit()");
    return last;
  }
};

TEST_F(Pyrandel, RegistersAndReleasesWithItsLinesAndItsMaps) {
  ose::DebugClear();
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  EXPECT_NE(dynamic_cast<BBMgr_PyrandelSkipType*>(s), nullptr);
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = Mixed style Multiple Partition"));
  const std::string debug = ose::DebugText();
  EXPECT_NE(debug.find("BBMgr_PyrandelSkipType: construct\n"), std::string::npos);
  EXPECT_NE(debug.find("*******StdNand was built at "), std::string::npos);
  EXPECT_EQ(s->NumBlocksProgGet(), 4096u);
  EXPECT_EQ(s->NumBlocksReadGet(), 4096u);
  const size_t live = Host().MemLiveCount();
  EXPECT_GE(live, 4u);
  // A second Initialize keeps its maps.
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); }));
  EXPECT_EQ(Host().MemLiveCount(), live);
  EXPECT_EQ(Released(s), "BBMgr_PyrandelSkipType: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), 0u);
  EXPECT_EQ(Host().MemBadFreeCount(), 0u);
  // A smaller image bounds the counts.
  BadBlockMgr* small = Build(kPyrandelId, SchemeParams(&Host(), kDevBlocks, kBadMax, 300));
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->NumBlocksProgGet(), 300u);
  EXPECT_EQ(small->NumBlocksReadGet(), 300u);
}

// Each socket's own bad blocks against the model, at the start, in the
// middle, at the end of the device and in both areas at once.
TEST_F(Pyrandel, EachAreaSkipsItsOwnBadBlocksPerSocket) {
  struct Row {
    const char* what;
    std::vector<std::vector<uint32_t>> bad;
  } rows[] = {
      {"none", {{}, {}, {}, {}}},
      {"boot area 1 and 2, the file system untouched", {{}, {1, 2}, {}, {}}},
      {"boot area tail 4..7 leaves the file system alone", {{4, 5, 6, 7}, {}, {}, {}}},
      {"first file-system blocks", {{}, {}, {8, 9}, {}}},
      {"a run in the middle", {{}, {}, {}, {1000, 1001, 1002}}},
      {"at the device end", {{4095}, {4094, 4095}, {}, {}}},
      {"both areas", {{3, 8, 500}, {7, 9, 4000}, {2, 6, 10, 11}, {1}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Host().RecordsClear();
    BadBlockMgr* s = Make();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(PowerUp(*s, r.bad), 0);
    EXPECT_TRUE(Host().FailuresGet().empty());
    std::vector<std::vector<uint32_t>> expect;
    for (int k = 0; k < 4; ++k) expect.push_back(ExpectedMap(r.bad[k], 4096));
    for (uint32_t L : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 500u, 996u, 997u, 998u, 2000u, 3990u, 4000u, 4050u,
                       4051u, 4087u, 4091u, 4095u}) {
      const std::vector<uint32_t> got = Translate(*s, L);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(got[k], expect[k][L]) << "logical " << L << " socket index " << k;
    }
    Released(s);
  }
}

TEST_F(Pyrandel, TheNamedLayoutsOfTheDefaultDevice) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(PowerUp(*s, {{}, {1, 2}, {}, {}}), 0);
  EXPECT_EQ(Translate(*s, 0), (std::vector<uint32_t>{0, 0, 0, 0}));
  EXPECT_EQ(Translate(*s, 1), (std::vector<uint32_t>{1, 3, 1, 1}));
  EXPECT_EQ(Translate(*s, 2), (std::vector<uint32_t>{2, 4, 2, 2}));
  EXPECT_EQ(Translate(*s, 3), (std::vector<uint32_t>{3, 5, 3, 3}));
  EXPECT_EQ(Translate(*s, 4), (std::vector<uint32_t>{8, 8, 8, 8}));
  EXPECT_EQ(Translate(*s, 4051), (std::vector<uint32_t>{4055, 4055, 4055, 4055}));
  // The last logical blocks reach past the device; they lie outside the
  // program range.
  EXPECT_EQ(Translate(*s, 4095), (std::vector<uint32_t>{4099, 4099, 4099, 4099}));
}

TEST_F(Pyrandel, TheProgramRangeIsTheBootBlocksAndTheFileSystemLength) {
  struct Row {
    const char* what;
    bool set;
    uint32_t length;
    int64_t lastInRange;
  } rows[] = {
      {"absent: 4096 - 40 - 8", false, 0, 4051},
      {"100 blocks", true, 100, 103},
      {"0 blocks: the boot blocks only", true, 0, 3},
      {"the whole rest of the device", true, 4092, 4095},
      {"longer than the device", true, 5000, 4095},
      {"at the top of the word", true, 0xFFFFFFFF, 4095},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    LengthUse(r.set, r.length);
    Host().RecordsClear();
    BadBlockMgr* s = Make();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(RangeEnd(), r.lastInRange);
    Released(s);
  }
}

// The file-system area's limit: the framework maximum, or the spare count
// when that is below 20; the boot area's is 4. Over a limit the socket is
// reported and the job goes on.
TEST_F(Pyrandel, AnAreaOverItsLimitIsReportedAndStillMapped) {
  struct Row {
    const char* what;
    bool set;
    uint32_t length;
    std::vector<uint32_t> bad;  // on socket index 2
    const char* line;           // NULL = no report
  } rows[] = {
      {"four bad in the boot area", false, 0, {1, 2, 3, 4}, nullptr},
      {"five bad in the boot area", false, 0, {1, 2, 3, 4, 5}, "Not enough blocks in partition 0 on skt 2 \n"},
      {"spare count 8 holds 8", true, 4080, Blocks(100, 8), nullptr},
      {"spare count 8 refuses 9", true, 4080, Blocks(100, 9), "Not enough blocks in partition 1 on skt 2 \n"},
      {"spare count 19 holds 19", true, 4069, Blocks(100, 19), nullptr},
      {"spare count 19 refuses 20", true, 4069, Blocks(100, 20), "Not enough blocks in partition 1 on skt 2 \n"},
      {"spare count 20 keeps the maximum", true, 4068, Blocks(100, 40), nullptr},
      {"a wrapped spare count keeps the maximum", true, 4090, Blocks(100, 40), nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    LengthUse(r.set, r.length);
    BadBlockMgr* s = Make();
    ASSERT_NE(s, nullptr);
    Host().RecordsClear();
    const size_t before = Host().FailuresGet().size();
    ASSERT_EQ(PowerUp(*s, {{}, {}, r.bad, {}}), 0) << "the scheme itself refuses nothing";
    const std::vector<sim::SimHost::FailureRecord> all = Host().FailuresGet();
    const std::vector<sim::SimHost::FailureRecord> failures(all.begin() + static_cast<long>(before), all.end());
    std::vector<std::string> notEnough;
    for (const std::string& l : Host().EventLog())
      if (l.rfind("Not enough blocks", 0) == 0) notEnough.push_back(l);
    if (r.line) {
      EXPECT_EQ(notEnough, std::vector<std::string>{r.line});
      ASSERT_EQ(failures.size(), 1u);
      const sim::SimHost::FailureRecord f = failures[0];
      EXPECT_EQ(f.eOp, AlgorithmTypes::READ);
      EXPECT_EQ(f.ucMask, 1u << 2);
      EXPECT_EQ(f.dwAddress, 0u);
      EXPECT_EQ(f.wData, 1u);
    } else {
      EXPECT_TRUE(notEnough.empty());
      EXPECT_TRUE(failures.empty());
    }
    // The map follows the model either way.
    const std::vector<uint32_t> expect = ExpectedMap(r.bad, 4096);
    for (uint32_t L : {0u, 3u, 4u, 99u, 100u, 200u, 4000u}) EXPECT_EQ(Translate(*s, L)[2], expect[L]) << L;
    Released(s);
  }
}

TEST_F(Pyrandel, FrameworkRefusalsComeBackUnchanged) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  Host().FailureAnswerSet(0);
  EXPECT_EQ(PowerUp(*s, {{}, {0}, {}, {}}), 1);
  EXPECT_TRUE(EventLogHas("Block 0 is bad on Skt3"));
  EXPECT_EQ(PowerUp(*s, {{}, {}, {}, Blocks(100, 41)}), 1);
  EXPECT_TRUE(EventLogHas("To many bad blocks on Skt1, need:42 blocks"));
}

TEST_F(Pyrandel, TranslationNeverReadsPastTheMap) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  // Before the first detection nothing is mapped.
  EXPECT_EQ(Translate(*s, 5)[0], BBMgr_PyrandelSkipType::NOT_MAPPED);
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  for (uint32_t L : {4096u, 0xFFFFFFFFu}) {
    uint32_t phys[4] = {L, L, L, L};
    EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(L, phys); }), 40u) << L;
  }
}

TEST_F(Pyrandel, ASixteenBitDeviceWarnsAndMapsTheSame) {
  struct Row {
    uint32_t bits;
    bool warned;
  } rows[] = {{8, false}, {16, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.bits);
    Host().RecordsClear();
    BadBlockMgr* s = Make(kDevBlocks, kBadMax, r.bits);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(EventLogHas("Warning: Mixed style for 16bit device has not been implemented yet. Only support "
                          "remapping function under 16bit mode.\n"),
              r.warned);
    ASSERT_EQ(PowerUp(*s, {{}, {1, 2}, {}, {9}}), 0);
    EXPECT_EQ(Translate(*s, 1), (std::vector<uint32_t>{1, 3, 1, 1}));
    EXPECT_EQ(Translate(*s, 5), (std::vector<uint32_t>{9, 9, 9, 10}));
    Released(s);
  }
}

TEST_F(Pyrandel, AFailedMapAllocationIsRefused) {
  Host().MemFailSet(0, 0);
  EXPECT_EQ(Make(), nullptr);
  ASSERT_TRUE(Host().LastError());
  EXPECT_EQ(Host().LastError()->Code(), 553u);
}

}  // namespace
