// The i.MX NAND-flash-controller table schemes: "Generic MPF NFC BBT ECC"
// (0xdc), "MPF MECC" (0xea) and "Generic MPF NFC IMX25 BBT" (0xfc).
// Partition checks and program range, main and mirror table copies on two
// different good blocks, the table pages read by a reader written here from
// the controller's page layout (with the sector code from its definition),
// the read-back of tables already on the devices, and whole jobs.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/QmpPartitions.h"
#include "tests/bbm/shared/RsReference.h"
#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qmptest::Partition;
using qmptest::Runs;
constexpr uint32_t kTop = kDevBlocks - 1;
constexpr uint32_t kNone = qmptest::kNone;

struct Nfc {
  SchemeEntry e;
  const char* buildLine;  // the build line's head, nullptr = none
  int preProg;
  uint32_t mapUnits;        // units whose data areas carry the map
  bool swapBeforeCodes;     // 16-bit bus: codes over the swapped page
  const char* lengthText;   // the Length-above-Size error
  uint32_t tableTop;        // 0: the table partition's Length from its End
};
const Nfc kSchemes[] = {
    {{0xDC, "Generic MPF NFC BBT ECC", "BBMgr_GMPF_NFC_IMX35_BBT"}, "BBMgr_GMPF_NFC_BBT_ECC was built on ", 1, 4,
     false, "Partition length exceeds partition size.", 0},
    {{0xEA, "MPF MECC", "BBMgr_MPF_MECC"}, "BBMgr_MPF_MECC was built on ", 1, 2, true,
     "Partition length exceeds partition size.", 0},
    {{0xFC, "Generic MPF NFC IMX25 BBT", "BBMgr_GMPF_NFC_IMX25_BBT"}, nullptr, 0, 2, true,
     "Partition length exceeds part size.", 4},
};

// What a reader of the controller's table page takes from it: map byte j at
// page byte j + 16 (j / 512) in the first `mapUnits` units, the record at
// 512, and each unit's code at its spare bytes 7..15.
struct NfcRead {
  std::set<uint32_t> bad;
  std::string pattern;
  int version = -1;
  bool recordTail = false;  // bytes 517, 518 erased
  bool coded = true;        // every unit's code right
  bool otherBytesErased = true;
};
NfcRead Read(const Bytes& p, uint32_t mapUnits, uint32_t blocks = kDevBlocks) {
  NfcRead t;
  std::set<uint32_t> named;
  for (uint32_t j = 0; j < mapUnits * 512 && 4 * j < blocks; ++j) {
    const uint32_t at = j + 16 * (j / 512);
    named.insert(at);
    for (uint32_t k = 0; k < 4; ++k)
      if ((p[at] >> (2 * k) & 3) == 0) t.bad.insert(4 * j + k);
  }
  t.pattern = std::string(p.begin() + 512, p.begin() + 516);
  t.version = p[516];
  t.recordTail = p[517] == 0xFF && p[518] == 0xFF;
  for (uint32_t i = 512; i < 519; ++i) named.insert(i);
  for (uint32_t u = 0; u < 4; ++u) {
    const auto want = rsref::NfcSectorCode(&p[528 * u]);
    t.coded = t.coded && Bytes(p.begin() + 528 * u + 519, p.begin() + 528 * u + 528) == Bytes(want.begin(), want.end());
    for (uint32_t i = 0; i < 9; ++i) named.insert(528 * u + 519 + i);
  }
  for (uint32_t i = 0; i < p.size(); ++i)
    if (!named.count(i) && p[i] != 0xFF) t.otherBytesErased = false;
  return t;
}

// A table page as a device would carry it: the map of `bad`, the record
// and each unit's code, from the definitions.
Bytes TablePageMade(const std::vector<uint32_t>& bad, const char* pattern = "Bbt0", uint32_t mapUnits = 2) {
  Bytes p(kPageBytes, 0xFF);
  for (uint32_t b : bad) {
    const uint32_t j = b / 4;
    if (j < mapUnits * 512) p[j + 16 * (j / 512)] &= static_cast<uint8_t>(~(3u << (2 * (b % 4))));
  }
  for (int i = 0; i < 4; ++i) p[512 + i] = static_cast<uint8_t>(pattern[i]);
  p[516] = 0x01;
  for (uint32_t u = 0; u < 4; ++u) {
    const auto c = rsref::NfcSectorCode(&p[528 * u]);
    std::copy(c.begin(), c.end(), p.begin() + 528 * u + 519);
  }
  return p;
}

class NfcTables : public SchemeJob, public testing::WithParamInterface<Nfc> {
 public:
  static std::string Name(const testing::TestParamInfo<Nfc>& i) { return i.param.e.cls; }

 protected:
  void SetUp() override {
    SchemeJob::SetUp();
    qmptest::PartitionsSet(Host(), {{0, 99, 90}, {100, 3999, 3000}, {4088, kTop, 4}});
  }
  BadBlockMgr* Make(uint8_t bits = 8) {
    return Build(GetParam().e.id, bits == 16 ? SixteenBitParams(&Host()) : SchemeParams(&Host()));
  }
  bool IsFc() const { return GetParam().e.id == 0xFC; }
  // The four sockets' page 0 of a table block.
  std::vector<Bytes> Tables(BadBlockMgr& s, uint32_t block) {
    ImageWindow w(kTop - 1, 2, 0x3C);
    PageAnswer a = PageGet(s, block, 0, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    std::vector<Bytes> out;
    for (int k = 0; k < 4; ++k) out.push_back(a.data[k] ? Bytes(a.data[k], a.data[k] + kPageBytes) : Bytes());
    return out;
  }
};

TEST_P(NfcTables, RegistersWithTableDetection) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas(std::string("Bad blocking scheme = ") + GetParam().e.name));
  bool line = false;
  for (const std::string& l : Host().EventLog())
    line = line || (GetParam().buildLine && l.rfind(GetParam().buildLine, 0) == 0);
  EXPECT_EQ(line, GetParam().buildLine != nullptr);
  EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
  EXPECT_EQ(s->BB_TableGetNumPages(), 4);
  EXPECT_EQ(s->GetNumBlocksPreProg(), GetParam().preProg);
  EXPECT_EQ(s->HasSpecialBBmark(), 1);
  for (int i = 0; i < 4; ++i) {
    int block = -1, page = -1;
    EXPECT_EQ(s->BB_TableQueryPage(i, block, page), 1);
    EXPECT_EQ(block, static_cast<int>(kDevBlocks - 4 + i));
    EXPECT_EQ(page, 0);
  }
  EXPECT_EQ(Released(s), "BBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), 0u);
}

TEST_P(NfcTables, ChecksPartitionsWhoseEndIsGiven) {
  PartitionRefusalsExpect([&] { return Make(); }, {
      {{{0, kDevBlocks, 1}}, "Partition End Address exceeds device size."},
      {{{20, 10, 1}}, "Partition Start address exceeds end address."},
      {{{0, 9, 11}}, GetParam().lengthText},
      {{{0, 50, 10}, {50, 60, 1}}, "Partition overlap."},
      {{{kNone, kNone, 0}, {10, 20, 1}}, "Partition overlap."},
  });
}

TEST_P(NfcTables, ProgramsTheTablePartitionFromItsTop) {
  const bool fc = IsFc();
  struct Case {
    uint32_t enabled;
    std::vector<Partition> parts;
    std::vector<uint32_t> range;
  } cases[] = {
      {0, {{0, 99, 90}, {4088, kTop, 2}}, fc ? Runs({{0, 89}, {4092, kTop}}) : Runs({{0, 89}, {4094, kTop}})},
      {0, {{0, 99, 90}, {4088, kTop, 5}}, fc ? Runs({{0, 89}, {4092, kTop}}) : Runs({{0, 89}, {4091, kTop}})},
      // The table switch (0 = on): every partition from its Start.
      {1, {{0, 99, 90}, {4088, kTop, 2}}, fc ? Runs({{0, 89}, {4092, kTop}}) : Runs({{0, 89}, {4088, 4089}})},
      {0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.enabled);
    Host().ParamSet("BBT Enabled", c.enabled);
    qmptest::PartitionsSet(Host(), c.parts);
    BadBlockMgr* s = Make();
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(qmptest::ProgramRange(Host(), kDevBlocks), c.range);
    Released(s);
  }
}

TEST_P(NfcTables, TakesOnlyTheTableSwitchValuesItDefines) {
  Host().ParamSet("BBT Enabled", 2);
  BadBlockMgr* s = Make();
  if (GetParam().e.id == 0xDC) {
    // A value above 1 would count unused partition slots as data partitions.
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(Host().LastError()->Code(), 553u);
    EXPECT_EQ(LastText(), "Invalid setting for \"BBT Enabled\"");
    return;
  }
  ASSERT_NE(s, nullptr) << LastText();
  // MECC takes any nonzero value as off; the IMX25 scheme has no switch.
  EXPECT_EQ(qmptest::ProgramRange(Host(), kDevBlocks),
            IsFc() ? Runs({{0, 89}, {100, 3099}, {4092, kTop}}) : Runs({{0, 89}, {100, 3099}, {4088, 4091}}));
}

TEST_P(NfcTables, KeepsMainAndMirrorOnTwoDifferentGoodBlocks) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  // Index 0: nothing; 1: the top block (the main copy moves to 4094, where
  // the mirror would stay); 2: the mirror's block; 3: the top three.
  ASSERT_EQ(PowerUp(*s, {{}, {kTop}, {kTop - 1}, {kTop - 2, kTop - 1, kTop}}), 0) << LastText();
  const std::vector<uint32_t> main = Translate(*s, kTop), mirror = Translate(*s, kTop - 1);
  EXPECT_EQ(main, (std::vector<uint32_t>{kTop, kTop - 1, kTop, kTop - 3}));
  EXPECT_EQ(mirror, (std::vector<uint32_t>{kTop - 1, kTop - 2, kTop - 2, kTop - 4}));
  if (IsFc()) {
    // The table area's other two blocks follow downward.
    EXPECT_EQ(Translate(*s, kTop - 3), (std::vector<uint32_t>{kTop - 3, kTop - 4, kTop - 4, kTop - 6}));
  } else {
    EXPECT_TRUE(EventLogHas("Mapped socket: 3  BB/PP-table blocks to: 4094 "));
    EXPECT_TRUE(EventLogHas("SKT:3, Blocks mapped 4095 --> 4094"));
    uint32_t phys[4];
    EXPECT_EQ(s->GetPreProgBlock(0, phys), kTop);
    EXPECT_EQ(std::vector<uint32_t>(phys, phys + 4), main);
  }
  EXPECT_TRUE(Host().FailuresGet().empty());

  // A table partition with one good block has no room for both copies.
  qmptest::PartitionsSet(Host(), {{0, 99, 90}, {kTop - 3, kTop, 1}});
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); })) << LastText();
  Host().RecordsClear();
  ASSERT_EQ(PowerUp(*s, {{}, {kTop - 3, kTop - 2, kTop - 1}, {}, {}}), 0) << LastText();
  EXPECT_TRUE(EventLogHas(IsFc() ? "Too many bad (3) blocks in part 1 on DUT3"
                                 : "Too many bad (3) blocks in partition 1 on DUT3"));
  const auto f = Host().FailuresGet();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].ucMask, 0x2);
  EXPECT_EQ(f[0].dwAddress, 3u);
  EXPECT_EQ(f[0].wData, 0x4444u);
}

TEST_P(NfcTables, BuildsEachSocketsTablePagesInTheControllersLayout) {
  Host().ParamSet("Debug Messages in Eventlog", 2);
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  // Blocks in both map units, at the unit edge, and the top blocks.
  const std::vector<std::vector<uint32_t>> bad = {
      {}, {1, 5, 6}, {2047, 2048, 2100, 3000}, {1000, kTop - 2, kTop}};
  ASSERT_EQ(PowerUp(*s, bad), 0) << LastText();
  for (uint32_t block : {kTop, kTop - 1}) {
    SCOPED_TRACE(block);
    const std::vector<Bytes> pages = Tables(*s, block);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      ASSERT_EQ(pages[k].size(), kPageBytes);
      const NfcRead t = Read(pages[k], GetParam().mapUnits);
      EXPECT_EQ(t.bad, std::set<uint32_t>(bad[k].begin(), bad[k].end()));
      EXPECT_EQ(t.pattern, block == kTop ? "Bbt0" : "1tbB");
      EXPECT_EQ(t.version, 1);
      EXPECT_TRUE(t.recordTail);
      EXPECT_TRUE(t.coded);
      EXPECT_TRUE(t.otherBytesErased);
    }
    EXPECT_EQ(pages[2][528], 0xFC) << "block 2048: the first data byte of unit 1";
    EXPECT_EQ(pages[2][511], 0x3F) << "block 2047";
  }
  // An empty page's unit 0 code is the record's check value.
  const Bytes empty = Tables(*s, kTop)[0];
  EXPECT_EQ(Bytes(empty.begin() + 519, empty.begin() + 528),
            (Bytes{0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}));
  if (IsFc()) {
    EXPECT_NE(ose::DebugText().find("skt: 3 Tbl:1: Adding B.Blk#    6 loc:   1 dat:c3  2\n"), std::string::npos);
    // The table blocks' other pages are programmed erased.
    ImageWindow w(kTop - 1, 2, 0x3C);
    PageAnswer a = PageGet(*s, kTop, 7, w.Info());
    ASSERT_NE(a.data[0], nullptr);
    EXPECT_EQ(Bytes(a.data[0], a.data[0] + kPageBytes), Bytes(kPageBytes, 0xFF));
  } else {
    EXPECT_TRUE(EventLogHas("Dut: 2 Tbl:1: Adding B.Blk# 2048 loc: 210 dat:fc  0"));
    EXPECT_TRUE(EventLogHas("Added BB-TABLE in image.bin 4094 0 31 74"));
    ImageWindow w(kTop - 1, 2, 0x3C);
    PageAnswer a = PageGet(*s, kTop, 7, w.Info());
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
    EXPECT_EQ(a.data[0], w.Page(kTop, 7));
  }
  // Pages below the table blocks are the image's.
  ImageWindow below(100, 1, 0x3C);
  PageAnswer a = PageGet(*s, 100, 0, below.Info());
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(a.data[3], below.Page(100, 0));
}

TEST_P(NfcTables, LeavesInactiveSocketsOutOfTheTablePages) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {3}, {}, {}}), 0) << LastText();
  ActiveMaskSet(0x2);
  ImageWindow w(kTop - 1, 2, 0x3C);
  PageAnswer a = PageGet(*s, kTop, 0, w.Info());
  ASSERT_TRUE(a.ran) << LastText();
  ASSERT_NE(a.data[1], nullptr);
  EXPECT_EQ(Read(Bytes(a.data[1], a.data[1] + kPageBytes), GetParam().mapUnits).bad, std::set<uint32_t>{3});
  for (int k : {0, 2, 3}) {
    if (IsFc()) {
      ASSERT_NE(a.data[k], nullptr);
      EXPECT_EQ(Bytes(a.data[k], a.data[k] + kPageBytes), Bytes(kPageBytes, 0xFF)) << k;
    } else {
      EXPECT_EQ(a.data[k], w.Page(kTop, 0)) << k;
    }
  }
}

TEST_P(NfcTables, SwapsTheTablePageOnASixteenBitBus) {
  for (int lane : {0, 1}) {
    SCOPED_TRACE(lane);
    Host().ByteLaneSet(lane);
    BadBlockMgr* s = Make(16);
    ASSERT_NE(s, nullptr) << LastText();
    ASSERT_EQ(PowerUp(*s, {{9, 2048}, {}, {}, {}}), 0) << LastText();
    Bytes p = Tables(*s, kTop)[0];
    // The i.MX35 scheme swaps after the codes and only when 8-bit data ride
    // in lane 0; the others swap before them.
    const bool swapped = GetParam().swapBeforeCodes || lane == 0;
    if (swapped && GetParam().swapBeforeCodes) {
      // Codes over the swapped page, stored unswapped: check them as they
      // stand, then undo the swap around them.
      EXPECT_TRUE(Read(p, GetParam().mapUnits).coded);
      Bytes codes;
      for (uint32_t u = 0; u < 4; ++u) codes.insert(codes.end(), p.begin() + 528 * u + 519, p.begin() + 528 * u + 528);
      for (size_t i = 0; i + 1 < p.size(); i += 2) std::swap(p[i], p[i + 1]);
      for (uint32_t u = 0; u < 4; ++u) std::copy(codes.begin() + 9 * u, codes.begin() + 9 * u + 9, p.begin() + 528 * u + 519);
    } else if (swapped) {
      for (size_t i = 0; i + 1 < p.size(); i += 2) std::swap(p[i], p[i + 1]);
      EXPECT_TRUE(Read(p, GetParam().mapUnits).coded);
    } else {
      EXPECT_TRUE(Read(p, GetParam().mapUnits).coded);
    }
    const NfcRead t = Read(p, GetParam().mapUnits);
    EXPECT_EQ(t.bad, (std::set<uint32_t>{9, 2048}));
    EXPECT_EQ(t.pattern, "Bbt0");
    Released(s);
  }
}

TEST_P(NfcTables, MergesTheMainTablesFoundOnTheDevices) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  const Bytes none;
  // Socket index 0: two tables merged, blocks at and above 2048; 1: only a
  // mirror (no table); 2: a table; 3: nothing.
  std::vector<uint8_t> info;
  ASSERT_TRUE(TableDetect(*s,
                     {{TablePageMade({5, 2048}), TablePageMade({7}, "1tbB"), none, none},
                      {none, none, TablePageMade({2500}), none},
                      {TablePageMade({kTop - 2, 4000}), none, none, none},
                      {none, none, none, none}},
                     &info));
  EXPECT_EQ(info[5], 0x1);
  EXPECT_EQ(info[2048], 0x1);
  EXPECT_EQ(info[kTop - 2], 0x1);
  EXPECT_EQ(info[4000], 0x1);
  EXPECT_EQ(info[2500], 0x4);
  EXPECT_EQ(info[7], 0x0) << "a mirror is not taken";
  int marked = 0;
  for (uint8_t v : info) marked += v != 0;
  EXPECT_EQ(marked, 5);
  EXPECT_TRUE(EventLogHas("Fresh and Reprogram devices are mixed 2"));
  const auto f = Host().FailuresGet();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].ucMask, 0x2);
  EXPECT_EQ(f[0].dwAddress, 0x4242u);
  EXPECT_EQ(f[1].ucMask, 0x8);
  // Fresh devices: the factory marks are used.
  EXPECT_FALSE(TableDetect(*s, std::vector<std::vector<Bytes>>(4, std::vector<Bytes>(4)), &info));
}

TEST_P(NfcTables, ATableMarkingItsOwnBlockChangesTheRangesByScheme) {
  struct Case {
    uint32_t level;
    const char* line;  // nullptr: none
    bool erase;        // where the block stands in the erase range afterwards
  } cases[] = {
      {0, nullptr, false},
      {1, "BBmark found: s:4 b:4094 i:2 ofst:10, Disabling Erase & Program for BBTABLE block.", false},
      {2, "BBmark found: s:4 b:4094 i:2 ofst:10, Enabling Erase & Program for BBTABLE block.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Host().ParamSet("Debug Messages in Eventlog", c.level);
    Host().Ranges().SelectRange(0, 0, kDevBlocks, false);
    Host().Ranges().Commit();
    BadBlockMgr* s = Make();
    ASSERT_NE(s, nullptr) << LastText();
    Host().RecordsClear();
    const Bytes none;
    std::vector<uint8_t> info;
    ASSERT_TRUE(TableDetect(*s, {{none, none, none, none}, {none, none, none, none},
                            {TablePageMade({kTop - 1, 9}), none, none, none}, {none, none, none, none}},
                       &info));
    EXPECT_EQ(info[kTop - 1], 0) << "its own block is not merged";
    EXPECT_EQ(info[9], 0x1);
    const uint32_t id = GetParam().e.id;
    if (id == 0xDC) {
      // The level reads as 1 at least: 0 acts as 1.
      const Case& eff = c.level == 0 ? cases[1] : c;
      EXPECT_TRUE(EventLogHas(eff.line));
      EXPECT_EQ(Host().Ranges().Committed(0, kTop), eff.erase);
      EXPECT_EQ(Host().Ranges().Committed(1, kTop), eff.erase);
    } else if (id == 0xEA) {
      // Any nonzero level puts the main copy's block in.
      EXPECT_EQ(EventLogHas("BBmark found: s:4 b:4094 i:2, Enabling Erase & Program for BBTABLE block."),
                c.level != 0);
      EXPECT_EQ(Host().Ranges().Committed(0, kTop), c.level != 0);
    } else {
      // The own block itself, always, the line on the debug console.
      EXPECT_NE(ose::DebugText().find("BBmark found: s:4 b:4094 i:2, Enabling Erase & Program for BBTABLE block.\n"),
                std::string::npos);
      EXPECT_TRUE(Host().Ranges().Committed(0, kTop - 1));
      EXPECT_TRUE(Host().Ranges().Committed(1, kTop - 1));
    }
    Released(s);
  }
}

INSTANTIATE_TEST_SUITE_P(Each, NfcTables, testing::ValuesIn(kSchemes), NfcTables::Name);

// ---- Whole jobs ----

class NfcTablesJob : public testing::TestWithParam<Nfc> {};

TEST_P(NfcTablesJob, ProgramsBothCopiesOnEachSocketsGoodTopBlocksAndReadsThemBack) {
  // Bad blocks at and above 2048 and among the top blocks.
  const std::vector<std::vector<uint32_t>> bad = {{kTop}, {3, 2048}, {kTop - 1, 3000}, {kTop - 2, kTop}};
  sim::SimWorldConfig cfg = schemejob::World(GetParam().e.id, bad, schemejob::PatternedImage(8, 0));
  qmptest::PartitionParamsEach({{0, 99, 8}, {4088, kTop, 2}}, [&](const char* n, uint32_t v) { cfg.Param(n, v); });
  testjob::StdNandJob job(cfg);
  ASSERT_TRUE(schemejob::ProgramVerifyRun(job));
  EXPECT_TRUE(job.Host().LeftOutGet().empty());
  const bool fc = GetParam().e.id == 0xFC;
  // Where each socket's copies went: its highest good blocks from the top.
  const uint32_t mainAt[4] = {kTop - 1, kTop, kTop, kTop - 1};
  const uint32_t mirrorAt[4] = {kTop - 2, kTop - 1, kTop - 2, kTop - 3};
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    ASSERT_NE(mainAt[s], mirrorAt[s]);
    for (uint32_t b : {mainAt[s], mirrorAt[s]}) {
      const NfcRead t = Read(job.Dev(s).PageGet(b, 0), GetParam().mapUnits);
      EXPECT_EQ(t.pattern, b == mainAt[s] ? "Bbt0" : "1tbB") << b;
      EXPECT_EQ(t.bad, std::set<uint32_t>(bad[s].begin(), bad[s].end()));
      EXPECT_TRUE(t.coded);
      EXPECT_TRUE(t.otherBytesErased);
      EXPECT_EQ(job.Dev(s).PageGet(b, 1), Bytes(kPageBytes, 0xFF));
      if (fc) {
        EXPECT_EQ(job.Dev(s).ProgramCountGet(b, 1), 1u) << "the table area's other pages, erased";
      }
    }
    EXPECT_EQ(job.Dev(s).PageGet(s == 1 ? 4 : 3, 2)[0], static_cast<uint8_t>(3 * 64 + 2));
  }

  // A second power-up reading the tables back: they give the bad blocks.
  job.Host().ParamSet("bad block detection", 1);
  job.Host().RecordsClear();
  ose::DebugClear();
  ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->Text() : "");
  EXPECT_NE(ose::DebugText().find("BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE"), std::string::npos);
  const auto& log = job.Host().EventLog();
  // Socket index s is shown as socket 4 - s.
  EXPECT_NE(std::find(log.begin(), log.end(), "Skt3 bad blocks= < 2> 3, 2048,"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "Skt1 bad blocks= < 2> 4093, 4095,"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "Skt4 bad blocks= < 1> 4095,"), log.end());
}

INSTANTIATE_TEST_SUITE_P(Each, NfcTablesJob, testing::ValuesIn(kSchemes), NfcTables::Name);

}  // namespace
