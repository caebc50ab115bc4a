// "Skip_VXQ_BBT": the 16-bit table-page code, the skip layout with the two
// table blocks at each socket's top good blocks, the table pages byte for
// byte, and the errors of geometry, work space and colliding images.
#include <gtest/gtest.h>

#include <vector>

#include "bbm/ecc/Hamming16Chunk256.h"
#include "bbm/page_bbt/BBMgr_VXQ_BBT.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kId = 0xE3;
constexpr uint32_t D = kDevBlocks;
constexpr uint32_t M = kBadMax;

// The code from its definition, bit by bit over the 2048 bits of a chunk.
uint16_t Reference(const Bytes& chunk) {
  uint32_t bit[16] = {};
  uint32_t ones = 0;
  for (uint32_t n = 0; n < 2048; ++n) {
    if (!(chunk[n / 8] >> (n % 8) & 1)) continue;
    ++ones;
    for (uint32_t i = 0; i < 11; ++i) bit[i] ^= n >> i & 1;
    bit[12] ^= !(n & 1);
    bit[13] ^= !(n & 2);
  }
  uint16_t c = 0;
  for (uint32_t i = 0; i < 14; ++i) {
    c = static_cast<uint16_t>(c | bit[i] << i);
    ones += bit[i];
  }
  return static_cast<uint16_t>(c | (ones & 1) << 15);
}

TEST(VxqEcc, CodesEachChunkAsDefined) {
  struct Case {
    uint32_t byte;
    uint8_t value;
    uint16_t code;
  } cases[] = {{0, 0x00, 0x0000}, {0, 0x01, 0xB000}, {1, 0x01, 0x3008}, {255, 0x80, 0x07FF}};
  for (const Case& c : cases) {
    Bytes chunk(256, 0);
    chunk[c.byte] = c.value;
    uint16_t code[1] = {0x5555};
    EXPECT_EQ(NAND_m_Ecc1Calculate(chunk.data(), code, 256), code + 1);
    EXPECT_EQ(code[0], c.code) << c.byte;
    EXPECT_EQ(Reference(chunk), c.code);
  }
  Bytes ff(512, 0xFF);
  for (uint32_t i = 0; i < 512; ++i) ff[i] = static_cast<uint8_t>(i * 37 + 5);
  uint16_t two[2];
  EXPECT_EQ(NAND_m_Ecc1Calculate(ff.data(), two, 512), two + 2);
  EXPECT_EQ(two[1], Reference(Bytes(ff.begin() + 256, ff.end())));
}

class Vxq : public SchemeJob {
 protected:
  void SetUp() override {
    SchemeJob::SetUp();
    Host().WorkSpaceSet(16 * kPageBytes);
    Host().ParamSet("Hardware ECC", 0);
    Host().Ranges().SelectRange(1, 0, D, false);
    Host().Ranges().SelectRange(1, 0, 100, true);
    Host().Ranges().Commit();
  }
  BBMgr_VXQ_BBT* Make() { return static_cast<BBMgr_VXQ_BBT*>(Build(kId)); }
  Bytes Page(BadBlockMgr& s, uint32_t block, uint32_t page, int socket) {
    ImageWindow w(0, 1);
    PageAnswer a = PageGet(s, block, page, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    return a.data[socket] ? Bytes(a.data[socket], a.data[socket] + kPageBytes) : Bytes();
  }
};

Bytes Header(uint8_t copy, uint32_t count, bool ecc) {
  Bytes p(kPageBytes, 0xFF);
  for (int i = 0; i < 31; ++i) p[i] = 0;
  p[0] = 'B';
  p[1] = 'B';
  p[2] = 'T';
  p[8] = copy;
  p[13] = 2;
  for (int i = 0; i < 4; ++i) p[16 + i] = static_cast<uint8_t>(count >> (8 * i));
  if (ecc)
    for (uint32_t k = 0; k < 8; ++k) {
      const uint16_t c = Reference(Bytes(p.begin() + 256 * k, p.begin() + 256 * (k + 1)));
      p[2048 + 2 * k] = static_cast<uint8_t>(c);
      p[2049 + 2 * k] = static_cast<uint8_t>(c >> 8);
    }
  return p;
}

Bytes Map(const std::vector<uint32_t>& bad, bool ecc) {
  Bytes p(kPageBytes, 0xFF);
  for (uint32_t b : bad) p[b / 4] = static_cast<uint8_t>(p[b / 4] & ~(3u << (2 * (b % 4))));
  if (ecc)
    for (uint32_t k = 0; k < 8; ++k) {
      const uint16_t c = Reference(Bytes(p.begin() + 256 * k, p.begin() + 256 * (k + 1)));
      p[2048 + 2 * k] = static_cast<uint8_t>(c);
      p[2049 + 2 * k] = static_cast<uint8_t>(c >> 8);
    }
  return p;
}

TEST_F(Vxq, PlacesBothTablesOnEachSocketsTopGoodBlocks) {
  BBMgr_VXQ_BBT* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(s->GetBadBlockMarkOffset(), 48u);
  EXPECT_TRUE(EventLogHas("ECC config for BBT 0 \n"));
  EXPECT_TRUE(Host().Ranges().Committed(1, D - 1));
  EXPECT_TRUE(Host().Ranges().Committed(1, D - 2));
  const std::vector<std::vector<uint32_t>> bad = {{}, {D - 1}, {D - 3, D - 2}, {5, 6, 2000}};
  ASSERT_EQ(PowerUp(*s, bad), 0) << LastText();
  struct Row {
    uint32_t logical;
    std::vector<uint32_t> phys;
  } rows[] = {
      {0, {0, 0, 0, 0}},
      {5, {5, 5, 5, 7}},
      {1998, {1998, 1998, 1998, 2001}},  // over 5, 6 and 2000
      {1999, {1999, 1999, 1999, 2002}},
      {D - M - 1, {D - M - 1, D - M - 1, D - M - 1, D - M + 2}},
      {D - M, {~0u, ~0u, ~0u, ~0u}},
      {D - 3, {~0u, ~0u, ~0u, ~0u}},
      {D - 2, {D - 2, D - 3, D - 4, D - 2}},
      {D - 1, {D - 1, D - 2, D - 1, D - 1}},
  };
  for (const Row& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << "logical " << r.logical;

  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(Page(*s, D - 1, 0, k), Header(0, static_cast<uint32_t>(bad[k].size()), true));
    EXPECT_EQ(Page(*s, D - 2, 0, k), Header(1, static_cast<uint32_t>(bad[k].size()), true));
    EXPECT_EQ(Page(*s, D - 1, 1, k), Map(bad[k], true));
    EXPECT_EQ(Page(*s, D - 2, 1, k), Map(bad[k], true));
  }
  // The check values of the first header chunks.
  const Bytes h0 = Page(*s, D - 1, 0, 0), h1 = Page(*s, D - 2, 0, 0), h3 = Page(*s, D - 1, 0, 3);
  EXPECT_EQ(Bytes(h0.begin() + 2048, h0.begin() + 2050), (Bytes{0x79, 0x10}));
  EXPECT_EQ(Bytes(h1.begin() + 2048, h1.begin() + 2050), (Bytes{0x39, 0x20}));
  EXPECT_EQ(Bytes(h3.begin() + 2048, h3.begin() + 2050), (Bytes{0x78, 0x00}));
  EXPECT_EQ(Page(*s, D - 1, 1, 3)[1], 0xC3) << "blocks 5 and 6";

  ImageWindow w(D - 1, 1);
  PageAnswer a = PageGet(*s, D - 1, 2, w.Info());
  ASSERT_TRUE(a.ran) << LastText();
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(Released(s), "BBMgr_VXQ_BBT: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

TEST_F(Vxq, LeavesTheSpareAreaErasedWithHardwareEcc) {
  Host().ParamSet("Hardware ECC", 1);
  BBMgr_VXQ_BBT* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{7}, {}, {}, {}}), 0) << LastText();
  EXPECT_EQ(Page(*s, D - 1, 0, 0), Header(0, 1, false));
  EXPECT_EQ(Page(*s, D - 2, 1, 0), Map({7}, false));
}

TEST_F(Vxq, RefusesOtherGeometriesSmallWorkSpacesAndImagesReachingTheTables) {
  BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
  p.page_size = 1024;
  EXPECT_EQ(Build(kId, p), nullptr);
  EXPECT_EQ(LastText(), "Not supported NAND GEOMETRY ");

  Host().WorkSpaceSet(16 * kPageBytes - 1);
  EXPECT_EQ(Make(), nullptr);
  EXPECT_EQ(Host().LastError()->Code(), 545u);
  EXPECT_EQ(LastText(), "ECC config for BBT 0 \nWork Space not large enough, check Database !!!");

  Host().WorkSpaceSet(16 * kPageBytes);
  Host().ParamRemove("Hardware ECC");
  EXPECT_EQ(Make(), nullptr);
  EXPECT_EQ(LastText(), "Missing parameter: Hardware ECC");

  // An image up to D - M - 1 reaches the BBT1 block of a socket with M - 1
  // bad blocks below it; one into the unmapped blocks reaches nothing.
  Host().ParamSet("Hardware ECC", 0);
  for (uint32_t last : {D - M - 1, D - M}) {
    Host().Ranges().SelectRange(1, 0, last + 1, true);
    Host().Ranges().Commit();
    BBMgr_VXQ_BBT* s = Make();
    ASSERT_NE(s, nullptr) << LastText();
    Host().RecordsClear();
    std::vector<uint32_t> low = Blocks(10, M - 1);
    Host().Run([&] {
      Report(*s, last == D - M ? std::vector<std::vector<uint32_t>>{{}, {}, {}, {}}
                               : std::vector<std::vector<uint32_t>>{low, {}, {}, {}});
      s->BadBlocksReadNotify();
    });
    ASSERT_TRUE(Host().LastError().has_value());
    EXPECT_EQ(Host().LastError()->Code(), 553u);
    EXPECT_EQ(LastText(), "Image blocks reach the bad block table blocks.");
    Released(s);
  }
}

}  // namespace
