// "Skip with KVT": boot blocks placed downward from the top of each socket,
// the rest skipped upward, and page 0 of each boot block patched per socket
// with its physical block numbers, bad-block count and sector codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bbm/framework/SpecialBBMarkTable.h"
#include "bbm/skip_ecc/BBMgr_Skip_KVT.h"
#include "platform/byteorder.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/SchemeJob.h"
#include "tests/support/NandPageWrite.h"

namespace {

// Tests the block placement, the patched boot pages, the mark table and the memory handling of
// "Skip with KVT". Independent references compute the expected sector codes and physical blocks,
// and the fixture compares them with the scheme's answers after PowerUp has supplied a bad-block
// list per socket. The boot page tests write a structure into an image window, ask for the page,
// and rebuild the expected bytes per socket: patched words first, sector codes last. A final job
// with a six-block image runs the same rules through the algorithm and four simulated devices.
constexpr uint32_t kKvtId = 0x54;
constexpr uint32_t kProg = kDevBlocks - kBadMax;  // 4056
constexpr uint32_t kBootFirst = kProg - 4;

// The code bit by bit from its definition: 256 words, word m = byte 2m +
// 256 x byte 2m+1.
uint32_t Ecc256WordReference(const uint8_t* d) {
  // There are 24 parities in pairs, one for address bit value 0 and one for value 1. Entries 0 to
  // 15 belong to the eight bits of the word number, 16 to 23 to the four bits of the position
  // within the word.
  uint32_t parity[24] = {};
  for (uint32_t m = 0; m < 256; ++m) {
    const uint32_t w = d[2 * m] | d[2 * m + 1] << 8;
    for (uint32_t p = 0; p < 16; ++p) {
      const uint32_t bit = (w >> p) & 1u;
      // A data bit flips one parity of each pair. Word 0 bit 0 flips the twelve even entries,
      // which after the inversion below gives 0xAAAAAA; word 255 bit 15 flips the odd ones and
      // gives 0x555555.
      for (uint32_t k = 0; k < 8; ++k) parity[2 * k + ((m >> k) & 1u)] ^= bit;
      for (uint32_t j = 0; j < 4; ++j) parity[16 + 2 * j + ((p >> j) & 1u)] ^= bit;
    }
  }
  uint32_t r = 0;
  // The parities are stored inverted, so all-zero data gives 0xFFFFFF. All-one data gives the
  // same, because each parity then covers 2048 ones, an even number.
  for (uint32_t i = 0; i < 24; ++i) r |= (1u ^ parity[i]) << i;
  return r;
}

TEST(MakeEcc256Word, MatchesTheBitwiseDefinition) {
  struct Row {
    const char* what;
    std::vector<std::pair<uint32_t, uint8_t>> set;  // byte, value over a fill
    uint8_t fill;
    uint32_t expect;  // 0 = only the reference
  } rows[] = {
      {"zeros", {}, 0x00, 0xFFFFFF},
      {"ones", {}, 0xFF, 0xFFFFFF},
      {"word 0 bit 0", {{0, 0x01}}, 0x00, 0xAAAAAA},
      {"word 255 bit 15", {{511, 0x80}}, 0x00, 0x555555},
      {"word 1 bit 8", {{3, 0x01}}, 0x00, 0},
      {"one flipped bit in ones", {{300, 0xEF}}, 0xFF, 0},
      {"two bytes", {{17, 0x5A}, {400, 0xC3}}, 0x00, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<uint8_t> d(512, r.fill);
    for (auto& e : r.set) d[e.first] = e.second;
    // Where a number is given, the reference itself is checked first, so that it is not trusted
    // merely for agreeing with the scheme.
    if (r.expect) {
      EXPECT_EQ(Ecc256WordReference(d.data()), r.expect) << "reference";
    }
    EXPECT_EQ(BBMgr_Skip_KVT::make_ecc_256word(d.data()), Ecc256WordReference(d.data()));
  }
  std::vector<uint8_t> d(512);
  for (int round = 0; round < 20; ++round) {
    // The round number enters the formula, so the twenty buffers differ from one another and
    // exercise many parities at once.
    for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint8_t>((i * 131 + round * 977 + (i >> 3) * round) ^ (i >> 5));
    EXPECT_EQ(BBMgr_Skip_KVT::make_ecc_256word(d.data()), Ecc256WordReference(d.data())) << round;
  }
}

class Kvt : public SchemeJob {
 protected:
  BadBlockMgr* Make(BadBlockMgr::BB_SCHEME_PARAMS p) { return Build(kKvtId, p); }
  BadBlockMgr* Make() { return Make(SchemeParams(&Host())); }
};

const SchemeEntry kEntries[] = {{kKvtId, "Skip with KVT", "BBMgr_Skip_KVT"}};
using KvtEach = SchemeEach;
TEST_P(KvtEach, RegistersUnderItsNameAndReleasesWithItsOwnLine) { RegistrationCheck(); }
INSTANTIATE_TEST_SUITE_P(Schemes, KvtEach, testing::ValuesIn(kEntries), SchemeEach::ParamName);

// Reference placement: below the boot blocks the logical block's good block
// counted upward; boot block P - 1 - i the i-th good block from the top.
uint32_t PlaceReference(const std::vector<uint32_t>& bad, uint32_t logical, uint32_t prog) {
  auto isBad = [&](uint32_t b) { return std::find(bad.begin(), bad.end(), b) != bad.end(); };
  // Written as an addition because prog - 4 would wrap for an image of fewer than four blocks.
  if (logical + 4 < prog) {
    uint32_t seen = 0;
    // Good blocks alone advance the counter, since the bad test comes first. With blocks 1, 2 and
    // 500 bad, logical 1 lands on 3 and logical 498 on 501.
    for (uint32_t b = 0;; ++b)
      if (!isBad(b) && seen++ == logical) return b;
  }
  // Boot blocks count down from the end of the device, not from the end of the programmed range.
  // With 4094 and 4095 bad, logical 4055 lands on 4093 and logical 4054 on 4092.
  uint32_t fromTop = prog - 1 - logical;
  for (uint32_t b = kDevBlocks - 1;; --b)
    if (!isBad(b) && fromTop-- == 0) return b;
}

TEST_F(Kvt, PlacesBootBlocksOnTheHighestGoodBlocksAndSkipsTheRestUpward) {
  // In the last list the good blocks end at 4055, so the four boot blocks take 4052 to 4055 and
  // meet the upward part without a gap or an overlap.
  const std::vector<std::vector<uint32_t>> bad = {
      {1, 2, 500},                  // start and middle
      {4095, 4094},                 // the top
      {4093, 4095, 4050, 4051},     // top with a hole, and below the boot area
      Blocks(4056, 40)};            // the whole maximum at the end
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->NumBlocksProgGet(), kProg);
  // The read count leaves out the four boot blocks, because their patched pages differ from the
  // image.
  EXPECT_EQ(s->NumBlocksReadGet(), kBootFirst);
  ASSERT_EQ(PowerUp(*s, bad), 0);
  for (uint32_t l : {0u, 1u, 2u, 498u, 499u, 2000u, 4049u, 4051u, kBootFirst, kBootFirst + 1, kBootFirst + 2,
                     kProg - 1}) {
    const std::vector<uint32_t> got = Translate(*s, l);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(got[k], PlaceReference(bad[k], l, kProg)) << "logical " << l << " socket " << k;
  }
  // The two from the top on socket index 1, as numbers.
  EXPECT_EQ(Translate(*s, kProg - 1)[1], 4093u);
  EXPECT_EQ(Translate(*s, kProg - 2)[1], 4092u);
}

TEST_F(Kvt, ALogicalBlockPastTheProgrammedOnesRaises40) {
  // A device of 100 blocks with at most 10 bad ones leaves 90 to program, although the image bound
  // is 100.
  BadBlockMgr* s = Make(SchemeParams(&Host(), 100, 10, 100));
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, Blocks(85, 10)}), 0);
  // Logical 85 is the last block below the boot area of 86 to 89; ten bad blocks from 85 on push
  // it to 95.
  EXPECT_EQ(Translate(*s, 85), (std::vector<uint32_t>{85, 85, 85, 95}));
  // 90 is the first block past the range. 99 still lies within the device, which shows that the
  // programmed count is the limit.
  for (uint32_t l : {90u, 99u, 100u, 5000u}) {
    uint32_t phys[4] = {l, l, l, l};
    EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(l, phys); }), 40u) << l;
  }
}

TEST_F(Kvt, ASmallImageIsAllBootBlocksAndReadsNothing) {
  BadBlockMgr* s = Make(SchemeParams(&Host(), kDevBlocks, kBadMax, 3));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->NumBlocksProgGet(), 3u);
  // Three blocks are fewer than the four boot blocks, so the read count must stop at 0 and not
  // wrap around.
  EXPECT_EQ(s->NumBlocksReadGet(), 0u);
  ASSERT_EQ(PowerUp(*s, {{4095}, {}, {}, {}}), 0);
  // With 4095 bad, logical 2, 1 and 0 take 4094, 4093 and 4092. The order of the image blocks is
  // kept, though they are placed from the top.
  EXPECT_EQ(Translate(*s, 0), (std::vector<uint32_t>{4092, 4093, 4093, 4093}));
  EXPECT_EQ(Translate(*s, 2), (std::vector<uint32_t>{4094, 4095, 4095, 4095}));
}

// ---- The boot page ----

struct SocketExpect {
  // The length of this list is also the count expected in word 68.
  std::vector<uint32_t> bad;
  uint32_t block;                   // word 52
  std::vector<uint32_t> records;    // the 16 block words
};

struct PageRow {
  const char* what;
  // The logical number the image carries in word 52, before it is replaced by a physical one.
  uint32_t block;
  // The 16 record words as the image carries them.
  std::vector<uint32_t> records;
  SocketExpect sockets[4];
};

void StoreStructWord(uint8_t* page, uint32_t offset, uint32_t v) {
  // Offsets run through main bytes only, while the page has 16 spare bytes after each 512. Record
  // 15 has offset 96 + 48 * 15 + 8 = 824 and so lies at page byte 840. The single step of 16 is
  // right for offsets below 1024.
  StoreLE32(page + (offset < 512 ? offset : offset + 16), v);
}

std::vector<uint32_t> Seq(uint32_t first, uint32_t n) { return Blocks(first, n); }

TEST_F(Kvt, PatchesPageZeroOfEachBootBlockPerSocket) {
  // The run of rising numbers ends after 5 and 10, since 3 follows. Only those two records are
  // expected to move upward; the later ones keep their value even where a bad block lies below
  // them.
  std::vector<uint32_t> mixed = {5, 10, 3, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 4095};
  std::vector<uint32_t> rising = Seq(100, 16);
  // B0..B13 move up by one, B14 and B15 stay.
  std::vector<uint32_t> risingFirst14Up = Seq(101, 14);
  // Record 14 stays at 114 although record 13 has moved up to the same number.
  risingFirst14Up.insert(risingFirst14Up.end(), {114, 115});
  auto with = [](std::vector<uint32_t> v, std::vector<std::pair<int, uint32_t>> changes) {
    for (auto& c : changes) v[c.first] = c.second;
    return v;
  };
  // The last record is expected to move downward, like a boot block. For 115 with blocks 114 and
  // 4000 bad, one step makes up for 4000 and another passes the bad 114, which gives 113.
  const PageRow rows[] = {
      {"mixed records",
       10,
       mixed,
       {{{}, 10, mixed},
        {{10, 11}, 12, with(mixed, {{1, 12}})},
        {{4095}, 10, with(mixed, {{15, 4094}})},
        {{3, 4, 4090}, 12, with(mixed, {{0, 7}, {1, 12}})}}},
      {"records all rising: fourteen follow",
       200,
       rising,
       {{{50}, 201, risingFirst14Up},
        {{}, 200, rising},
        {{114, 4000}, 201, with(rising, {{15, 113}})},
        {{115, 116}, 202, with(rising, {{15, 113}})}}},
  };
  for (const PageRow& r : rows) {
    SCOPED_TRACE(r.what);
    BadBlockMgr* s = Make();
    ASSERT_NE(s, nullptr);
    ImageWindow w(kBootFirst, 4, 0x00);
    uint8_t* img = w.Page(kBootFirst + 1, 0);
    // A varied fill, so that a byte changed outside the patched fields is noticed.
    for (uint32_t i = 0; i < kPageBytes; ++i) img[i] = static_cast<uint8_t>(i * 13 + 7);
    StoreStructWord(img, 52, r.block);
    // A value no socket's count can equal, so word 68 must really be overwritten.
    StoreStructWord(img, 68, 0xDEADBEEF);
    for (uint32_t j = 0; j < 16; ++j) StoreStructWord(img, 96 + 48 * j + 8, r.records[j]);
    const std::vector<uint8_t> original(img, img + kPageBytes);
    std::vector<std::vector<uint32_t>> bad;
    for (const SocketExpect& e : r.sockets) bad.push_back(e.bad);
    ASSERT_EQ(PowerUp(*s, bad), 0);
    PageAnswer a = PageGet(*s, kBootFirst + 1, 0, w.Info());
    ASSERT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      const SocketExpect& e = r.sockets[k];
      std::vector<uint8_t> expect = original;
      const std::vector<uint32_t>& recs = e.records;
      StoreStructWord(expect.data(), 52, e.block);
      StoreStructWord(expect.data(), 68, static_cast<uint32_t>(e.bad.size()));
      for (uint32_t j = 0; j < 16; ++j) StoreStructWord(expect.data(), 96 + 48 * j + 8, recs[j]);
      // The codes come after the patches because they cover the patched bytes. Each takes three
      // bytes, low byte first, at 518 to 520 of its 528-byte sector.
      for (uint32_t sec = 0; sec < 4; ++sec) {
        const uint32_t code = Ecc256WordReference(expect.data() + 528 * sec);
        for (uint32_t b = 0; b < 3; ++b) expect[528 * sec + 518 + b] = static_cast<uint8_t>(code >> (8 * b));
      }
      ASSERT_NE(a.data[k], nullptr);
      EXPECT_EQ(std::vector<uint8_t>(a.data[k], a.data[k] + kPageBytes), expect);
    }
    // The sockets need different contents, so patching must happen in the scheme's buffers; a
    // change in the image would carry over to the next socket or call.
    EXPECT_EQ(std::vector<uint8_t>(img, img + kPageBytes), original) << "the image stays as it is";
    // The record of the last block lies at page byte 840.
    EXPECT_EQ(LoadLE32(a.data[2] + 840), r.sockets[2].records[15]);
    Released(s);
  }
}

TEST_F(Kvt, OtherPagesAreTheImagesOwn) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(PowerUp(*s, {{7}, {4095}, {}, {}}), 0);
  ImageWindow w(kBootFirst - 1, 5, 0x3C);
  struct Case {
    // The cases surround the boot pages: page 0 of the block just below them, and pages other than
    // 0 inside them.
    uint32_t block, page;
  } cases[] = {{kBootFirst - 1, 0}, {kBootFirst, 1}, {kProg - 1, 63}, {kBootFirst + 2, 5}};
  for (const Case& c : cases) {
    PageAnswer a = PageGet(*s, c.block, c.page, w.Info());
    ASSERT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE) << c.block << "/" << c.page;
    // The same pointer for each socket means that nothing was copied.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(a.data[k], w.Page(c.block, c.page));
  }
  // Reading places every page, boot page 0 too, at the image's bytes.
  EXPECT_EQ(PageRead(*s, kBootFirst, 0, w.Info()), w.Page(kBootFirst, 0));
  // A page outside the window is the framework's 40.
  PageAnswer out = PageGet(*s, 10, 0, w.Info());
  EXPECT_FALSE(out.ran);
  EXPECT_EQ(Host().LastError()->Code(), 40u);
}

TEST_F(Kvt, MarkTableNamesSpareBytes0And53) {
  struct Row {
    uint8_t bits;
    // Codes below the end that are not listed here must be BBMK_SKIP. On the 16-bit bus the table
    // ends right after word 0.
    std::vector<std::pair<uint32_t, uint16_t>> marks;  // nonzero codes, END included
  } rows[] = {
      {8, {{0, BBMK_LOW_ALL}, {53, BBMK_LOW_ALL}, {54, BBMK_END}}},
      {16, {{0, BBMK_WORD_ALL}, {1, BBMK_END}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.bits));
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.dev_word_bits = r.bits;
    // Page and spare sizes are counted in device words: 2048 and 64 on the 8-bit bus, 1024 and 32
    // on the 16-bit one.
    p.page_size = 2048 * 8 / r.bits;
    p.spare_sz = 64 * 8 / r.bits;
    BadBlockMgr* s = Make(p);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->HasSpecialBBmark(), 1);
    const uint16_t* t = s->GetSpecialBBmark();
    ASSERT_NE(t, nullptr);
    uint32_t end = 0;
    while (t[end] != BBMK_END) ++end;
    EXPECT_EQ(end, r.marks.back().first);
    for (uint32_t i = 0; i <= end; ++i) {
      uint16_t want = BBMK_SKIP;
      for (auto& m : r.marks)
        if (m.first == i) want = m.second;
      EXPECT_EQ(t[i], want) << "code " << i;
    }
    const uint16_t* first = t;
    // Initialize runs once more, and a pointer fetched earlier must still be the scheme's table
    // afterwards.
    ASSERT_TRUE(Host().Run([&] { s->Initialize(); }));
    EXPECT_EQ(s->GetSpecialBBmark(), first) << "kept for the scheme's life";
    Released(s);
  }
}

TEST_F(Kvt, RefusesOtherBusWidthsAndAFailedAllocation) {
  BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
  p.dev_word_bits = 32;
  EXPECT_EQ(Make(p), nullptr);
  EXPECT_EQ(Host().LastError()->Code(), 553u);
  EXPECT_EQ(LastText(), "device data width specified niether 16 nor 8!?");
  for (uint32_t after : {0u, 1u, 4u}) {  // the table, the first and the last buffer
    SCOPED_TRACE(after);
    Host().MemFailSet(after);
    // A failed allocation leaves no scheme at all, so callers never meet one with a missing
    // buffer.
    EXPECT_EQ(Make(), nullptr);
    EXPECT_EQ(Host().LastError()->Code(), 553u);
    EXPECT_EQ(LastText(), "Allocation of KVT Failed.");
    Host().MemFailSet(UINT32_MAX);
  }
}

TEST_F(Kvt, ReleasingReturnsTheBuffersAndTheTable) {
  const size_t before = Host().MemLiveCount();
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  // Five allocations are live: the mark table and one page buffer per socket.
  EXPECT_EQ(Host().MemLiveCount(), before + 5);
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); }));
  EXPECT_EQ(Host().MemLiveCount(), before + 5);
  EXPECT_EQ(Released(s), "BBMgr_Skip_KVT: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), before);
  EXPECT_EQ(Host().MemBadFreeCount(), 0u);
}

// ---- A whole job ----

// Page 0 of a boot block as the scheme must patch it for one socket.
std::vector<uint8_t> BootPageExpected(std::vector<uint8_t> page, uint32_t block, uint32_t bad,
                                      const std::vector<uint32_t>& records) {
  // The page came in by value, so the caller's image is untouched. The codes are again computed
  // last, over the patched words.
  StoreStructWord(page.data(), 52, block);
  StoreStructWord(page.data(), 68, bad);
  for (uint32_t j = 0; j < 16; ++j) StoreStructWord(page.data(), 96 + 48 * j + 8, records[j]);
  for (uint32_t sec = 0; sec < 4; ++sec) {
    const uint32_t code = Ecc256WordReference(page.data() + 528 * sec);
    for (uint32_t b = 0; b < 3; ++b) page[528 * sec + 518 + b] = static_cast<uint8_t>(code >> (8 * b));
  }
  return page;
}

TEST(WholeJobKvt, ProgramsPatchedBootPagesAtTheTopAndVerifiesTheRest) {
  constexpr uint32_t kPage = 2112, kBlock = 64 * kPage, kBlocks = 6;
  std::vector<uint8_t> image(kBlocks * kBlock, 0xFF);
  // Main bytes hold the block number plus 1, so a single byte read back tells which image block a
  // page came from. The spare bytes stay FF.
  for (uint32_t b = 0; b < kBlocks; ++b)
    for (uint32_t p = 0; p < 64; ++p) std::memset(image.data() + (b * 64 + p) * kPage, static_cast<int>(b + 1), 2048);
  // Boot blocks 2..5; each page 0 carries the structure.
  const std::vector<uint32_t> records = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 4095};
  for (uint32_t b = 2; b < kBlocks; ++b) {
    uint8_t* page = image.data() + b * kBlock;
    // Word 52 names logical block 1, which lies on physical block 2 on the socket where block 1 is
    // bad.
    StoreStructWord(page, 52, 1);
    for (uint32_t j = 0; j < 16; ++j) StoreStructWord(page, 96 + 48 * j + 8, records[j]);
  }
  auto bootPage = [&](uint32_t b) {
    return std::vector<uint8_t>(image.begin() + b * kBlock, image.begin() + b * kBlock + kPage);
  };
  // A device table whose image bound is six blocks, so that the boot blocks
  // lie in a small image.
  struct ImageBound {
    // The bound is a global, saved here and put back by the destructor, also when an ASSERT leaves
    // the test early. The object is declared before the job so that the job starts with the
    // lowered bound.
    uint32_t saved = devdef::alg_params.img_blocks;
    ImageBound() { devdef::alg_params.img_blocks = kBlocks; }
    ~ImageBound() { devdef::alg_params.img_blocks = saved; }
  } bound;
  testjob::StdNandJob job(sim::SimWorldConfig()
                              .Param("Bad block handling type", kKvtId)
                              .FactoryBad(1, {4095})
                              .FactoryBad(2, {1})
                              .Image(image));
  // A target's mark in spare byte 53 on socket index 3.
  NandPageWrite(job.Dev(3), 4094, 0, 2048 + 53, {0x00});
  ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kProgram), 0)
      << job.Host().LastError()->what();
  struct Socket {
    uint32_t bad;          // the one bad block, 4096 = none
    uint32_t top;          // where logical 5 lies
    uint32_t block1;       // physical block of logical 1
    std::vector<uint32_t> recs;
  };
  std::vector<uint32_t> shifted = records;  // with block 1 bad: 1..13 move up
  // Record 0 lies below the bad block and stays. Record 14 is past the fourteen that follow
  // upward, so 14 appears twice.
  for (uint32_t j = 1; j < 14; ++j) ++shifted[j];
  std::vector<uint32_t> down = records;  // with the last block bad
  down[15] = 4094;
  const Socket sockets[4] = {{4096, 4095, 1, records}, {4095, 4094, 1, down}, {1, 4095, 2, shifted},
                             {4094, 4095, 1, records}};
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const Socket& k = sockets[s];
    const uint32_t n = k.bad < 4096 ? 1 : 0;
    // Boot blocks are visited from the top: i = 0 is logical 5, i = 3 is logical 2.
    for (uint32_t i = 0; i < 4; ++i) {
      const std::vector<uint8_t> expect = BootPageExpected(bootPage(5 - i), k.block1, n, k.recs);
      uint32_t phys = k.top - i;
      // This socket's bad block lies inside the boot area, so the blocks from there down move by
      // one: 4095, 4093, 4092 and 4091.
      if (k.bad == 4094 && phys <= 4094) --phys;
      EXPECT_EQ(job.Dev(s).PageGet(phys, 0), expect) << "boot block " << i;
      // Logical block 5 - i was filled with its number plus 1, hence 6 - i.
      EXPECT_EQ(job.Dev(s).PageGet(phys, 1)[0], 6 - i) << "page 1 is the image's";
    }
    EXPECT_EQ(job.Dev(s).PageGet(k.block1, 9)[0], 2);
  }
  // Verify must pass although the boot pages no longer match the image, which relies on the read
  // count ending below the boot blocks.
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kVerify), 0);
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace
