// "BBM ZUV": the tagged partitions, the IPL check, the one-for-one
// replacements from the SBT partition, and the table page read back by a
// reader of its layout (checksums and spare codes computed in the test), on
// devices with bad blocks in the swap area, the SBT partition, the IPL and
// past the tables; and a whole job.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bbm/mpf_table_ecc/BBMgr_BBM_ZUV.h"
#include "platform/byteorder.h"
#include "tests/bbm/shared/HammingReference.h"
#include "tests/bbm/shared/QmpPartitions.h"
#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Scheme = BBMgr_BBM_ZUV;
constexpr uint32_t kId = 0x12C;
constexpr uint32_t kNone = qmptest::kNone;

struct Part {
  uint32_t start, end, size, id;
};
// BBM 0-3, IPL 4-7, swap area from 8, the tag of the SBT on 200-289, the SBT
// pool 290-339, data 340-999.
const std::vector<Part> kParts = {{0, 3, 4, 0x4D42},    {4, 7, 2, 0},       {8, 199, 100, 0x534F},
                                  {200, 289, 50, 0x524F}, {290, 339, 0, 0}, {340, 999, 100, 0}};

template <class Setter>
void PartsEach(const std::vector<Part>& parts, Setter set) {
  for (int p = 0; p < 16; ++p) {
    const Part q = p < static_cast<int>(parts.size()) ? parts[p] : Part{kNone, kNone, 0, 0};
    const std::pair<const char*, uint32_t> f[] = {{"Start", q.start}, {"End", q.end}, {"Size", q.size}, {"ID", q.id}};
    for (auto x : f) {
      char name[40];
      std::snprintf(name, sizeof name, "ZUV Partition %d %s", p + 1, x.first);
      set(name, x.second);
    }
  }
}

uint32_t Sum(const uint8_t* p, size_t n) {
  uint32_t s = 0;
  for (size_t i = 0; i < n; ++i) s += p[i];
  return s;
}

// The table page as the target reads it; every fixed field and checksum is
// checked on the way.
struct TablePage {
  std::map<uint32_t, uint8_t> marked;   // byte-table entries other than FF
  std::map<uint32_t, uint16_t> swaps;   // swap-table entries other than FFFF
};
TablePage Read(const Bytes& p) {
  EXPECT_EQ(Bytes(p.begin(), p.begin() + 4), (Bytes{'B', 'B', 'M', 0}));
  EXPECT_EQ(LoadLE32(&p[4]), 32u);
  EXPECT_EQ(LoadLE32(&p[8]), 372u);
  EXPECT_EQ(LoadLE16(&p[12]), 340u);
  EXPECT_EQ(LoadLE16(&p[14]), 50u);
  EXPECT_EQ(LoadLE16(&p[16]), 260u);
  EXPECT_EQ(LoadLE16(&p[18]), 60u);
  EXPECT_EQ(LoadLE32(&p[20]), Sum(&p[32], 340));
  EXPECT_EQ(LoadLE32(&p[24]), Sum(&p[372], 680));
  EXPECT_EQ(LoadLE32(&p[28]), Sum(&p[0], 28));
  TablePage t;
  for (uint32_t b = 0; b < 340; ++b) {
    if (p[32 + b] != 0xFF) t.marked[b] = p[32 + b];
    const uint16_t e = LoadLE16(&p[372 + 2 * b]);
    if (e != 0xFFFF) t.swaps[b] = e;
  }
  for (size_t i = 1052; i < 2048; ++i) EXPECT_EQ(p[i], 0xFF) << i;
  const uint8_t* spare = &p[2048];
  for (int u = 0; u < 4; ++u) {
    Bytes code = hamref::Stm512(&p[512 * u]);
    for (uint8_t& c : code) c = static_cast<uint8_t>(~c);
    EXPECT_EQ(Bytes(spare + 16 * u + 2, spare + 16 * u + 5), code) << "unit " << u;
  }
  EXPECT_EQ(Bytes(spare + 6, spare + 10), (Bytes{'B', 'M', 0, 0}));
  EXPECT_EQ(LoadLE32(spare + 12), 1052u);
  EXPECT_EQ(LoadLE16(spare + 62), static_cast<uint16_t>(Sum(spare, 62)));
  for (int i : {0, 1, 10, 11, 16, 17, 32, 33, 48, 49, 53, 61}) EXPECT_EQ(spare[i], 0xFF) << "spare " << i;
  return t;
}

class Zuv : public SchemeJob {
 protected:
  void SetUp() override {
    SchemeJob::SetUp();
    Parts(kParts);
  }
  void Parts(const std::vector<Part>& parts) {
    PartsEach(parts, [&](const char* n, uint32_t v) { Host().ParamSet(n, v); });
  }
  Scheme* Make() {
    Host().Ranges().SelectRange(1, 0, kDevBlocks, true);
    Host().Ranges().Commit();
    return static_cast<Scheme*>(Build(kId, SchemeParams(&Host())));
  }
  Bytes TablePageOf(Scheme& s, int socket, uint32_t block = 0) {
    ImageWindow w(block, 1);
    PageAnswer a = PageGet(s, block, 0, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    return Bytes(a.data[socket], a.data[socket] + kPageBytes);
  }
};

TEST_F(Zuv, RegistersAndProgramsEachPartitionsImageBlocks) {
  Scheme* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = BBM ZUV"));
  EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_DEFAULT);
  EXPECT_EQ(s->GetNumBlocksPreProg(), 0);
  EXPECT_EQ(qmptest::ProgramRange(Host(), kDevBlocks),
            qmptest::Runs({{0, 3}, {4, 5}, {8, 107}, {200, 249}, {340, 439}}));
  EXPECT_FALSE(EventLogHas("Error : at least One of partition is incorrect\n"));
  const uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(s->CalcCS(abc, 3), 0x126u);
  uint8_t four[] = {1, 2, 3, 4};
  Scheme::BS_swap(four, 4);
  EXPECT_EQ(Bytes(four, four + 4), (Bytes{4, 3, 2, 1}));
  Scheme::BS_swap(four, 2);
  EXPECT_EQ(Bytes(four, four + 4), (Bytes{3, 4, 2, 1}));
  Scheme::BS_swap(four, 3);
  EXPECT_EQ(Bytes(four, four + 4), (Bytes{3, 4, 2, 1}));
  EXPECT_EQ(Released(s), "BBMgr_BBM_ZUV: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), 0u);
}

TEST_F(Zuv, RefusesEndsPastTheDeviceAndSaysWhenATagIsMissing) {
  Parts({{0, kDevBlocks + 1, 4, 0x4D42}});
  EXPECT_EQ(Make(), nullptr);
  EXPECT_EQ(LastText(), "Partition End Address exceeds device ID.");
  for (std::vector<Part> bad : {std::vector<Part>{{0, 3, 4, 0x4D42}, {2, 7, 2, 0}},
                                std::vector<Part>{{0, 3, 5, 0x4D42}}, std::vector<Part>{{9, 3, 1, 0x4D42}}}) {
    Parts(bad);
    EXPECT_EQ(Make(), nullptr);
    EXPECT_EQ(Host().LastError()->Code(), 553u) << LastText();
    for (BadBlockMgr* b : m_built) b->DeleteObj();
    m_built.clear();
  }
  Parts(kParts);
  Host().ParamRemove("ZUV Partition 5 ID");
  EXPECT_EQ(Make(), nullptr);
  EXPECT_EQ(LastText(), "Missing parameter: ZUV Partition 5 ID");
  for (BadBlockMgr* b : m_built) b->DeleteObj();
  m_built.clear();
  // No SBT tag: the table is built, nothing is replaced.
  Parts({{0, 3, 4, 0x4D42}, {4, 7, 2, 0}, {8, 199, 100, 0x534F}, {340, 999, 100, 0}});
  Scheme* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Error : at least One of partition is incorrect\n"));
  ASSERT_EQ(PowerUp(*s, {{20}, {}, {}, {}}), 0) << LastText();
  const TablePage t = Read(TablePageOf(*s, 0));
  EXPECT_EQ(t.marked, (std::map<uint32_t, uint8_t>{{20, 0x00}}));
  EXPECT_TRUE(t.swaps.empty());
  EXPECT_EQ(Translate(*s, 20)[0], 21u) << "skipped in its partition";
  // The SBT tag on the last partition has no partition behind it.
  std::vector<Part> last = kParts;
  while (last.size() < 16) last.push_back({1000 + 10 * static_cast<uint32_t>(last.size()), 1005 + 10 * static_cast<uint32_t>(last.size()), 1, 0});
  last[3].id = 0;
  last[15].id = 0x524F;
  Parts(last);
  Host().RecordsClear();
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); })) << LastText();
  EXPECT_TRUE(EventLogHas("Please Add SBT area\n"));
}

TEST_F(Zuv, ReplacesBadSwapAreaBlocksOneForOneFromTheSbtPool) {
  Scheme* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  // Index 0: two bad swap-area blocks; 1: a bad SBT block first in the pool;
  // 2: a bad block past the tables; 3: a bad block in the BBM partition.
  const std::vector<std::vector<uint32_t>> bad = {{10, 150}, {20, 290, 300}, {400}, {2}};
  ASSERT_EQ(PowerUp(*s, bad), 0) << LastText();
  const struct {
    int socket;
    std::map<uint32_t, uint8_t> marked;
    std::map<uint32_t, uint16_t> swaps;
  } rows[] = {
      {0, {{10, 1}, {150, 1}}, {{10, 290}, {290, 10}, {150, 291}, {291, 150}}},
      {1, {{20, 1}, {290, 0}, {300, 0}}, {{20, 291}, {291, 20}, {290, 0}, {300, 0}}},
      {2, {}, {}},
      {3, {{2, 0}}, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.socket);
    // The same page in page 0 of every block of the BBM partition.
    for (uint32_t b = 0; b < 4; ++b) {
      const TablePage t = Read(TablePageOf(*s, r.socket, b));
      EXPECT_EQ(t.marked, r.marked);
      EXPECT_EQ(t.swaps, r.swaps);
    }
  }
  // Swap-area blocks keep their numbers, a bad one on its replacement.
  EXPECT_EQ(Translate(*s, 10), (std::vector<uint32_t>{290, 10, 10, 10}));
  EXPECT_EQ(Translate(*s, 11), (std::vector<uint32_t>{11, 11, 11, 11}));
  EXPECT_EQ(Translate(*s, 20)[1], 291u);
  // Past the tables the partition skips as usual.
  EXPECT_EQ(Translate(*s, 400)[2], 401u);
  // The BBM partition's other pages are not programmed.
  ImageWindow w(0, 1);
  PageAnswer a = PageGet(*s, 1, 5, w.Info());
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(a.data[0], nullptr);
  // Only the BBM partition without a spare block fails its socket.
  const auto f = Host().FailuresGet();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].ucMask, 0x8);
  EXPECT_TRUE(EventLogHas("Not enough blocks in partition 0 on SKT 1 \n"));
}

TEST_F(Zuv, FailsASocketWithoutAReplacementAndWritesNothingOutsideTheTables) {
  // The SBT pool 330-400: only ten blocks inside the tables, all bad.
  Parts({{0, 3, 4, 0x4D42}, {4, 7, 2, 0}, {8, 199, 100, 0x534F}, {200, 329, 10, 0x524F}, {330, 400, 0, 0}});
  Scheme* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  std::vector<uint32_t> bad = {50};
  for (uint32_t b = 330; b < 340; ++b) bad.push_back(b);
  ASSERT_EQ(PowerUp(*s, {bad, {}, {}, {}}), 0) << LastText();
  EXPECT_TRUE(EventLogHas("Fetal error, unable find replacment for block: Dut 0 blk 50 => \n"));
  const auto f = Host().FailuresGet();
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(f.back().ucMask, 0x1);
  EXPECT_EQ(f.back().dwAddress, 0xDEADu);
  EXPECT_EQ(f.back().wData, 0x11u);
  const TablePage t = Read(TablePageOf(*s, 0));
  EXPECT_EQ(t.marked.at(50), 0x00) << "left bad, not replaced";
  EXPECT_EQ(t.swaps.count(50), 0u);
  EXPECT_EQ(t.swaps.size(), 10u) << "the pool's bad blocks only";
  EXPECT_EQ(Translate(*s, 50)[0], 0xFFFFFFFFu);
}

TEST_F(Zuv, ReportsSocketsWhoseIplStartsOnABadBlock) {
  Scheme* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {5}, {4}, {6}}), 0) << LastText();
  EXPECT_TRUE(EventLogHas("3 socket at least one of blk 27 or 28 is bad!!!\n"));
  EXPECT_TRUE(EventLogHas("2 socket at least one of blk 27 or 28 is bad!!!\n"));
  EXPECT_FALSE(EventLogHas("1 socket at least one of blk 27 or 28 is bad!!!\n"));
  const auto f = Host().FailuresGet();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].ucMask, 0x6);
}

TEST(ZuvJob, ProgramsTheTablePageIntoEveryBbmBlockAndTheReplacements) {
  const std::vector<std::vector<uint32_t>> bad = {{10}, {20, 290}, {}, {400}};
  sim::SimWorldConfig cfg = schemejob::World(kId, bad, schemejob::PatternedImage(30, 0));
  PartsEach({{0, 3, 4, 0x4D42}, {4, 7, 2, 0}, {8, 199, 16, 0x534F}, {200, 289, 2, 0x524F}, {290, 339, 0, 0},
             {340, 999, 2, 0}},
            [&](const char* n, uint32_t v) { cfg.Param(n, v); });
  testjob::StdNandJob job(cfg);
  ASSERT_TRUE(schemejob::ProgramVerifyRun(job));
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    for (uint32_t b = 0; b < 4; ++b) {
      const TablePage t = Read(job.Dev(s).PageGet(b, 0));
      EXPECT_EQ(t.marked.count(10), s == 0 ? 1u : 0u);
      EXPECT_EQ(job.Dev(s).ProgramCountGet(b, 1), 0u);
    }
    // Logical 10 and 20 of the swap area where each socket put them.
    const uint32_t at10 = s == 0 ? 290 : 10, at20 = s == 1 ? 291 : 20;
    EXPECT_EQ(job.Dev(s).PageGet(at10, 3)[0], static_cast<uint8_t>(10 * 64 + 3));
    EXPECT_EQ(job.Dev(s).PageGet(at20, 3)[0], static_cast<uint8_t>(20 * 64 + 3));
  }
}

}  // namespace
