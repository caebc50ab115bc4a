// The zone skip schemes: zones of 1024 blocks holding 1000 logical blocks
// each, translation per socket inside the zone, the per-zone limits, the
// block counts and the mark-offset selector of the first scheme.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/skip/BBMgr_1000_Logical_Block_Skip.h"
#include "tests/bbm/shared/SchemeFixture.h"

namespace {

// Runs two zone skip schemes against the same bad-block sets. A test builds a scheme, feeds it one
// bad-block list per socket through PowerUp or Report, and checks translations, block counts or
// the host's failure reports. The schemes differ by one block: the first maps logical 0 outside
// the zones, so its zone z starts at logical 1 + 1000 * z, the second's at 1000 * z. Rounds of a
// loop share the fixture, so a changed answer or active mask must be set again or put back.
constexpr uint32_t kFirst = 0x15;   // "1000 Logical Block Skip"
constexpr uint32_t kSecond = 0x36;  // "1000 Logical Block Skip 2.0"

// Blocks from .. from + count - 1.
std::vector<uint32_t> Blocks(uint32_t from, uint32_t count) {
  std::vector<uint32_t> v;
  for (uint32_t b = from; b < from + count; ++b) v.push_back(b);
  return v;
}

using ZoneSkip = SchemeFixture;

// Logical 1007 of the first scheme counts as 1007 - 1 = 1006: zone 1, offset 6, walked from block
// 1024. That gives 1030 without bad blocks and 1031 where 1030 or 1024 is bad. The rows that
// expect 2048 on all sockets show that bad blocks of zone 1 do not shift zone 2.
TEST_F(ZoneSkip, EachZoneStartsAtAFixedBlockAndSkipsOnlyItsOwnBadBlocks) {
  struct Row {
    uint32_t id, logical;
    std::vector<uint32_t> phys;
  } rows[] = {
      // Index 0: no bad blocks; 1: bad at 1030 (zone 1's middle); 2: bad at
      // zone 1's first block and at 3000 (zone 2's end); 3: bad at the
      // device's last blocks and at block 1.
      {kFirst, 0, {0, 0, 0, 0}},
      {kFirst, 1, {1, 1, 1, 2}},
      {kFirst, 1000, {1000, 1000, 1000, 1001}},
      {kFirst, 1001, {1024, 1024, 1025, 1024}},
      {kFirst, 1006, {1029, 1029, 1030, 1029}},
      {kFirst, 1007, {1030, 1031, 1031, 1030}},
      {kFirst, 2000, {2023, 2024, 2024, 2023}},
      {kFirst, 2001, {2048, 2048, 2048, 2048}},
      {kFirst, 2953, {3000, 3000, 3001, 3000}},
      {kFirst, 4000, {4071, 4071, 4071, 4071}},
      {kSecond, 0, {0, 0, 0, 0}},
      {kSecond, 1, {1, 1, 1, 2}},
      {kSecond, 999, {999, 999, 999, 1000}},
      {kSecond, 1000, {1024, 1024, 1025, 1024}},
      {kSecond, 1005, {1029, 1029, 1030, 1029}},
      {kSecond, 1006, {1030, 1031, 1031, 1030}},
      {kSecond, 1999, {2023, 2024, 2024, 2023}},
      {kSecond, 2000, {2048, 2048, 2048, 2048}},
      {kSecond, 2952, {3000, 3000, 3001, 3000}},
      {kSecond, 3999, {4071, 4071, 4071, 4071}},
  };
  for (uint32_t id : {kFirst, kSecond}) {
    SCOPED_TRACE(id);
    BadBlockMgr* s = Build(id);
    ASSERT_NE(s, nullptr) << LastText();
    ASSERT_EQ(PowerUp(*s, {{}, {1030}, {1024, 3000}, {1, 4072, 4093, 4094, 4095}}), 0);
    for (const Row& r : rows)
      if (r.id == id) {
        EXPECT_EQ(Translate(*s, r.logical), r.phys) << "logical " << r.logical;
      }
    Drop(s);
  }
}

// A whole zone counts 1000 blocks, the remainder counts in full, and the image size caps the sum.
// A device of 2500 blocks gives 2 * 1000 + (2500 - 2048) = 2452 in the second scheme and one more
// in the first.
TEST_F(ZoneSkip, BlockCountsKeepTheSpareBlocksOfEveryZone) {
  struct Row {
    uint32_t id, dev, img, expect;
  } rows[] = {
      {kFirst, 4096, 4096, 4001}, {kSecond, 4096, 4096, 4000}, {kFirst, 4096, 3000, 3000},
      {kSecond, 2500, 2500, 2452}, {kFirst, 2500, 2500, 2453}, {kFirst, 1024, 1024, 1001},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.id << ": " << r.dev << " blocks, image " << r.img);
    BadBlockMgr* s = Build(r.id, SchemeParams(&Host(), r.dev, kBadMax, r.img));
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(s->NumBlocksProgGet(), r.expect);
    EXPECT_EQ(s->NumBlocksReadGet(), r.expect);
    Drop(s);
  }
}

// Blocks 2048 to 2499 are less than a zone. Thirty bad blocks there exceed either scheme's limit
// yet bring no failure report, while translation still steps over them: 2048 + 30 = 2078 on socket
// 0.
TEST_F(ZoneSkip, ThePartialZoneAtTheEndIsMappedButNotChecked) {
  for (uint32_t id : {kFirst, kSecond}) {
    SCOPED_TRACE(id);
    BadBlockMgr* s = Build(id, SchemeParams(&Host(), 2500, kBadMax, 2500));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(PowerUp(*s, {Blocks(2048, 30), {}, {}, {}}), 0);
    EXPECT_TRUE(Host().FailuresGet().empty());
    const uint32_t logical = id == kFirst ? 2001 : 2000;
    EXPECT_EQ(Translate(*s, logical), (std::vector<uint32_t>{2078, 2048, 2048, 2048}));
    Drop(s);
  }
}

// Pins each limit from both sides: the first scheme accepts 22 bad blocks in a zone and reports
// 23, the second accepts 24 = 1024 - 1000 and reports 25. A socket is reported once, for its first
// zone over the limit. If the host answers 1, the check goes on to the next socket and PowerUp
// returns 0; if it answers 0, PowerUp returns 1.
TEST_F(ZoneSkip, ASocketWithTooManyBadBlocksInAZoneIsFailed) {
  struct Row {
    const char* what;
    uint32_t id;
    std::vector<std::vector<uint32_t>> bad;
    uint8_t answer;
    int result;
    std::vector<std::string> log;  // the zone messages, in order
    std::vector<uint8_t> failed;   // the failure reports' masks
  } rows[] = {
      {"22 in a zone", kFirst, {Blocks(1100, 22), {}, {}, {}}, 0, 0, {}, {}},
      {"23 in zone 0, stop", kFirst, {{}, {}, Blocks(1, 23), {}}, 0, 1, {"Too many bad blocks in DUT3 (Zone 0: 23 blks)"}, {0x4}},
      {"23 in zones 1 and 2 of one socket", kFirst, {{}, {}, {}, [] {
                                                         auto v = Blocks(1024, 23);
                                                         auto w = Blocks(2048, 23);
                                                         v.insert(v.end(), w.begin(), w.end());
                                                         return v;
                                                       }()},
       1, 0, {"Too many bad blocks in DUT4 (Zone 1: 23 blks)"}, {0x8}},
      {"two sockets, go on", kFirst, {Blocks(3072, 23), Blocks(3100, 30), {}, {}}, 1, 0,
       {"Too many bad blocks in DUT1 (Zone 3: 23 blks)", "Too many bad blocks in DUT2 (Zone 3: 30 blks)"}, {0x1, 0x2}},
      {"24 in a zone of the second", kSecond, {{}, Blocks(1024, 24), {}, {}}, 0, 0, {}, {}},
      {"25 in a zone of the second", kSecond, {{}, Blocks(1024, 25), {}, {}}, 0, 1,
       {"Too many bad blocks in DUT2 (Zone 1: 25 blks)"}, {0x2}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Host().RecordsClear();
    Host().FailureAnswerSet(r.answer);
    // The device-wide maximum is 60 so that the row with 23 + 23 = 46 bad blocks on one socket is
    // judged by the zone limit and not by the total.
    BadBlockMgr* s = Build(r.id, SchemeParams(&Host(), kDevBlocks, 60));
    ASSERT_NE(s, nullptr);
    // Taken after Build, so that the loop below sees just the reports that PowerUp adds.
    const size_t before = Host().FailuresGet().size();
    EXPECT_EQ(PowerUp(*s, r.bad), r.result);
    std::vector<std::string> log;
    for (const std::string& l : Host().EventLog())
      if (l.rfind("Too many bad blocks in DUT", 0) == 0) log.push_back(l);
    EXPECT_EQ(log, r.log);
    std::vector<uint8_t> failed;
    const auto failures = Host().FailuresGet();
    for (size_t i = before; i < failures.size(); ++i) {
      EXPECT_EQ(failures[i].eOp, AlgorithmTypes::READ);
      EXPECT_EQ(failures[i].dwAddress, 0u);
      EXPECT_EQ(failures[i].wData, 1u);
      // One bit per socket: DUT3 is index 2 and gives 1 << 2 = 0x4.
      failed.push_back(failures[i].ucMask);
    }
    EXPECT_EQ(failed, r.failed);
    Drop(s);
  }
}

TEST_F(ZoneSkip, TheFrameworksRefusalComesFirst) {
  BadBlockMgr* s = Build(kFirst);
  ASSERT_NE(s, nullptr);
  Host().FailureAnswerSet(0);
  // Socket index 0 breaks two rules at once: block 0 is bad and zone 1 holds 23 bad blocks. Answer
  // 0 stops at the first, hence a single failure. The event text calls index 0 Skt4, while the
  // zone messages call it DUT1.
  EXPECT_EQ(PowerUp(*s, {[] {
                           auto v = Blocks(0, 1);
                           auto w = Blocks(1024, 23);
                           v.insert(v.end(), w.begin(), w.end());
                           return v;
                         }(),
                         {}, {}, {}}),
            1);
  EXPECT_TRUE(InEventLog("Block 0 is bad on Skt4"));
  EXPECT_EQ(Host().FailuresGet().size(), 1u) << "the zones are not checked after a stop";
}

// With blocks 4071 to 4095 bad, zone 3 of socket 3 keeps 1024 - 25 = 999 good blocks, offsets 0 to
// 998. The last logical block needs offset 999, so the walk runs off the device and must raise 40
// instead of giving a block number.
TEST_F(ZoneSkip, AWalkPastTheDeviceRaises40OnEverySocket) {
  for (uint32_t id : {kFirst, kSecond}) {
    SCOPED_TRACE(id);
    BadBlockMgr* s = Build(id);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(Host().Run([&] { Report(*s, {{}, {}, {}, Blocks(4071, 25)}); }));
    ActiveMaskSet(0x7);  // the socket is off: the walk still refuses
    const uint32_t last = s->NumBlocksProgGet() - 1;
    uint32_t phys[4] = {last, last, last, last};
    EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(last, phys); }), 40u);
    EXPECT_FALSE(Host().LastError()->HasText());
    ActiveMaskSet(0xF);
    Drop(s);
  }
}

TEST_F(ZoneSkip, ADeviceWithoutAWholeZoneIsRefusedBeforeTheFrameworkStarts) {
  for (uint32_t id : {kFirst, kSecond}) {
    SCOPED_TRACE(id);
    // Cleared before Build, so that the missing _BB_DEBUG below speaks for this attempt alone.
    ose::DebugClear();
    EXPECT_EQ(Build(id, SchemeParams(&Host(), 1023, 10, 1023)), nullptr);
    EXPECT_EQ(Host().LastError()->Code(), 553u);
    EXPECT_EQ(LastText(), "Device does not contain the correct number of blocks for this method");
    EXPECT_EQ(ose::DebugText().find("_BB_DEBUG"), std::string::npos);
    Drop(m_built.back());
  }
}

TEST_F(ZoneSkip, TheFirstSchemesMarkOffsetSelector) {
  struct Row {
    bool given;
    uint32_t value, mainWords;
    uint32_t code, offset;
  } rows[] = {
      {false, 0, 2048, 0, 0}, {true, 1, 2048, 0, 53}, {true, 2, 2048, 0, 0},
      {true, 0, 2048, 0, 0},  {true, 1, 4096, 553, 0}, {true, 2, 4096, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.given << " " << r.value << " " << r.mainWords);
    if (r.given)
      Host().ParamSet("Bad Block Marker Offset", r.value);
    else
      Host().ParamRemove("Bad Block Marker Offset");
    // Construct takes a pointer, so the parameters are kept in the fixture's member. The scheme is
    // made without Build here, which is why it is released with DeleteObj and not Drop.
    m_params = SchemeParams(&Host());
    m_params.page_size = r.mainWords;
    BadBlockMgr* s = nullptr;
    EXPECT_EQ(RunCode([&] { s = BBMgr_1000_Logical_Block_Skip::Construct(&m_params); }), r.code);
    if (r.code) {
      EXPECT_EQ(LastText(), "Invalid setting for \"BB Marker Offset\"");
      EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 0u);
      continue;
    }
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetBadBlockMarkOffset(), r.offset);
    s->DeleteObj();
  }
  // The second scheme reads no selector.
  Host().ParamSet("Bad Block Marker Offset", 1);
  BadBlockMgr* s = Build(kSecond);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetBadBlockMarkOffset(), 0u);
}

TEST_F(ZoneSkip, PagesAreTheImagesBytesAndTheDestructorsNameTheirClass) {
  struct Row {
    uint32_t id;
    const char* dtor;
  } rows[] = {{kFirst, "BBMgr_1000_Logical_Block_Skip: dtor\nBadBlockMgr: dtor\n"},
              {kSecond, "BBMgr_2_1000_LogBlock_Skip: dtor\nBadBlockMgr: dtor\n"}};
  for (const Row& r : rows) {
    BadBlockMgr* s = Build(r.id);
    ASSERT_NE(s, nullptr);
    ExpectImagePages(*s, 1500, 2);
    ExpectImagePages(*s, 3998, 63);
    EXPECT_FALSE(s->HasSpecialBBmark());
    // Clearing right before Drop leaves the two destructor lines as the whole text, derived class
    // first.
    ose::DebugClear();
    Drop(s);
    EXPECT_EQ(ose::DebugText(), r.dtor);
  }
}

}  // namespace
