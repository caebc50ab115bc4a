// "Skip MPF QRVN": the CRC-16 of its block-0 pages, the table and status
// pages byte for byte (CRC and BCH-8 parity from bit-serial references),
// the program range with block 0 always in it, the per-socket maps and the
// DUT reserve message, every parameter and work-space error, the pages
// handed out, and a whole job that programs and verifies the tables.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "bbm/qmp/BBMgr_MPF_QRVN.h"
#include "bbm/qmp/QrvnBlock0Table.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/NumberedImage.h"
#include "tests/bbm/shared/QmpPartitions.h"
#include "tests/bbm/shared/SchemeFixture.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using qmptest::kNone;
using qmptest::Partition;
using qmptest::Runs;

constexpr uint32_t kQrvn = 0xED;
// Eight pages of 2112 bytes (2048 main, 64 spare). This is the least the scheme accepts:
// ParameterAndWorkSpaceErrors gives it one byte less and gets error 545.
constexpr uint32_t kWorkSpace = 8 * kPageBytes;  // 16,896
using Page = std::vector<uint8_t>;

// The CRC as a remainder: each byte XORed into the top of the register,
// then eight shifts with the polynomial fed back from bit 15.
uint16_t CrcReference(const uint8_t* d, size_t n) {
  uint32_t crc = 0x4F4E;
  for (size_t i = 0; i < n; ++i) {
    crc ^= static_cast<uint32_t>(d[i]) << 8;
    // Bit 15 is tested before the shift and decides whether 0x8005 is XORed in; << binds tighter
    // than ^. The register is kept in 32 bits, so the mask drops the bit shifted out of 16.
    for (int k = 0; k < 8; ++k) crc = (crc & 0x8000 ? crc << 1 ^ 0x8005 : crc << 1) & 0xFFFF;
  }
  return static_cast<uint16_t>(crc);
}

// D(x) x^104 mod g(x): the sector followed by 104 zero bits, divided one
// bit at a time.
std::array<uint8_t, 13> BchReference(const uint8_t* d) {
  // The 104 low coefficients of g, highest first. The x^104 term isn't stored: it is the bit that
  // leaves r[0] in the shift below.
  static const uint8_t g[13] = {0x15, 0xF9, 0x14, 0xE0, 0x7B, 0x0C, 0x13, 0x87, 0x41, 0xC5, 0xC4, 0xFB, 0x23};
  std::array<uint8_t, 13> r{};
  for (uint32_t i = 0; i < 4096 + 104; ++i) {
    // Most significant bit first: i = 0 takes bit 7 of byte 0 and i = 9 takes bit 6 of byte 1. The
    // 512 bytes supply 4096 bits; after them zeros are shifted in for the factor x^104.
    const int in = i < 4096 ? d[i / 8] >> (7 - i % 8) & 1 : 0;
    const int out = r[0] >> 7;
    // Shifts the 13 bytes left as one register. Going upwards matters, because r[k + 1] must still
    // hold its old top bit when r[k] takes it; the new message bit enters at the bottom of r[12].
    for (int k = 0; k < 13; ++k) r[k] = static_cast<uint8_t>(r[k] << 1 | (k < 12 ? r[k + 1] >> 7 : in));
    if (out)
      for (int k = 0; k < 13; ++k) r[k] ^= g[k];
  }
  return r;
}

// Reads p as it is at the call, so the covered bytes must be complete first. The CRC goes in low
// byte first, unlike the counts and block numbers: 0x346A is stored as 6A 34.
void CrcPut(Page& p, size_t at, size_t covered) {
  const uint16_t crc = CrcReference(p.data(), covered);
  p[at] = static_cast<uint8_t>(crc);
  p[at + 1] = static_cast<uint8_t>(crc >> 8);
}
// Covers the main area's four sectors of 512 bytes, CRC included, so it has to run last. The slots
// are 14 bytes apart from spare byte 4 and hold 13 parity bytes; the 14th, at 17, 31, 45 and 59,
// keeps its 0xFF.
void ParityPut(Page& p) {
  for (int k = 0; k < 4; ++k) {
    const auto parity = BchReference(p.data() + 512 * k);
    std::memcpy(p.data() + 2048 + 4 + 14 * k, parity.data(), 13);
  }
}
Page TablePageExpected(const std::vector<uint32_t>& bad) {
  Page p(kPageBytes, 0xFF);
  const uint8_t head[] = {0xBA, 0xDD, 0xB1, 0x0C, static_cast<uint8_t>(bad.size() >> 8),
                          static_cast<uint8_t>(bad.size())};
  std::memcpy(p.data(), head, sizeof head);
  for (size_t i = 0; i < bad.size(); ++i) {
    p[6 + 2 * i] = static_cast<uint8_t>(bad[i] >> 8);
    p[7 + 2 * i] = static_cast<uint8_t>(bad[i]);
  }
  // The CRC follows the last entry directly, so its place moves with the list: bytes 6 and 7 with
  // no bad block, 8 and 9 with one, 16 and 17 with five.
  CrcPut(p, 6 + 2 * bad.size(), 6 + 2 * bad.size());
  ParityPut(p);
  return p;
}
// n goes into bytes 4 and 5, high byte first. Bytes 10 to 15 and 1266 to 1269 are zero, and what
// isn't set up to byte 2019 stays 0xFF. Unlike on the table page, the CRC has a fixed place, 2020
// and 2021, right after the 2020 bytes it covers.
Page StatusPageExpected(size_t n) {
  Page p(kPageBytes, 0xFF);
  const uint8_t head[] = {'S', 'T', 'A', 'T', static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n), 0, 1, 0, 1};
  std::memcpy(p.data(), head, sizeof head);
  std::memset(p.data() + 10, 0, 6);
  std::memset(p.data() + 1266, 0, 4);
  CrcPut(p, 2020, 2020);
  ParityPut(p);
  return p;
}

TEST(QrvnCrc, KnownValuesAndTheExchangedReturn) {
  struct Row {
    std::vector<uint8_t> bytes;
    uint16_t crc;  // as computed; stored low byte first
  } rows[] = {
      {{'a', 'b', 'c'}, 0x6B11},
      {{0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x00}, 0xF734},
      {{0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x01, 0x01, 0x23}, 0x346A},
      {{}, 0x4F4E},
  };
  for (const Row& r : rows) {
    // The reference is held to fixed values first, so that an error common to it and the tested
    // function would still show. CalcCRC returns the two bytes exchanged: 0x6B11 comes back as
    // 0x116B.
    EXPECT_EQ(CrcReference(r.bytes.data(), r.bytes.size()), r.crc);
    EXPECT_EQ(CalcCRC(r.bytes.data(), static_cast<uint32_t>(r.bytes.size())),
              static_cast<uint16_t>(r.crc << 8 | r.crc >> 8));
  }
}

TEST(QrvnBlock0Pages, TableAndStatusPagesByteForByte) {
  struct Row {
    std::vector<uint32_t> bad;
    std::vector<uint8_t> tableHead;  // bytes 0.. as the layout's examples give them
    std::vector<uint8_t> statusCrc;  // bytes 2020-2021
  } rows[] = {
      {{}, {0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x00, 0x34, 0xF7}, {0xB8, 0x1F}},
      {{0x0123}, {0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x01, 0x01, 0x23, 0x6A, 0x34}, {0xC6, 0x44}},
      {{5, 6, 7, 2000, 4095}, {0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x05, 0x00, 0x05, 0x00, 0x06}, {}},
      // 0x12345 keeps its low 16 bits.
      {{0x12345}, {0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x01, 0x23, 0x45}, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.bad.size());
    std::vector<BadBlockMgr::BadBlkTable> list;
    for (uint32_t b : r.bad) list.push_back({b, 0});
    // Different fill bytes, neither 0xFF, so that a byte the builder leaves alone, an erased one
    // included, fails the comparison.
    Page table(kPageBytes, 0x11), status(kPageBytes, 0x22);
    QrvnBlock0Table::TablePageBuild(table.data(), kPageBytes, list.data(), static_cast<uint32_t>(list.size()));
    QrvnBlock0Table::StatusPageBuild(status.data(), kPageBytes, static_cast<uint32_t>(list.size()));
    EXPECT_EQ(table, TablePageExpected(r.bad));
    EXPECT_EQ(status, StatusPageExpected(r.bad.size()));
    EXPECT_EQ(Page(table.begin(), table.begin() + r.tableHead.size()), r.tableHead);
    if (!r.statusCrc.empty()) {
      EXPECT_EQ(Page(status.begin() + 2020, status.begin() + 2022), r.statusCrc);
    }
    // Spare bytes 0-3, each slot's 14th byte and 60-63 stay erased.
    for (uint32_t at : {0u, 1u, 2u, 3u, 17u, 31u, 45u, 59u, 60u, 61u, 62u, 63u}) {
      EXPECT_EQ(table[2048 + at], 0xFF) << at;
      EXPECT_EQ(status[2048 + at], 0xFF) << at;
    }
  }
  // A sector of 0xFF (the table page's last) gets the code's known parity.
  Page table(kPageBytes);
  // With no entries the main area holds data up to byte 7, so bytes 1536 to 2047 are 0xFF and the
  // parity can be compared with constants that don't come from BchReference.
  QrvnBlock0Table::TablePageBuild(table.data(), kPageBytes, nullptr, 0);
  EXPECT_EQ(Page(table.begin() + 2048 + 4 + 14 * 3, table.begin() + 2048 + 4 + 14 * 3 + 13),
            (Page{0x10, 0xAE, 0xD1, 0xF6, 0x12, 0x6C, 0x65, 0x3D, 0x68, 0x86, 0x1A, 0xDB, 0x4A}));
}

// The 64 partition parameters as a job gives them.
void QrvnPartitionsSet(sim::SimHost& host, const std::vector<Partition>& parts) {
  qmptest::PartitionsSet(host, parts);
  for (int p = 1; p <= 16; ++p) host.ParamSet("QMP Partition " + std::to_string(p) + " Attribute", 0x5A);
}

class SkipMpfQrvn : public SchemeFixture {
 protected:
  void SetUp() override {
    SchemeFixture::SetUp();
    Host().WorkSpaceSet(kWorkSpace);
    Host().Ranges().SelectRange(1, 0, kDevBlocks, true);
    Host().Ranges().Commit();
  }
  BadBlockMgr* Built(const std::vector<Partition>& parts) {
    QrvnPartitionsSet(Host(), parts);
    return Build(kQrvn);
  }
  std::vector<uint32_t> Committed() { return qmptest::ProgramRange(Host(), kDevBlocks); }
  // Pages 0-3 of logical block 0 as handed out for socket index s.
  std::vector<Page> Block0Pages(BadBlockMgr& s, int socket) {
    std::vector<Page> out;
    ImageWindow w(0, 1);
    for (uint32_t page = 0; page < 4; ++page) {
      // Starting from null pointers and DATA_MODE_IMAGE makes sure that both the page address and
      // the switch to DATA_MODE_SCHEME come from PageDataGet.
      uint8_t* data[4] = {};
      BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_IMAGE;
      EXPECT_TRUE(Host().Run([&] { s.PageDataGet(0, page, mode, data, w.Info()); })) << LastText();
      EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SCHEME);
      EXPECT_NE(data[socket], nullptr);
      // Copied because the next power-up rebuilds the pages. A null pointer becomes an empty page,
      // so the caller's comparison fails instead of reading through it.
      out.push_back(data[socket] ? Page(data[socket], data[socket] + kPageBytes) : Page());
    }
    return out;
  }
};

TEST_F(SkipMpfQrvn, TheRangeIsBlock0AndThePartitionsData) {
  struct Row {
    const char* what;
    std::vector<Partition> parts;
    // Block 0 stays in the range because it takes the tables, even with no partition around it. A
    // start equal to the block count, 4096, is accepted with no data, while 4097 is refused in
    // ParameterAndWorkSpaceErrors.
    std::vector<std::pair<uint32_t, uint32_t>> range;
  } rows[] = {
      {"two partitions from block 0", {{0, 99, 90}, {100, 4095, 3900}}, {{0, 89}, {100, 3999}}},
      {"block 0 outside every partition", {{10, 99, 80}, {100, 4095, 3900}}, {{0, 0}, {10, 89}, {100, 3999}}},
      {"no partition", {}, {{0, 0}}},
      {"start at the device's block count, no data", {{4096, kNone, 0}}, {{0, 0}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Host().Ranges().SelectRange(1, 0, kDevBlocks, true);
    Host().Ranges().Commit();
    BadBlockMgr* s = Built(r.parts);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(Committed(), Runs(r.range));
    EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks);
    EXPECT_EQ(s->NumBlocksReadGet(), kDevBlocks);
    EXPECT_EQ(s->HasSpecialBBmark(), 0);
    Drop(s);
  }
}

TEST_F(SkipMpfQrvn, MapsEachPartitionsBlocksOntoItsGoodBlocksPerSocket) {
  BadBlockMgr* s = Built({{0, 99, 90}, {100, 4095, 3900}});
  ASSERT_NE(s, nullptr) << LastText();
  // Bad blocks at a partition's start, in its middle (a run), and at the
  // device's end.
  ASSERT_EQ(PowerUp(*s, {{}, {5, 6}, {100, 2000, 2001}, {4094, 4095}}), 0);
  struct Row {
    uint32_t logical;
    std::vector<uint32_t> phys;
  } rows[] = {
      {0, {0, 0, 0, 0}},          {4, {4, 4, 4, 4}},          {5, {5, 7, 5, 5}},
      {89, {89, 91, 89, 89}},     {99, {99, 101, 99, 99}},    {100, {100, 100, 101, 100}},
      {1998, {1998, 1998, 1999, 1998}}, {1999, {1999, 1999, 2002, 1999}}, {2000, {2000, 2000, 2003, 2000}},
      {4093, {4093, 4093, 4096, 4093}}, {4094, {4094, 4094, 4097, 4096}},
  };
  // On index 2 blocks 100, 2000 and 2001 are bad. Logical 1998 is shifted by one to 1999; 1999
  // would land on 2000 and passes both bad blocks to 2002. On index 1 the shift of two from blocks
  // 5 and 6 ends with its partition, so 100 is 100 again.
  for (const Row& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << "logical " << r.logical;
  EXPECT_TRUE(Host().FailuresGet().empty());

  // Eleven bad blocks in a reserve of ten on socket index 1: DUT3, 0-based
  // partition; the mapping goes on.
  std::vector<uint32_t> eleven;
  for (uint32_t b = 10; b < 21; ++b) eleven.push_back(b);
  Host().FailureAnswerSet(0);
  ASSERT_EQ(PowerUp(*s, {{}, eleven, {}, {}}), 0);
  EXPECT_TRUE(InEventLog("Not enough blocks in partition 0 on DUT3 \n"));
  ASSERT_EQ(Host().FailuresGet().size(), 1u);
  EXPECT_EQ(Host().FailuresGet()[0], (sim::SimHost::FailureRecord{AlgorithmTypes::READ, 0x2, 0, 1, 0}));
  EXPECT_EQ(Translate(*s, 99)[1], 110u);
}

TEST_F(SkipMpfQrvn, Block0OutsideThePartitionsStillTakesTheTables) {
  BadBlockMgr* s = Built({{10, 19, 9}});
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{12}, {}, {}, {}}), 0);
  // Data takes blocks 10 to 18 and leaves block 19 as the sole reserve, which the bad block 12
  // uses up without a shortage.
  EXPECT_TRUE(Host().FailuresGet().empty());
  EXPECT_EQ(Translate(*s, 0), (std::vector<uint32_t>{0, 0, 0, 0}));
  EXPECT_EQ(Translate(*s, 12), (std::vector<uint32_t>{13, 12, 12, 12}));
  EXPECT_EQ(Translate(*s, 1), (std::vector<uint32_t>{kNone, kNone, kNone, kNone}));
}

TEST_F(SkipMpfQrvn, HandsOutEachSocketsTablesForPages0To3AndTheImageElsewhere) {
  BadBlockMgr* s = Built({{0, 99, 90}, {100, 4095, 3900}});
  ASSERT_NE(s, nullptr) << LastText();
  const std::vector<std::vector<uint32_t>> bad = {{}, {0x0123}, {5, 6, 7, 2000}, {4095}};
  ASSERT_EQ(PowerUp(*s, bad), 0);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const std::vector<Page> pages = Block0Pages(*s, k);
    const Page table = TablePageExpected(bad[k]);
    EXPECT_EQ(pages[0], table);
    EXPECT_EQ(pages[1], table);
    EXPECT_EQ(pages[2], table);
    EXPECT_EQ(pages[3], StatusPageExpected(bad[k].size()));
  }
  // Pages 4 and up of block 0, and every page of other blocks, are the image's.
  ExpectImagePages(*s, 0, 4);
  ExpectImagePages(*s, 1, 0);
  ExpectImagePages(*s, 0, 63);
  EXPECT_EQ(s->NumWordsProgPerPageGet(0, 0), kMainWords + kSpareWords);

  // The next power-up's lists rebuild the pages.
  ASSERT_EQ(PowerUp(*s, {{9}, {}, {}, {}}), 0);
  EXPECT_EQ(Block0Pages(*s, 0)[0], TablePageExpected({9}));
  EXPECT_EQ(Block0Pages(*s, 1)[3], StatusPageExpected(0));
}

TEST_F(SkipMpfQrvn, ARefusedSetStillGetsItsTablesButNoMaps) {
  BadBlockMgr* s = Built({{0, 99, 90}, {100, 4095, 3900}});
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  Host().FailureAnswerSet(0);  // stop
  // Index 0 reports block 0 as bad, which gets the set refused once the host answers stop. The
  // pages are built from the new lists even so.
  EXPECT_NE(PowerUp(*s, {{0, 5}, {6}, {}, {}}), 0);
  EXPECT_TRUE(InEventLog("Block 0 is bad on Skt4"));
  EXPECT_EQ(Block0Pages(*s, 0)[0], TablePageExpected({0, 5}));
  EXPECT_EQ(Block0Pages(*s, 1)[1], TablePageExpected({6}));
  // With the refused lists logical 6 would be 8 on index 0 and 7 on index 1. Identity shows that
  // the maps still come from the empty lists.
  EXPECT_EQ(Translate(*s, 6), (std::vector<uint32_t>{6, 6, 6, 6})) << "the maps of the last accepted set";
}

TEST_F(SkipMpfQrvn, ParameterAndWorkSpaceErrors) {
  struct Row {
    const char* what;
    std::vector<Partition> parts;
    const char* removed;
    uint32_t workSpace;
    uint32_t code;
    std::string text;
    // True where Initialize accepts the layout and the error comes with the mapping. An end of
    // 4096 is such a case, while 4097 is refused at once.
    bool atMapping;
  } rows[] = {
      {"a missing attribute", {{0, 99, 90}}, "QMP Partition 16 Attribute", kWorkSpace, 553,
       "Missing parameter: QMP Partition 16 Attribute", false},
      {"a missing length", {{0, 99, 90}}, "QMP Partition 3 Length", kWorkSpace, 553,
       "Missing parameter: QMP Partition 3 Length", false},
      {"end beyond the device", {{0, 4097, 90}}, nullptr, kWorkSpace, 553,
       "Partition End Address exceeds device size.", false},
      {"start beyond the device", {{4097, 4095, 0}}, nullptr, kWorkSpace, 553,
       "Partition Start Address is invalid value.", false},
      {"a negative start", {{0x80000000u, 99, 0}}, nullptr, kWorkSpace, 553,
       "Partition Start Address is invalid value.", false},
      {"data beyond the device", {{4000, 4095, 97}}, nullptr, kWorkSpace, 553, "Partition Length is invalid value.",
       false},
      {"a negative data end", {{0, 99, 0x80000000u}}, nullptr, kWorkSpace, 553,
       "Partition Length is invalid value.", false},
      {"data beyond its partition", {{0, 99, 100}, {100, 199, 101}}, nullptr, kWorkSpace, 553,
       "Partition length exceeds partition size.", false},
      {"a partition ending before it starts", {{0, 99, 90}, {200, 150, 1}}, nullptr, kWorkSpace, 553,
       "Partition Start address exceeds end address.", false},
      {"a work space one byte short", {{0, 99, 90}}, nullptr, kWorkSpace - 1, 545,
       "Work Space not large enough, check Database !!!", false},
      {"no work space", {{0, 99, 90}}, nullptr, 0, 545, "Work Space not large enough, check Database !!!", false},
      {"end at the device's block count", {{0, 4096, 90}}, nullptr, kWorkSpace, 32,
       "assert failed: endPart<m_dev_blocks", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    QrvnPartitionsSet(Host(), r.parts);
    if (r.removed) Host().ParamRemove(r.removed);
    Host().WorkSpaceSet(r.workSpace);
    m_params = SchemeParams(&Host());
    BadBlockMgr* s = Keep(BBMgr_MPF_QRVN::Construct(&m_params));
    uint32_t code = RunCode([&] { s->Initialize(); });
    if (r.atMapping) {
      ASSERT_EQ(code, 0u) << LastText();
      code = RunCode([&] {
        Report(*s, {{}, {}, {}, {}});
        s->BadBlocksReadNotify();
      });
    }
    EXPECT_EQ(code, r.code);
    EXPECT_EQ(LastText(), r.text);
    Drop(s);
  }
}

TEST_F(SkipMpfQrvn, OtherPageGeometriesAreRefused) {
  struct Row {
    uint8_t bits;
    uint32_t main, spare;  // words
  } rows[] = {{8, 512, 16}, {8, 4096, 128}, {8, 2048, 32}, {16, 2048, 64}};
  // An 8-bit page of 2048 + 64 is the geometry the other tests use. The third row has the right
  // main area with half the spare, and the fourth the right word counts on a 16-bit bus, so width,
  // main and spare are each checked.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.main);
    QrvnPartitionsSet(Host(), {{0, 99, 90}});
    m_params = SchemeParams(&Host());
    m_params.dev_word_bits = r.bits;
    m_params.page_size = r.main;
    m_params.spare_sz = r.spare;
    BadBlockMgr* s = Keep(BBMgr_MPF_QRVN::Construct(&m_params));
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
    EXPECT_EQ(LastText(), "Page Size is not supported");
    Drop(s);
  }
}

TEST_F(SkipMpfQrvn, KeepsItsMapsAcrossJobsAndReturnsThemButNotTheWorkSpace) {
  const size_t before = Host().MemLiveCount();
  BadBlockMgr* s = Built({{0, 99, 90}, {100, 4095, 3900}});
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(Host().MemLiveCount(), before + 4) << "four maps";
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); })) << LastText();
  // The second Initialize finds its four maps and allocates nothing. The table pages don't add to
  // the count, since they lie in the host's work space.
  EXPECT_EQ(Host().MemLiveCount(), before + 4);
  ose::DebugClear();
  Drop(s);
  EXPECT_EQ(ose::DebugText(), "BBMgr_MPF_QRVN: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), before);
  EXPECT_EQ(Host().MemBadFreeCount(), 0u);
}

TEST_F(SkipMpfQrvn, ATableThatWouldLeaveTheMainAreaIsAnError) {
  QrvnPartitionsSet(Host(), {{0, 4095, 2000}});
  m_params = SchemeParams(&Host(), kDevBlocks, 1100);
  BadBlockMgr* s = Keep(BBMgr_MPF_QRVN::Construct(&m_params));
  ASSERT_EQ(RunCode([&] { s->Initialize(); }), 0u) << LastText();
  std::vector<uint32_t> bad;
  for (uint32_t b = 1; b <= 1020; ++b) bad.push_back(b * 2);
  // The entries end at 6 + 2 * 1020 = 2046, so the CRC takes the main area's last two bytes, 2046
  // and 2047. One more entry would put it at 2048, in the spare area.
  ASSERT_EQ(PowerUp(*s, {bad, {}, {}, {}}), 0) << "1020 entries fit";
  bad.push_back(4090);
  EXPECT_EQ(RunCode([&] {
              Report(*s, {bad, {}, {}, {}});
              s->BadBlocksReadNotify();
            }),
            553u);
  EXPECT_EQ(LastText(), "Too many bad blocks for the block 0 table.");
  Drop(s);
}

TEST(SkipMpfQrvnJob, ProgramsEachSocketsTablesIntoBlock0AndVerifiesThem) {
  sim::SimWorldConfig c;
  c.Param("Bad block handling type", kQrvn);
  // Data sits in logical blocks 0 to 5 and 10 to 13, which is why the image has 14 blocks. The bad
  // blocks 2 and 11 lie inside the data, one in each partition and on different sockets.
  qmptest::PartitionParamsEach(std::vector<Partition>{{0, 9, 6}, {10, 4095, 4}},
                               [&](const char* name, uint32_t value) { c.Param(name, value); });
  for (int p = 1; p <= 16; ++p) c.Param("QMP Partition " + std::to_string(p) + " Attribute", 0);
  c.FactoryBad(1, {2}).FactoryBad(2, {11}).Image(NumberedImage(14));
  testjob::StdNandJob job(c);
  job.Host().WorkSpaceSet(kWorkSpace);
  auto error = [&] { return job.Host().LastError() ? std::string(job.Host().LastError()->what()) : std::string(); };
  ASSERT_TRUE(job.Start()) << error();
  using Op = sim::SimHost::ImageOperation;
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0) << error();
  const std::vector<std::vector<uint32_t>> bad = {{}, {2}, {11}, {}};
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const Page table = TablePageExpected(bad[s]);
    for (uint32_t page = 0; page < 3; ++page) EXPECT_EQ(job.Dev(s).PageGet(0, page), table) << page;
    EXPECT_EQ(job.Dev(s).PageGet(0, 3), StatusPageExpected(bad[s].size()));
    EXPECT_EQ(job.Dev(s).PageGet(0, 4)[0], 1) << "the image's own pages of block 0";
    // NumberedImage puts the block number + 1 in a page's first byte, so image block 2 reads 3.
    // Bad block 2 moves it to physical block 3 on index 1, as bad block 11 moves image block 11 to
    // 12 on index 2.
    EXPECT_EQ(job.Dev(s).PageGet(s == 1 ? 3 : 2, 0)[0], 3) << "image block 2 on the socket's good block";
    EXPECT_EQ(job.Dev(s).PageGet(s == 2 ? 12 : 11, 0)[0], 12);
    // Index 1 has already spent block 6 on its bad block, so its first unused reserve block is 7.
    EXPECT_EQ(job.Dev(s).ProgramCountGet(s == 1 ? 7 : 6, 0), 0u) << "the reserve stays erased";
  }
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0) << error();
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace
