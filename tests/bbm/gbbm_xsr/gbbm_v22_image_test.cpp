// The GBBM v2.2 image-format schemes ("GBBM v2.2 for QEL Image Format" and
// "OVRA GBBM v2.2"): the counted partition list, the image-information
// page, the second unlocked PCB page, the four-sector map pages, the page
// buffers in the host's work space, the composed pages of this device with
// the inverted EccGen3 of each sector (from a bit-serial reference and the
// documented values), the regeneration of the OVRA form and the errors.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "bbm/gbbm_xsr/BBMgr_GbbmV22Image.h"
#include "tests/bbm/gbbm_xsr/GbbmPageReader.h"
#include "tests/bbm/gbbm_xsr/Hamming512Reference.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

constexpr uint32_t kQel = 0x5F, kOvra = 0x70;
constexpr uint32_t kWorkSpace = 28 * kPageBytes;
using Page = std::vector<uint8_t>;
using gbbmread::Pairs;
using gbbmread::Partition;

const SchemeEntry kSchemes[] = {
    {kQel, "GBBM v2.2 for QEL Image Format", "BBMgr_GBBM22_QELImageFormat"},
    {kOvra, "OVRA GBBM v2.2", "BBMgr_GBBM22_OVRA"},
};

class GbbmImageTest : public SchemeEach {
 protected:
  void ParamsSet(uint32_t rbaStart = 4086, uint32_t rbaCount = 10) {
    Host().ParamSet("Unlocked area: Start block", 2000);
    Host().ParamSet("RBA area: Start block", rbaStart);
    Host().ParamSet("RBA area: Number of blocks", rbaCount);
    Host().ParamSet("UBA area: Start block", 0);
    Host().ParamSet("NumOfPartEntry", 2);
    const Partition parts[2] = {{0x10, 1, 0x40000, 2000}, {0x20, 2, 2000, 2086}};
    for (uint32_t n = 1; n <= 2; ++n)
      gbbmread::PartitionParamsSet([&](const std::string& k, uint32_t v) { Host().ParamSet(k, v); }, n, parts[n - 1]);
    // Not read by these schemes: the table takes the values as they are.
    Host().ParamSet("Partition Table Format start size", 1);
    Host().ParamSet("EZUAID", 1);
    Host().ParamSet("EZUASize", 65536);
    Host().ParamTextSet("EZUAInf1", std::string(300, 'a') + "tail");
    Host().ParamTextSet("EZUAInf2", "short");
    Host().WorkSpaceSet(kWorkSpace);
  }
  BBMgr_GbbmV22Image* Make() { return static_cast<BBMgr_GbbmV22Image*>(Build(GetParam().id)); }
  Page Get(BadBlockMgr& s, uint32_t block, uint32_t page, int socket, BadBlockMgr::DATA_MODE_E* mode = nullptr) {
    return SocketPageGet(s, block, page, socket, mode);
  }
  static Page Slot(const Page& p, int k) { return Page(p.begin() + 2048 + 16 * k, p.begin() + 2048 + 16 * k + 16); }
  static Page Ecc(const Page& p, int k) { return Page(p.begin() + 2056 + 16 * k, p.begin() + 2059 + 16 * k); }
  static Page EccOf(const uint8_t* sector) {
    const auto c = Hamming512Reference(sector);
    return {static_cast<uint8_t>(~c[0]), static_cast<uint8_t>(~c[1]), static_cast<uint8_t>(~c[2])};
  }
};

TEST_P(GbbmImageTest, Registration) {
  ParamsSet();
  RegistrationCheck();
}

TEST_P(GbbmImageTest, TheComposedPagesOfTheDocumentedDevice) {
  ParamsSet();
  BBMgr_GbbmV22Image* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(s->NumBlocksProgGet(), 4092u);
  EXPECT_EQ(s->NumBlocksReadGet(), 4086u);
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0) << LastText();
  // The first unlocked PCB block: its PCB (naming 4089) with the image-
  // information page; the second names 4088.
  const Page u1 = Get(*s, 4088, 0, 0), u2 = Get(*s, 4089, 0, 0);
  EXPECT_EQ(gbbmread::PcbRead(u1.data()).block, 4089u);
  EXPECT_EQ(gbbmread::PcbRead(u2.data() + 512).block, 4088u);
  EXPECT_EQ(Ecc(u1, 0), (Page{0x56, 0xAA, 0xA6}));
  EXPECT_EQ(Ecc(u2, 1), (Page{0xCF, 0xFF, 0xF3}));
  for (const Page* u : {&u1, &u2}) {
    const uint8_t* info = u->data() + 1024;
    EXPECT_EQ(Page(info, info + 8), (Page{0x01, 0, 0, 0, 0x00, 0x00, 0x01, 0x00}));
    EXPECT_EQ(Page(info + 8, info + 260), Page(252, 'a'));
    EXPECT_EQ(Page(info + 260, info + 266), (Page{'s', 'h', 'o', 'r', 't', 0}));
    EXPECT_EQ(Page(info + 266, info + 512), Page(246, 0xFF));
    EXPECT_EQ(Page(u->begin() + 1024, u->begin() + 1536), Page(u->begin() + 1536, u->begin() + 2048));
    // All four slots carry the first PCB page's spare bytes, each with the
    // code of its own sector.
    for (int k = 0; k < 4; ++k) {
      Page slot = Slot(*u, k);
      EXPECT_EQ(Page(slot.begin(), slot.begin() + 8), (Page{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF}));
      EXPECT_EQ(Ecc(*u, k), EccOf(u->data() + 512 * k)) << k;
    }
  }
  // The locked PCB page names the second locked PCB block, then the table,
  // unconverted.
  const Page l = Get(*s, 4090, 0, 0);
  EXPECT_EQ(gbbmread::PcbRead(l.data()).block, 4094u);
  const Page lockedSlot{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xCF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(Slot(l, 0), lockedSlot);
  EXPECT_EQ(Slot(l, 1), lockedSlot);
  const gbbmread::PartitionTable t = gbbmread::PartitionTableRead(l.data() + 1024);
  EXPECT_EQ(t.signature, "XSRPARTI");
  EXPECT_EQ(t.entries, (std::vector<Partition>{{0x10, 1, 0x40000, 2000}, {0x20, 2, 2000, 2086}}));
  EXPECT_EQ(Ecc(l, 2), EccOf(l.data() + 1024));
  // Map pages: a header-only sector has the documented code.
  const Page m = Get(*s, 4088, 1, 0);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Ecc(m, k), (Page{0xF3, 0xFF, 0xF3})) << k;
  // Page 2 is blank; the second locked PCB block too.
  EXPECT_EQ(Get(*s, 4088, 2, 0), Page(kPageBytes, 0xFF));
  EXPECT_EQ(Get(*s, 4091, 0, 0), Page(kPageBytes, 0xFF));
  BadBlockMgr::DATA_MODE_E mode;
  EXPECT_EQ(Get(*s, 4086, 0, 0, &mode), Page(kPageBytes, 0xFF));
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_IMAGE);
  // The buffers of the page kinds lie in the work space: kinds 0, 1, 3, 4,
  // 2, 6, 5, socket after socket within a kind.
  void* base = nullptr;
  Host().WorkSpaceGet(&base);
  uint8_t* ws = static_cast<uint8_t*>(base);
  EXPECT_EQ(s->PageBufferGet(0, 0), ws);
  EXPECT_EQ(s->PageBufferGet(1, 1), ws + 5 * kPageBytes);
  EXPECT_EQ(s->PageBufferGet(0, 2), ws + 16 * kPageBytes);
  EXPECT_EQ(s->PageBufferGet(3, 6), ws + 23 * kPageBytes);
  EXPECT_EQ(s->PageBufferGet(3, 5), ws + 27 * kPageBytes);
}

// 130 bad blocks of the unlocked area: 127 pairs in map sector 0, 3 in
// sector 1, on page 1 of both unlocked PCB blocks.
TEST_P(GbbmImageTest, FourSectorMapPages) {
  ParamsSet(3700, 396);
  BBMgr_GbbmV22Image* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  const uint32_t L = 3700;
  Host().FailureAnswersSet({1});
  ASSERT_EQ(PowerUp(*s, {Blocks(2100, 130), Blocks(2100, 255), Blocks(2100, 254), {}}), 0) << LastText();
  EXPECT_TRUE(EventLogHas("Map table is too small for 255 blocks on DUT2 \n"));
  EXPECT_EQ(Host().FailuresGet().size(), 1u);
  for (uint32_t k : {2u, 3u}) {
    const Page m = Get(*s, L + k, 1, 0);
    const gbbmread::Map s0 = gbbmread::MapRead(m.data()), s1 = gbbmread::MapRead(m.data() + 1024);
    ASSERT_EQ(s0.pairs.size(), 127u);
    EXPECT_EQ(s0.pairs[0], (std::pair<uint32_t, uint32_t>{2100, 4}));
    EXPECT_EQ(s1.pairs, (Pairs{{2227, 131}, {2228, 132}, {2229, 133}}));
    EXPECT_EQ(Page(m.begin(), m.begin() + 512), Page(m.begin() + 512, m.begin() + 1024));
    EXPECT_EQ(Page(m.begin() + 1024, m.begin() + 1536), Page(m.begin() + 1536, m.begin() + 2048));
    EXPECT_EQ(Ecc(m, 2), EccOf(m.data() + 1024));
    EXPECT_EQ(Get(*s, L + k, 2, 0), Page(kPageBytes, 0xFF));
  }
  // 254 bad blocks fill both sectors; the refused socket's page 2 is its
  // erased map in the form (2, 3).
  const Page m2 = Get(*s, L + 2, 1, 2);
  EXPECT_EQ(gbbmread::MapRead(m2.data() + 1024).pairs.size(), 127u);
  const Page p2 = Get(*s, L + 2, 2, 1);
  EXPECT_EQ(gbbmread::Le32(p2.data()), 0xFFFFFFFFu);
}

TEST_P(GbbmImageTest, TheOvraFormBuildsItsPagesAgainAtBlock0Page0) {
  ParamsSet(3700, 396);
  BBMgr_GbbmV22Image* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  Host().FailureAnswersSet({1});
  ASSERT_EQ(PowerUp(*s, {{5}, Blocks(2100, 255), {}, {}}), 0) << LastText();
  const Page before = Get(*s, 3704, 0, 0);
  ImageWindow w(0, 1);
  for (int pass = 0; pass < 2; ++pass) ASSERT_TRUE(PageGet(*s, 0, 0, w.Info()).ran) << LastText();
  EXPECT_EQ(Get(*s, 3704, 0, 0), before) << "the same pages from the same lists";
  // The socket over the limit is reported again at every regeneration.
  EXPECT_EQ(Host().FailuresGet().size(), GetParam().id == kOvra ? 3u : 1u);
}

TEST_P(GbbmImageTest, TheWorkSpaceMustHoldTheBuffers) {
  for (uint32_t bytes : {0u, kWorkSpace - 1}) {
    ParamsSet();
    Host().WorkSpaceSet(bytes);
    EXPECT_EQ(Make(), nullptr) << bytes;
    EXPECT_EQ(Host().LastError()->Code(), 545u);
    EXPECT_EQ(LastText(), "Work Space not large enough, check Database !!!");
    if (!m_built.empty()) Released(m_built.back());
  }
}

TEST_P(GbbmImageTest, ParameterErrors) {
  struct Row {
    const char* what;
    const char* remove;
    uint32_t count;
    const char* text;
  };
  const Row rows[] = {
      {"no count", "NumOfPartEntry", 2, "Missing parameter: NumOfPartEntry"},
      {"a partition short of a name", "Partition 2 Length", 2, "Missing parameter: Partition 2 Length"},
      {"more partitions than the table", nullptr, 32, "NumOfPartEntry = 32 exceeds 31 partitions"},
      {"a count of all ones", nullptr, 0xFFFFFFFFu, "NumOfPartEntry = 4294967295 exceeds 31 partitions"},
      {"no ID", "EZUAID", 2, "Missing parameter: EZUAID"},
      {"no size", "EZUASize", 2, "Missing parameter: EZUASize"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ParamsSet();
    Host().ParamSet("NumOfPartEntry", r.count);
    if (r.remove) Host().ParamRemove(r.remove);
    EXPECT_EQ(Make(), nullptr);
    EXPECT_EQ(Host().LastError()->Code(), 553u);
    EXPECT_EQ(LastText(), r.text);
    if (!m_built.empty()) Released(m_built.back());
  }
  // Absent texts leave their fields 0xFF.
  ParamsSet();
  Host().ParamRemove("EZUAInf1");
  Host().ParamRemove("EZUAInf2");
  BBMgr_GbbmV22Image* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(Page(s->EzuaInfoGet().text, s->EzuaInfoGet().text + 512), Page(512, 0xFF));
}

INSTANTIATE_TEST_SUITE_P(Schemes, GbbmImageTest, ::testing::ValuesIn(kSchemes), SchemeEach::ParamName);

}  // namespace
