// "Skip BBT With 7ByteECC": the 7-byte code, the skip layout from block 0,
// the boot and table pages by a reader written from their layout, the table
// read back from programmed devices, the refused geometry, host memory and
// lists the table cannot hold, and a whole job with a reprogramming.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "bbm/page_bbt/BBMgr_SkipWithBBT7ByteECC.h"
#include "platform/byteorder.h"
#include "tests/bbm/shared/BinaryBchReference.h"
#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
using BadLists = std::vector<std::vector<uint32_t>>;
constexpr uint32_t kId = 0x131;

// The 52 parity bits of the BCH-4 code over GF(2^13) with 0x201B, most
// significant bit first, from bit 7 of the first byte on, four zero bits.
Bytes Code7(const uint8_t* data, size_t length) {
  static const bchref::Bits g = bchref::Generator(ecctest::Field{13, 0x201B}, 4);
  const bchref::Bits r = bchref::Remainder(bchref::BitsOf(Bytes(data, data + length), true), g);
  Bytes p(7, 0);
  for (int n = 0; n < 52; ++n)
    if (r[51 - n]) p[n / 8] |= static_cast<uint8_t>(0x80u >> (n % 8));
  return p;
}

// A table page read by its layout: the entries up to 0xFFFF (bytes 0..511,
// then 528..1039), the other table block, and whether both codes hold.
struct Table {
  std::vector<uint32_t> entries;
  uint32_t other;
  bool code, secondCode;
};
Table TableRead(const Bytes& p) {
  Table t{{}, LoadLE16(p.data() + 514), Bytes(p.begin() + 520, p.begin() + 527) == Code7(p.data(), 520),
          Bytes(p.begin() + 1041, p.begin() + 1048) == Code7(p.data() + 528, 512)};
  for (uint32_t c = 0; c < 512; ++c) {
    const uint16_t e = LoadLE16(p.data() + (c < 256 ? 2 * c : 528 + 2 * (c - 256)));
    if (e == 0xFFFF) break;
    t.entries.push_back(e);
  }
  return t;
}

std::set<uint32_t> SetOf(const std::vector<uint32_t>& v) { return std::set<uint32_t>(v.begin(), v.end()); }

// The n-th (from 0) block at or after 0 that is not bad.
uint32_t NthGood(const std::set<uint32_t>& bad, uint32_t n) {
  for (uint32_t b = 0;; ++b)
    if (!bad.count(b) && n-- == 0) return b;
}

// An image page with the reader's markers: unused entries 0xFF, 0xBB 0xFF
// at 512 (table pages), 0xC9 at 512 (boot page 0).
void Markers(uint8_t* page, bool table) {
  if (table) std::fill(page, page + 1040, 0xFF);
  page[512] = table ? 0xBB : 0xC9;
  page[513] = 0xFF;
}

TEST(SkipBbt7ByteEcc, TheCodeGivesTheListedValuesAndRefusesMoreThan520Bytes) {
  BBMgr_SkipWithBBT7ByteECC s(kDevBlocks, kDevBlocks, kPagesPerBlk, kBadMax, kMainWords, kSpareWords, nullptr, 8, 0,
                              0, 0, 0, 0, 0);
  Bytes code(7, 0xEE);
  const Bytes ff(521, 0xFF), zero(520, 0);
  EXPECT_EQ(s.ecc_caculator(zero.data(), 520, code.data()), 0);
  EXPECT_EQ(code, Bytes(7, 0));
  EXPECT_EQ(s.ecc_caculator(ff.data(), 520, code.data()), 0);
  EXPECT_EQ(code, (Bytes{0x64, 0x04, 0x19, 0xD8, 0xE1, 0x76, 0x30}));
  EXPECT_EQ(code, Code7(ff.data(), 520));
  std::fill(code.begin(), code.end(), 0xEE);
  EXPECT_EQ(s.ecc_caculator(ff.data(), 521, code.data()), -1);
  EXPECT_EQ(code, Bytes(7, 0xEE));
}

class SkipBbt7 : public SchemeJob {
 protected:
  void SetUp() override {
    SchemeJob::SetUp();
    Host().Ranges().SelectRange(1, 0, kDevBlocks, true);
    Host().Ranges().Commit();
  }
  // The four sockets' page of a window of patterned blocks 0..3.
  std::vector<Bytes> Pages(BadBlockMgr& s, uint32_t block, uint32_t page, ImageWindow& w,
                           BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SCHEME, bool* image = nullptr) {
    PageAnswer a = PageGet(s, block, page, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, mode) << "block " << block << " page " << page;
    std::vector<Bytes> out;
    for (int k = 0; k < 4; ++k) {
      out.push_back(Bytes(a.data[k], a.data[k] + kPageBytes));
      if (image) image[k] = a.data[k] == w.Page(block, page);
    }
    return out;
  }
  static void Pattern(ImageWindow& w) {
    for (uint32_t b = 0; b < 4; ++b)
      for (uint32_t p : {0u, 1u, 8u}) {
        uint8_t* page = w.Page(b, p);
        for (uint32_t i = 0; i < kPageBytes; ++i) page[i] = static_cast<uint8_t>(i * 11 + b + 3 * p);
        if (p == 0) Markers(page, b >= 2);
      }
  }
  // What the core reads back: one 16-bit value a byte.
  static std::vector<uint16_t> Words(const Bytes& page) { return std::vector<uint16_t>(page.begin(), page.end()); }
  // A power-up's table reading over the four sockets' boot and table pages;
  // the information when BB_GetBadBlockInfo took it.
  bool ReadBack(BadBlockMgr& s, const std::vector<Bytes>& boot, const std::vector<std::vector<Bytes>>& tableByBlock,
                std::vector<uint8_t>& info, std::vector<int>* blocks = nullptr) {
    bool got = false;
    EXPECT_TRUE(Host().Run([&] {
      s.BB_InitialHandleBBMark();
      for (int i = 0; i < s.BB_TableGetNumPages(); ++i) {
        int block = -1, page = -1;
        ASSERT_EQ(s.BB_TableQueryPage(i, block, page), 1);
        EXPECT_EQ(page, 0);
        if (blocks) blocks->push_back(block);
        std::vector<std::vector<uint16_t>> w;
        for (int k = 0; k < 4; ++k) w.push_back(Words(i == 0 ? boot[k] : tableByBlock[block][k]));
        uint16_t* p[4] = {w[0].data(), w[1].data(), w[2].data(), w[3].data()};
        ASSERT_EQ(s.BB_TableAnalyzeResult(i, p), 1);
      }
      got = s.BB_GetBadBlockInfo(info.data());
    })) << LastText();
    return got;
  }
};

TEST_F(SkipBbt7, SkipsEachSocketsBadBlocksFromBlock0) {
  const BadLists bad = {{}, {1}, {2, 3, 4}, {7, 100, 4000}};
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
  EXPECT_EQ(s->BB_TableGetNumPages(), 5);
  EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks);
  ASSERT_EQ(PowerUp(*s, bad), 0);
  for (uint32_t l : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 99u, 100u, 3990u, 4000u}) {
    std::vector<uint32_t> want;
    for (int k = 0; k < 4; ++k) want.push_back(NthGood(SetOf(bad[k]), l));
    EXPECT_EQ(Translate(*s, l), want) << l;
  }
}

TEST_F(SkipBbt7, BootPagesNameBlock1AndTheTableBlocksOfTheirSocket) {
  const BadLists bad = {{}, {1}, {2}, {5, 300}};
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, bad), 0);
  ImageWindow w(0, 4);
  Pattern(w);
  for (uint32_t block : {0u, 1u})
    for (uint32_t page : {0u, 1u, 8u}) {
      const std::vector<Bytes> p = Pages(*s, block, page, w);
      const Bytes image(w.Page(block, page), w.Page(block, page) + kPageBytes);
      for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE("block " + std::to_string(block) + " page " + std::to_string(page) + " socket index " +
                     std::to_string(k));
        const std::set<uint32_t> b = SetOf(bad[k]);
        Bytes want = image;
        if (page < 8) {
          const uint32_t first = NthGood(b, 1) * 64;
          want[514] = static_cast<uint8_t>(first), want[515] = static_cast<uint8_t>(first >> 8),
          want[516] = static_cast<uint8_t>(first >> 16);
        }
        want[517] = static_cast<uint8_t>(NthGood(b, 2));
        want[518] = static_cast<uint8_t>(NthGood(b, 3));
        const Bytes code = Code7(want.data(), 520);
        std::copy(code.begin(), code.end(), want.begin() + 520);
        EXPECT_EQ(p[k], want);
      }
    }
  // No bad blocks: 64, 2 and 3; with block 1 bad: 128, 3 and 4.
  const std::vector<Bytes> p = Pages(*s, 0, 0, w);
  EXPECT_EQ((Bytes{p[0][514], p[0][515], p[0][516], p[0][517], p[0][518]}), (Bytes{64, 0, 0, 2, 3}));
  EXPECT_EQ((Bytes{p[1][514], p[1][515], p[1][516], p[1][517], p[1][518]}), (Bytes{128, 0, 0, 3, 4}));
  // A boot page that already holds what the socket needs is the image's.
  uint8_t* page = w.Page(1, 3);
  const uint8_t fields[5] = {64, 0, 0, 2, 3};
  std::copy(fields, fields + 5, page + 514);
  bool image[4] = {};
  Pages(*s, 1, 3, w, BadBlockMgr::DATA_MODE_SCHEME, image);
  EXPECT_TRUE(image[0]);
  EXPECT_FALSE(image[1]);
}

TEST_F(SkipBbt7, TablePagesListEachSocketsBadBlocksWithTheOtherTableBlock) {
  const BadLists bad = {{}, {1}, {5, 300}, {2, 4}};
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, bad), 0);
  ImageWindow w(0, 4);
  Pattern(w);
  for (uint32_t block : {2u, 3u}) {
    bool image[4] = {};
    const std::vector<Bytes> p = Pages(*s, block, 0, w, BadBlockMgr::DATA_MODE_SCHEME, image);
    const Bytes src(w.Page(block, 0), w.Page(block, 0) + kPageBytes);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE("block " + std::to_string(block) + " socket index " + std::to_string(k));
      const std::set<uint32_t> b = SetOf(bad[k]);
      const Table t = TableRead(p[k]);
      EXPECT_EQ(t.entries, bad[k]);
      EXPECT_EQ(t.other, NthGood(b, block == 2 ? 3 : 2));
      EXPECT_TRUE(t.code);
      // Everything else is the image's.
      Bytes rest = p[k], want = src;
      for (Bytes* v : {&rest, &want}) {
        std::fill(v->begin(), v->begin() + 2 * bad[k].size(), 0);
        std::fill(v->begin() + 514, v->begin() + 516, 0);
        std::fill(v->begin() + 520, v->begin() + 527, 0);
      }
      EXPECT_EQ(rest, want);
    }
  }
  // 5 and 300: 05 00 2C 01.
  const std::vector<Bytes> p = Pages(*s, 2, 0, w);
  EXPECT_EQ(Bytes(p[2].begin(), p[2].begin() + 4), (Bytes{0x05, 0x00, 0x2C, 0x01}));
  // No bad blocks and the other table block's number already in the
  // image: the image page as it is. Pages after 0 are the image's.
  StoreLE16(w.Page(2, 0) + 514, 3);
  bool image[4] = {};
  Pages(*s, 2, 0, w, BadBlockMgr::DATA_MODE_SCHEME, image);
  EXPECT_TRUE(image[0]);
  EXPECT_FALSE(image[2]);
  Pages(*s, 2, 1, w, BadBlockMgr::DATA_MODE_IMAGE);
  Pages(*s, 3, 63, w, BadBlockMgr::DATA_MODE_IMAGE);
}

TEST_F(SkipBbt7, LongListsFillTheSecondRegionAndMoreThanTheTableHoldsIsRefused) {
  for (uint32_t n : {255u, 256u, 300u, 512u, 513u}) {
    SCOPED_TRACE(n);
    BadBlockMgr* s = Build(kId, SchemeParams(&Host(), kDevBlocks, 600));
    ASSERT_NE(s, nullptr) << LastText();
    const std::vector<uint32_t> list = Blocks(10, n);  // 10 .. 9 + n
    int result = -1;
    const bool ran = Host().Run([&] {
      Report(*s, {{}, {}, list, {}});
      result = s->BadBlocksReadNotify();
    });
    if (n > 512) {
      EXPECT_FALSE(ran);
      EXPECT_EQ(Host().LastError()->Code(), 553u);
      EXPECT_EQ(LastText(), "Too many bad blocks for the bad block table on Skt2: 513, at most 512");
      Released(s);
      continue;
    }
    ASSERT_TRUE(ran) << LastText();
    EXPECT_EQ(result, 0);
    ImageWindow w(0, 4);
    Pattern(w);
    const Bytes page = Pages(*s, 2, 0, w)[2];
    const Table t = TableRead(page);
    EXPECT_EQ(t.entries, list);
    EXPECT_TRUE(t.code);
    if (n >= 256) {
      EXPECT_TRUE(t.secondCode);
    } else {
      EXPECT_EQ(Bytes(page.begin() + 1041, page.begin() + 1048), Bytes(w.Page(2, 0) + 1041, w.Page(2, 0) + 1048));
    }
    // Read back, the list comes out whole (the second region from byte 528).
    std::vector<uint8_t> info(kDevBlocks, 0);
    std::vector<Bytes> boot = Pages(*s, 0, 0, w);
    std::vector<std::vector<Bytes>> tables(kDevBlocks);
    for (uint32_t b = 0; b < 8; ++b) tables[b] = std::vector<Bytes>(4, Bytes(kPageBytes, 0xFF));
    for (int k = 0; k < 4; ++k) tables[NthGood(SetOf(k == 2 ? list : std::vector<uint32_t>{}), 2)][k] =
        Pages(*s, 2, 0, w)[k];
    ASSERT_TRUE(ReadBack(*s, boot, tables, info));
    std::vector<uint32_t> back;
    for (uint32_t b = 0; b < kDevBlocks; ++b)
      if (info[b]) {
        EXPECT_EQ(info[b], 0x04) << b;
        back.push_back(b);
      }
    EXPECT_EQ(back, list);
    Released(s);
  }
}

TEST_F(SkipBbt7, ReadsTheTablesOfProgrammedDevicesBack) {
  const BadLists bad = {{1, 77}, {}, {3, 9}, {2000}};
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, bad), 0);
  ImageWindow w(0, 4);
  Pattern(w);
  // The devices as programmed: block 0 and each socket's table block.
  const std::vector<Bytes> boot = Pages(*s, 0, 0, w);
  std::vector<std::vector<Bytes>> byBlock(8, std::vector<Bytes>(4, Bytes(kPageBytes, 0xFF)));
  const std::vector<Bytes> t2 = Pages(*s, 2, 0, w);
  for (int k = 0; k < 4; ++k) byBlock[NthGood(SetOf(bad[k]), 2)][k] = t2[k];
  std::vector<uint8_t> info(kDevBlocks, 0xEE);
  std::vector<int> blocks;
  ASSERT_TRUE(ReadBack(*s, boot, byBlock, info, &blocks));
  // Boot page first, then the table block each socket's boot page names.
  EXPECT_EQ(blocks, (std::vector<int>{0, 3, 2, 2, 2}));
  for (uint32_t b = 0; b < kDevBlocks; ++b) {
    uint8_t want = 0;
    for (int k = 0; k < 4; ++k) want |= SetOf(bad[k]).count(b) ? static_cast<uint8_t>(1u << k) : 0;
    ASSERT_EQ(info[b], want) << b;
  }
  // Without 0xC9 in the boot page the tables are looked for in block 2;
  // a second reading forgets the first.
  std::vector<Bytes> unmarked = boot;
  for (Bytes& p : unmarked) p[512] = 0x00;
  std::vector<std::vector<Bytes>> inTwo(8, std::vector<Bytes>(4, Bytes(kPageBytes, 0xFF)));
  inTwo[2] = std::vector<Bytes>(4, Pages(*s, 2, 0, w)[1]);  // socket index 1's table: no bad blocks
  blocks.clear();
  ASSERT_TRUE(ReadBack(*s, unmarked, inTwo, info, &blocks));
  EXPECT_EQ(blocks, (std::vector<int>{0, 2, 2, 2, 2}));
  EXPECT_EQ(std::count(info.begin(), info.end(), 0), static_cast<long>(kDevBlocks));
  // No table anywhere: fresh devices, the core falls back.
  const std::vector<std::vector<Bytes>> fresh(8, std::vector<Bytes>(4, Bytes(kPageBytes, 0xFF)));
  EXPECT_FALSE(ReadBack(*s, boot, fresh, info));
  // A table on some sockets only: refused.
  std::vector<std::vector<Bytes>> mixed = byBlock;
  mixed[NthGood(SetOf(bad[1]), 2)][1] = Bytes(kPageBytes, 0xFF);
  bool got = true;
  EXPECT_FALSE(Host().Run([&] {
    s->BB_InitialHandleBBMark();
    for (int i = 0; i < 5; ++i) {
      int block = 0, page = 0;
      s->BB_TableQueryPage(i, block, page);
      std::vector<std::vector<uint16_t>> wds;
      for (int k = 0; k < 4; ++k) wds.push_back(Words(i == 0 ? boot[k] : mixed[block][k]));
      uint16_t* p[4] = {wds[0].data(), wds[1].data(), wds[2].data(), wds[3].data()};
      s->BB_TableAnalyzeResult(i, p);
    }
    got = s->BB_GetBadBlockInfo(info.data());
  }));
  EXPECT_EQ(Host().LastError()->Code(), 553u);
  EXPECT_EQ(LastText(), "Can not put new device and programmed device together!\n");
  EXPECT_TRUE(EventLogHas("Can not put new device and programmed device together!\n"));
  int block = 0, page = 0;
  EXPECT_EQ(s->BB_TableQueryPage(5, block, page), 0);
}

TEST_F(SkipBbt7, RefusesOtherGeometriesAndReturnsWhatItTookWhenMemoryRunsOut) {
  BadBlockMgr::BB_SCHEME_PARAMS wide = SchemeParams(&Host());
  wide.dev_word_bits = 16;
  wide.page_size = 1024;
  wide.spare_sz = 32;
  EXPECT_EQ(Build(kId, wide), nullptr);
  EXPECT_EQ(LastText(), "Current only support 8 bit device.");
  Released(m_built.back());
  BadBlockMgr::BB_SCHEME_PARAMS small = SchemeParams(&Host());
  small.page_size = 512;
  small.spare_sz = 16;
  EXPECT_EQ(Build(kId, small), nullptr);
  EXPECT_EQ(LastText(), "Current only support 2048+64 8bit.");
  Released(m_built.back());
  const size_t before = Host().MemLiveCount();
  for (uint32_t after = 0; after < 9; ++after) {
    Host().MemFailSet(after);
    EXPECT_EQ(Build(kId), nullptr) << after;
    EXPECT_EQ(Host().LastError()->Code(), 553u);
    EXPECT_EQ(LastText(), after == 0 ? "Malloc is not successful." : "Malloc is not successful.\n") << after;
    Released(m_built.back());
    EXPECT_EQ(Host().MemLiveCount(), before);
  }
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Host().MemLiveCount(), before + 9);
  EXPECT_EQ(Released(s), "BBMgr_SkipWithBBT7ByteECC: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), before);
}

TEST(SkipBbt7Job, ProgramsTheBootAndTablePagesAndAReprogrammingReadsTheTablesBack) {
  Bytes image = schemejob::PatternedImage(8, 29);
  Markers(image.data(), false);
  for (uint32_t b : {2u, 3u}) Markers(image.data() + b * kPagesPerBlk * kPageBytes, true);
  const BadLists bad = {{}, {1}, {2, 3000}, {5, 6}};
  testjob::StdNandJob job(schemejob::World(kId, bad, image));
  ASSERT_TRUE(schemejob::ProgramVerifyRun(job));
  for (int k = 0; k < 4; ++k) {
    const std::set<uint32_t> b = SetOf(bad[k]);
    const Bytes boot = job.Dev(k).PageGet(0, 0);
    EXPECT_EQ(LoadLE32(boot.data() + 514) & 0xFFFFFF, NthGood(b, 1) * 64) << k;
    EXPECT_EQ(boot[517], NthGood(b, 2)) << k;
    EXPECT_EQ(Bytes(boot.begin() + 520, boot.begin() + 527), Code7(boot.data(), 520)) << k;
    for (uint32_t l : {2u, 3u}) {
      const Table t = TableRead(job.Dev(k).PageGet(NthGood(b, l), 0));
      EXPECT_EQ(t.entries, bad[k]) << k;
      EXPECT_EQ(t.other, NthGood(b, l == 2 ? 3 : 2)) << k;
      EXPECT_TRUE(t.code) << k;
    }
    for (uint32_t l = 4; l < 8; ++l)
      EXPECT_EQ(job.Dev(k).PageGet(NthGood(b, l), 9), schemejob::ImagePage(image, l, 9)) << k << " " << l;
  }
  job.Host().ParamSet("bad block detection", 1);
  job.Host().RecordsClear();
  ASSERT_TRUE(job.Host().Run([&] { job.Nand().Initialize(); }));
  ASSERT_EQ(job.Op([&] { return job.Nand().PowerUp(); }), 0) << testing::PrintToString(job.Host().EventLog());
  bool listed = false;
  for (const std::string& l : job.Host().EventLog()) listed |= l.find("Skt2 bad blocks= < 2> 2, 3000,") == 0;
  EXPECT_TRUE(listed) << testing::PrintToString(job.Host().EventLog());
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kVerify), 0);
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace
