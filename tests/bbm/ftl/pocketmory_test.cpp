// "Samsung PocketMory Filesystem": the program range the seven areas leave,
// the block maps (the table-of-contents block, area 3 in good pairs, the
// data areas' bad blocks on reserved blocks, the context block in its
// slot, per bank), the VFL context page and its spare bytes read back by a
// reader of their layout with the codes from the BCH definition, erased
// pages left out, refused parameters, and a whole job.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/PocketMoryReference.h"
#include "tests/bbm/shared/SchemeFixture.h"
#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kPm = 0x6F;
constexpr uint32_t kD = kDevBlocks;

struct Area {
  uint32_t start, end, length;
};
// The layout of the example job: TOC 4..11, pairs from 20, data area 4 at
// 40, contexts at 100, reserve 1000..1099, data area 7 from 1100.
const Area kAreas[7] = {{0, 3, 4},     {4, 11, 4},      {20, 39, 10},     {40, 99, 30},
                        {100, 107, 2}, {1000, 1099, 0}, {1100, 4095, 200}};

void AreasSet(sim::SimHost& h, const Area (&a)[7], uint32_t option1 = 0) {
  for (uint32_t n = 1; n <= 7; ++n) {
    const std::string p = "PocketMory " + std::to_string(n) + " ";
    h.ParamSet(p + "Start", a[n - 1].start);
    h.ParamSet(p + "End", a[n - 1].end);
    h.ParamSet(p + "Length", a[n - 1].length);
    h.ParamSet(p + "Option", n == 1 ? option1 : 0);
  }
}

uint32_t Le16(const uint8_t* p) { return p[0] | p[1] << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

// A context page as the target's driver reads it.
struct Context {
  uint32_t bank, zero134, ones136, slot, count, zero146, zero148, count150;
  std::vector<uint32_t> vfs;      // 65 entries
  std::vector<uint32_t> replace;  // 800 entries
  Bytes groups, status;
};
Context ContextRead(const Bytes& page) {
  Context c{};
  const uint8_t* p = page.data();
  c.bank = Le32(p);
  for (int k = 0; k < 65; ++k) c.vfs.push_back(Le16(p + 4 + 2 * k));
  c.zero134 = Le16(p + 134);
  c.ones136 = Le32(p + 136);
  c.slot = Le32(p + 140);
  c.count = Le16(p + 144);
  c.zero146 = Le16(p + 146);
  c.zero148 = Le16(p + 148);
  c.count150 = Le16(p + 150);
  for (int k = 0; k < 800; ++k) c.replace.push_back(Le16(p + 152 + 2 * k));
  c.groups.assign(p + 1752, p + 2008);
  c.status.assign(p + 2008, p + 2012);
  return c;
}

// The spare area of a 2048-byte built page: marks, the marker byte, each
// sector's code with a zero behind it, the code of the spare fields padded
// to 512 bytes with 0xFF, twice.
Bytes ExpectedSpare(const Bytes& page, bool marker) {
  Bytes spare(64, 0xFF);
  spare[1] = 0x00;
  spare[8] = marker ? 0x00 : 0xFF;
  for (int i = 0; i < 4; ++i) {
    const Bytes c = pocketref::Code(Bytes(page.begin() + 512 * i, page.begin() + 512 * (i + 1)));
    std::copy(c.begin(), c.end(), spare.begin() + 16 + 8 * i);
    spare[23 + 8 * i] = 0x00;
  }
  Bytes block(512, 0xFF);
  std::copy(spare.begin() + 4, spare.begin() + 48, block.begin());
  const Bytes c = pocketref::Code(block);
  std::copy(c.begin(), c.end(), spare.begin() + 48);
  spare[55] = 0x00;
  std::copy(spare.begin() + 48, spare.begin() + 56, spare.begin() + 56);
  return spare;
}

class PocketMory : public SchemeFixture {
 protected:
  void SetUp() override {
    SchemeFixture::SetUp();
    AreasSet(Host(), kAreas);
    // The whole device in the range, as an image of the device sets it.
    Host().Ranges().SelectRange(1, 0, kD, true);
    Host().Ranges().Commit();
  }
  BadBlockMgr* Ready(const std::vector<std::vector<uint32_t>>& bad) {
    BadBlockMgr* s = Build(kPm);
    EXPECT_NE(s, nullptr) << LastText();
    if (s) {
      EXPECT_EQ(PowerUp(*s, bad), 0);
    }
    return s;
  }
  std::vector<Bytes> ContextPages(BadBlockMgr& s, uint32_t logical) {
    BadBlockMgr::DATA_MODE_E mode{};
    auto pages = Pages(s, logical, 0, mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SCHEME);
    return pages;
  }
  bool InRange(uint32_t block) { return Host().RangeUnitSelected(1, block) != 0; }
};

TEST_F(PocketMory, TheRangeKeepsEachAreasImageBlocksAndTheContextBlock) {
  BadBlockMgr* s = Ready({{}, {}, {}, {}});
  ASSERT_NE(s, nullptr);
  // Area 6 holds replacements only and leaves the range.
  std::vector<uint32_t> in;
  for (uint32_t b = 0; b < kD; ++b)
    if (InRange(b)) in.push_back(b);
  std::vector<uint32_t> expect;
  for (const Area& a : kAreas)
    for (uint32_t b = a.start; b < a.start + a.length; ++b) expect.push_back(b);
  EXPECT_EQ(in, expect);

  // One bank, area 7 from 1108 with 2900 image blocks: 4007 stays, 4008 on
  // goes.
  Area wide[7] = {kAreas[0], kAreas[1], kAreas[2], kAreas[3], kAreas[4], {1000, 1107, 0}, {1108, 4095, 2900}};
  AreasSet(Host(), wide);
  Drop(s);
  Host().Ranges().SelectRange(1, 0, kD, true);
  Host().Ranges().Commit();
  ASSERT_NE(Build(kPm), nullptr) << LastText();
  EXPECT_TRUE(InRange(4007));
  for (uint32_t b = 4008; b < kD; ++b) EXPECT_FALSE(InRange(b)) << b;
  EXPECT_TRUE(InRange(1108));
  EXPECT_FALSE(InRange(1107));
}

TEST_F(PocketMory, CleanSocketsGetAnEmptyContextInSlotThree) {
  BadBlockMgr* s = Ready({{}, {}, {}, {}});
  ASSERT_NE(s, nullptr);
  for (uint32_t b = 0; b < kD; ++b) ASSERT_EQ(Translate(*s, b), std::vector<uint32_t>(4, b == 100 ? 107 : b)) << b;
  const auto pages = ContextPages(*s, 100);
  for (int k = 0; k < 4; ++k) {
    ASSERT_EQ(pages[k].size(), kPageBytes);
    const Context c = ContextRead(pages[k]);
    EXPECT_EQ(c.bank, 0u);
    for (uint32_t e = 0; e < 65; ++e) EXPECT_EQ(c.vfs[e], e < 10 ? 1100 + e : 0xFFFFu) << e;
    EXPECT_EQ(c.zero134, 0u);
    EXPECT_EQ(c.ones136, 0xFFFFFFFFu);
    EXPECT_EQ(c.slot, 3u);
    EXPECT_EQ(c.count, 0u);
    EXPECT_EQ(c.zero146 | c.zero148 | c.count150, 0u);
    for (uint32_t e = 0; e < 800; ++e) EXPECT_EQ(c.replace[e], e < 100 ? 0u : 0xFFFFu) << e;
    EXPECT_EQ(c.groups, Bytes(256, 0xFF));
    EXPECT_EQ(c.status, Bytes(4, 0x00));
    EXPECT_EQ(Bytes(pages[k].begin() + 2012, pages[k].begin() + 2048), Bytes(36, 0x00));
    EXPECT_EQ(Bytes(pages[k].begin() + 2048, pages[k].end()), ExpectedSpare(pages[k], true)) << k;
  }
}

TEST_F(PocketMory, DataAreaBadBlocksGoToGoodReservedBlocks) {
  // Socket 1: 61 in area 4 first. Socket 2: the first reserved block bad
  // too, which is marked and passed over. Socket 3: bad blocks in area 4,
  // in area 7 and past the image part of area 7. Socket 4: a bad block in
  // area 5's fields.
  BadBlockMgr* s = Ready({{61}, {61, 1000}, {45, 1150, 3000}, {101}});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Translate(*s, 61), (std::vector<uint32_t>{1000, 1001, 61, 61}));
  EXPECT_EQ(Translate(*s, 45), (std::vector<uint32_t>{45, 45, 1000, 45}));
  EXPECT_EQ(Translate(*s, 1150), (std::vector<uint32_t>{1150, 1150, 1001, 1150}));
  const auto pages = ContextPages(*s, 100);
  const Context c0 = ContextRead(pages[0]), c1 = ContextRead(pages[1]), c2 = ContextRead(pages[2]),
                c3 = ContextRead(pages[3]);
  EXPECT_EQ(c0.replace[0], 61u);
  EXPECT_EQ(c0.replace[1], 0u);
  EXPECT_EQ(c0.count, 1u);
  EXPECT_EQ(c0.groups[0], 0xFE);  // group 7
  EXPECT_EQ(c1.replace[0], 0xFFFFu);
  EXPECT_EQ(c1.replace[1], 61u);
  EXPECT_EQ(c1.count, 2u);
  EXPECT_EQ((std::vector<uint32_t>{c2.replace[0], c2.replace[1], c2.replace[2], c2.replace[3]}),
            (std::vector<uint32_t>{45, 1150, 3000, 0}));
  EXPECT_EQ(c2.count, 3u);
  EXPECT_EQ(c2.groups[0], 0xFB);  // group 5
  EXPECT_EQ(c2.groups[1150 >> 6], 0xFF & ~(0x80 >> ((1150 >> 3) & 7)));
  EXPECT_EQ(c2.groups[3000 >> 6], 0xFF & ~(0x80 >> ((3000 >> 3) & 7)));
  // 101 is area 5's second block: its status byte 0 is 1, the slot is
  // that of byte 1 less one, 0, whose blocks 100 and 101 hold the
  // context's logical block and a bad one: the context stays on 100.
  EXPECT_EQ(c3.status, (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(c3.slot, 0u);
  EXPECT_EQ(c3.count, 1u);
  EXPECT_EQ(c3.groups, Bytes(256, 0xFF));
  EXPECT_EQ(Translate(*s, 100)[3], 100u);
}

TEST_F(PocketMory, TheTocBlockAndAreaThreeSkipBadBlocks) {
  BadBlockMgr* s = Ready({{4}, {22, 23}, {4, 5, 6}, {21}});
  ASSERT_NE(s, nullptr);
  // A moved TOC block takes its area's next good blocks along: no two
  // logical blocks on one.
  EXPECT_EQ(Translate(*s, 4), (std::vector<uint32_t>{5, 4, 7, 4}));
  EXPECT_EQ(Translate(*s, 5), (std::vector<uint32_t>{6, 5, 8, 5}));
  EXPECT_EQ(Translate(*s, 7), (std::vector<uint32_t>{8, 7, 10, 7}));
  EXPECT_EQ(Translate(*s, 8), (std::vector<uint32_t>{8, 8, 8, 8}));
  const struct {
    uint32_t logical;
    std::vector<uint32_t> phys;
  } rows[] = {
      {20, {20, 20, 20, 22}}, {21, {21, 21, 21, 23}}, {22, {22, 24, 22, 24}},
      {23, {23, 25, 23, 25}}, {28, {28, 30, 28, 30}}, {29, {29, 31, 29, 31}},
  };
  for (const auto& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << r.logical;
  EXPECT_TRUE(Host().FailuresGet().empty());
}

TEST_F(PocketMory, TwoBanksPlaceEachContextInItsOwnBank) {
  // Two banks of 2048 blocks; area 7 ends the bank.
  Area banked[7] = {kAreas[0], kAreas[1], kAreas[2], kAreas[3], kAreas[4], {1000, 1099, 0}, {1100, 2047, 200}};
  AreasSet(Host(), banked, 0x01000000);
  // Bank 1's 101 and 107 bad on socket 1: status bytes 1, 0, 0, 1; slot
  // (1 + 3) & 3 = 0 holds 100 and the bad 101: that bank's context stays
  // on its 100, bank 0's goes to its 107.
  // Socket 2: bank 1's 2148 + 61 = 2109 bad in its area 4.
  BadBlockMgr* s = Ready({{2149, 2155}, {2109}, {}, {}});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Translate(*s, 100), (std::vector<uint32_t>{107, 107, 107, 107}));
  EXPECT_EQ(Translate(*s, 2048 + 100), (std::vector<uint32_t>{2048 + 100, 2048 + 107, 2048 + 107, 2048 + 107}));
  EXPECT_EQ(Translate(*s, 2048 + 61), (std::vector<uint32_t>{2048 + 61, 2048 + 1000, 2048 + 61, 2048 + 61}));
  for (uint32_t bank : {0u, 1u}) {
    const auto pages = ContextPages(*s, 2048 * bank + 100);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(ContextRead(pages[k]).bank, bank) << k;
    EXPECT_EQ(ContextRead(pages[1]).replace[0], bank ? 61u : 0u);
  }
  const Context c = ContextRead(ContextPages(*s, 2148)[0]);
  EXPECT_EQ(c.status, (Bytes{1, 0, 0, 1}));
  EXPECT_EQ(c.slot, 0u);
}

TEST_F(PocketMory, ErasedImagePagesAreLeftOutAndOthersKeepTheirBytes) {
  BadBlockMgr* s = Ready({{}, {}, {}, {}});
  ASSERT_NE(s, nullptr);
  BadBlockMgr::DATA_MODE_E mode{};
  EXPECT_EQ(Pages(*s, 40, 3, mode, 0xFF)[0], Bytes());
  auto pages = Pages(*s, 40, 3, mode, 0x00);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(pages[0], Bytes(kPageBytes, 0x00));
  // The context block's later pages are the image's.
  pages = Pages(*s, 100, 1, mode, 0x33);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(pages[2], Bytes(kPageBytes, 0x33));
}

TEST_F(PocketMory, BadFirstBlocksOfABankAreReportedAndStopWhenTheHostSaysSo) {
  // Bank 1 of two starts at 2048.
  Area banked[7] = {kAreas[0], kAreas[1], kAreas[2], kAreas[3], kAreas[4], {1000, 1099, 0}, {1100, 2047, 200}};
  AreasSet(Host(), banked, 0x10000000);
  BadBlockMgr* s = Build(kPm);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(PowerUp(*s, {{}, {2048}, {}, {}}), 0);
  EXPECT_TRUE(InEventLog("System block is bad, 2048 bad block in socket 3 \n"));
  ASSERT_EQ(Host().FailuresGet().size(), 1u);
  EXPECT_EQ(Host().FailuresGet()[0], (sim::SimHost::FailureRecord{AlgorithmTypes::READ, 0x2, 0, 1, 1}));
  EXPECT_EQ(Translate(*s, 2048 + 100)[1], 2048u + 107);
  Drop(s);
  Host().FailureAnswerSet(0);
  s = Build(kPm);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(PowerUp(*s, {{}, {}, {}, {2048}}), 1);
}

TEST_F(PocketMory, ShortTocAndReserveAreasAreReportedButKept) {
  // The TOC area 4..11 with 4 image blocks takes 4 bad blocks, not 5; a
  // reserve of two blocks takes one bad block of the data areas, as the
  // count is made, and replaces two.
  Area small[7] = {kAreas[0], kAreas[1], kAreas[2], kAreas[3], kAreas[4], {1000, 1001, 0}, {1002, 4095, 200}};
  AreasSet(Host(), small);
  BadBlockMgr* s = Ready({{4, 5, 6, 7, 8}, {41}, {41, 42, 1100}, {}});
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(InEventLog("Not enough blocks in TOC on DUT4 \n"));
  EXPECT_FALSE(InEventLog("Not enough blocks in TOC on DUT3 \n"));
  EXPECT_TRUE(InEventLog("Not enough blocks in VFS reserved area on DUT2 \n"));
  EXPECT_FALSE(InEventLog("Not enough blocks in VFS reserved area on DUT3 \n"));
  ASSERT_EQ(Host().FailuresGet().size(), 2u);
  EXPECT_EQ(Host().FailuresGet()[0].ucMask, 0x1);
  EXPECT_EQ(Host().FailuresGet()[1].ucMask, 0x4);
  EXPECT_EQ(Translate(*s, 4)[0], 9u);
  // Two reserved blocks for three bad ones: the third keeps its block.
  EXPECT_EQ(Translate(*s, 41)[2], 1000u);
  EXPECT_EQ(Translate(*s, 42)[2], 1001u);
  EXPECT_EQ(Translate(*s, 1100)[2], 1100u);
  EXPECT_EQ(ContextRead(ContextPages(*s, 100)[2]).replace[2], 0xFFFFu);
}

TEST_F(PocketMory, AReserveLongerThanTheTableFillsOnlyItsEntries) {
  // 1200 reserved blocks, 800 table entries: what follows the table stays.
  Area wide[7] = {kAreas[0], kAreas[1], kAreas[2], kAreas[3], kAreas[4], {1000, 2199, 0}, {2200, 4095, 200}};
  AreasSet(Host(), wide);
  BadBlockMgr* s = Ready({{61}, {}, {}, {}});
  ASSERT_NE(s, nullptr);
  const Context c = ContextRead(ContextPages(*s, 100)[0]);
  EXPECT_EQ(c.replace[0], 61u);
  for (uint32_t e = 1; e < 800; ++e) ASSERT_EQ(c.replace[e], 0u) << e;
  EXPECT_EQ(c.groups[0], 0xFE);
  for (uint32_t g = 1; g < 256; ++g) ASSERT_EQ(c.groups[g], 0xFF) << g;
  EXPECT_EQ(Translate(*s, 61)[0], 1000u);
}

TEST_F(PocketMory, RefusedHostMemoryEndsTheJobAndLeavesNothingTaken) {
  // Each of the host allocations in turn refused: the job ends with an
  // error, never a crash, and releasing the scheme gives everything back.
  bool refused = false;
  for (uint32_t n = 0; n < 16; ++n) {
    SCOPED_TRACE(n);
    Host().RecordsClear();
    Host().MemFailSet(n);
    BadBlockMgr* s = Build(kPm);
    if (!s) {
      refused = true;
      ASSERT_TRUE(Host().LastError().has_value());
      EXPECT_TRUE(Host().LastError()->Code() == 553u || Host().LastError()->Code() == 545u) << LastText();
    }
    Host().MemFailSet(UINT32_MAX);
    Drop(m_built.back());
    EXPECT_EQ(Host().MemLiveCount(), 0u);
  }
  EXPECT_TRUE(refused);
  EXPECT_NE(Released(Build(kPm)).find("BBMgr_SAMSUNG_Pocketmory: dtor\n"), std::string::npos);
}

TEST_F(PocketMory, HostileParametersAreRefused) {
  struct Row {
    const char* what;
    uint32_t area,
        field;  // field 0 Start, 1 End, 2 Length, 3 Option; area 0: none
    uint32_t value;
    const char* text;  // nullptr: accepted
  } rows[] = {
      {"the example", 0, 0, 0, nullptr},
      {"end past the device", 4, 1, kD + 1, "Partition End Address exceeds device size."},
      {"end all ones", 3, 1, 0xFFFFFFFF, nullptr},
      {"area 7 end all ones", 7, 1, 0xFFFFFFFF, "PocketMory areas out of order or past their bank."},
      {"area 7 at the device end", 7, 1, kD, "PocketMory areas out of order or past their bank."},
      {"start past the device", 7, 0, 0xFFFFFFFF, "PocketMory areas out of order or past their bank."},
      {"areas out of order", 4, 0, 10, "PocketMory areas out of order or past their bank."},
      {"huge length", 3, 2, 0xFFFFFFFF, "PocketMory areas out of order or past their bank."},
      {"area 7 past its end", 7, 2, 3000, "PocketMory areas out of order or past their bank."},
      {"TOC end before its start", 2, 1, 3, "PocketMory areas out of order or past their bank."},
      {"image in the reserve", 6, 2, 1, "PocketMory reserved area must not hold image blocks."},
      {"no context area", 5, 0, 1000, "PocketMory areas out of order or past their bank."},
      {"two banks on one bank's layout", 1, 3, 0x10000000, "PocketMory areas out of order or past their bank."},
  };
  const char* fields[] = {"Start", "End", "Length", "Option"};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Host().RecordsClear();
    AreasSet(Host(), kAreas);
    if (r.area) Host().ParamSet("PocketMory " + std::to_string(r.area) + " " + fields[r.field], r.value);
    BadBlockMgr* s = Build(kPm);
    if (r.text) {
      EXPECT_EQ(s, nullptr);
      ASSERT_TRUE(Host().LastError().has_value());
      EXPECT_EQ(Host().LastError()->Code(), 553u);
      EXPECT_EQ(LastText(), r.text);
    } else {
      ASSERT_NE(s, nullptr) << LastText();
      EXPECT_EQ(PowerUp(*s, {{61}, {}, {}, {}}), 0);
    }
    Drop(m_built.back());
  }
  for (const char* missing : {"PocketMory 1 Start", "PocketMory 7 Option", "PocketMory 4 Length"}) {
    AreasSet(Host(), kAreas);
    Host().ParamRemove(missing);
    EXPECT_EQ(Build(kPm), nullptr) << missing;
    EXPECT_EQ(LastText(), std::string("Missing parameter: ") + missing);
    Drop(m_built.back());
  }
}

// ---- A whole job ----

TEST(PocketMoryJob, ContextsAndReplacementsLandOnEachSocket) {
  const std::vector<uint8_t> image = schemejob::PatternedImage(128, 13);
  const std::vector<std::vector<uint32_t>> bad = {{61}, {22, 23}, {8, 1050}, {41, 103}};
  sim::SimWorldConfig c = schemejob::World(kPm, bad, image);
  for (uint32_t n = 1; n <= 7; ++n) {
    const std::string p = "PocketMory " + std::to_string(n) + " ";
    c.Param(p + "Start", kAreas[n - 1].start);
    c.Param(p + "End", kAreas[n - 1].end);
    c.Param(p + "Length", kAreas[n - 1].length);
    c.Param(p + "Option", 0);
  }
  testjob::StdNandJob job(c);
  ASSERT_TRUE(schemejob::ProgramVerifyRun(job));
  // Socket 4's 103 is the block status byte 1 records: slot 3 is still
  // named and 107 is good.
  for (int s = 0; s < 4; ++s) {
    const Bytes page = job.Dev(s).PageGet(107, 0);
    const Context ctx = ContextRead(page);
    EXPECT_EQ(ctx.slot, 3u) << s;
    EXPECT_EQ(Bytes(page.begin() + 2048, page.end()), ExpectedSpare(page, true)) << s;
    EXPECT_EQ(job.Dev(s).PageGet(101, 0), schemejob::ImagePage(image, 101, 0)) << s;
    EXPECT_EQ(job.Dev(s).PageGet(100, 0), Bytes(kPageBytes, 0xFF)) << s;
  }
  EXPECT_EQ(ContextRead(job.Dev(0).PageGet(107, 0)).replace[0], 61u);
  EXPECT_EQ(ContextRead(job.Dev(3).PageGet(107, 0)).replace[0], 41u);
  EXPECT_EQ(ContextRead(job.Dev(3).PageGet(107, 0)).status, (Bytes{0, 1, 0, 0}));
  EXPECT_EQ(ContextRead(job.Dev(2).PageGet(107, 0)).replace[50], 0xFFFFu);
  for (uint32_t page : {0u, 63u}) {
    EXPECT_EQ(job.Dev(0).PageGet(1000, page), schemejob::ImagePage(image, 61, page));
    EXPECT_EQ(job.Dev(3).PageGet(1000, page), schemejob::ImagePage(image, 41, page));
    EXPECT_EQ(job.Dev(1).PageGet(24, page), schemejob::ImagePage(image, 22, page));
    EXPECT_EQ(job.Dev(2).PageGet(4, page), schemejob::ImagePage(image, 4, page));
  }
}

}  // namespace
