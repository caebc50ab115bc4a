// "Samsung GBBM2 XSR": the partition table of the locked PCB block, the
// locked map header, and on pages of 1024 main words the composite control
// pages with each sector's code (the documented values, and a bit-serial
// reference of the XSR code over the sector's bytes as the target reads
// them); the small-page layouts and the devices without a layout.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "bbm/gbbm_xsr/BBMgr_Samsung_GBBM2_XSR.h"
#include "tests/bbm/gbbm_xsr/GbbmPageReader.h"
#include "tests/bbm/shared/SchemeJob.h"
#include "tests/bbm/shared/XsrEccReference.h"

namespace {

constexpr uint32_t kXsr = 0x106;
using Page = std::vector<uint8_t>;
using gbbmread::Pairs;
using gbbmread::Partition;

struct Geometry {
  uint32_t mainWords, spareWords;
  uint8_t bits;
  uint32_t PageBytes() const { return (mainWords + spareWords) * bits / 8; }
  uint32_t MainBytes() const { return mainWords * bits / 8; }
};
constexpr Geometry kLarge16{1024, 32, 16};

class Gbbm2XsrTest : public SchemeJob {
 protected:
  BBMgr_Samsung_GBBM2_XSR* Make(const Geometry& g) {
    Host().ParamSet("Unlocked area: Start block", 100);
    Host().ParamSet("RBA area: Start block", 3968);
    Host().ParamSet("RBA area: Number of blocks", 128);
    Host().ParamSet("UBA area: Start block", 2);
    const Partition parts[2] = {{0x10, 1, 0, 92}, {0x20, 2, 100, 3868}};
    for (uint32_t n = 1; n <= 2; ++n)
      gbbmread::PartitionParamsSet([&](const std::string& k, uint32_t v) { Host().ParamSet(k, v); }, n, parts[n - 1]);
    Host().ParamSet("Partition Table Format start size", 0);
    m_geo = g;
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host(), 4096, 40, 4096);
    p.page_size = g.mainWords;
    p.spare_sz = g.spareWords;
    p.dev_word_bits = g.bits;
    return static_cast<BBMgr_Samsung_GBBM2_XSR*>(Build(kXsr, p));
  }
  Page Get(BadBlockMgr& s, uint32_t block, uint32_t page, int socket) {
    return SocketPageGet(s, block, page, socket, nullptr, m_geo.PageBytes());
  }
  static Page Slot(const Page& p, int k) { return Page(p.begin() + 2048 + 16 * k, p.begin() + 2064 + 16 * k); }
  // The slot's code bytes 8..11 from the definition: R over the bit
  // addresses 8 (k XOR 1) + j of the sector as stored, 16-bit order,
  // inverted, least significant byte first; then its 16-bit words exchanged.
  static Page SlotCode(const uint8_t* sector) {
    const auto e = xsrref::LsbFirst(xsrref::R(sector, true, [](uint32_t k, uint32_t j) { return 8 * (k ^ 1) + j; }));
    return {e[1], e[0], 0xFF, e[2]};
  }
  Geometry m_geo{};
};

TEST_F(Gbbm2XsrTest, TheDocumentedCompositePages) {
  BBMgr_Samsung_GBBM2_XSR* s = Make(kLarge16);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(s->PartitionNumGet(), 2u);
  EXPECT_EQ(s->NumBlocksProgGet(), 3969u);
  EXPECT_EQ(s->NumBlocksReadGet(), 3966u);
  ASSERT_EQ(PowerUp(*s, {{3, 50, 200}, {50, 3968, 4093, 4095}, {}, {}}), 0) << LastText();
  const uint32_t L = 3966;
  // The locked PCB block's page 0: the partition table in sectors 2 and 3.
  const Page l = Get(*s, L + 2, 0, 0);
  const uint8_t table[] = {0x50, 0x41, 0x52, 0x54, 0x49, 0x00, 0x00, 0x00, 0x00, 0x10, 0x01, 0x00,  // "PARTI", 1.1
                           0x02, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // 2 entries
                           0x00, 0x00, 0x00, 0x00, 0x5C, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00,
                           0x02, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x1C, 0x0F, 0x00, 0x00};
  for (uint32_t at : {1024u, 1536u}) {
    EXPECT_EQ(Page(l.begin() + at, l.begin() + at + 48), Page(table, table + 48));
    EXPECT_EQ(Page(l.begin() + at + 48, l.begin() + at + 512), Page(512 - 48, 0x00));
  }
  EXPECT_EQ(gbbmread::PcbRead(l.data()).block, 4095u);
  // The map pages.
  const Page lm = Get(*s, L + 2, 1, 0), um = Get(*s, L, 1, 0);
  EXPECT_EQ(Page(lm.begin(), lm.begin() + 12),
            (Page{0xFE, 0xFC, 0x00, 0x00, 0x03, 0x00, 0x7E, 0x00, 0x32, 0x00, 0x7D, 0x00}));
  EXPECT_EQ(Page(um.begin(), um.begin() + 8), (Page{0xFE, 0xFC, 0x01, 0x00, 0xC8, 0x00, 0x02, 0x00}));
  EXPECT_EQ(Page(lm.begin() + 1024, lm.begin() + 1028), (Page{0xFE, 0xFC, 0x00, 0x00})) << "the empty locked map";
  // The first unlocked PCB block's page 0: the documented slots.
  const Page u = Get(*s, L, 0, 0);
  EXPECT_EQ(Page(u.begin() + 10, u.begin() + 12), (Page{0x81, 0x0F}));
  EXPECT_EQ(Slot(u, 0), (Page{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xAA, 0x95, 0xFF, 0x59, 0xFF, 0xFF,
                              0xFF, 0xFF}));
  for (uint32_t at : {1024u, 1536u}) {
    EXPECT_EQ(Page(u.begin() + at, u.begin() + at + 8), (Page{0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0xF8, 0x00, 0x00}));
    EXPECT_EQ(Page(u.begin() + at + 8, u.begin() + at + 512), Page(504, 0xFF));
  }
  for (int k : {2, 3})
    EXPECT_EQ(Slot(u, k), (Page{0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x30, 0xFF, 0xFF,
                                0xFF, 0xFF}));
  // Page 1: the empty map in sectors 2 and 3.
  for (int k : {2, 3}) {
    const Page slot = Slot(um, k);
    EXPECT_EQ(Page(slot.begin() + 8, slot.begin() + 12), (Page{0xFF, 0xFC, 0xFF, 0xFC}));
  }
  // Every slot of the written pages: the code from the definition.
  for (const Page* p : {&u, &l, &lm, &um})
    for (int k = 0; k < 4; ++k) {
      const Page slot = Slot(*p, k);
      EXPECT_EQ(Page(slot.begin() + 8, slot.begin() + 12), SlotCode(p->data() + 512 * k)) << k;
    }
  // The second unlocked PCB block and the pages after page 1 are blank.
  EXPECT_EQ(Get(*s, L + 1, 0, 0), Page(kLarge16.PageBytes(), 0xFF));
  EXPECT_EQ(Get(*s, L + 2, 2, 0), Page(kLarge16.PageBytes(), 0xFF));

  // Socket 1's bad blocks at both ends of the RBA move its PCB blocks up
  // and down; the replacement from the top passes over 4093; the RBA's bad
  // blocks are in neither map.
  EXPECT_EQ(Translate(*s, L)[1], 3969u);
  EXPECT_EQ(Translate(*s, L + 1)[1], 3970u);
  EXPECT_EQ(Translate(*s, L + 2)[1], 4094u);
  EXPECT_EQ(Translate(*s, 48), (std::vector<uint32_t>{4093, 4092, 50, 50}));
  const Page u1 = Get(*s, L, 0, 1), l1 = Get(*s, L + 2, 0, 1);
  EXPECT_EQ(gbbmread::PcbRead(u1.data()).signature, "ULOCKPCH");
  EXPECT_EQ(gbbmread::PcbRead(u1.data()).block, 3970u);
  EXPECT_EQ(gbbmread::PcbRead(l1.data()).signature, "LOCKPCHD");
  EXPECT_EQ(gbbmread::PcbRead(l1.data()).block, 4094u);
  const gbbmread::Map lm1 = gbbmread::MapRead(Get(*s, L + 2, 1, 1).data());
  EXPECT_EQ(lm1.header, 0x0000FCFEu);
  EXPECT_EQ(lm1.pairs, (Pairs{{50, 4092 - 3968}}));
  EXPECT_TRUE(lm1.erasedAfter);
  const gbbmread::Map um1 = gbbmread::MapRead(Get(*s, L, 1, 1).data());
  EXPECT_EQ(um1.header, 0x0001FCFEu);
  EXPECT_TRUE(um1.pairs.empty() && um1.erasedAfter);
  for (const Page& p : {u1, l1})
    for (int k = 0; k < 4; ++k) {
      const Page slot = Slot(p, k);
      EXPECT_EQ(Page(slot.begin() + 8, slot.begin() + 12), SlotCode(p.data() + 512 * k)) << k;
    }
}

TEST_F(Gbbm2XsrTest, SmallPageLayouts) {
  for (uint8_t bits : {uint8_t{8}, uint8_t{16}}) {
    SCOPED_TRACE(bits);
    BBMgr_Samsung_GBBM2_XSR* s = Make({512, 16, bits});
    ASSERT_NE(s, nullptr) << LastText();
    ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0) << LastText();
    const uint32_t L = 3966;
    // kinds: 'U', 'L' PCB pages, 'T' table, 'u', 'l' maps, '-' blank.
    const char* upcb = bits == 8 ? "UU--uuuu" : "U-uu----";
    const char* lpcb = bits == 8 ? "LLTTllll" : "LTll----";
    for (uint32_t page = 0; page < 8; ++page)
      for (uint32_t k : {0u, 2u}) {
        const Page got = Get(*s, L + k, page, 1);
        const char kind = (k == 0 ? upcb : lpcb)[page];
        const std::string sig(got.begin(), got.begin() + 8);
        switch (kind) {
          case 'U': EXPECT_EQ(sig, "ULOCKPCH") << page; break;
          case 'L': EXPECT_EQ(sig, "LOCKPCHD") << page; break;
          case 'T': EXPECT_EQ(sig, std::string("PARTI\0\0\0", 8)) << page; break;
          case 'u': EXPECT_EQ(gbbmread::Le32(got.data()), 0x0001FCFEu) << page; break;
          case 'l': EXPECT_EQ(gbbmread::Le32(got.data()), 0x0000FCFEu) << page; break;
          default: EXPECT_EQ(got, Page(m_geo.PageBytes(), 0xFF)) << page;
        }
        if (bits == 16 && kind != '-') {
          Page want(32, 0xFF);
          want[5] = want[21] = 0xFE;
          EXPECT_EQ(Page(got.begin() + 1024, got.end()), want) << page;
          EXPECT_EQ(Page(got.begin(), got.begin() + 512), Page(got.begin() + 512, got.begin() + 1024));
        }
      }
    Released(s);
  }
}

// This device: 2048 main words have no layout for the extra blocks. The
// scheme initialises and builds its pages; the first page asked for of an
// extra block raises 552.
TEST_F(Gbbm2XsrTest, PagesOf2048WordsHaveNoLayout) {
  BBMgr_Samsung_GBBM2_XSR* s = Make({2048, 64, 8});
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0) << LastText();
  ImageWindow w(0, 1);
  BadBlockMgr::DATA_MODE_E mode;
  uint8_t* data[4];
  EXPECT_EQ(RunCode([&] { s->PageDataGet(3966, 0, mode, data, w.Info()); }), 552u);
  EXPECT_EQ(LastText(), "Under development.");
  ImageWindow image(5, 1);
  EXPECT_EQ(RunCode([&] { s->PageDataGet(5, 0, mode, data, image.Info()); }), 0u) << "image blocks pass";
}

TEST_F(Gbbm2XsrTest, TheCountRuleIsBoundedByTheTable) {
  for (uint32_t n = 1; n <= 31; ++n) {
    const std::string p = "Partition " + std::to_string(n) + " ";
    Host().ParamSet(p + "ID", n);
    Host().ParamSet(p + "Attribute", 0);
    Host().ParamSet(p + "Start", n);
    Host().ParamSet(p + "Length", 1);
  }
  Host().ParamSet("Unlocked area: Start block", 100);
  Host().ParamSet("RBA area: Start block", 3968);
  Host().ParamSet("RBA area: Number of blocks", 128);
  Host().ParamSet("UBA area: Start block", 2);
  Host().ParamSet("Partition Table Format start size", 0);
  m_geo = kLarge16;
  BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host(), 4096, 40, 4096);
  p.page_size = 1024;
  p.spare_sz = 32;
  p.dev_word_bits = 16;
  BBMgr_Samsung_GBBM2_XSR* s = static_cast<BBMgr_Samsung_GBBM2_XSR*>(Build(kXsr, p));
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(s->PartitionNumGet(), 31u);
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0) << LastText();
  const Page l = Get(*s, 3968, 0, 0);
  EXPECT_EQ(gbbmread::PartitionTableRead(l.data() + 1024).entries.size(), 31u);
}

}  // namespace
