// The multi bad block scheme with BCH-4 pages and an on-device table: its
// two partition groups, the table blocks and their pages byte for byte,
// tables read back at power-up, must-be-good blocks, the parameter errors
// and a whole program job.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bbm/ecc/Bch4Gf13Poly2E91.h"
#include "bbm/qmp/BBMgr_MBBS_MPF_BCH4.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/NumberedImage.h"
#include "tests/bbm/shared/QmpPartitions.h"
#include "tests/bbm/shared/SchemeJob.h"
#include "tests/support/NandPageWrite.h"

namespace {

// Sentinel with two uses: an expected physical block of kNo means the socket gets no page data,
// and a location or reserve count of kNo means the parameter is left out. No block number of the
// 4096-block device can collide with it.
constexpr uint32_t kNo = 0xFFFFFFFFu;
constexpr uint32_t kId = 0xF9;
constexpr uint32_t kMain = 2048;
// Main area plus 64 spare bytes. The logical and the physical layout have the same total length
// and differ only in where the bytes sit.
constexpr uint32_t kPage = 2112;
using Bytes = std::vector<uint8_t>;

// One partition in blocks: length is how many blocks hold data, size is how many the partition may
// use. What size has over length is the reserve for bad blocks, so {6, 8, 10} puts 8 blocks of
// data in blocks 6 to 15 and can lose two of them.
struct Part {
  uint32_t start, length, size;
};

// A logical table page: 0xFF, the bad blocks' two bits cleared, the pattern
// and the version in the spare.
Bytes LogicalTable(const std::vector<uint32_t>& bad, const char* pattern, uint8_t version) {
  Bytes p(kPage, 0xFF);
  // Four blocks share a byte, the lowest block in the lowest two bits. Block 5 is byte 1, shift 2,
  // so the mask is 0x0C and the byte goes from 0xFF to 0xF3. Clearing with AND lets several bad
  // blocks of one byte add up, in whatever order they are listed.
  for (uint32_t b : bad) p[b / 4] = static_cast<uint8_t>(p[b / 4] & ~(3u << (2 * (b % 4))));
  // Exactly four characters are copied, without the terminator, so the version byte can follow
  // directly at spare offset 60.
  std::memcpy(&p[kMain + 56], pattern, 4);
  p[kMain + 60] = version;
  return p;
}

// The page as the device holds it: each 512-byte sector followed by its 8
// parity bytes, then the spare's bytes 32..63.
Bytes PhysicalTable(const Bytes& logical) {
  // Built independently of the scheme's own page conversion, so the comparisons in the tests do
  // not check that conversion against itself.
  Bytes out;
  for (int k = 0; k < 4; ++k) {
    out.insert(out.end(), logical.begin() + 512 * k, logical.begin() + 512 * (k + 1));
    uint8_t parity[8];
    BCH_4bits_m13(&logical[512 * k], parity, 512, 8);
    out.insert(out.end(), parity, parity + 8);
  }
  // The first 32 spare bytes are dropped because the four 8-byte parities take their room: 4 * 520
  // = 2080, plus the remaining 32 bytes, gives 2112 again. Pattern and version, at 2104 and 2108,
  // therefore have the same offset in both layouts.
  out.insert(out.end(), logical.begin() + kMain + 32, logical.end());
  return out;
}

// Fixture that adds to SchemeJob the partition parameters, a way to see where a logical block
// really lands on each socket, and a hand-driven version of the table search.
class MbbsBch4 : public SchemeJob {
 protected:
  // Writes three parameters for each partition given and removes none. A later call with fewer
  // partitions would leave the surplus ones of the earlier call in place, so a test that varies
  // the count has to remove them itself.
  void PartsSet(const std::vector<Part>& parts) {
    const char* const kinds[] = {"Start", "Length", "Size"};
    for (size_t i = 0; i < parts.size(); ++i) {
      const uint32_t v[] = {parts[i].start, parts[i].length, parts[i].size};
      for (int k = 0; k < 3; ++k) {
        char name[48];
        std::snprintf(name, sizeof name, "ALG_MBBS: Partition %d %s", static_cast<int>(i), kinds[k]);
        Host().ParamSet(name, v[k]);
      }
    }
  }
  // The partitions are stored before the scheme is built. The default layout has partition 0
  // filled completely, two spare blocks in partition 1 and a large last partition that ends below
  // the four default table blocks.
  BadBlockMgr* BuildWith(const std::vector<Part>& parts = kLayout) {
    PartsSet(parts);
    return Build(kId);
  }
  // Where each socket writes page 0 of a logical block: its translated
  // block, or kNo when it gets no page data.
  std::vector<uint32_t> Placed(BadBlockMgr& s, uint32_t logical) {
    // A translated block number alone does not prove that the socket is written, so the
    // translation is combined with the page answer: a socket whose data pointer is null has its
    // entry replaced by kNo.
    std::vector<uint32_t> phys = Translate(s, logical);
    ImageWindow w(logical, 1);
    PageAnswer a = PageGet(s, logical, 0, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    for (int k = 0; k < 4; ++k)
      if (!a.data[k]) phys[k] = kNo;
    return phys;
  }
  // Page 0 of a table block on each socket (empty: none given).
  std::vector<Bytes> TablePages(BadBlockMgr& s, uint32_t block) {
    // The pages are copied out of the answer's pointers, kPage bytes each, so that the main and
    // the mirror table can be held side by side after further page requests. A socket without data
    // leaves an empty vector, which differs from an erased page.
    ImageWindow w(block, 1);
    PageAnswer a = PageGet(s, block, 0, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    std::vector<Bytes> out(4);
    for (int k = 0; k < 4; ++k)
      if (a.data[k]) out[k].assign(a.data[k], a.data[k] + kPage);
    return out;
  }
  // The power-up table walk with the pages each socket shows (empty: an
  // erased page); the walk's answers.
  std::vector<int> TableWalk(BadBlockMgr& s, const std::vector<Bytes>& pages, bool* filled, std::vector<uint8_t>* info) {
    // Follows the order of a power-up: prepare the marks, ask for each candidate page, hand over
    // what was read, then ask whether the bad block info could be filled. Each candidate shows the
    // same pages, so the number of answers tells how many blocks were tried before the scheme was
    // content.
    std::vector<int> answers;
    Host().Run([&] {
      s.BB_InitialHandleBBMark();
      // The scheme takes bus words, so on the 8-bit bus each byte gets a 16-bit word of its own.
      // An empty page keeps the 0xFFFF fill, as an erased one would read.
      std::vector<std::vector<uint16_t>> words(4, std::vector<uint16_t>(kPage, 0xFFFF));
      for (int k = 0; k < 4; ++k)
        for (uint32_t i = 0; i < kPage && !pages[k].empty(); ++i) words[k][i] = pages[k][i];  // 8-bit bus
      uint16_t* data[4] = {words[0].data(), words[1].data(), words[2].data(), words[3].data()};
      // The search starts at block 4095 and goes down one block per step, looking at page 0 only.
      // Answer 0 ends it; answer 1 asks for the next candidate.
      for (int i = 0; i < s.BB_TableGetNumPages(); ++i) {
        int block = -1, page = -1;
        s.BB_TableQueryPage(i, block, page);
        EXPECT_EQ(block, static_cast<int>(4095 - i));
        EXPECT_EQ(page, 0);
        answers.push_back(s.BB_TableAnalyzeResult(i, data));
        if (answers.back() == 0) break;
      }
      // One byte per block, with bit k standing for socket index k.
      info->assign(4096, 0);
      *filled = s.BB_GetBadBlockInfo(info->data());
    });
    return answers;
  }
  // Group 1 is partition 0, in groups of 3 blocks.
  static inline const std::vector<Part> kLayout = {{0, 6, 6}, {6, 8, 10}, {16, 3000, 4078}};
};

// With no table on the device the detected marks become the map, separately for each socket, and
// the version starts at 0xFF. Main and mirror hold the same map and differ in the pattern, which
// the mirror has in reverse.
TEST_F(MbbsBch4, FreshTablesMapEachSocketsBadBlocks) {
  BadBlockMgr* s = BuildWith();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{5, 17, 1001}, {}, {2}, {}}), 0) << LastText();
  const std::vector<Bytes> main = TablePages(*s, 4095);
  const std::vector<Bytes> mirror = TablePages(*s, 4094);
  const std::vector<std::vector<uint32_t>> bad = {{5, 17, 1001}, {}, {2}, {}};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(main[k], PhysicalTable(LogicalTable(bad[k], "Bbt0", 0xFF)));
    EXPECT_EQ(mirror[k], PhysicalTable(LogicalTable(bad[k], "1tbB", 0xFF)));
    ASSERT_EQ(main[k].size(), kPage);
    EXPECT_EQ(std::string(main[k].begin() + 2104, main[k].begin() + 2108), "Bbt0");
    EXPECT_EQ(main[k][2108], 0xFF);
  }
  // These literals check the bit order without LogicalTable: blocks 5, 17 and 1001 all have
  // remainder 1 when divided by 4, hence 0xF3 in bytes 1, 4 and 250. Block 2 has remainder 2,
  // which clears 0x30 and leaves 0xCF.
  EXPECT_EQ(main[0][1], 0xF3) << "block 5";
  EXPECT_EQ(main[0][4], 0xF3) << "block 17";
  EXPECT_EQ(main[0][250], 0xF3) << "block 1001";
  EXPECT_EQ(mirror[2][0], 0xCF) << "block 2";
  // Pages 1 and up of the table blocks stay erased.
  for (uint32_t block : {4094u, 4095u})
    for (uint32_t page : {1u, 63u}) {
      // A null data pointer on every socket means there is nothing to program for this page.
      ImageWindow w(block, 1);
      PageAnswer a = PageGet(*s, block, page, w.Info());
      ASSERT_TRUE(a.ran);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(a.data[k], nullptr) << block << "/" << page;
    }
}

// The main table goes to the first good block counted down from the location, the mirror to the
// next good one, and both must lie inside the reserve. With 4095 and 4093 bad out of 4095 to 4092,
// they land in 4094 and 4092. A missing mirror is tolerated; only a socket without room for the
// main table is reported.
TEST_F(MbbsBch4, TablesTakeTheFirstGoodBlocksDownFromTheLocation) {
  struct Row {
    const char* what;
    uint32_t location, reserved;  // kNo = not given
    std::vector<uint32_t> bad;    // socket 0
    uint32_t mainAt, mirrorAt;    // socket 0, kNo = no page data
    bool shortage;
  } rows[] = {
      {"defaults", kNo, kNo, {}, 4095, 4094, false},
      {"last block bad", kNo, kNo, {4095}, 4094, 4093, false},
      {"two bad of four", kNo, kNo, {4095, 4093}, 4094, 4092, false},
      {"lower location", 4000, 3, {4000}, 3999, 3998, false},
      {"only one good: the mirror keeps its unmapped entry", kNo, 2, {4095}, 4094, kNo, false},
      {"none good", kNo, 2, {4095, 4094}, kNo, kNo, true},
  };
  // Expected block for the sockets without bad blocks. The tables are addressed as logical 4095
  // and 4094 wherever the location is, so with location 4000 logical 4094 gives 4000 - 1 = 3999.
  auto clean = [](uint32_t location, uint32_t logical) {
    return location == kNo ? logical : location - (4095 - logical);
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Parameters outlive the scheme, so those of the previous row are removed before this row sets
    // its own; otherwise a kNo row would not test the defaults.
    Host().ParamRemove("BB-Table location");
    Host().ParamRemove("BB-Table reserved block number");
    if (r.location != kNo) Host().ParamSet("BB-Table location", r.location);
    if (r.reserved != kNo) Host().ParamSet("BB-Table reserved block number", r.reserved);
    BadBlockMgr* s = BuildWith();
    ASSERT_NE(s, nullptr) << LastText();
    Host().RecordsClear();
    // The number of failures so far is remembered and cut off below, which leaves just those
    // raised by this power-up.
    const size_t before = Host().FailuresGet().size();
    ASSERT_EQ(PowerUp(*s, {r.bad, {}, {}, {}}), 0) << LastText();
    const uint32_t m = clean(r.location, 4095), n = clean(r.location, 4094);
    EXPECT_EQ(Placed(*s, 4095), (std::vector<uint32_t>{r.mainAt, m, m, m}));
    EXPECT_EQ(Placed(*s, 4094), (std::vector<uint32_t>{r.mirrorAt, n, n, n}));
    // The text numbers the sockets from the other end: index 0 is SKT 4 and index 2 is SKT 2. The
    // failure mask, in contrast, has bit 0 for index 0.
    EXPECT_EQ(EventLogHas("Not enough blocks to store BBTable on SKT 4 \n"), r.shortage);
    auto failures = Host().FailuresGet();
    failures.erase(failures.begin(), failures.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(failures.size(), r.shortage ? 1u : 0u);
    if (r.shortage && !failures.empty()) {
      EXPECT_EQ(failures[0].eOp, AlgorithmTypes::READ);
      EXPECT_EQ(failures[0].ucMask, 1u);
      EXPECT_EQ(failures[0].wData, 1u);
    }
    // The scheme is released in each round, before the next row builds another one on the same
    // host.
    Released(s);
  }
}

// The two partition groups treat a bad block differently. In group 1 nothing moves: logical 1 on a
// bad block 1 gets no data while its neighbours stay put, and a block group with no good block
// cuts off the rest of the partition. In group 2 data moves up to the next good block, and the
// shift starts from zero in each partition: after bad block 10, logical 10 goes to 11, but logical
// 19 is back at 19.
TEST_F(MbbsBch4, GroupOneGoesByBlockGroupsAndGroupTwoSkips) {
  struct Row {
    const char* what;
    std::vector<std::vector<uint32_t>> bad;
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> spot;
    const char* report;  // nullptr = none
  } rows[] = {
      {"a bad block is left out alone",
       {{}, {1}, {}, {}},
       {{0, {0, 0, 0, 0}}, {1, {1, kNo, 1, 1}}, {2, {2, 2, 2, 2}}, {5, {5, 5, 5, 5}}},
       nullptr},
      {"a group without a good block ends group 1",
       {{}, {}, {3, 4, 5}, {}},
       {{0, {0, 0, 0, 0}}, {2, {2, 2, 2, 2}}, {3, {3, 3, kNo, 3}}, {6, {6, 6, kNo, 6}}, {8, {8, 8, kNo, 8}},
        {9, {9, 9, 9, 9}}},
       "Not enough blocks in partition 0 on SKT 2 \n"},
      {"group 2 skips inside its partition",
       {{}, {}, {}, {10, 20}},
       {{9, {9, 9, 9, 9}}, {10, {10, 10, 10, 11}}, {18, {18, 18, 18, 19}}, {19, {19, 19, 19, 19}},
        {20, {20, 20, 20, 21}}},
       nullptr},
      {"a group-2 partition short of blocks", {{10, 11, 12}, {}, {}, {}}, {{9, {9, 9, 9, 9}}, {10, {13, 10, 10, 10}}},
       "Not enough blocks in partition 1 on SKT 4 \n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Partition 0 makes three groups of 3 blocks. Partition 1 has 8 data blocks in 10, so three
    // bad blocks leave 7 and cause the report in the last row.
    BadBlockMgr* s = BuildWith({{0, 9, 9}, {9, 8, 10}, {19, 3000, 4075}});
    ASSERT_NE(s, nullptr) << LastText();
    Host().RecordsClear();
    const size_t before = Host().FailuresGet().size();
    ASSERT_EQ(PowerUp(*s, r.bad), 0) << LastText();
    for (const auto& spot : r.spot) EXPECT_EQ(Placed(*s, spot.first), spot.second) << "logical " << spot.first;
    if (r.report) {
      EXPECT_TRUE(EventLogHas(r.report));
    }
    // A shortage raises one failure and still lets the power-up return 0, so the other sockets
    // keep their mapping.
    EXPECT_EQ(Host().FailuresGet().size() - before, r.report ? 1u : 0u);
    Released(s);
  }
}

// When each socket shows a valid table, one page is enough and the maps come from the device. They
// are written back to main and mirror with the version raised by one, here from 5 to 6.
TEST_F(MbbsBch4, TablesFoundAtPowerUpGiveTheBadBlocksAndAreWrittenBackNewer) {
  BadBlockMgr* s = BuildWith();
  ASSERT_NE(s, nullptr) << LastText();
  const std::vector<std::vector<uint32_t>> inTable = {{9}, {100, 101}, {}, {4000}};
  std::vector<Bytes> pages;
  // Socket index 2 shows the mirror pattern in the block where the main table is looked for.
  // Either pattern is accepted, whichever block it is found in.
  for (int k = 0; k < 4; ++k) pages.push_back(PhysicalTable(LogicalTable(inTable[k], k == 2 ? "1tbB" : "Bbt0", 5)));
  bool filled = false;
  std::vector<uint8_t> info;
  EXPECT_EQ(TableWalk(*s, pages, &filled, &info), (std::vector<int>{0}));
  ASSERT_TRUE(filled);
  // The whole device is compared, so a block reported without being in a table fails as well. Each
  // block's byte is built up from the four lists, one bit per socket.
  for (uint32_t b = 0; b < 4096; ++b) {
    uint8_t expect = 0;
    for (int k = 0; k < 4; ++k)
      for (uint32_t t : inTable[k])
        if (t == b) expect = static_cast<uint8_t>(expect | (1u << k));
    ASSERT_EQ(info[b], expect) << b;
  }
  // The detection adds a block the table does not list: the map stays as read.
  ASSERT_EQ(PowerUp(*s, {{9, 50}, {100, 101}, {}, {4000}}), 0) << LastText();
  const std::vector<Bytes> main = TablePages(*s, 4095);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(main[k], PhysicalTable(LogicalTable(inTable[k], "Bbt0", 6))) << k;
  EXPECT_EQ(Placed(*s, 50)[0], 51u) << "the skip still follows the detected blocks";
}

// One socket without a table is enough to make the search go through all four reserved blocks and
// to fall back on detected marks. Sockets whose table was found still keep it: index 0 writes back
// block 9 at version 6, not the detected block 300, while indices 2 and 3 start anew from their
// marks.
TEST_F(MbbsBch4, SocketsWithoutATableGetAFreshOne) {
  BadBlockMgr* s = BuildWith();
  ASSERT_NE(s, nullptr) << LastText();
  Bytes other = PhysicalTable(LogicalTable({}, "Bbt1", 5));  // no known pattern
  std::vector<Bytes> pages = {PhysicalTable(LogicalTable({9}, "Bbt0", 5)), PhysicalTable(LogicalTable({}, "1tbB", 0x21)),
                              other, {}};
  // Starts as true so that the expected false has to come from the scheme.
  bool filled = true;
  std::vector<uint8_t> info;
  EXPECT_EQ(TableWalk(*s, pages, &filled, &info), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_FALSE(filled) << "marks are detected when a socket has no table";
  ASSERT_EQ(PowerUp(*s, {{300}, {}, {300}, {301}}), 0) << LastText();
  const std::vector<Bytes> mirror = TablePages(*s, 4094);
  EXPECT_EQ(mirror[0], PhysicalTable(LogicalTable({9}, "1tbB", 6)));
  EXPECT_EQ(mirror[1], PhysicalTable(LogicalTable({}, "1tbB", 0x22)));
  EXPECT_EQ(mirror[2], PhysicalTable(LogicalTable({300}, "1tbB", 0xFF)));
  EXPECT_EQ(mirror[3], PhysicalTable(LogicalTable({301}, "1tbB", 0xFF)));
}

// Mask 0x7 leaves socket index 3 out, so its page neither holds up the search nor adds block 13 to
// the result. The version parameter replaces the usual increment, and only its low byte is used:
// 0x1234 writes 0x34 instead of 6.
TEST_F(MbbsBch4, InactiveSocketsNeedNoTableAndAResetVersionIsWritten) {
  ActiveMaskSet(0x7);
  Host().ParamSet("MBBS BCH4: BB-Table Init Version", 0x1234);
  BadBlockMgr* s = BuildWith();
  ASSERT_NE(s, nullptr) << LastText();
  std::vector<Bytes> pages(4, PhysicalTable(LogicalTable({12}, "Bbt0", 5)));
  pages[3] = PhysicalTable(LogicalTable({13}, "Bbt0", 5));
  bool filled = false;
  std::vector<uint8_t> info;
  EXPECT_EQ(TableWalk(*s, pages, &filled, &info), (std::vector<int>{0}));
  ASSERT_TRUE(filled);
  EXPECT_EQ(info[12], 0x7);
  EXPECT_EQ(info[13], 0x0) << "the inactive socket's page is not read";
  ASSERT_EQ(PowerUp(*s, {{12}, {12}, {12}, {}}), 0) << LastText();
  const std::vector<Bytes> main = TablePages(*s, 4095);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(main[k], PhysicalTable(LogicalTable({12}, "Bbt0", 0x34))) << k;
  // The reset stays for the life of the scheme, even without the parameter.
  Host().ParamRemove("MBBS BCH4: BB-Table Init Version");
  // Initialize runs again on the same object with the parameter gone, and the tables still carry
  // 0x34.
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); })) << LastText();
  ASSERT_EQ(PowerUp(*s, {{12}, {12}, {12}, {}}), 0) << LastText();
  EXPECT_EQ(TablePages(*s, 4095)[0], PhysicalTable(LogicalTable({12}, "Bbt0", 0x34)));
}

// A bad must-be-good block is reported once per power-up, with all sockets concerned in one mask:
// indices 1 and 3 give 0x0A. Index 2 has only block 8 bad, which is not on the list, and stays out
// of it.
TEST_F(MbbsBch4, MustBeGoodBlocksFailTheSocketsThatHaveThemBad) {
  Host().ParamSet("Good Block 0 number", 7);
  Host().ParamSet("Good Block 1 number", 9000);  // beyond the device: passed over
  Host().ParamSet("Good Block 2 number", 30);
  BadBlockMgr* s = BuildWith();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Good block information start"));
  EXPECT_TRUE(EventLogHas("0. block 7 must be good"));
  EXPECT_TRUE(EventLogHas("2. block 30 must be good"));
  EXPECT_TRUE(EventLogHas("Good block information end"));
  // The host's answer to the failure decides how the power-up ends: 1 lets it finish with 0, and 0
  // makes it return 1. The log lines and the failure are the same in both cases.
  for (uint8_t answer : {1, 0}) {
    SCOPED_TRACE(answer);
    Host().RecordsClear();
    Host().FailureAnswerSet(answer);
    const size_t before = Host().FailuresGet().size();
    EXPECT_EQ(PowerUp(*s, {{}, {7, 30}, {8}, {30}}), answer ? 0 : 1);
    EXPECT_TRUE(EventLogHas("Dut 1 found bad block at 7"));
    EXPECT_FALSE(EventLogHas("Dut 1 found bad block at 30")) << "one line per socket";
    EXPECT_TRUE(EventLogHas("Dut 3 found bad block at 30"));
    auto failures = Host().FailuresGet();
    failures.erase(failures.begin(), failures.begin() + static_cast<std::ptrdiff_t>(before));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].eOp, AlgorithmTypes::READ);
    EXPECT_EQ(failures[0].ucMask, 0x0Au);
    EXPECT_EQ(failures[0].dwAddress, 0u);
    EXPECT_EQ(failures[0].wData, 0xFFu);
  }
}

// Items 0 to 21 are offered and 0 to 19 are taken, so block 119 is the last one listed.
TEST_F(MbbsBch4, OnlyTwentyMustBeGoodBlocksAreListed) {
  for (int k = 0; k < 22; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "Good Block %d number", k);
    Host().ParamSet(name, static_cast<uint32_t>(100 + k));
  }
  ASSERT_NE(BuildWith(), nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("19. block 119 must be good"));
  EXPECT_FALSE(EventLogHas("20. block 120 must be good"));
  EXPECT_TRUE(EventLogHas("Only 20 items listed"));
}

// Covers both directions of the 16-bit bus: a table read as words must be understood, and the
// pages handed out must have each byte pair exchanged.
TEST_F(MbbsBch4, ASixteenBitBusExchangesTheBytesOfEachWord) {
  PartsSet(kLayout);
  BadBlockMgr::BB_SCHEME_PARAMS params = SchemeParams(&Host());
  // Page and spare size count bus words, so both are halved when a word holds two bytes; the page
  // remains 2112 bytes long. These parameters differ from the fixture's defaults, which is why the
  // scheme is constructed and initialized by hand here.
  params.dev_word_bits = 16;
  params.page_size = kMainWords / 2;
  params.spare_sz = kSpareWords / 2;
  BadBlockMgr* s = Constructed(kId, params);
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); })) << LastText();
  auto swapped = [](Bytes b) {
    for (size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
    return b;
  };
  // Socket index 3 shows a table, as words with the first byte high.
  std::vector<std::vector<uint16_t>> words(4, std::vector<uint16_t>(kPage / 2, 0xFFFF));
  // The exchange and the high-byte-first packing together put the table's even byte in the low
  // half of the word. Block 40 clears bits in byte 10, so word 5 reads 0xFFFC.
  const Bytes onDevice = swapped(PhysicalTable(LogicalTable({40}, "Bbt0", 9)));
  for (uint32_t i = 0; i < kPage / 2; ++i)
    words[3][i] = static_cast<uint16_t>(onDevice[2 * i] << 8 | onDevice[2 * i + 1]);
  uint16_t* data[4] = {words[0].data(), words[1].data(), words[2].data(), words[3].data()};
  // The answer is 1 because three sockets show erased words. The table of index 3 is kept all the
  // same and comes back as version 10, while index 1 gets a fresh one from its mark.
  ASSERT_TRUE(Host().Run([&] {
    s->BB_InitialHandleBBMark();
    EXPECT_EQ(s->BB_TableAnalyzeResult(0, data), 1);
  }));
  ASSERT_EQ(PowerUp(*s, {{}, {41}, {}, {40}}), 0) << LastText();
  const std::vector<Bytes> main = TablePages(*s, 4095);
  EXPECT_EQ(main[1], swapped(PhysicalTable(LogicalTable({41}, "Bbt0", 0xFF))));
  EXPECT_EQ(main[3], swapped(PhysicalTable(LogicalTable({40}, "Bbt0", 10))));
}

// The range is cut down to the length of each partition, not its size, and the two table blocks
// are added. Lengths 6 and 8 give blocks 0 to 13, and blocks 14 and 15, the reserve of partition
// 1, stay out.
TEST_F(MbbsBch4, TheProgramRangeHoldsTheDataAndBothTableBlocks) {
  struct Row {
    const char* what;
    std::vector<Part> parts;
    std::vector<std::pair<uint32_t, uint32_t>> range;
    bool warned;  // the data had the table blocks in the range already
  } rows[] = {
      {"data below the tables", {{0, 6, 6}, {6, 8, 10}, {16, 100, 4078}}, {{0, 13}, {16, 115}, {4094, 4095}}, false},
      {"data up to the device end", {{0, 6, 6}, {6, 8, 10}, {16, 4080, 4080}}, {{0, 13}, {16, 4095}}, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The whole device is selected first, so whatever is missing afterwards was taken out while
    // the scheme was built.
    Host().Ranges().SelectRange(RANGE_PROGRAM, 0, kDevBlocks, true);
    Host().Ranges().Commit();
    // The warnings come while the scheme is built, so the log is emptied before that and not after
    // it.
    Host().RecordsClear();
    BadBlockMgr* s = BuildWith(r.parts);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(qmptest::ProgramRange(Host(), kDevBlocks), qmptest::Runs(r.range));
    // With start 16 and length 4080 the data ends at block 4095 and covers both table blocks,
    // which brings one warning for each of them.
    for (uint32_t b : {4094u, 4095u}) {
      char text[96];
      std::snprintf(text, sizeof text, "Warning: BBT reserved block %d may be replaced with BBT information!\n",
                    static_cast<int>(b));
      EXPECT_EQ(EventLogHas(text), r.warned) << b;
    }
    Released(s);
  }
}

// Each row breaks one rule and expects its text. A few limits in numbers: 8196 blocks need 2049
// map bytes, one more than the main area holds; a length of 5 is no multiple of the 3-block group
// although the size of 6 is; and four reserved blocks down from location 2 would end at -1.
TEST_F(MbbsBch4, BadParametersAreRefused) {
  struct Row {
    const char* what;
    std::vector<Part> parts;
    std::vector<std::pair<const char*, uint32_t>> params;
    uint32_t mainWords, devBlocks;
    const char* text;
  } rows[] = {
      {"small pages", kLayout, {}, 512, 4096, "This BBM only support large page device."},
      {"too many blocks for the map", kLayout, {}, 2048, 8196, "BBTable format is wrong."},
      {"data beyond the size", {{0, 6, 6}, {6, 11, 10}}, {}, 2048, 4096, "Partition size too small for data."},
      {"overlap", {{0, 6, 6}, {6, 8, 10}, {15, 8, 10}}, {}, 2048, 4096, "Partition overlap."},
      {"group 1 not in whole groups", {{0, 5, 6}, {6, 8, 10}}, {}, 2048, 4096,
       "U-Boot Size must be multiple of Blocks Group."},
      {"a group of no blocks", kLayout, {{"MBBS BCH4: Blocks Group for U-Boot", 0}}, 2048, 4096,
       "U-Boot Size must be multiple of Blocks Group."},
      {"group split past the partitions", kLayout, {{"ALG_MBBS: BBS 0 partition", 16}}, 2048, 4096,
       "BBS Partition index error."},
      {"location past the device", kLayout, {{"BB-Table location", 4096}}, 2048, 4096,
       "BB-Table location or reserved block number error."},
      {"one reserved block", kLayout, {{"BB-Table reserved block number", 1}}, 2048, 4096,
       "BB-Table location or reserved block number error."},
      {"reserve below block 0", kLayout, {{"BB-Table location", 2}, {"BB-Table reserved block number", 4}}, 2048,
       4096, "BB-Table location or reserved block number error."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // All three partitions are removed, because the rows that give only two would otherwise
    // inherit the third from the row before.
    for (int i = 0; i < 3; ++i)
      for (const char* k : {"Start", "Length", "Size"}) {
        char name[48];
        std::snprintf(name, sizeof name, "ALG_MBBS: Partition %d %s", i, k);
        Host().ParamRemove(name);
      }
    PartsSet(r.parts);
    for (const auto& p : r.params) Host().ParamSet(p.first, p.second);
    BadBlockMgr::BB_SCHEME_PARAMS params = SchemeParams(&Host(), r.devBlocks);
    params.page_size = r.mainWords;
    // Constructed and initialized in separate steps, so that the error code comes from Initialize
    // alone and the object can still be released afterwards.
    BadBlockMgr* s = Constructed(kId, params);
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
    EXPECT_EQ(LastText(), r.text);
    Released(s);
    // The row's extra parameters are taken back, or the next row could fail on them instead of on
    // its own fault.
    for (const auto& p : r.params) Host().ParamRemove(p.first);
  }
}

// A second Initialize must not allocate again, and the release must bring the number of live
// allocations back to where it began, without a bad free. The expected text follows the C++ order
// of destruction, from the derived class to its base.
TEST_F(MbbsBch4, RegistrationAndRelease) {
  const size_t before = Host().MemLiveCount();
  BadBlockMgr* s = BuildWith();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = Multi bad block scheme multi partition style"));
  EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
  EXPECT_EQ(s->HasSpecialBBmark(), 0);
  EXPECT_EQ(s->BBMDisturbBlankCheck(), 1);
  EXPECT_EQ(s->NumBlocksProgGet(), 4096u);
  EXPECT_EQ(Host().MemLiveCount(), before + 17) << "maps, flags, two pages per socket, must-be-good bytes";
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); }));
  EXPECT_EQ(Host().MemLiveCount(), before + 17) << "taken once";
  EXPECT_EQ(Released(s), "BBMgr_MBBS_MPF_BCH4: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), before);
  EXPECT_EQ(Host().MemBadFreeCount(), 0u);
}

// The conversions only move bytes, and a round trip must give back the whole page. The first 32
// spare bytes travel in the four 8-byte gaps behind the sectors, where a table page carries its
// parity.
TEST_F(MbbsBch4, PageConversionsRefuseEmptyBuffers) {
  auto* s = static_cast<BBMgr_MBBS_MPF_BCH4*>(BuildWith());
  ASSERT_NE(s, nullptr) << LastText();
  Bytes page(kPage, 0);
  EXPECT_EQ(RunCode([&] { s->ConvertLogicPageToPhysicalPage(nullptr, page.data()); }), 553u);
  EXPECT_EQ(LastText(), "ConvertLogicPageToPhysicalPage() Parameter error");
  EXPECT_EQ(RunCode([&] { s->ConvertPhysicalPageToLogicPage(page.data(), nullptr); }), 553u);
  EXPECT_EQ(LastText(), "ConvertPhysicalPageToLogicPage() Parameter error");
  Bytes logical(kPage);
  // i * 7 alone repeats every 256 bytes; adding i / 256 makes the sectors differ, so one copied to
  // the wrong place is noticed. For instance logical[512] is 2 and logical[2048] is 8.
  for (uint32_t i = 0; i < kPage; ++i) logical[i] = static_cast<uint8_t>(i * 7 + i / 256);
  Bytes physical(kPage), back(kPage);
  ASSERT_TRUE(Host().Run([&] {
    s->ConvertLogicPageToPhysicalPage(logical.data(), physical.data());
    s->ConvertPhysicalPageToLogicPage(physical.data(), back.data());
  }));
  EXPECT_EQ(back, logical);
  // The second sector starts 8 bytes later than in the logical page, the first gap takes the start
  // of the spare, and from 4 * 520 = 2080 on the offsets agree again.
  EXPECT_EQ(physical[520], logical[512]);
  EXPECT_EQ(physical[512], logical[2048]);
  EXPECT_EQ(physical[2080], logical[2080]);
}

}  // namespace

namespace {

// ---- Whole program jobs ----

sim::SimWorldConfig Bch4World() {
  // The 13 data blocks lie without holes at 0 to 2, 3 to 6 and 9 to 12 only on the device side:
  // blocks 7 and 8 are the reserve of partition 1. The last partition ends at block 4088, below
  // the table blocks.
  sim::SimWorldConfig c;
  c.Param("Bad block handling type", kId);
  const Part parts[] = {{0, 3, 3}, {3, 4, 6}, {9, 4, 4080}};
  const char* const kinds[] = {"Start", "Length", "Size"};
  for (int i = 0; i < 3; ++i) {
    const uint32_t v[] = {parts[i].start, parts[i].length, parts[i].size};
    for (int k = 0; k < 3; ++k) {
      char name[48];
      std::snprintf(name, sizeof name, "ALG_MBBS: Partition %d %s", i, kinds[k]);
      c.Param(name, v[k]);
    }
  }
  return c;
}

// Gives an empty string when the host has no error, so it can be used in any failure message
// without a check.
std::string JobError(testjob::StdNandJob& job) {
  return job.Host().LastError() ? job.Host().LastError()->what() : "";
}

// After the start: the image's blocks and the table blocks past them, as
// the host hands them over; programmed and verified.
void ProgramWithTail(testjob::StdNandJob& job) {
  // A fatal assertion leaves only this helper, not the test that called it, so the callers ask
  // HasFatalFailure() before they look at the devices.
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kProgram), 0) << JobError(job);
  EXPECT_TRUE(job.Host().LeftOutGet().empty());
  ASSERT_FALSE(job.Host().WindowCallsGet().empty());
  // The last window has to end at block 4096, which shows that the host went on past the image to
  // the table blocks.
  const ImagePageInfo& last = job.Host().WindowCallsGet().back().info;
  EXPECT_EQ(last.beg_sector + last.num_sectors, 4096u) << "the table blocks' window";
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kVerify), 0) << JobError(job);
}

// Two sockets deviate: index 1 has block 4 bad inside partition 1, and index 2 has the default
// main table block bad, which moves its tables down to 4094 and 4093. In the image, byte 0 of page
// 5 holds the logical block number plus one, so the value shows which block landed where.
TEST(MbbsBch4Job, AFreshDeviceGetsItsTablesAndTheImageAroundItsBadBlocks) {
  testjob::StdNandJob job(Bch4World().FactoryBad(1, {4}).FactoryBad(2, {4095}).Image(NumberedImage(13)));
  ASSERT_TRUE(job.Start()) << JobError(job);
  ProgramWithTail(job);
  if (HasFatalFailure()) return;
  const std::vector<std::vector<uint32_t>> bad = {{}, {4}, {4095}, {}};
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const uint32_t mainAt = s == 2 ? 4094 : 4095;
    EXPECT_EQ(job.Dev(s).PageGet(mainAt, 0), PhysicalTable(LogicalTable(bad[s], "Bbt0", 0xFF)));
    EXPECT_EQ(job.Dev(s).PageGet(mainAt - 1, 0), PhysicalTable(LogicalTable(bad[s], "1tbB", 0xFF)));
    EXPECT_EQ(job.Dev(s).PageGet(mainAt, 1), Bytes(kPage, 0xFF)) << "only page 0 of a table block";
    EXPECT_EQ(job.Dev(s).PageGet(0, 5)[0], 1u);
    // Socket index 1 skips its bad block 4 inside partition 1.
    EXPECT_EQ(job.Dev(s).PageGet(s == 1 ? 5 : 4, 5)[0], 5u);
    // Holds for socket index 1 as well: its shift by one block ends with partition 1, and block 12
    // belongs to partition 2.
    EXPECT_EQ(job.Dev(s).PageGet(12, 5)[0], 13u);
  }
}

TEST(MbbsBch4Job, AReprogrammedDeviceKeepsItsTablesAndBumpsTheirVersion) {
  // The host asks for the scheme's own detection, marks when a table is missing.
  testjob::StdNandJob job(Bch4World().Param("bad block detection", 2).Image(NumberedImage(13)));
  // Another programmer's tables, version 5: block 600 bad everywhere, block
  // 4 on socket index 0 too, though its factory mark says good.
  const std::vector<std::vector<uint32_t>> bad = {{4, 600}, {600}, {600}, {600}};
  // The page is put on the device directly and in main table block 4095 only. The mirror checked
  // at the end can therefore come only from the scheme.
  for (int s = 0; s < 4; ++s) NandPageWrite(job.Dev(s), 4095, 0, 0, PhysicalTable(LogicalTable(bad[s], "Bbt0", 5)));
  ASSERT_TRUE(job.Start()) << JobError(job);
  // The erase range takes in block 4095 with the old table. The maps written afterwards must come
  // from what was read at the start, and the version of 6 shows that they were not made afresh.
  job.Host().Ranges().SelectRange(RANGE_ERASE, 0, 4096, true);
  job.Host().Ranges().Commit();
  ASSERT_EQ(job.Op([&] { return job.Nand().Erase(); }), 0) << JobError(job);
  ProgramWithTail(job);
  if (HasFatalFailure()) return;
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(job.Dev(s).PageGet(4095, 0), PhysicalTable(LogicalTable(bad[s], "Bbt0", 6)));
    EXPECT_EQ(job.Dev(s).PageGet(4094, 0), PhysicalTable(LogicalTable(bad[s], "1tbB", 6)));
    // Partition 1 skips the block its table calls bad.
    EXPECT_EQ(job.Dev(s).PageGet(s == 0 ? 5 : 4, 5)[0], 5u);
  }
  // Block 4 of socket index 0 is good by its factory mark but bad by the table, and the table
  // wins: the block stays erased and its data is in block 5.
  EXPECT_EQ(job.Dev(0).PageGet(4, 5), Bytes(kPage, 0xFF));
}

}  // namespace
