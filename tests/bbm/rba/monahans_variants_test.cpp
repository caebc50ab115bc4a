// The Monahans scheme variants: each one's registration and texts, the
// table page's spare bytes (boot-ROM BCH, the paired 256-byte Hamming
// codes, the on-chip ECC places, the 6-byte codes) on either bus, the
// expected on-chip ECC state, the block-4015 check; the 256-byte Hamming
// pair code against its given values and its definition; and a whole job.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bbm/ecc/Bch16Gf15BootRom.h"
#include "bbm/ecc/Hamming256SmartMedia.h"
#include "bbm/ecc/HammingOddEvenMonahans.h"
#include "tests/bbm/rba/RelocationJob.h"
#include "tests/bbm/shared/HammingReference.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

constexpr uint32_t kTablePage = kPagesPerBlk - 1;
constexpr uint32_t kBchId = 0xF8, kAtmelId = 0xC9, kInternalId = 0xE6, kInternalV2Id = 0xE9, kReserveBbtId = 0x11E;
using Bytes = std::vector<uint8_t>;

// The 256-byte code from its definition: the address parities of the
// half with its pairs exchanged, LP15..LP8, LP7..LP0, CP5..CP0 1 1, inverted.
Bytes Half256(const uint8_t* half) {
  Bytes h(256);
  for (int i = 0; i < 256; ++i) h[i] = half[i ^ 1];
  const hammingref::Parities p = hammingref::Plain(h.data(), 256, 11);
  auto pr = [&](int m) { return static_cast<uint32_t>((p.L >> m & 1) | (p.H >> m & 1) << 1); };
  uint8_t lp_hi = 0, lp_lo = 0;
  for (int k = 0; k < 4; ++k) lp_lo |= static_cast<uint8_t>(pr(3 + k) << (2 * k));
  for (int k = 0; k < 4; ++k) lp_hi |= static_cast<uint8_t>(pr(7 + k) << (2 * k));
  const uint8_t cp = static_cast<uint8_t>(pr(0) << 2 | pr(1) << 4 | pr(2) << 6 | 3);
  return {static_cast<uint8_t>(~lp_hi), static_cast<uint8_t>(~lp_lo), static_cast<uint8_t>(~cp | 3)};
}
Bytes Pair256(const uint8_t* sector) {
  Bytes e = Half256(sector);
  const Bytes b = Half256(sector + 256);
  e.insert(e.end(), b.begin(), b.end());
  return e;
}

TEST(Hamming256PairSwapped, GivenValuesAndTheDefinition) {
  auto code = [](const Bytes& s) {
    Bytes e(6);
    ECC_Monahans_2_3BByte(s.data(), e.data());
    return e;
  };
  Bytes b0(512, 0), b1(512, 0), b256(512, 0), abc(512);
  b0[0] = 0x01;
  b1[1] = 0x01;
  b256[256] = 0x80;
  for (int i = 0; i < 512; ++i) abc[i] = static_cast<uint8_t>("abc"[i % 3]);
  struct Row {
    const char* what;
    Bytes sector;
    Bytes e;
  } rows[] = {
      {"zeros", Bytes(512, 0x00), Bytes(6, 0xFF)},
      {"ones", Bytes(512, 0xFF), Bytes(6, 0xFF)},
      {"byte 0", b0, {0xAA, 0xA9, 0xAB, 0xFF, 0xFF, 0xFF}},
      {"byte 1", b1, {0xAA, 0xAA, 0xAB, 0xFF, 0xFF, 0xFF}},
      {"byte 256", b256, {0xFF, 0xFF, 0xFF, 0xAA, 0xA9, 0x57}},
      {"abc", abc, {0x66, 0x65, 0xAB, 0x99, 0x9A, 0xA7}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(code(r.sector), r.e);
    EXPECT_EQ(Pair256(r.sector.data()), r.e);
  }
}

struct Variant {
  uint32_t id;
  const char* name;
  const char* initText;
  const char* dtorText;
};
const Variant kVariants[] = {
    {kBchId, "Monahans with BCH ECC", "BBMgr_Monahans::Initialize ()", "BBMgr_Monahans: dtor\n"},
    {kAtmelId, "Monahans with AtmelECC", "BBMgr_Monahans_AtmelECC::Initialize ()", "BBMgr_Monahans_AtmelECC: dtor\n"},
    {kInternalId, "Monahans with InternalECC", "BBMgr_Monahans_InternalECC::Initialize ()",
     "BBMgr_Monahans_InternalECC: dtor\n"},
    {kInternalV2Id, "Monahans with InternalECC V2", "BBMgr_Monahans_InternalECC_V2::Initialize ()",
     "BBMgr_Monahans_InternalECC_V2: dtor\n"},
    {kReserveBbtId, "BBM_Reserve_BBT", "BBMgr_Monahans_AtmelECC::Initialize ()", "BBMgr_Monahans_AtmelECC: dtor\n"},
};

class MonahansVariant : public SchemeJob {
 protected:
  BadBlockMgr* Make(uint32_t id, int bits, uint32_t spareArea = 1, uint32_t reserved = 16) {
    Host().ParamSet("MON: Number of Reserved blocks", reserved);
    Host().ParamSet("Spare area", spareArea);
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    if (bits == 16) {
      p.dev_word_bits = 16;
      p.page_size = kMainWords / 2;
      p.spare_sz = kSpareWords / 2;
    }
    return Build(id, p);
  }
  // A socket's table page over a patterned image page (its bytes pairwise
  // exchanged when `swapped`); the image page.
  Bytes TablePage(BadBlockMgr& s, int socket, Bytes* image = nullptr, bool swapped = false) {
    ImageWindow w(0, 1);
    uint8_t* img = w.Page(0, kTablePage);
    for (uint32_t i = 0; i < kPageBytes; ++i) img[i] = static_cast<uint8_t>((swapped ? i ^ 1 : i) * 3 + 7);
    if (image) *image = Bytes(img, img + kPageBytes);
    PageAnswer a = PageGet(s, 0, kTablePage, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    if (!a.ran || !a.data[socket]) return {};
    return Bytes(a.data[socket], a.data[socket] + kPageBytes);
  }
  // The page as a 16-bit bus leaves it on the device.
  static Bytes DeviceOrder(Bytes page, int bits) {
    if (bits == 16)
      for (size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
    return page;
  }
};

TEST_F(MonahansVariant, RegistrationAndTexts) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.name);
    Host().RecordsClear();
    ose::DebugClear();
    BadBlockMgr* s = Make(v.id, 8);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_TRUE(EventLogHas(std::string("Bad blocking scheme = ") + v.name));
    EXPECT_NE(ose::DebugText().find(std::string(v.initText) + " m_dev_word_size = #1Byte\n"), std::string::npos);
    EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks - 16);
    EXPECT_EQ(Released(s), std::string(v.dtorText) + "BadBlockMgr: dtor\n");
  }
}

TEST_F(MonahansVariant, TheBootRomCodeNeedsA2048ByteMainArea) {
  Host().ParamSet("MON: Number of Reserved blocks", 16);
  BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
  p.page_size = 1024;
  for (uint32_t id : {kBchId, kAtmelId}) {
    BadBlockMgr* s = Constructed(id, p);
    ASSERT_NE(s, nullptr);
    const uint32_t code = RunCode([&] { s->Initialize(); });
    if (id == kBchId) {
      EXPECT_EQ(code, static_cast<uint32_t>(ERR_ALG));
      EXPECT_EQ(LastText(), "Only Large page devices supportted by this BBM now");
    } else {
      EXPECT_EQ(code, 0u) << LastText();
    }
    Released(s);
  }
}

TEST_F(MonahansVariant, BootRomBchOnTheTablePage) {
  Bytes device8;
  for (int bits : {8, 16}) {
    SCOPED_TRACE(bits);
    BadBlockMgr* s = Make(kBchId, bits);
    ASSERT_NE(s, nullptr) << LastText();
    ASSERT_EQ(PowerUp(*s, {{9, 4095}, {}, {}, {}}), 0);
    // The same device contents on either bus: the 16-bit image page carries
    // the bytes of each word exchanged.
    Bytes image;
    const Bytes page = TablePage(*s, 0, &image, bits == 16);
    ASSERT_EQ(page.size(), kPageBytes);
    const Bytes device = DeviceOrder(page, bits);
    Bytes p(30);
    CalBootRomEcc(device.data(), p.data());
    for (int i = 0; i < 30; ++i) EXPECT_EQ(device[2048 + 32 + i], p[29 - i]) << i;
    EXPECT_EQ(Bytes(page.begin() + 2048, page.begin() + 2080), Bytes(image.begin() + 2048, image.begin() + 2080));
    EXPECT_EQ(Bytes(page.begin() + 2110, page.end()), Bytes(image.begin() + 2110, image.end()));
    if (bits == 8)
      device8 = device;
    else
      EXPECT_EQ(device, device8) << "the code covers the data as the device holds it";
    Released(s);
  }
  // 16-bit: a scratch copy from the host, refused.
  BadBlockMgr* s = Make(kBchId, 16);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  Host().MemFailSet(0);
  ImageWindow w(0, 1);
  EXPECT_FALSE(PageGet(*s, 0, kTablePage, w.Info()).ran);
  EXPECT_EQ(LastText(), "No Enough memory allocated\n");
  Host().MemFailSet(UINT32_MAX, 1);
  EXPECT_EQ(Host().MemLiveCount(), 8u) << "the scheme's own buffers only";
}

TEST_F(MonahansVariant, AtmelCodesAndTheByteSwapParameter) {
  struct Row {
    int bits;
    bool defineSwap;
    uint32_t swap;
    bool exchanged;
  };
  const Row rows[] = {
      {8, false, 0, false}, {8, true, 1, false}, {16, false, 0, true}, {16, true, 0, true}, {16, true, 3, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.bits << " bits, swap " << r.defineSwap << "/" << r.swap);
    if (r.defineSwap)
      Host().ParamSet("ECC Byte Swap Enable", r.swap);
    else
      Host().ParamRemove("ECC Byte Swap Enable");
    BadBlockMgr* s = Make(kAtmelId, r.bits);
    ASSERT_NE(s, nullptr) << LastText();
    ASSERT_EQ(PowerUp(*s, {{}, {}, {77}, {}}), 0);
    Bytes image;
    const Bytes page = TablePage(*s, 2, &image);
    ASSERT_EQ(page.size(), kPageBytes);
    for (int k = 0; k < 4; ++k) {
      const Bytes e = Pair256(page.data() + 512 * k);
      Bytes want(6);
      for (int i = 0; i < 6; ++i) want[i] = e[r.exchanged ? i ^ 1 : i];
      EXPECT_EQ(Bytes(page.begin() + 2088 + 6 * k, page.begin() + 2094 + 6 * k), want) << k;
    }
    EXPECT_EQ(Bytes(page.begin() + 2048, page.begin() + 2088), Bytes(image.begin() + 2048, image.begin() + 2088));
    EXPECT_EQ(s->QueryExpOnChipECCState(0), 0);
    Released(s);
  }
}

TEST_F(MonahansVariant, OnChipEccPlacesAndStates) {
  struct Row {
    uint32_t id;
    bool defineCount;
    uint32_t count;
    int block0, block1;
    bool placeholders;  // else the 6-byte codes
  };
  const Row rows[] = {
      {kInternalId, false, 0, 15, 15, true},   {kInternalV2Id, false, 0, 0, 15, false},  // the count defaults to 1
      {kInternalV2Id, true, 0, 15, 15, true},  {kInternalV2Id, true, 0xFFFFFFFF, 15, 15, true},  // -1
      {kInternalV2Id, true, 100, 0, 0, false},
  };
  for (int bits : {8, 16})
    for (const Row& r : rows) {
      SCOPED_TRACE(testing::Message() << std::hex << r.id << " count " << r.count << " bits " << std::dec << bits);
      if (r.defineCount)
        Host().ParamSet("OMAP ECC Block Cnt", r.count);
      else
        Host().ParamRemove("OMAP ECC Block Cnt");
      BadBlockMgr* s = Make(r.id, bits);
      ASSERT_NE(s, nullptr) << LastText();
      EXPECT_EQ(s->QueryExpOnChipECCState(0), r.block0);
      EXPECT_EQ(s->QueryExpOnChipECCState(1), r.block1);
      EXPECT_EQ(s->QueryExpOnChipECCState(4000), 15);
      ASSERT_EQ(PowerUp(*s, {{5}, {}, {}, {}}), 0);
      Bytes image;
      const Bytes page = TablePage(*s, 0, &image);
      ASSERT_EQ(page.size(), kPageBytes);
      Bytes spare(image.begin() + 2048, image.end());
      if (r.placeholders) {
        for (int k = 0; k < 4; ++k)
          for (int i = 8; i < 16; ++i) spare[16 * k + i] = 0xFF;
      } else {
        for (int k = 0; k < 4; ++k) {
          uint8_t e[6];
          ECC_Monahans_6BYTE(page.data() + 512 * k, e, static_cast<uint8_t>(bits / 8));
          for (int i = 0; i < 6; ++i) spare[40 + 6 * k + i] = e[bits == 16 ? i ^ 1 : i];
        }
      }
      EXPECT_EQ(Bytes(page.begin() + 2048, page.end()), spare);
      Released(s);
    }
  // "Spare area" 0 leaves the table page's spare area as the image has it.
  BadBlockMgr* s = Make(kInternalId, 8, 0);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  Bytes image;
  const Bytes page = TablePage(*s, 0, &image);
  EXPECT_EQ(Bytes(page.begin() + 2048, page.end()), Bytes(image.begin() + 2048, image.end()));
}

TEST_F(MonahansVariant, Block4015) {
  for (uint8_t answer : {1, 0}) {
    SCOPED_TRACE(answer);
    Host().RecordsClear();
    Host().FailureAnswerSet(answer);
    BadBlockMgr* s = Make(kReserveBbtId, 8, 1, 4);
    ASSERT_NE(s, nullptr) << LastText();
    const size_t before = Host().FailuresGet().size();
    EXPECT_EQ(PowerUp(*s, {{4015}, {}, {1, 2, 3, 4, 4015}, {}}), answer ? 0 : 1);
    EXPECT_TRUE(EventLogHas("Block 4015 is bad on Skt4 \n"));
    EXPECT_TRUE(EventLogHas("Block 4015 is bad on Skt2 \n"));
    EXPECT_TRUE(EventLogHas("Found too many bad blocks: 5, on DUT2, max allowed is 4 \n"));
    EXPECT_EQ(Host().FailuresGet().size(), before + 3);
    // The socket with block 4015 bad still gets its table.
    const Bytes table = TablePage(*s, 0);
    EXPECT_EQ(Bytes(table.begin(), table.begin() + 8), (Bytes{0x4E, 0x52, 0x01, 0x00, 0xAF, 0x0F, 0xFF, 0x0F}));
    Released(s);
  }
}

// ---- A whole job ----

TEST(MonahansVariantJob, AtmelRelocatesAndWritesItsTable) {
  const Bytes image = schemejob::PatternedImage(4, 43);
  sim::SimWorldConfig c = schemejob::World(kAtmelId, {{2}, {}, {1, 4095}, {3}}, image);
  c.Param("MON: Number of Reserved blocks", 16).Param("Spare area", 1);
  relocationjob::ExpectImageAtHomes(c, image, {{0, 1, 4095, 3}, {0, 1, 2, 3}, {0, 4094, 2, 3}, {0, 1, 2, 4095}}, {5});
}

}  // namespace
