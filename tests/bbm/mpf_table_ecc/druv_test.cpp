// "BBM DRUV": parameters and program range, the table blocks at each
// socket's two highest good blocks, the table pages and the block-head
// tables read back by readers of their layout (ST-style codes and the word
// CRC built in the test from their definitions), the table read back from
// reprogrammed devices, and a whole job.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "bbm/mpf_table_ecc/BBMgr_BBM_DRUV.h"
#include "platform/byteorder.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/HammingReference.h"
#include "tests/bbm/shared/QmpPartitions.h"
#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qmptest::Partition;
using qmptest::Runs;
using Scheme = BBMgr_BBM_DRUV;
constexpr uint32_t kId = 0x4B;
constexpr uint32_t kTop = kDevBlocks - 1;
constexpr uint32_t kNone = qmptest::kNone;
const std::vector<Partition> kParts = {{0, 9, 4}, {10, 99, 20}, {100, 199, 10}};

// ---- The layouts, from their definitions ----

using hamref::Stm512;

// LP16 / LP17: parity of all bits of bytes 0..255 / 256..511.
uint8_t Lp1617(const uint8_t* u) {
  int lo = 0, hi = 0;
  for (int i = 0; i < 512; ++i)
    for (int b = 0; b < 8; ++b) (i < 256 ? lo : hi) ^= u[i] >> b & 1;
  return static_cast<uint8_t>(lo | hi << 1);
}

// Each unit's 16-byte spare slot must code `coded` (the main area the codes
// were taken over); slot 0's bytes 8..12 are handed back.
Bytes SlotsCheck(const Bytes& page, const Bytes& coded) {
  Bytes sig;
  for (int u = 0; u < 4; ++u) {
    const uint8_t* slot = &page[2048 + 16 * u];
    EXPECT_EQ(Bytes(slot, slot + 3), Stm512(&coded[512 * u])) << "unit " << u;
    EXPECT_EQ(Bytes(slot + 3, slot + 6), (Bytes{'A', 'F', 'M'}));
    EXPECT_EQ(slot[6], Lp1617(&coded[512 * u]));
    for (int i = 7; i < 16; ++i) {
      if (u == 0 && i >= 8 && i <= 12) continue;
      EXPECT_EQ(slot[i], 0xFF) << "unit " << u << " byte " << i;
    }
    if (u == 0) sig.assign(slot + 8, slot + 13);
  }
  return sig;
}

Bytes Reversed(const Bytes& p, size_t n) {
  Bytes r(p.begin(), p.begin() + n);
  for (size_t i = 0; i + 4 <= n; i += 4) std::swap(r[i], r[i + 3]), std::swap(r[i + 1], r[i + 2]);
  return r;
}

// A table page as the device holds it: its bad blocks and its copy.
struct TablePage {
  std::set<uint32_t> bad;
  std::string signature;
};
TablePage TableRead(const Bytes& page) {
  TablePage t;
  for (uint32_t j = 0; j < 1024; ++j)
    for (uint32_t k = 0; k < 4; ++k)
      if ((page[j] >> (2 * k) & 3) == 0) t.bad.insert(4 * j + k);
  for (uint32_t j = 1024; j < 2048; ++j) EXPECT_EQ(page[j], 0xFF) << j;
  // The codes describe the body in reversed-group order.
  const Bytes sig = SlotsCheck(page, Reversed(page, 2048));
  t.signature = std::string(sig.begin(), sig.begin() + 4) + (sig[4] == 1 ? "/1" : "/?");
  return t;
}

// The word CRC from its definition: T from the MSB-first division by
// 0x04C11DB7, indexed with the low byte while the register shifts right.
uint32_t Crc(const std::vector<uint32_t>& w) {
  uint32_t t[256];
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i << 24;
    for (int k = 0; k < 8; ++k) c = c & 0x80000000u ? c << 1 ^ 0x04C11DB7u : c << 1;
    t[i] = c;
  }
  uint32_t c = ~w[0];
  for (size_t i = 1; i < w.size(); ++i) {
    for (int k = 0; k < 4; ++k) c = t[c & 0xFF] ^ c >> 8;
    c ^= w[i];
  }
  return ~c;
}

// A block-head table from the pages of one of its blocks; every page's
// slots checked against its bytes as stored.
std::vector<uint32_t> HeadRead(const std::vector<Bytes>& pages) {
  Bytes all;
  for (const Bytes& p : pages) {
    SlotsCheck(p, Bytes(p.begin(), p.begin() + 2048));
    all.insert(all.end(), p.begin(), p.begin() + 2048);
  }
  std::vector<uint32_t> w(32768);
  for (size_t i = 0; i < w.size(); ++i) w[i] = LoadLE32(&all[4 * i]);
  EXPECT_EQ(w[32767], Crc(std::vector<uint32_t>(w.begin(), w.end() - 1))) << "the CRC word";
  return w;
}

class Druv : public SchemeJob {
 protected:
  void SetUp() override {
    SchemeJob::SetUp();
    qmptest::PartitionsSet(Host(), kParts);
    Host().ParamSet("DRUV: TotalBlocks", 5);
    Host().ParamSet("DRUV: SwVersion", 0x01020304);
  }
  Scheme* Make() { return static_cast<Scheme*>(Build(kId, SchemeParams(&Host()))); }
  Bytes Page(Scheme& s, uint32_t block, uint32_t page, int socket) {
    ImageWindow w(block, 1, 0x77);
    PageAnswer a = PageGet(s, block, page, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    if (!a.data[socket]) return {};
    return Bytes(a.data[socket], a.data[socket] + kPageBytes);
  }
  std::vector<uint32_t> Head(Scheme& s, uint32_t block, int socket) {
    std::vector<Bytes> pages;
    for (uint32_t p = 0; p < 64; ++p) pages.push_back(Page(s, block, p, socket));
    return HeadRead(pages);
  }
};

TEST_F(Druv, RegistersWithTwoTablePagesAndTwoPreProgramBlocks) {
  Scheme* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = BBM DRUV"));
  EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
  EXPECT_EQ(s->BB_TableGetNumPages(), 2);
  EXPECT_EQ(s->GetNumBlocksPreProg(), 2);
  int block = -1, page = -1;
  EXPECT_EQ(s->BB_TableQueryPage(1, block, page), 1);
  EXPECT_EQ(block, static_cast<int>(kTop - 1));
  EXPECT_EQ(s->BB_TableQueryPage(2, block, page), 0);
  uint32_t phys[4];
  EXPECT_EQ(RunCode([&] { s->GetPreProgBlock(2, phys); }), 553u);
  EXPECT_EQ(LastText(), "GetPreProgBlock =>Paremeter Out of range");
  EXPECT_EQ(s->crc32word(nullptr, 6), 0xFFFFFFFFu);
  EXPECT_EQ(Released(s), "BBMgr_BBM_DRUV: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), 0u);
}

TEST_F(Druv, ProgramsThePartitionsDataTheTableBlocksAndTheBlockHeads) {
  Host().Ranges().SelectRange(1, 0, kDevBlocks, true);
  Host().Ranges().Commit();
  Scheme* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(qmptest::ProgramRange(Host(), kDevBlocks), Runs({{0, 3}, {10, 29}, {100, 109}, {kTop - 1, kTop}}));
  // The block heads' blocks go in even where a partition's data is short.
  qmptest::PartitionsSet(Host(), {{0, 9, 4}, {10, 99, 1}, {100, 199, 0}});
  Host().Ranges().SelectRange(1, 0, kDevBlocks, true);
  Host().Ranges().Commit();
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); })) << LastText();
  EXPECT_EQ(qmptest::ProgramRange(Host(), kDevBlocks), Runs({{0, 3}, {10, 12}, {100, 102}, {kTop - 1, kTop}}));
}

TEST_F(Druv, RefusesParametersThatWouldReachPastItsTablesOrTheDevice) {
  const struct {
    const char* name;
    uint32_t value;
    const char* text;
  } rows[] = {
      {"DRUV: BlockHeadStartPartition", 0, "DRUV: BlockHeadStartPartition out of range 1..15"},
      {"DRUV: BlockHeadStartPartition", 16, "DRUV: BlockHeadStartPartition out of range 1..15"},
      {"DRUV: BlockHeadStartPartition", 0xFFFFFFFF, "DRUV: BlockHeadStartPartition out of range 1..15"},
      {"DRUV: TotalBlocks", 32767, "DRUV: TotalBlocks exceeds the block-head table or the device"},
      {"DRUV: TotalBlocks", 0xFFFFFFFF, "DRUV: TotalBlocks exceeds the block-head table or the device"},
      {"DRUV: TotalBlocks", kDevBlocks - 102, "DRUV: TotalBlocks exceeds the block-head table or the device"},
      {"QMP Partition 2 End", kDevBlocks + 1, "Partition End Address exceeds device size."},
      {"QMP Partition 2 End", 5, "Partition Start address exceeds end address."},
      {"QMP Partition 2 Length", 91, "Partition length exceeds partition size."},
      {"QMP Partition 2 Start", 3, "Partition Start Address is invalid value."},  // over partition 1's data
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    qmptest::PartitionsSet(Host(), kParts);
    Host().ParamSet("DRUV: TotalBlocks", 5);
    Host().ParamSet(r.name, r.value);
    EXPECT_EQ(Make(), nullptr);
    EXPECT_EQ(Host().LastError()->Code(), 553u);
    EXPECT_EQ(LastText(), r.text);
    Host().ParamRemove("DRUV: BlockHeadStartPartition");
    for (BadBlockMgr* b : m_built) b->DeleteObj();
    m_built.clear();
  }
  // The last entry that still names a block of the device.
  qmptest::PartitionsSet(Host(), kParts);
  Host().ParamSet("DRUV: TotalBlocks", kDevBlocks - 103);
  EXPECT_NE(Make(), nullptr) << LastText();
}

TEST_F(Druv, PutsTheTablesOnEachSocketsTwoHighestGoodBlocks) {
  Scheme* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  // Index 3: four of the top five bad, so the mirror lands below the last
  // four blocks and only that socket is reported.
  ASSERT_EQ(PowerUp(*s, {{}, {kTop}, {kTop - 1}, {kTop, kTop - 1, kTop - 2, kTop - 4}}), 0) << LastText();
  EXPECT_EQ(Translate(*s, kTop), (std::vector<uint32_t>{kTop, kTop - 1, kTop, kTop - 3}));
  EXPECT_EQ(Translate(*s, kTop - 1), (std::vector<uint32_t>{kTop - 1, kTop - 2, kTop - 2, kTop - 5}));
  EXPECT_TRUE(EventLogHas("Dut 3 BB in the BBT area exceed 2, cause BBT to block 4090\n"));
  const auto f = Host().FailuresGet();
  // Once for each copy's block, both naming that socket alone.
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[1], f[0]);
  EXPECT_EQ(f[0].ucMask, 0x8);
  EXPECT_EQ(f[0].eOp, AlgorithmTypes::PROGRAM);
  EXPECT_EQ(f[0].dwAddress, kTop);
  EXPECT_EQ(f[0].wData, kTop - 4);
  uint32_t phys[4];
  EXPECT_EQ(s->GetPreProgBlock(1, phys), kTop - 1);
  EXPECT_EQ(phys[3], kTop - 5);
  EXPECT_TRUE(EventLogHas("BBMgr_BBM_DRUV- PreProgram (BB-table) Block # 4094 "));
}

TEST_F(Druv, BuildsEachSocketsTablePagesInTheTargetsOrder) {
  Scheme* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  const std::vector<std::vector<uint32_t>> bad = {{}, {1, 5, 6, 2047}, {11, 4094}, {3, 4095}};
  ActiveMaskSet(0x7);
  ASSERT_EQ(PowerUp(*s, bad), 0) << LastText();
  for (uint32_t block : {kTop, kTop - 1}) {
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(testing::Message() << block << " " << k);
      const TablePage t = TableRead(Page(*s, block, 0, k));
      EXPECT_EQ(t.bad, std::set<uint32_t>(bad[k].begin(), bad[k].end()));
      EXPECT_EQ(t.signature, block == kTop ? "Bbt0/1" : "1tbB/1");
    }
    EXPECT_TRUE(Page(*s, block, 0, 3).empty()) << "an inactive socket gets no page";
    // The table blocks' other pages are the image's.
    ImageWindow w(block, 1, 0x77);
    PageAnswer a = PageGet(*s, block, 1, w.Info());
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  }
}

TEST_F(Druv, WritesBothBlockHeadSetsIntoTheirThreeBlocks) {
  Scheme* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  // Index 1: a bad block among set 1's three blocks and one in its data;
  // index 2: one in set 2's partition.
  ASSERT_EQ(PowerUp(*s, {{}, {11, 15}, {104}, {}}), 0) << LastText();
  const struct {
    int socket;
    uint32_t block;
    std::vector<uint32_t> entries;  // words 1..5
  } rows[] = {
      {0, 10, {3, 4, 5, 6, 7}},
      {1, 10, {4, 6, 7, 8, 9}},  // 11 and 15 skipped: distances, not logical offsets
      {1, 12, {4, 6, 7, 8, 9}},  // each of the three blocks holds the same table
      {2, 100, {3, 5, 6, 7, 8}},
      {0, 101, {3, 4, 5, 6, 7}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.socket << " " << r.block);
    const std::vector<uint32_t> w = Head(*s, r.block, r.socket);
    EXPECT_EQ(w[0], 0x01020304u);
    EXPECT_EQ(std::vector<uint32_t>(w.begin() + 1, w.begin() + 6), r.entries);
    for (size_t i = 6; i < 32767; ++i) ASSERT_EQ(w[i], 0u) << i;
  }
  // No entries at all: the version, zeros and the CRC.
  Host().ParamSet("DRUV: TotalBlocks", 0);
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); }));
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  const std::vector<uint32_t> w = Head(*s, 10, 0);
  EXPECT_EQ(w[1], 0u);
}

TEST_F(Druv, BuildsNoBlockHeadsFromTheMapsOfARefusedRun) {
  Scheme* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  const std::vector<uint32_t> before = Head(*s, 10, 0);
  // The framework refuses the devices (block 0 bad, the host stops).
  Host().FailureAnswerSet(0);
  Host().ParamSet("DRUV: SwVersion", 9);
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); }));
  EXPECT_NE(PowerUp(*s, {{13}, {0}, {}, {}}), 0);
  EXPECT_EQ(Head(*s, 10, 0), before) << "the last good run's tables stay";
  // The table image is built from the new list in any case.
  const Bytes table = Page(*s, kTop, 0, 0);
  ASSERT_FALSE(table.empty());
  EXPECT_EQ(TableRead(table).bad, (std::set<uint32_t>{13}));
}

// ---- Tables on reprogrammed devices ----

TEST_F(Druv, ReadsBackTheTablesItWrote) {
  Host().ParamSet("Debug Messages in Eventlog", 2);
  Scheme* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  const std::vector<std::vector<uint32_t>> bad = {{7, 300}, {4000}, {}, {}};
  ASSERT_EQ(PowerUp(*s, bad), 0) << LastText();
  // Index 0: both copies; 1: only the mirror (its main page erased); 2 and 3:
  // nothing.
  std::vector<Bytes> main(4), mirror(4);
  for (int k = 0; k < 2; ++k) {
    main[k] = Page(*s, kTop, 0, k);
    mirror[k] = Page(*s, kTop - 1, 0, k);
  }
  main[1].clear();
  auto words = [](const Bytes& b) {
    std::vector<uint16_t> w(kPageBytes, 0xFF);
    for (size_t i = 0; i < b.size(); ++i) w[i] = b[i];
    return w;
  };
  std::vector<uint8_t> info(kDevBlocks);
  bool filled = false;
  int more[2] = {-1, -1};
  ASSERT_TRUE(Host().Run([&] {
    s->NewDevicesNotify();
    s->BB_InitialHandleBBMark();
    for (int i = 0; i < 2; ++i) {
      std::vector<uint16_t> w[4];
      uint16_t* p[4];
      for (int k = 0; k < 4; ++k) {
        w[k] = words(i == 0 ? main[k] : mirror[k]);
        p[k] = w[k].data();
      }
      more[i] = s->BB_TableAnalyzeResult(i, p);
    }
    filled = s->BB_GetBadBlockInfo(info.data());
  })) << LastText();
  EXPECT_EQ(more[0], 1) << "sockets still without a table";
  ASSERT_TRUE(filled);
  EXPECT_EQ(info[7], 0x1);
  EXPECT_EQ(info[300], 0x1);
  EXPECT_EQ(info[4000], 0x2);
  EXPECT_TRUE(EventLogHas("BB-Signature found in device: 3  block: 4094  index: 1"));
  EXPECT_TRUE(EventLogHas("Fresh and Reprogram devices are mixed 1"));
  const auto f = Host().FailuresGet();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].ucMask | f[1].ucMask, 0xC);
}

TEST_F(Druv, ATableMarkingItsOwnBlockTakesItOutOrPutsItBackByDebugLevel) {
  for (uint32_t level : {0u, 1u, 2u}) {
    SCOPED_TRACE(level);
    Host().RecordsClear();
    Host().ParamSet("Debug Messages in Eventlog", level);
    Scheme* s = Make();
    ASSERT_NE(s, nullptr) << LastText();
    ASSERT_EQ(PowerUp(*s, {{kTop}, {}, {}, {}}), 0) << LastText();
    Bytes main = Page(*s, kTop, 0, 0);  // marks the block it is read from
    std::vector<uint16_t> w(kPageBytes);
    for (size_t i = 0; i < w.size(); ++i) w[i] = main[i];
    uint16_t* p[4] = {w.data(), w.data(), w.data(), w.data()};
    std::vector<uint8_t> info(kDevBlocks);
    ASSERT_TRUE(Host().Run([&] {
      s->BB_InitialHandleBBMark();
      s->BB_TableAnalyzeResult(0, p);
      s->BB_GetBadBlockInfo(info.data());
    }));
    EXPECT_EQ(info[kTop], 0) << "its own block is not merged";
    EXPECT_EQ(Host().Ranges().Committed(1, kTop), level != 1);
    EXPECT_EQ(EventLogHas("BBmark found: s:4 b:4095 i:0, Disabling Erase & Program for BBTABLE block."), level == 1);
    Released(s);
  }
}

// ---- A whole job ----

TEST(DruvJob, ProgramsTablesAndBlockHeadsOnEverySocket) {
  const std::vector<std::vector<uint32_t>> bad = {{kTop}, {11, 20}, {105, kTop - 1}, {}};
  sim::SimWorldConfig cfg = schemejob::World(kId, bad, schemejob::PatternedImage(110, 0));
  qmptest::PartitionParamsEach(kParts, [&](const char* n, uint32_t v) { cfg.Param(n, v); });
  cfg.Param("DRUV: TotalBlocks", 8);
  // The first slot's code stands where the factory mark would: the pages
  // the scheme builds are not marks to look for.
  cfg.Param("Check BB Marker In DataFile", 0);
  testjob::StdNandJob job(cfg);
  ASSERT_TRUE(schemejob::ProgramVerifyRun(job));
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const uint32_t main = s == 0 ? kTop - 1 : kTop;
    const uint32_t mirror = s == 0 || s == 2 ? kTop - 2 : kTop - 1;
    EXPECT_EQ(TableRead(job.Dev(s).PageGet(main, 0)).signature, "Bbt0/1");
    EXPECT_EQ(TableRead(job.Dev(s).PageGet(mirror, 0)).bad, std::set<uint32_t>(bad[s].begin(), bad[s].end()));
    // Set 1 in blocks 10..12 where the socket has them.
    const uint32_t first = 10, blk = s == 1 ? 12 : 10;
    std::vector<Bytes> pages;
    for (uint32_t p = 0; p < 64; ++p) pages.push_back(job.Dev(s).PageGet(blk, p));
    const std::vector<uint32_t> w = HeadRead(pages);
    // Entry j: the physical distance of logical 13 + j from block 10.
    for (uint32_t j = 0; j < 8; ++j) {
      uint32_t phys = first + 3 + j;
      if (s == 1) phys += 1 + (phys + 1 >= 20 ? 1 : 0);
      EXPECT_EQ(w[1 + j], phys - first) << j;
    }
  }
}

}  // namespace
