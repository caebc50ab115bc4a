// The MTD-style table schemes of the page-level family: "Skip BBT MPF
// BCH18 STM" (long-BCH coded tables), "Skip BBT MPF KQ51ECC HCC" (uncoded
// table with its signature in the spare area and a block header in every
// block) and "ZOLP_TR48B" (version 2.1 partitions, BCH-8 coded tables).
// Table pages read back by a reader of the Linux table rules (pattern,
// version, two bits a block), the checks each scheme makes of a socket,
// the read-back of tables a device carries, and the refused layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/byteorder.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/NumberedImage.h"
#include "tests/bbm/shared/PageBbtReader.h"
#include "tests/bbm/shared/QmpPartitions.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using pagebbt::Bytes;
using pagebbt::Slice;
using qmptest::Partition;
constexpr uint32_t D = kDevBlocks;
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kStm = 0x13F, kHcc = 0x143, kZolp = 0x141;

template <class Setter>
void PartitionParams(const std::vector<Partition>& parts, Setter set) {
  qmptest::PartitionParamsEach(parts, set);
  for (int n = 1; n <= 16; ++n) set("QMP Partition " + std::to_string(n) + " Attribute", 0);
}
// The version 2.1 parameters, numbered from 0, without data offset.
template <class Setter>
void V21Params(const std::vector<Partition>& parts, Setter set) {
  set("QMP Max Partitions", static_cast<uint32_t>(parts.size()));
  set("QMP Data Offset", 0);
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string pre = "QMP Partition " + std::to_string(i) + " ";
    set(pre + "Start", parts[i].start);
    set(pre + "End", parts[i].end);
    set(pre + "Length", parts[i].length);
  }
}

class MtdTables : public SchemeJob {
 protected:
  void SetUp() override {
    SchemeJob::SetUp();
    Host().WorkSpaceSet(0x200000);
    Host().ParamSet("Spare area size in data file", 12);
    Parts({{0, 99, 80}});
    Host().Ranges().SelectRange(1, 0, D, true);
    Host().Ranges().Commit();
  }
  // The sixteen partitions numbered from 1, or the version 2.1 ones
  // numbered from 0 (the names overlap).
  void Parts(const std::vector<Partition>& parts, bool v21 = false) {
    auto set = [&](const std::string& name, uint32_t v) { Host().ParamSet(name, v); };
    if (v21)
      V21Params(parts, set);
    else
      PartitionParams(parts, set);
  }
  Bytes Page(BadBlockMgr& s, uint32_t block, uint32_t page, int socket, BadBlockMgr::DATA_MODE_E* mode = nullptr) {
    ImageWindow w(block, 1);
    PageAnswer a = PageGet(s, block, page, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    if (mode) *mode = a.mode;
    if (!a.data[socket]) return {};
    return Bytes(a.data[socket], a.data[socket] + kPageBytes);
  }
  // Reads the table pages of four devices as the core does, page by page
  // while the scheme asks; the info array it hands over, empty when none.
  std::vector<uint8_t> ReadBack(BadBlockMgr& s, const std::vector<std::map<std::pair<uint32_t, uint32_t>, Bytes>>& dev,
                                std::vector<std::pair<int, int>>* asked = nullptr) {
    EXPECT_EQ(s.BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
    EXPECT_TRUE(Host().Run([&] { s.NewDevicesNotify(); }));  // as after the last power-up
    s.BB_InitialHandleBBMark();
    for (int i = 0; i < s.BB_TableGetNumPages(); ++i) {
      int block = -1, page = -1;
      s.BB_TableQueryPage(i, block, page);
      if (asked) asked->push_back({block, page});
      std::vector<uint16_t> w[4];
      uint16_t* arrays[4];
      for (int k = 0; k < 4; ++k) {
        auto it = dev[k].find({static_cast<uint32_t>(block), static_cast<uint32_t>(page)});
        w[k] = pagebbt::Words(it == dev[k].end() ? Bytes(kPageBytes, 0xFF) : it->second);
        arrays[k] = w[k].data();
      }
      if (s.BB_TableAnalyzeResult(i, arrays) == 0) break;
    }
    std::vector<uint8_t> info(D, 0);
    bool got = false;
    EXPECT_TRUE(Host().Run([&] { got = s.BB_GetBadBlockInfo(info.data()); }));
    return got ? info : std::vector<uint8_t>();
  }
  std::pair<uint32_t, std::string> Refusal(uint32_t id, BadBlockMgr::BB_SCHEME_PARAMS p) {
    BadBlockMgr* s = Build(id, p);
    if (!s) return {Host().LastError()->Code(), LastText()};
    if (PowerUp(*s, {{}, {}, {}, {}}) == -1) return {Host().LastError()->Code(), LastText()};
    return {0, ""};
  }
  std::pair<uint32_t, std::string> Refusal(uint32_t id) { return Refusal(id, SchemeParams(&Host())); }
};

using DevicePages = std::map<std::pair<uint32_t, uint32_t>, Bytes>;

// ---- Skip BBT MPF BCH18 STM ----

// The record page's 2048 data bytes as the target reads them.
Bytes StmRecord(bool main) {
  Bytes r(2048, 0xFF);
  std::memcpy(r.data(), main ? "Bbt0" : "1tbB", 4);
  r[4] = 0x01;
  for (int i = 5; i < 8; ++i) r[i] = 0;
  for (int i = 8; i < 16; ++i) r[i] = 0x10;
  std::memcpy(&r[16], "    STM NAND Tools (0.6.0)", 26);
  for (int i = 42; i < 84; ++i) r[i] = 0;
  return r;
}

TEST_F(MtdTables, StmTablesAreLongBchCodedMapAndRecordPages) {
  BadBlockMgr* s = Build(kStm);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(s->GetBadBlockMarkOffset(), 0u);
  const std::vector<std::vector<uint32_t>> bad = {{}, {D - 1, 7}, {2000}, {}};
  ASSERT_EQ(PowerUp(*s, bad), 0) << LastText();
  EXPECT_EQ(Translate(*s, D - 1), (std::vector<uint32_t>{D - 1, D - 2, D - 1, D - 1}));
  EXPECT_EQ(Translate(*s, D - 2), (std::vector<uint32_t>{D - 2, D - 3, D - 2, D - 2}));
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    std::vector<uint32_t> sorted = bad[k];
    std::sort(sorted.begin(), sorted.end());
    for (bool main : {true, false}) {
      const uint32_t block = main ? D - 1 : D - 2;
      const pagebbt::Coded map = pagebbt::LongBchRead(Page(*s, block, 0, k));
      EXPECT_TRUE(map.parityOk);
      EXPECT_EQ(pagebbt::MapBad(map.data.data(), D), sorted);
      EXPECT_EQ(Slice(map.data, 1024, 1024), Bytes(1024, 0xFF));
      const pagebbt::Coded rec = pagebbt::LongBchRead(Page(*s, block, 63, k));
      EXPECT_TRUE(rec.parityOk);
      EXPECT_TRUE(pagebbt::PatternAt(rec.data, 0, main));
      EXPECT_EQ(rec.data, StmRecord(main));
      for (uint32_t p : {1u, 30u, 62u}) EXPECT_EQ(Page(*s, block, p, k), Bytes(kPageBytes, 0xFF)) << p;
    }
  }
  // A socket without bad blocks: page 0 is the erased sector's code twice.
  const Bytes p0 = Page(*s, D - 1, 0, 0);
  EXPECT_EQ(Slice(p0, 1024, 32), Slice(p0, 2080, 32));
  EXPECT_EQ(Slice(p0, 1024, 32), pagebbt::LongBchParity(Bytes(1024, 0xFF)));
  EXPECT_EQ(Released(s), "BBMgr_Skip_BBT_MPF_BCH18_STM: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

TEST_F(MtdTables, StmReportsBootPartitionsAndTopBlocksItCannotServe) {
  const std::string boot = "Bootloader partition don't have six contiguous good blocks!";
  const std::string top = "Reject NAND as more than 2 blocks are bad among blocks 4092-4095, for BBT!";
  std::vector<uint32_t> every6;
  for (uint32_t b = 5; b < 100; b += 6) every6.push_back(b);
  every6.push_back(99);
  std::vector<uint32_t> many = Blocks(0, 95);  // more than an 80-entry store
  many.erase(many.begin());                    // block 0 stays good
  struct Row {
    const char* what;
    std::vector<uint32_t> bad;
    uint32_t badMax, length;
    std::string line;
  } rows[] = {
      {"bad 3 and 9: 10..99 are good", {3, 9}, 40, 80, ""},
      {"five good between neighbours, fewer at both ends", every6, 40, 80, boot},
      {"six good at the start", {6, 12, 18}, 40, 80, ""},
      {"94 bad blocks in the boot partition", many, 120, 0, boot},
      {"three of the last four", {4093, 4094, 4095}, 40, 80, top},
      {"two of the last four", {4092, 4095}, 40, 80, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Parts({{0, 99, r.length}});
    BadBlockMgr* s = Build(kStm, SchemeParams(&Host(), D, r.badMax));
    ASSERT_NE(s, nullptr) << LastText();
    Host().RecordsClear();
    const size_t failures = Host().FailuresGet().size();
    EXPECT_EQ(PowerUp(*s, {{}, {}, r.bad, {}}), 0) << LastText();
    EXPECT_EQ(EventLogHas(boot), r.line == boot);
    EXPECT_EQ(EventLogHas(top), r.line == top);
    if (!r.line.empty()) {
      ASSERT_GT(Host().FailuresGet().size(), failures);
      EXPECT_EQ(Host().FailuresGet().back().ucMask, 4);
      EXPECT_EQ(Host().FailuresGet().back().eOp, AlgorithmTypes::READ);
    }
    Released(s);
    ActiveMaskSet(0xF);
  }
}

TEST_F(MtdTables, StmReadsBackTheRecordFromTheBlocksLastPage) {
  // Blocks of 32 pages: the record is read where it was written, page 31.
  BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
  p.pages_per_blk = 32;
  BadBlockMgr* s = Build(kStm, p);
  ASSERT_NE(s, nullptr) << LastText();
  std::vector<std::pair<int, int>> asked;
  std::vector<DevicePages> dev(4);
  auto table = [&](int k, uint32_t block, bool main, const std::vector<uint32_t>& bad) {
    dev[k][{block, 0}] = pagebbt::LongBchWrite(pagebbt::MapOf(bad, 2048));
    dev[k][{block, 31}] = pagebbt::LongBchWrite(StmRecord(main));
  };
  table(0, D - 1, true, {7, D - 1});    // its own block too
  table(1, D - 2, true, {D - 1, 300});  // main one lower: D - 1 went bad
  table(2, D - 4, false, {55});         // only a mirror left, in the fourth block
  table(0, D - 2, false, {8});          // never looked at
  ActiveMaskSet(0x7);
  const std::vector<uint8_t> info = ReadBack(*s, dev, &asked);
  ASSERT_EQ(asked.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(asked[i], std::make_pair(static_cast<int>(D) - 1 - i / 2, i % 2 ? 0 : 31)) << i;
  std::vector<uint8_t> expect(D, 0);
  expect[7] = 1;
  expect[D - 1] = 1 | 2;
  expect[300] = 2;
  expect[55] = 4;
  EXPECT_EQ(info, expect);
  EXPECT_TRUE(Host().FailuresGet().empty()) << "socket 3 is off";
  // With socket 3 on and fresh: it is reported, the others keep theirs.
  ActiveMaskSet(0xF);
  EXPECT_EQ(ReadBack(*s, dev), expect);
  EXPECT_TRUE(EventLogHas("Fresh and Reprogram devices are mixed 7"));
  ASSERT_EQ(Host().FailuresGet().size(), 1u);
  EXPECT_EQ(Host().FailuresGet()[0].ucMask, 8);
  // All fresh: nothing.
  ActiveMaskSet(0xF);
  EXPECT_TRUE(ReadBack(*s, std::vector<DevicePages>(4)).empty());
}

TEST_F(MtdTables, RefusesWhatTheStmAndHccTablesCannotHold) {
  Host().WorkSpaceSet(0x110000 - 1);
  EXPECT_EQ(Refusal(kStm), std::make_pair(545u, std::string("Work Space not large enough, check Database !!!")));
  Host().WorkSpaceSet(0x110000);
  EXPECT_EQ(Refusal(kStm).first, 0u) << LastText();
  EXPECT_EQ(Refusal(kHcc), std::make_pair(545u, std::string("Work Space not large enough, check Database !!!")));
  Host().WorkSpaceSet(0x200000);
  const std::string length = "Current only support BBT 1 page,Device block is 4100, page main area size is 2048\n";
  EXPECT_EQ(Refusal(kStm, SchemeParams(&Host(), 4100)), std::make_pair(553u, length));
  EXPECT_EQ(Refusal(kHcc, SchemeParams(&Host(), 4100)), std::make_pair(553u, length));
  Parts({{0, 99, 100}, {100, 4095, 3995}});
  EXPECT_EQ(Refusal(kStm).second, "Image blocks reach the bad block table blocks.");
  // The signature the read-back looks for must lie in the page.
  Parts({{0, 99, 80}});
  struct Row {
    uint32_t spare;
    uint32_t code;
  } rows[] = {{0, 0}, {12, 0}, {60, 0}, {61, 553}, {0xFFFF, 553}, {0xFFFFFFFFu, 553}};
  for (const Row& r : rows) {
    Host().ParamSet("Spare area size in data file", r.spare);
    const auto got = Refusal(kHcc);
    EXPECT_EQ(got.first, r.code) << r.spare << " " << got.second;
    if (r.code) {
      EXPECT_EQ(got.second, "Spare area size in data file exceeds the spare area.");
    }
  }
  Host().ParamRemove("Spare area size in data file");
  EXPECT_EQ(Refusal(kHcc).second, "Missing parameter: Spare area size in data file");
}

// ---- Skip BBT MPF KQ51ECC HCC ----

const Bytes kHccHeader = {0x85, 0x19, 0x03, 0x20, 0x08, 0x00, 0x00, 0x00};

TEST_F(MtdTables, HccWritesTheBlockHeaderIntoEveryGoodBlock) {
  Parts({{0, 99, 80}, {200, 299, 50}});
  BadBlockMgr* s = Build(kHcc);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(qmptest::ProgramRange(Host(), D).size(), D) << "the whole device";
  ASSERT_EQ(PowerUp(*s, {{10}, {99}, {150, 4094}, {}}), 0) << LastText();
  struct Row {
    uint32_t logical;
    std::vector<uint32_t> phys;
  } rows[] = {
      {10, {11, 10, 10, 10}},
      {79, {80, 79, 79, 79}},
      {80, {81, 80, 80, 80}},
      {98, {99, 98, 98, 98}},
      {99, {0, 0, 99, 99}},
      {150, {150, 150, 0, 150}},
      {299, {299, 299, 299, 299}},
      {D - 5, {D - 5, D - 5, D - 5, D - 5}},
      {D - 4, {D - 4, D - 4, D - 4, D - 4}},
      {D - 3, {D - 3, D - 3, 0, D - 3}},
      {D - 2, {D - 2, D - 2, D - 3, D - 2}},
      {D - 1, {D - 1, D - 1, D - 1, D - 1}},
  };
  for (const Row& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << r.logical;
  // Socket 2's table blocks are D - 1 and D - 3 (D - 2 is bad): D - 3
  // holds no data there.

  // A data block: the image's page 0 with the header, page 1 as it is.
  ImageWindow w(5, 1);
  std::memset(w.Page(5, 0), 0x33, kPageBytes);
  PageAnswer a = PageGet(*s, 5, 0, w.Info());
  ASSERT_TRUE(a.ran);
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
  Bytes expect(kPageBytes, 0x33);
  std::copy(kHccHeader.begin(), kHccHeader.end(), expect.begin() + 2048 + 12);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Bytes(a.data[k], a.data[k] + kPageBytes), expect);
  EXPECT_EQ(Bytes(w.Page(5, 0), w.Page(5, 0) + kPageBytes), Bytes(kPageBytes, 0x33)) << "the host's image untouched";
  EXPECT_EQ(PageGet(*s, 5, 1, w.Info()).mode, BadBlockMgr::DATA_MODE_IMAGE);
  // A block the partitions leave out: an erased page 0 with the header, on
  // the sockets that have a block for it; nothing else.
  Bytes header(kPageBytes, 0xFF);
  std::copy(kHccHeader.begin(), kHccHeader.end(), header.begin() + 2048 + 12);
  for (uint32_t block : {150u, 90u}) {
    ImageWindow g(block, 1);
    a = PageGet(*s, block, 0, g.Info());
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    for (int k = 0; k < 4; ++k) {
      if (block == 150 && k == 2) {
        EXPECT_EQ(a.data[k], nullptr) << "bad on this socket";
      } else {
        ASSERT_NE(a.data[k], nullptr);
        EXPECT_EQ(Bytes(a.data[k], a.data[k] + kPageBytes), header) << block << " " << k;
      }
    }
    a = PageGet(*s, block, 3, g.Info());
    for (int k = 0; k < 4; ++k) EXPECT_EQ(a.data[k], nullptr);
  }
  // The tables: map in the main area, signature and version in the spare.
  for (int k = 0; k < 4; ++k)
    for (bool main : {true, false}) {
      const Bytes t = Page(*s, main ? D - 1 : D - 2, 0, k);
      const std::vector<std::vector<uint32_t>> bad = {{10}, {99}, {150, 4094}, {}};
      EXPECT_EQ(pagebbt::MapBad(t.data(), D), bad[k]);
      EXPECT_EQ(Slice(t, 1024, 1024), Bytes(1024, 0xFF)) << "no code";
      EXPECT_TRUE(pagebbt::PatternAt(t, 2048 + 12, main));
      EXPECT_EQ(Slice(t, 2048, 12), Bytes(12, 0xFF));
      EXPECT_EQ(Page(*s, main ? D - 1 : D - 2, 1, k), Bytes(kPageBytes, 0xFF));
    }
}

TEST_F(MtdTables, HccReadsTheSignatureWhereTheJobSaysAndTheMapBeside) {
  Host().ParamSet("Spare area size in data file", 20);
  BadBlockMgr* s = Build(kHcc);
  ASSERT_NE(s, nullptr) << LastText();
  std::vector<DevicePages> dev(4);
  auto table = [&](int k, uint32_t block, uint32_t at, const char* pattern, const std::vector<uint32_t>& bad) {
    Bytes page(kPageBytes, 0xFF);
    const Bytes map = pagebbt::MapOf(bad, 1024);
    std::copy(map.begin(), map.end(), page.begin());
    std::memcpy(&page[2048 + at], pattern, 4);
    dev[k][{block, 0}] = page;
  };
  table(0, D - 1, 20, "Bbt0", {3});
  table(1, D - 1, 12, "Bbt0", {4});  // where the writer puts it, not where this job looks
  table(1, D - 3, 20, "1tbB", {5});
  table(2, D - 4, 20, "Bbt0", {6});
  ActiveMaskSet(0x7);
  std::vector<std::pair<int, int>> asked;
  const std::vector<uint8_t> info = ReadBack(*s, dev, &asked);
  ASSERT_EQ(asked.size(), 5u) << "four pages, the fifth ends it";
  std::vector<uint8_t> expect(D, 0);
  expect[3] = 1;
  expect[5] = 2;
  expect[6] = 4;
  EXPECT_EQ(info, expect);
}

// ---- ZOLP_TR48B ----

// A table page of the scheme as the target checks it: the main area and
// each 512-byte sector's BCH-8 parity in its 16-byte slot, 00 00 00 after.
void ZolpSlotsCheck(const Bytes& page) {
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(Slice(page, 2048 + 16 * k, 13), pagebbt::Bch8Parity(Slice(page, 512 * k, 512))) << k;
    EXPECT_EQ(Slice(page, 2048 + 16 * k + 13, 3), Bytes(3, 0x00)) << k;
  }
}

TEST_F(MtdTables, ZolpTablesCarryBch8SlotsOnTheTopGoodBlocks) {
  Parts({{0, 99, 80}, {100, 199, 50}}, true);
  BadBlockMgr* s = Build(kZolp);
  ASSERT_NE(s, nullptr) << LastText();
  const std::vector<std::vector<uint32_t>> bad = {{}, {D - 1, 12}, {}, {D - 4, D - 3, D - 2}};
  Host().RecordsClear();
  ASSERT_EQ(PowerUp(*s, bad), 0) << LastText();
  EXPECT_TRUE(EventLogHas("Reject NAND as more than 2 blocks are bad among blocks 1019-1023, for BBT & MBBT!"));
  EXPECT_EQ(Translate(*s, D - 1), (std::vector<uint32_t>{D - 1, D - 2, D - 1, D - 1}));
  EXPECT_EQ(Translate(*s, D - 2), (std::vector<uint32_t>{D - 2, D - 3, D - 2, D - 5}));
  EXPECT_EQ(Translate(*s, 12)[1], 13u);
  const Bytes erasedSlot = {0x08, 0x75, 0x8B, 0x6F, 0x48, 0x36, 0xA6, 0xBC, 0x16, 0x61, 0x58, 0xDB, 0x52, 0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    std::vector<uint32_t> sorted = bad[k];
    std::sort(sorted.begin(), sorted.end());
    for (bool main : {true, false}) {
      const uint32_t block = main ? D - 1 : D - 2;
      const Bytes map = Page(*s, block, 0, k);
      EXPECT_EQ(pagebbt::MapBad(map.data(), D), sorted);
      ZolpSlotsCheck(map);
      const Bytes rec = Page(*s, block, 1, k);
      EXPECT_TRUE(pagebbt::PatternAt(rec, 0, main));
      EXPECT_EQ(Slice(rec, 5, 2043), Bytes(2043, 0xFF));
      ZolpSlotsCheck(rec);
      EXPECT_EQ(Slice(rec, 2048 + 16, 16), erasedSlot) << "sectors 1-3 erased";
      EXPECT_EQ(Page(*s, block, 2, k), Bytes(kPageBytes, 0xFF));
    }
    if (sorted.empty()) {
      const Bytes map = Page(*s, D - 1, 0, k);
      for (uint32_t slot = 0; slot < 4; ++slot) EXPECT_EQ(Slice(map, 2048 + 16 * slot, 16), erasedSlot);
    }
  }
  // The two record pages differ in the pattern and sector 0's parity only.
  const Bytes r0 = Page(*s, D - 1, 1, 0), r1 = Page(*s, D - 2, 1, 0);
  for (size_t i = 0; i < kPageBytes; ++i) {
    if (r0[i] != r1[i]) {
      EXPECT_TRUE(i < 4 || (i >= 2048 && i < 2048 + 13)) << i;
    }
  }
  EXPECT_EQ(Released(s),
            "BBMgr_ZOLP_TR48B: dtor\nBBMgr_QualcommMPF_21: dtor\nBBMgr_Qualcomm: dtor\n"
            "BBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

TEST_F(MtdTables, ZolpRefusesPartitionsReachingTheTopBlocksAndReadsBack) {
  struct Row {
    std::vector<Partition> parts;
    uint32_t offsetBlocks;
    uint32_t code;
  } rows[] = {
      {{{0, D - 5, 100}}, 0, 0},
      {{{0, D - 4, 100}}, 0, 553},
      {{{0, 4000, 4001}}, 0, 0},
      {{{10, 4000, 3990}}, 100, 553},  // its data window shifted up to the tables
      {{{kNone, kNone, 0}, {20, 4095, 10}}, 0, 553},
  };
  for (const Row& r : rows) {
    Parts(r.parts, true);
    Host().ParamSet("QMP Data Offset", r.offsetBlocks * 64 * kPageBytes);
    const auto got = Refusal(kZolp);
    EXPECT_EQ(got.first, r.code) << got.second;
    if (r.code) {
      EXPECT_EQ(got.second, "Image blocks reach the bad block table blocks.");
    }
    for (BadBlockMgr* b : m_built) Released(b);
  }
  Host().ParamSet("QMP Data Offset", 0);
  Parts({{0, 99, 80}}, true);
  Host().WorkSpaceSet(0x200000 - 1);
  EXPECT_EQ(Refusal(kZolp), std::make_pair(545u, std::string("Work Space not large enough, check Database !!!")));
  Host().WorkSpaceSet(0x200000);
  BadBlockMgr* s = Build(kZolp);
  ASSERT_NE(s, nullptr);
  std::vector<DevicePages> dev(4);
  Bytes rec(kPageBytes, 0xFF), mirror(kPageBytes, 0xFF);
  std::memcpy(rec.data(), "Bbt0\x01", 5);
  std::memcpy(mirror.data(), "1tbB\x01", 5);
  auto mapPage = [](const std::vector<uint32_t>& bad) {
    Bytes p(kPageBytes, 0xFF);
    const Bytes m = pagebbt::MapOf(bad, 1024);
    std::copy(m.begin(), m.end(), p.begin());
    return p;
  };
  dev[0][{D - 1, 1}] = rec;
  dev[0][{D - 1, 0}] = mapPage({9, D - 1});
  dev[1][{D - 3, 1}] = mirror;
  dev[1][{D - 3, 0}] = mapPage({10});
  dev[2][{D - 2, 1}] = rec;
  dev[2][{D - 2, 0}] = mapPage({11});
  dev[3][{D - 1, 1}] = rec;
  dev[3][{D - 1, 0}] = mapPage({});
  std::vector<std::pair<int, int>> asked;
  const std::vector<uint8_t> info = ReadBack(*s, dev, &asked);
  ASSERT_EQ(asked.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(asked[i], std::make_pair(static_cast<int>(D) - 1 - i / 2, i % 2 ? 0 : 1));
  std::vector<uint8_t> expect(D, 0);
  expect[9] = 1;
  expect[D - 1] = 1;
  expect[10] = 2;
  expect[11] = 4;
  EXPECT_EQ(info, expect);
  EXPECT_TRUE(Host().FailuresGet().empty());
}

// ---- Whole jobs ----

TEST(MtdTablesWholeJob, StmTablesProgrammedAndReadBackFromTheDevices) {
  sim::SimWorldConfig c;
  c.Param("Bad block handling type", kStm).Param("bad block detection", 2);
  PartitionParams({{0, 99, 20}}, [&](const std::string& name, uint32_t v) { c.Param(name, v); });
  c.FactoryBad(0, {3}).FactoryBad(1, {D - 1}).FactoryBad(2, {D - 2, D - 4}).Image(NumberedImage(20));
  testjob::StdNandJob job(c);
  job.Host().WorkSpaceSet(0x110000);
  ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kProgram), 0)
      << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kVerify), 0);
  const uint32_t main[4] = {D - 1, D - 2, D - 1, D - 1}, mirror[4] = {D - 2, D - 3, D - 3, D - 2};
  const std::vector<uint32_t> bad[4] = {{3}, {D - 1}, {D - 4, D - 2}, {}};
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    for (bool m : {true, false}) {
      const uint32_t block = m ? main[s] : mirror[s];
      const pagebbt::Coded map = pagebbt::LongBchRead(job.Dev(s).PageGet(block, 0));
      EXPECT_TRUE(map.parityOk);
      EXPECT_EQ(pagebbt::MapBad(map.data.data(), D), bad[s]);
      const pagebbt::Coded rec = pagebbt::LongBchRead(job.Dev(s).PageGet(block, 63));
      EXPECT_TRUE(rec.parityOk);
      EXPECT_TRUE(pagebbt::PatternAt(rec.data, 0, m));
    }
  }
  // Power up again: the tables, not the marks, give the bad blocks, and
  // they agree.
  job.Host().RecordsClear();
  ASSERT_TRUE(job.Start());
  EXPECT_TRUE(job.Failures().empty());
  bool fromTables = false;
  for (const std::string& l : job.Host().EventLog()) fromTables |= l == "BBM Use BBMARK_TABLE BB mark style\n";
  EXPECT_TRUE(fromTables);
  EXPECT_NE(ose::DebugText().find("BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE"), std::string::npos);
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kVerify), 0);
  EXPECT_EQ(job.Dev(0).PageGet(4, 0)[0], 4) << "image block 3 one up on socket index 0";
}

}  // namespace
