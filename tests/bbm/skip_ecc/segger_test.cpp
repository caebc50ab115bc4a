// "Skip with Segger StorageLayer" and "Skip with Segger Emfile": the
// storage layer's 256-byte Hamming code and its spare layout in logical
// block 0, the on-chip ECC states, the skip walk, the errors, and a whole
// job.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bbm/skip_ecc/BBMgr_Segger_StorageLayer.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/EccTestData.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

// Checks both schemes against an independent model. ReferenceEcc computes a 256-byte unit's code
// bit by bit, Stored turns it into three bytes and ExpectedPage places these in a page; the tests
// compare that with the page a scheme hands over and with what the simulated devices hold after a
// job. The fixture builds a scheme, a test powers it up with one bad-block list per socket where
// the lists matter, then asks for pages or translations. Host and active mask outlive a single
// scheme, so loops over several schemes release each one, and restore the mask if they changed it,
// before the next pass.
constexpr uint32_t kStorageId = 0x136;
constexpr uint32_t kEmfileId = 0x13D;

// The code from its definition: byte n counts as index n ^ 3.
uint32_t ReferenceEcc(const uint8_t* unit) {
  // Parities come in pairs. For each of the eight index bits, lp[2k] counts the set data bits
  // whose index has bit k clear and lp[2k + 1] those where it is set; cp does the same for the
  // three bits of the position within a byte.
  int lp[16] = {}, cp[6] = {};
  for (int n = 0; n < 256; ++n) {
    const int index = n ^ 3;
    for (int b = 0; b < 8; ++b) {
      if (!(unit[n] >> b & 1)) continue;
      for (int k = 0; k < 8; ++k) lp[2 * k + (index >> k & 1)] ^= 1;
      cp[b & 1 ? 1 : 0] ^= 1;
      cp[b & 2 ? 3 : 2] ^= 1;
      cp[b & 4 ? 5 : 4] ^= 1;
    }
  }
  // Parities are stored inverted, so a unit with even parity everywhere gives ones: 0xFCFFFF for
  // all 0x00 and for all 0xFF. Bits 16 and 17 belong to no parity and stay 0 here.
  uint32_t v = 0;
  for (int j = 0; j < 16; ++j) v |= static_cast<uint32_t>(!lp[j]) << j;
  for (int j = 0; j < 6; ++j) v |= static_cast<uint32_t>(!cp[j]) << (18 + j);
  return v;
}

// The stored bytes E0 E1 E2.
std::vector<uint8_t> Stored(uint32_t v) {
  // The two unused low bits of the third byte are set, so the code of an erased unit is FF FF FF
  // and leaves erased spare bytes erased.
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16 | 0x03)};
}

// A page of logical block 0 as the target expects it, built the other way
// round: E1 E0 E2 of each unit at spare offsets 13, 8, 29, 24, ..., then
// the two 16-bit words from the even offset at or below each swapped.
std::vector<uint8_t> ExpectedPage(const uint8_t* image) {
  std::vector<uint8_t> p(image, image + kPageBytes);
  // Two units share each 16-byte spare group, the even unit in its upper half. Unit 0 goes to
  // 13..15 and unit 1 to 8..10.
  const uint32_t at[8] = {13, 8, 29, 24, 45, 40, 61, 56};
  for (int u = 0; u < 8; ++u) {
    const std::vector<uint8_t> e = Stored(ReferenceEcc(image + 256 * u));
    uint8_t* s = p.data() + 2048 + at[u];
    s[0] = e[1];
    s[1] = e[0];
    s[2] = e[2];
    // An odd offset is rounded down, so the swap also moves an image byte. For unit 0 the words at
    // 12 and 14 are swapped: 12 ends as E1, 13 as the old byte 12, 14 as E2 and 15 as E0. For unit
    // 1, 8 ends as E0, 9 as E1, 10 as the old byte 11 and 11 as E2.
    uint8_t* w = p.data() + 2048 + (at[u] & ~1u);
    std::swap(w[0], w[1]);
    std::swap(w[2], w[3]);
  }
  return p;
}

TEST(SeggerEcc256, TheCodeFollowsItsDefinition) {
  struct Row {
    const char* what;
    std::vector<uint8_t> unit;
    uint32_t value;  // 0 = only the reference
  } rows[] = {
      {"all 0x00", std::vector<uint8_t>(256, 0x00), 0xFCFFFF},
      {"all 0xFF", std::vector<uint8_t>(256, 0xFF), 0xFCFFFF},
      {"bit 0 of byte 0 (index 3)", std::vector<uint8_t>(256, 0x00), 0xA8AAA5},
      {"bit 7 of byte 255 (index 252)", std::vector<uint8_t>(256, 0x00), 0},
      {"random", {}, 0},
  };
  // Index 3 has bits 0 and 1 set, so lp 1, 3, 4, 6, 8, 10, 12 and 14 become 1, and inverting
  // leaves 0xAAA5. Bit position 0 sets cp 0, 2 and 4, which leaves 0xA8 in the top byte.
  rows[2].unit[0] = 0x01;
  rows[3].unit[255] = 0x80;
  const auto r = ecctest::Random<256>(0x5E66);
  rows[4].unit.assign(r.begin(), r.end());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const uint32_t v = BBMgr_Segger_StorageLayer::FS__ECC256_Calc(row.unit.data());
    EXPECT_EQ(v, ReferenceEcc(row.unit.data()));
    // The fixed values guard the reference itself: an error made alike in both calculations would
    // pass the comparison above.
    if (row.value) {
      EXPECT_EQ(v, row.value);
    }
  }
  EXPECT_EQ(Stored(0xFCFFFF), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Stored(0xA8AAA5), (std::vector<uint8_t>{0xA5, 0xAA, 0xAB}));
}

class Segger : public SchemeJob {
 protected:
  // Only the main area varies; the spare size stays the default, so a larger main area makes a
  // longer page.
  BadBlockMgr* Make(uint32_t id, uint32_t mainWords = kMainWords) {
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.page_size = mainWords;
    return Build(id, p);
  }
  // An image of blocks 0..1 with every byte different from its neighbours.
  static void Pattern(ImageWindow& w) {
    // The term i >> 8 matters: i * 29 repeats every 256 bytes, so without it all eight units of a
    // page would hold the same data and share one code, and codes stored for the wrong unit would
    // go unnoticed.
    for (uint32_t b = 0; b < 2; ++b)
      for (uint32_t pg = 0; pg < kPagesPerBlk; ++pg)
        for (uint32_t i = 0; i < kPageBytes; ++i) w.Page(b, pg)[i] = static_cast<uint8_t>(i * 29 + pg * 3 + b + (i >> 8));
  }
};

TEST_F(Segger, BothRegisterUnderTheirNamesWithTheirOwnLines) {
  struct Row {
    uint32_t id;
    const char* name;
    const char* cls;
  } rows[] = {{kStorageId, "Skip with Segger StorageLayer", "BBMgr_Segger_StorageLayer"},
              {kEmfileId, "Skip with Segger Emfile", "BBMgr_Ship_With_Segger_Emfile"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const size_t before = Host().MemLiveCount();
    ose::DebugClear();
    BadBlockMgr* s = Make(r.id);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_NE(ose::DebugText().find(std::string(r.cls) + ": Ctor\n"), std::string::npos);
    EXPECT_TRUE(EventLogHas(std::string("Bad blocking scheme = ") + r.name));
    EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks - kBadMax);
    EXPECT_EQ(s->NumBlocksReadGet(), kDevBlocks - kBadMax);
    // Both schemes answer alike, even the one that adds no codes of its own: 0 for logical block 0
    // and 15 for the others, sampled up to the last one, 4096 - 40 - 1 = 4055.
    EXPECT_EQ(s->QueryExpOnChipECCState(0), 0);
    for (int b : {1, 2, 4055}) EXPECT_EQ(s->QueryExpOnChipECCState(b), 15) << b;
    EXPECT_EQ(Released(s), std::string(r.cls) + ": dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
    // The count is taken before the scheme is built, so all it allocated must be gone after the
    // release.
    EXPECT_EQ(Host().MemLiveCount(), before);
    EXPECT_EQ(Host().MemBadFreeCount(), 0u);
  }
}

TEST_F(Segger, EveryPageOfBlock0CarriesTheUnitsCodesByteForByte) {
  BadBlockMgr* s = Make(kStorageId);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {3}, {}, {}}), 0);
  ImageWindow w(0, 2);
  Pattern(w);
  // One page of zeros in the main area: every unit's code FF FF FF.
  std::memset(w.Page(0, 1), 0x00, 2048);
  for (uint32_t page : {0u, 1u, 5u, 63u}) {
    SCOPED_TRACE(page);
    // The expected page is built from a copy taken before the call, which also lets the last check
    // of the loop show that the codes went into the scheme's buffer and not into the image.
    const std::vector<uint8_t> before(w.Page(0, page), w.Page(0, page) + kPageBytes);
    PageAnswer a = PageGet(*s, 0, page, w.Info());
    ASSERT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
    ASSERT_NE(a.data[0], nullptr);
    for (uint8_t* d : a.data) EXPECT_EQ(d, a.data[0]) << "one buffer for all four";
    const std::vector<uint8_t> got(a.data[0], a.data[0] + kPageBytes);
    EXPECT_EQ(got, ExpectedPage(before.data()));
    // The main area and spare bytes 0..7 are the image's; bytes 10 and 13 of
    // a group its bytes 11 and 12.
    EXPECT_EQ(std::memcmp(got.data(), before.data(), 2048), 0);
    for (uint32_t g = 0; g < 4; ++g) {
      const uint32_t at = 2048 + 16 * g;
      EXPECT_EQ(std::memcmp(got.data() + at, before.data() + at, 8), 0) << "group " << g;
      EXPECT_EQ(got[at + 10], before[at + 11]) << "group " << g;
      EXPECT_EQ(got[at + 13], before[at + 12]) << "group " << g;
    }
    EXPECT_EQ(std::vector<uint8_t>(w.Page(0, page), w.Page(0, page) + kPageBytes), before) << "the image stays";
  }
  // Bytes 10 and 13 are left out because they hold moved image bytes, which are patterned on this
  // page too.
  PageAnswer zeros = PageGet(*s, 0, 1, w.Info());
  ASSERT_TRUE(zeros.ran);
  for (uint32_t g = 0; g < 4; ++g)
    for (uint32_t k : {8u, 9u, 11u, 12u, 14u, 15u}) EXPECT_EQ(zeros.data[0][2048 + 16 * g + k], 0xFF) << g << "/" << k;
  // Logical block 1: the image untouched.
  PageAnswer other = PageGet(*s, 1, 5, w.Info());
  ASSERT_TRUE(other.ran);
  EXPECT_EQ(other.mode, BadBlockMgr::DATA_MODE_IMAGE);
  for (uint8_t* d : other.data) EXPECT_EQ(d, w.Page(1, 5));
}

TEST_F(Segger, ASpareAreaShorterThanTheLayoutKeepsItsFirstGroupAndNoMore) {
  BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
  // Sixteen spare bytes hold the codes of units 0 and 1 only; unit 2 would start at offset 29,
  // past the end of the page.
  p.spare_sz = 16;
  BadBlockMgr* s = Build(kStorageId, p);
  ASSERT_NE(s, nullptr) << LastText();
  const uint32_t pageBytes = 2048 + 16;
  ImageWindow w(0, 1, 0x00, kPagesPerBlk, pageBytes);
  // With a main area of zeros both codes are FF FF FF, so 0xA0 shows which spare bytes still come
  // from the image. Bytes 10 and 13 stay 0xA0 because the swap brings in bytes 11 and 12.
  std::memset(w.Page(0, 2) + 2048, 0xA0, 16);
  PageAnswer a = PageGet(*s, 0, 2, w.Info());
  ASSERT_TRUE(a.ran) << LastText();
  ASSERT_NE(a.data[0], nullptr);
  EXPECT_EQ(std::vector<uint8_t>(a.data[0] + 2048, a.data[0] + pageBytes),
            (std::vector<uint8_t>{0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xFF, 0xFF, 0xA0, 0xFF, 0xFF, 0xA0,
                                  0xFF, 0xFF}));
}

TEST_F(Segger, TheEmfileSchemeHandsOverTheImageOnAnyGeometry) {
  for (uint32_t mainWords : {2048u, 4096u}) {
    SCOPED_TRACE(mainWords);
    BadBlockMgr* s = Make(kEmfileId, mainWords);
    ASSERT_NE(s, nullptr) << LastText();
    // Words are added as bytes here, one byte per word.
    const uint32_t pageBytes = mainWords + kSpareWords;
    ImageWindow w(0, 2, 0x5A, kPagesPerBlk, pageBytes);
    for (uint32_t b : {0u, 1u}) {
      PageAnswer a = PageGet(*s, b, 5, w.Info());
      ASSERT_TRUE(a.ran) << LastText();
      EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
      for (uint8_t* d : a.data) EXPECT_EQ(d, w.Page(b, 5));
    }
    Released(s);
  }
}

TEST_F(Segger, TheStorageLayerRefusesOtherPagesAndAMissingBuffer) {
  struct Row {
    const char* what;
    uint32_t mainWords;
    // Number of allocations that succeed before one fails; UINT32_MAX lets all succeed.
    uint32_t memFailAfter;
    const char* text;
  } rows[] = {
      {"a 4096-byte main area", 4096, UINT32_MAX, "Current only support 2048 bytes devices."},
      {"a 512-byte main area", 512, UINT32_MAX, "Current only support 2048 bytes devices."},
      {"the first buffer", 2048, 0, "Malloc is not successful.\n"},
      {"the last buffer", 2048, 3, "Malloc is not successful.\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const size_t before = Host().MemLiveCount();
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.page_size = r.mainWords;
    BadBlockMgr* s = Constructed(kStorageId, p);
    ASSERT_NE(s, nullptr);
    // Armed only after construction, so the count starts with the allocations made in Initialize.
    // A value of 3 lets three succeed and fails the fourth.
    Host().MemFailSet(r.memFailAfter);
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
    EXPECT_EQ(LastText(), r.text);
    // Allocation must work again before the page request and the release.
    Host().MemFailSet(UINT32_MAX);
    if (r.mainWords == 2048) {
      // Block 0 is never handed over without its codes.
      ImageWindow w(0, 1);
      // Without the first buffer the page request ends with the same code as Initialize, 553. If
      // only the last one is missing, the request completes.
      EXPECT_EQ(RunCode([&] {
                  uint8_t* data[4] = {};
                  BadBlockMgr::DATA_MODE_E mode;
                  s->PageDataGet(0, 0, mode, data, w.Info());
                }),
                r.memFailAfter == 0 ? 553u : 0u);
    }
    Released(s);
    // Holds for a half-finished Initialize too: buffers obtained before the failing one are freed
    // on release.
    EXPECT_EQ(Host().MemLiveCount(), before);
  }
}

TEST_F(Segger, BothSkipEachSocketsBadBlocksFromBlock0) {
  // Index 0: bad at the start; 1: in the middle; 2: near and at the end;
  // 3: none.
  const std::vector<std::vector<uint32_t>> bad = {{0, 1}, {100, 102}, {4050, 4094, 4095}, {}};
  for (uint32_t id : {kStorageId, kEmfileId}) {
    SCOPED_TRACE(id);
    BadBlockMgr* s = Make(id);
    ASSERT_NE(s, nullptr) << LastText();
    ASSERT_EQ(PowerUp(*s, bad), 0);
    struct Row {
      uint32_t logical;
      std::vector<uint32_t> phys;
    } rows[] = {
        {0, {2, 0, 0, 0}},
        {99, {101, 99, 99, 99}},
        {100, {102, 101, 100, 100}},
        {101, {103, 103, 101, 101}},
        {4049, {4051, 4051, 4049, 4049}},
        {4050, {4052, 4052, 4051, 4050}},
        {4092, {4094, 4094, 4093, 4092}},
    };
    for (const Row& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << "logical " << r.logical;
    // Past the device: an error on an active socket only.
    uint32_t phys[4] = {4093, 4093, 4093, 4093};
    // On index 2, logical 4093 moves past 4050, 4094 and 4095 to 4096, one beyond the last block.
    EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(4093, phys); }), 40u);
    ActiveMaskSet(0xA);  // indexes 0 and 2 off
    // Bit k of the mask stands for index k. Index 2 is now inactive, so its 4096 is returned
    // without an error.
    EXPECT_EQ(Translate(*s, 4093), (std::vector<uint32_t>{4095, 4095, 4096, 4093}));
    ActiveMaskSet(0xF);
    Released(s);
  }
}

// ---- A whole job through the algorithm and four devices ----

TEST(SeggerJob, Block0GetsTheCodesAndTheOtherBlocksTheImage) {
  using Op = sim::SimHost::ImageOperation;
  std::vector<uint8_t> image(2 * kPagesPerBlk * kPageBytes, 0xFF);
  for (size_t i = 0; i < image.size(); ++i) {
    const size_t col = i % kPageBytes;
    // Spare bytes 1..7 and 10..13 of each group patterned; byte 0 stays
    // erased (the bad-block mark).
    if (col < 2048 || (col % 16 != 0 && col % 16 < 8))
      image[i] = static_cast<uint8_t>(i * 7 + i / kPageBytes);
    // Bytes 11 and 12 are the ones the word swap carries to 10 and 13, so they need values other
    // than 0xFF for the move to show in the device.
    if (col >= 2048 && (col % 16 == 11 || col % 16 == 12)) image[i] = static_cast<uint8_t>(0x40 + col);
  }
  const std::vector<std::vector<uint32_t>> bad = {{}, {1}, {5}, {}};
  testjob::StdNandJob job(sim::SimWorldConfig()
                              .Param("Bad block handling type", kStorageId)
                              .FactoryBad(1, bad[1])
                              .FactoryBad(2, bad[2])
                              .Image(image));
  ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0)
      << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  // Index 1 skips its bad block 1. Bad block 5 on index 2 lies behind the two image blocks and
  // shifts nothing.
  const uint32_t phys[4][2] = {{0, 1}, {0, 2}, {0, 1}, {0, 1}};
  for (int s = 0; s < 4; ++s)
    for (uint32_t page : {0u, 33u, 63u}) {
      SCOPED_TRACE(testing::Message() << "socket " << s << " page " << page);
      const uint8_t* p0 = image.data() + page * kPageBytes;
      EXPECT_EQ(job.Dev(s).PageGet(phys[s][0], page), ExpectedPage(p0));
      const uint8_t* p1 = image.data() + (kPagesPerBlk + page) * kPageBytes;
      EXPECT_EQ(job.Dev(s).PageGet(phys[s][1], page), std::vector<uint8_t>(p1, p1 + kPageBytes));
    }
  // Verify must succeed although block 0 of the devices differs from the image in its spare area.
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0)
      << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace
