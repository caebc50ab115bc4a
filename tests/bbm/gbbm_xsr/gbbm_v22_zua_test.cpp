// "Samsung GBBM2.2 For ZUA File": six control blocks per socket, the
// replacements, the PCB, partition-table and map pages read back with a
// reader of their layout (spare codes from a bit-serial reference), the
// open partition list and its count rule, the job ranges, and the errors.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "bbm/gbbm_xsr/BBMgr_GBBM2_ZUA_RFS121.h"
#include "tests/bbm/gbbm_xsr/GbbmPageReader.h"
#include "tests/bbm/gbbm_xsr/Hamming512Reference.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

constexpr uint32_t kZua = 0x4D;
using Page = std::vector<uint8_t>;
using gbbmread::Pairs;
using gbbmread::Partition;

struct Areas {
  uint32_t unlocked, rbaStart, rbaCount, uba;
};

class GbbmZuaTest : public SchemeJob {
 protected:
  void AreasSet(const Areas& a) {
    Host().ParamSet("Unlocked area: Start block", a.unlocked);
    Host().ParamSet("RBA area: Start block", a.rbaStart);
    Host().ParamSet("RBA area: Number of blocks", a.rbaCount);
    Host().ParamSet("UBA area: Start block", a.uba);
  }
  void PartitionSet(uint32_t n, uint32_t id, uint32_t attr, uint32_t start, uint32_t length) {
    gbbmread::PartitionParamsSet([&](const std::string& k, uint32_t v) { Host().ParamSet(k, v); }, n,
                                 {id, attr, start, length});
  }
  BBMgr_GBBM2_ZUA_RFS121* Make(const Areas& a) {
    AreasSet(a);
    return static_cast<BBMgr_GBBM2_ZUA_RFS121*>(Build(kZua));
  }
  // Page `page` of logical block `block` as socket index `s` gets it.
  Page Get(BadBlockMgr& s, uint32_t block, uint32_t page, int socket, BadBlockMgr::DATA_MODE_E* mode = nullptr) {
    return SocketPageGet(s, block, page, socket, mode);
  }
  // The spare slot of a sector: the mark, the four-byte code of the 512
  // bytes it was built from, 0xFF.
  static Page SlotExpected(const uint8_t* sector) {
    Page slot(16, 0xFF);
    slot[5] = 0xFE;
    const auto code = Hamming512WithParityReference(sector);
    std::memcpy(slot.data() + 8, code.data(), 4);
    return slot;
  }
  static Page Slot(const Page& p, int k) { return Page(p.begin() + 2048 + 16 * k, p.begin() + 2048 + 16 * k + 16); }
  static Page Sector(const Page& p, int k) { return Page(p.begin() + 512 * k, p.begin() + 512 * k + 512); }
};

// The documented device: RBA 4086..4095, UBA 0, no bad blocks.
TEST_F(GbbmZuaTest, ControlBlocksAndPagesOfTheDocumentedLayout) {
  PartitionSet(1, 0x10, 1, 0, 100);
  PartitionSet(2, 0x20, 2, 100, 3000);
  Host().ParamSet("Partition Table Format start size", 0);
  Host().Ranges().Clear(RANGE_ERASE);
  Host().Ranges().Clear(RANGE_PROGRAM);
  BBMgr_GBBM2_ZUA_RFS121* s = Make({2000, 4086, 10, 0});
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(s->NumBlocksProgGet(), 4092u);
  EXPECT_EQ(s->NumBlocksReadGet(), 4092u);
  EXPECT_EQ(s->PartitionNumGet(), 2u);
  EXPECT_TRUE(EventLogHas("m_usRBAStartNo=4086, m_usRBABlkAmount=10"));
  EXPECT_TRUE(EventLogHas("Partition info number is 2 \n"));
  for (uint32_t b = 4086; b < 4092; ++b) {
    EXPECT_TRUE(Host().Ranges().Committed(RANGE_PROGRAM, b)) << b;
    EXPECT_TRUE(Host().Ranges().Committed(RANGE_ERASE, b)) << b;
  }
  EXPECT_FALSE(Host().Ranges().Committed(RANGE_PROGRAM, 4092));
  EXPECT_FALSE(Host().Ranges().Committed(RANGE_ERASE, 4092));

  // Four bad blocks are the lists' limit (RBA - 6); a fifth is refused.
  Host().FailureAnswerSet(0);
  EXPECT_EQ(PowerUp(*s, {{10, 11, 12, 13, 14}, {}, {}, {}}), 1);
  EXPECT_TRUE(EventLogHas("To many bad blocks on Skt4, need:6 blocks"));
  Host().FailureAnswerSet(1);
  ASSERT_EQ(PowerUp(*s, {{}, {4087}, {}, {}}), 0) << LastText();
  const uint32_t expect[2][6] = {{4086, 4087, 4088, 4089, 4095, 4094}, {4086, 4088, 4089, 4090, 4095, 4094}};
  for (uint32_t k = 0; k < 6; ++k) {
    EXPECT_EQ(Translate(*s, 4086 + k)[0], expect[0][k]) << k;
    EXPECT_EQ(Translate(*s, 4086 + k)[1], expect[1][k]) << k;
  }
  EXPECT_EQ(Translate(*s, 4087)[1], 4088u) << "the control block, not the bad block";
  // Page 0 of the unlocked PCB block: the PCB in sectors 0 and 1 naming
  // the second unlocked PCB block, with the documented code.
  const Page u = Get(*s, 4088, 0, 0);
  for (int k = 0; k < 2; ++k) {
    const gbbmread::Pcb pcb = gbbmread::PcbRead(u.data() + 512 * k);
    EXPECT_EQ(pcb.signature, "ULOCKPCH");
    EXPECT_EQ(pcb.one, 1u);
    EXPECT_EQ(pcb.block, 4089u);
    EXPECT_TRUE(pcb.zeros && pcb.erasedAfter);
    EXPECT_EQ(Slot(u, k), (Page{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0x56, 0xAA, 0xA6, 0xA0, 0xFF, 0xFF,
                                0xFF, 0xFF}));
  }
  EXPECT_EQ(Page(u.begin() + 1024, u.begin() + 2048), Page(1024, 0xFF));
  EXPECT_EQ(Page(u.begin() + 2048 + 32, u.end()), Page(32, 0xFF));
  // Page 0 of the locked PCB block: LOCKPCHD naming 4095, then the table.
  const Page l = Get(*s, 4090, 0, 0);
  EXPECT_EQ(gbbmread::PcbRead(l.data()).signature, "LOCKPCHD");
  EXPECT_EQ(gbbmread::PcbRead(l.data() + 512).block, 4095u);
  const Page lockedSlot{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0x56, 0xAA, 0x5A, 0xA0, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(Slot(l, 0), lockedSlot);
  EXPECT_EQ(Slot(l, 1), lockedSlot);
  for (int k = 2; k < 4; ++k) {
    const gbbmread::PartitionTable t = gbbmread::PartitionTableRead(l.data() + 512 * k);
    EXPECT_EQ(t.signature, "XSRPARTI");
    EXPECT_EQ(t.version, 0x00011000u);
    EXPECT_EQ(t.entries, (std::vector<Partition>{{0x10, 1, 0, 100}, {0x20, 2, 100, 3000}}));
    EXPECT_EQ(t.fill, 0xFF);
    EXPECT_EQ(Slot(l, k), SlotExpected(l.data() + 512 * k));
  }
  // Map pages: no pairs; sectors 2 and 3 carry the header only; every
  // slot carries the map page's spare bytes.
  for (uint32_t block : {4088u, 4090u}) {
    const Page m = Get(*s, block, 1, 0);
    for (int k = 0; k < 4; ++k) {
      const gbbmread::Map map = gbbmread::MapRead(m.data() + 512 * k);
      EXPECT_EQ(map.header, 0x0001FCFEu);
      EXPECT_TRUE(map.pairs.empty());
      EXPECT_TRUE(map.erasedAfter);
      EXPECT_EQ(Slot(m, k), SlotExpected(m.data())) << block << " " << k;
    }
  }
  // Blank control blocks and pages.
  BadBlockMgr::DATA_MODE_E mode;
  for (uint32_t block : {4086u, 4087u}) {
    EXPECT_EQ(Get(*s, block, 0, 2, &mode), Page(kPageBytes, 0xFF));
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_IMAGE);
  }
  for (uint32_t block : {4089u, 4091u}) {
    EXPECT_EQ(Get(*s, block, 0, 2, &mode), Page(kPageBytes, 0xFF));
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SCHEME);
  }
  EXPECT_EQ(Get(*s, 4088, 2, 1), Page(kPageBytes, 0xFF));
  EXPECT_EQ(Get(*s, 4090, 63, 1), Page(kPageBytes, 0xFF));
  EXPECT_EQ(s->NumWordsProgPerPageGet(4086, 0), kMainWords + kSpareWords);
}

// Bad blocks in the locked and unlocked areas, in the RBA and in its
// control area; the UBA start moves the logical numbering.
TEST_F(GbbmZuaTest, ReplacementsAndMapsPerSocket) {
  Host().ParamSet("Partition Table Format start size", 0);
  Host().Ranges().Clear(RANGE_ERASE);
  Host().Ranges().Clear(RANGE_PROGRAM);
  BBMgr_GBBM2_ZUA_RFS121* s = Make({100, 3968, 128, 2});
  ASSERT_NE(s, nullptr) << LastText();
  const uint32_t L = 4096 - 2 - 128;
  ASSERT_EQ(s->NumBlocksProgGet(), L + 6);
  // The program range holds the logical control blocks, the erase range the
  // RBA's first six device blocks.
  for (uint32_t k = 0; k < 6; ++k) {
    EXPECT_TRUE(Host().Ranges().Committed(RANGE_PROGRAM, L + k)) << k;
    EXPECT_TRUE(Host().Ranges().Committed(RANGE_ERASE, 3968 + k)) << k;
  }
  EXPECT_FALSE(Host().Ranges().Committed(RANGE_PROGRAM, 3972));
  ASSERT_EQ(PowerUp(*s, {{3, 50, 200}, {4095, 3968, 3970}, {1, 3000, 3001, 4000}, {}}), 0) << LastText();
  struct Want {
    uint32_t ctrl[6];
    Pairs locked, unlocked;
  };
  const Want want[3] = {
      {{3968, 3969, 3970, 3971, 4095, 4094}, {{3, 4093 - 3968}, {50, 4092 - 3968}}, {{200, 3972 - 3968}}},
      {{3969, 3971, 3972, 3973, 4094, 4093}, {}, {}},
      {{3968, 3969, 3970, 3971, 4095, 4094}, {{1, 4093 - 3968}}, {{3000, 3972 - 3968}, {3001, 3973 - 3968}}},
  };
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    for (uint32_t c = 0; c < 6; ++c) EXPECT_EQ(Translate(*s, L + c)[k], want[k].ctrl[c]) << c;
    const Page u = Get(*s, L + 2, 0, k), lm = Get(*s, L + 4, 1, k), um = Get(*s, L + 2, 1, k);
    EXPECT_EQ(gbbmread::PcbRead(u.data()).block, want[k].ctrl[3]);
    EXPECT_EQ(gbbmread::PcbRead(Get(*s, L + 4, 0, k).data()).block, want[k].ctrl[4]);
    EXPECT_EQ(gbbmread::MapRead(lm.data()).pairs, want[k].locked);
    EXPECT_EQ(gbbmread::MapRead(lm.data() + 512).pairs, want[k].locked);
    EXPECT_EQ(gbbmread::MapRead(um.data()).pairs, want[k].unlocked);
    EXPECT_EQ(Slot(um, 3), SlotExpected(um.data()));
    EXPECT_EQ(Slot(u, 0), SlotExpected(u.data()));
  }
  // Logical n is UBA start + n or its replacement; an RBA block maps to itself.
  EXPECT_EQ(Translate(*s, 1), (std::vector<uint32_t>{4093, 3, 3, 3}));
  EXPECT_EQ(Translate(*s, 48), (std::vector<uint32_t>{4092, 50, 50, 50}));
  EXPECT_EQ(Translate(*s, 2999), (std::vector<uint32_t>{3001, 3001, 3973, 3001}));
  uint32_t phys[4];
  EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(L + 6, phys); }), 40u);
  ImageWindow w(0, 1);
  BadBlockMgr::DATA_MODE_E mode;
  uint8_t* data[4];
  EXPECT_EQ(RunCode([&] { s->PageDataGet(L + 6, 0, mode, data, w.Info()); }), 40u);
  EXPECT_EQ(RunCode([&] { s->PageDataGet(L, 64, mode, data, w.Info()); }), 40u);
}

TEST_F(GbbmZuaTest, ByteSizedPartitionsAreConvertedAtEveryGeneration) {
  PartitionSet(1, 1, 0, 0x40000, 0x50000);
  PartitionSet(2, 2, 1, 0x60000, 0x20000);
  Host().ParamSet("Partition Table Format start size", 1);
  BBMgr_GBBM2_ZUA_RFS121* s = Make({2000, 4086, 10, 0});
  ASSERT_NE(s, nullptr) << LastText();
  // Both starts are not 0: the rule takes one entry more, which holds the
  // cleared values of the third partition.
  EXPECT_EQ(s->PartitionNumGet(), 3u);
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0) << LastText();
  const Page l = Get(*s, 4090, 0, 3);
  EXPECT_EQ(gbbmread::PartitionTableRead(l.data() + 1024).entries,
            (std::vector<Partition>{{1, 0, 2, 2}, {2, 1, 3, 1}, {0, 0, 0, 0}}));
  // The format parameter is read at the generation: without it, 553.
  Host().ParamRemove("Partition Table Format start size");
  Report(*s, {{}, {}, {}, {}});
  EXPECT_EQ(RunCode([&] { s->BadBlocksReadNotify(); }), 553u);
  EXPECT_EQ(LastText(), "Missing parameter: Partition Table Format start size");
}

TEST_F(GbbmZuaTest, TheOpenListEndsAtTheFirstMissingNameAndIsBounded) {
  struct Row {
    const char* what;
    uint32_t complete;   // partitions 1 .. complete given whole, starts from 1
    bool partialNext;    // then only the ID of the next one
    bool firstAtZero;    // partition 1 starts at block 0
    uint32_t entries;    // the count rule
    bool lines;          // the two event-log lines
  };
  const Row rows[] = {
      {"none", 0, false, false, 1, true},
      {"one then an ID", 1, true, true, 1, true},
      {"three from zero", 3, false, true, 3, true},
      {"three from five", 3, false, false, 4, true},
      {"all 31 from zero", 31, false, true, 31, false},
      {"all 31 non-zero: bounded by the table", 31, false, false, 31, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    for (uint32_t n = 1; n <= 32; ++n)
      for (const char* f : {" ID", " Attribute", " Start", " Length"})
        Host().ParamRemove("Partition " + std::to_string(n) + f);
    Host().RecordsClear();
    for (uint32_t n = 1; n <= r.complete; ++n)
      PartitionSet(n, 0x10 * n, n, n == 1 && r.firstAtZero ? 0 : n * 5, 7);
    if (r.partialNext) Host().ParamSet("Partition " + std::to_string(r.complete + 1) + " ID", 0xABCD);
    Host().ParamSet("Partition Table Format start size", 0);
    BBMgr_GBBM2_ZUA_RFS121* s = Make({2000, 4086, 10, 0});
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(s->PartitionNumGet(), r.entries);
    EXPECT_EQ(EventLogHas("Partition info number is " + std::to_string(r.complete) + " \n"), r.lines);
    ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0) << LastText();
    const gbbmread::PartitionTable t = gbbmread::PartitionTableRead(Get(*s, 4090, 0, 0).data() + 1024);
    ASSERT_EQ(t.entries.size(), r.entries);
    for (uint32_t n = 1; n <= r.complete && n <= r.entries; ++n)
      EXPECT_EQ(t.entries[n - 1], (Partition{0x10 * n, n, n == 1 && r.firstAtZero ? 0 : n * 5, 7})) << n;
    if (r.partialNext && r.entries > r.complete) {
      EXPECT_EQ(t.entries[r.complete].id, 0xABCDu);
    }
    if (r.entries == 31) {
      EXPECT_EQ(t.fill, -1) << "31 entries end at byte 512";
    }
    Released(s);
  }
}

TEST_F(GbbmZuaTest, TheLastPartitionLineShowsTheLastCompletePartition) {
  PartitionSet(1, 0x10, 1, 0, 92);
  Host().ParamSet("Partition 2 ID", 0x20);
  BBMgr_GBBM2_ZUA_RFS121* s = Make({2000, 4086, 10, 0});
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Partition info number is 1 \n"));
  EXPECT_TRUE(EventLogHas(
      "Last partition info = 1, ID =   10, Attribute =    1, Start =    0, m_Length =   5C, \n"));
  EXPECT_EQ(s->PartitionNumGet(), 1u);
}

TEST_F(GbbmZuaTest, ABlock511ControlBlockPostsItsDebugLine) {
  BBMgr_GBBM2_ZUA_RFS121* s = Make({100, 511, 4096 - 511, 0});
  ASSERT_NE(s, nullptr) << LastText();
  Host().ParamSet("Partition Table Format start size", 0);
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0) << LastText();
  ose::DebugClear();
  Get(*s, 511, 0, 0);
  EXPECT_NE(ose::DebugText().find("block_num = 511, blk_num = 0\n"), std::string::npos);
  Released(s);
  s = Make({100, 4086, 10, 0});
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0) << LastText();
  ose::DebugClear();
  ImageWindow w(511, 1);
  PageGet(*s, 511, 0, w.Info());
  EXPECT_EQ(ose::DebugText().find("block_num = 511"), std::string::npos);
}

struct AreaCase {
  const char* name;
  Areas areas;
  uint32_t code;
  const char* text;
};
class GbbmZuaAreaTest : public GbbmZuaTest, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(GbbmZuaAreaTest, IsRefused) {
  const AreaCase& c = GetParam();
  EXPECT_EQ(Make(c.areas), nullptr);
  ASSERT_TRUE(Host().LastError());
  EXPECT_EQ(Host().LastError()->Code(), c.code);
  EXPECT_EQ(LastText(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, GbbmZuaAreaTest,
    ::testing::Values(
        AreaCase{"RbaSmallerThanItsControlBlocks", {100, 4091, 5, 0}, 553,
                 "RBA area is smaller than the 6 control blocks"},
        AreaCase{"RbaCountAllOnes", {100, 4086, 0xFFFFFFFFu, 0}, 553, "RBA area exceeds device size."},
        AreaCase{"RbaStartPastDevice", {100, 5000, 10, 0}, 553, "RBA area exceeds device size."},
        AreaCase{"RbaNotAtEnd", {100, 4000, 10, 0}, 553, "RBA area is not at the end of the device"},
        AreaCase{"UbaAllOnes", {100, 4086, 10, 0xFFFFFFFFu}, 553, "UBA area exceeds device size."},
        AreaCase{"UbaInRba", {100, 4086, 10, 4086}, 553, "UBA start block is in RBA area."},
        AreaCase{"UnlockedBelowUba", {1, 4086, 10, 2}, 553, "Start of second partition is below UBA start"},
        AreaCase{"UnlockedAllOnes", {0xFFFFFFFFu, 4086, 10, 0}, 553,
                 "Start of second partition overlaps with RBA area"}),
    [](const testing::TestParamInfo<AreaCase>& i) { return std::string(i.param.name); });

TEST_F(GbbmZuaTest, AreaParametersAreRequiredButNotTheOsOnes) {
  for (const char* name : {"Unlocked area: Start block", "RBA area: Start block", "RBA area: Number of blocks",
                           "UBA area: Start block"}) {
    AreasSet({100, 4086, 10, 0});
    Host().ParamRemove(name);
    EXPECT_EQ(Build(kZua), nullptr) << name;
    EXPECT_EQ(LastText(), std::string("Missing parameter: ") + name);
    if (!m_built.empty()) Released(m_built.back());
  }
  EXPECT_NE(Make({100, 4086, 10, 0}), nullptr) << LastText();
}

TEST_F(GbbmZuaTest, MemoryTheHostCannotGiveIsAnError) {
  AreasSet({100, 4086, 10, 0});
  // The page buffers, the partition pages, the table.
  for (uint32_t after : {0u, 5u, 21u, 25u}) {
    Host().MemFailSet(after);
    EXPECT_EQ(Build(kZua), nullptr) << after;
    EXPECT_EQ(Host().LastError()->Code(), 553u) << after;
    if (!m_built.empty()) Released(m_built.back());
  }
  EXPECT_EQ(Host().MemLiveCount(), 0u);
}

// Pages of 512 main words: which page of the two written control blocks
// carries which kind, on either bus width, and their spare values.
TEST_F(GbbmZuaTest, SmallPageLayouts) {
  for (uint8_t bits : {uint8_t{8}, uint8_t{16}}) {
    SCOPED_TRACE(bits);
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host(), 100, 40, 100);
    p.pages_per_blk = 32;
    p.page_size = 512;
    p.spare_sz = 16;
    p.dev_word_bits = bits;
    AreasSet({50, 90, 10, 0});
    Host().ParamSet("Partition Table Format start size", 0);
    PartitionSet(1, 7, 0, 0, 90);
    BadBlockMgr* s = Build(kZua, p);
    ASSERT_NE(s, nullptr) << LastText();
    ASSERT_EQ(PowerUp(*s, {{60}, {}, {}, {}}), 0) << LastText();
    const uint32_t bytes = (512 + 16) * bits / 8, main = 512 * bits / 8;
    ImageWindow w(0, 1, 0, 32, bytes);
    auto get = [&](uint32_t block, uint32_t page) {
      PageAnswer a = PageGet(*s, block, page, w.Info());
      EXPECT_TRUE(a.ran) << LastText();
      return Page(a.data[0], a.data[0] + bytes);
    };
    // kinds: 'U' unlocked PCB, 'L' locked PCB, 'T' table, 'u'/'l' maps, '-' blank.
    const char* upcb = bits == 8 ? "UU--uuuu" : "U-uu----";
    const char* lpcb = bits == 8 ? "LLTTllll" : "LTll----";
    for (uint32_t page = 0; page < 8; ++page) {
      SCOPED_TRACE(page);
      for (uint32_t block : {92u, 94u}) {
        const Page got = get(block, page);
        const char kind = (block == 92 ? upcb : lpcb)[page];
        const std::string sig(got.begin(), got.begin() + 8);
        switch (kind) {
          case 'U': EXPECT_EQ(sig, "ULOCKPCH"); break;
          case 'L': EXPECT_EQ(sig, "LOCKPCHD"); break;
          case 'T': EXPECT_EQ(sig, "XSRPARTI"); break;
          case 'u': EXPECT_EQ(gbbmread::MapRead(got.data()).pairs, (Pairs{{60, 4}})); break;
          case 'l': EXPECT_EQ(gbbmread::Le32(got.data()), 0x0001FCFEu); break;
          default: EXPECT_EQ(got, Page(bytes, 0xFF));
        }
        // On a 16-bit bus the second 512 main bytes repeat the first.
        if (bits == 16 && kind != '-') {
          EXPECT_EQ(Page(got.begin(), got.begin() + 512), Page(got.begin() + 512, got.begin() + 1024));
        }
        if (kind == '-') continue;
        const uint8_t* spare = got.data() + main;
        if (bits == 16) {
          Page want(32, 0xFF);
          want[5] = want[21] = 0xFE;
          EXPECT_EQ(Page(spare, spare + 32), want);
        } else if (kind == 'T') {
          EXPECT_EQ(Page(spare, spare + 16), Page(16, 0xFF));
        } else {
          const auto code = Hamming512Reference(got.data());
          const size_t at = kind == 'l' ? 0 : 3;
          EXPECT_EQ(Page(spare + at, spare + at + 8), (Page{0xFE, 0xFF, 0xFF, code[0], code[1], code[2], 0, 0}));
          if (kind == 'U') {
            EXPECT_EQ(Page(spare, spare + 3), (Page{0x40, 0x0B, 0x00}));  // 90 x 32
          }
        }
      }
    }
    Released(s);
  }
}

}  // namespace
