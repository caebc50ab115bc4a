// The 16-partition skip schemes taking the "QMP Partition" parameters as
// given: their mapping and program range, shortage reports and errors; the
// on-chip ECC state of the mixed-ECC scheme; the boot-loader page with its
// block map and 256-byte Hamming spare; a whole job through StdNand.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bbm/ecc/Hamming256SmartMedia.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/NumberedImage.h"
#include "tests/bbm/shared/QmpPartitions.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using qmptest::kNone;
using qmptest::Partition;

struct Scheme {
  uint32_t id;
  const char* dtor;
};
const Scheme kSchemes[] = {
    {0x103, "BBMgr_Skip_MixedECC: dtor\n"},
    {0x105, "BBMgr_Skip_ECC_BL: dtor\n"},
    {0x137, "BBMgr_Skip_BCH4: dtor\n"},
};

// Partition 1 holds the boot loader; 2 and 3 follow with their reserves.
const std::vector<Partition> kLayout = {{0, 49, 40}, {50, 99, 45}, {100, 4095, 3900}};

class QmpSkipPattern : public SchemeJob, public ::testing::WithParamInterface<Scheme> {
 protected:
  BadBlockMgr* BuildWith(const std::vector<Partition>& parts) {
    qmptest::PartitionsSet(Host(), parts);
    return Build(GetParam().id);
  }
};

TEST_P(QmpSkipPattern, EachPartitionSkipsItsOwnBadBlocks) {
  BadBlockMgr* s = BuildWith(kLayout);
  ASSERT_NE(s, nullptr) << LastText();
  // Bad blocks at a partition's start, in its middle and at the device end.
  ASSERT_EQ(PowerUp(*s, {{}, {2}, {50, 60}, {4095}}), 0);
  struct Row {
    uint32_t logical;
    std::vector<uint32_t> phys;
  } rows[] = {
      {0, {0, 0, 0, 0}},         {1, {1, 1, 1, 1}},         {2, {2, 3, 2, 2}},
      {39, {39, 40, 39, 39}},    {50, {50, 50, 51, 50}},    {58, {58, 58, 59, 58}},
      {59, {59, 59, 61, 59}},    {94, {94, 94, 96, 94}},    {100, {100, 100, 100, 100}},
      {4094, {4094, 4094, 4094, 4094}},
  };
  for (const Row& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << "logical " << r.logical;
  EXPECT_TRUE(Host().FailuresGet().empty());
  EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks);
  EXPECT_EQ(s->NumBlocksReadGet(), kDevBlocks);
  EXPECT_EQ(s->HasSpecialBBmark(), 0);
  EXPECT_EQ(Released(s).find(GetParam().dtor), 0u);
}

TEST_P(QmpSkipPattern, TheProgramRangeKeepsOnlyThePartitionsData) {
  struct Row {
    const char* what;
    std::vector<Partition> parts;
    std::vector<uint32_t> kept;
  } rows[] = {
      {"three partitions", kLayout, qmptest::Runs({{0, 39}, {50, 94}, {100, 3999}})},
      {"a first partition above block 0", {{10, 19, 5}, {30, 39, 10}}, qmptest::Runs({{10, 14}, {30, 39}})},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Host().Ranges().SelectRange(1, 0, kDevBlocks, true);
    Host().Ranges().Commit();
    BadBlockMgr* s = BuildWith(r.parts);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(qmptest::ProgramRange(Host(), kDevBlocks), r.kept);
    Released(s);
  }
}

TEST_P(QmpSkipPattern, AShortReserveIsReportedAndTheMappingGoesOn) {
  BadBlockMgr* s = BuildWith({{0, 9, 8}, {10, 99, 80}});
  ASSERT_NE(s, nullptr) << LastText();
  Host().FailureAnswerSet(0);
  ASSERT_EQ(PowerUp(*s, {{}, {1, 2, 3}, {}, {}}), 0);
  EXPECT_TRUE(EventLogHas("Not enough blocks in partition 0 on SKT 3 \n"));
  const std::vector<sim::SimHost::FailureRecord> f = Host().FailuresGet();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0], (sim::SimHost::FailureRecord{AlgorithmTypes::READ, 0x2, 0, 1, 0}));
  // Two bad blocks fit the reserve of two.
  EXPECT_EQ(Translate(*s, 7), (std::vector<uint32_t>{7, 10, 7, 7}));
  EXPECT_EQ(Translate(*s, 10), (std::vector<uint32_t>{10, 10, 10, 10}));
}

TEST_P(QmpSkipPattern, LayoutErrors) {
  const std::vector<qmptest::LayoutRefusal> rows = qmptest::Refusals(
      {{"a parameter missing", kLayout, "QMP Partition 9 End", 553, "Missing parameter: QMP Partition 9 End", false}},
      qmptest::EndRefusals(10));
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    qmptest::PartitionsSet(Host(), r.parts);
    if (r.removed) Host().ParamRemove(r.removed);
    BadBlockMgr* s = Constructed(GetParam().id);
    ASSERT_NE(s, nullptr);
    RefusalCheck(*s, r.atMapping, r.code, r.text);
    Released(s);
  }
}

INSTANTIATE_TEST_SUITE_P(Schemes, QmpSkipPattern, ::testing::ValuesIn(kSchemes),
                         [](const ::testing::TestParamInfo<Scheme>& i) { return "id" + std::to_string(i.param.id); });

// ---- On-chip ECC state ----

class MixedEcc : public SchemeJob {};

TEST_F(MixedEcc, TheOnChipEccIsOnFromPartitionTwo) {
  struct Row {
    const char* what;
    std::vector<Partition> parts;
    std::vector<std::pair<int, int>> states;
  } rows[] = {
      {"partition 2 at block 40", {{0, 39, 30}, {40, 4095, 100}}, {{0, 0}, {39, 0}, {40, 15}, {41, 15}, {4095, 15}}},
      {"partition 2 not used", {{0, 4095, 100}}, {{0, 0}, {40, 0}, {4095, 0}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    qmptest::PartitionsSet(Host(), r.parts);
    BadBlockMgr* s = Build(0x103);
    ASSERT_NE(s, nullptr) << LastText();
    for (auto st : r.states) EXPECT_EQ(s->QueryExpOnChipECCState(st.first), st.second) << "block " << st.first;
    Released(s);
  }
}

// ---- The boot-loader page ----

class EccBootLoader : public SchemeJob {
 protected:
  // Page 0 of block 0 as the scheme serves it to each socket.
  std::vector<std::vector<uint8_t>> BootPages(BadBlockMgr& s, ImageWindow& w) {
    PageAnswer a = PageGet(s, 0, 0, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    std::vector<std::vector<uint8_t>> out;
    for (int k = 0; k < 4; ++k) {
      EXPECT_NE(a.data[k], nullptr);
      if (a.data[k]) out.emplace_back(a.data[k], a.data[k] + kPageBytes);
    }
    return out;
  }
};

// The expected page: the image's main area, the map bytes at 8..39, then
// per 256-byte sector E2 E1 E3 FF in the spare area, FF after.
std::vector<uint8_t> ExpectedBootPage(const uint8_t* imageMain, const std::vector<uint8_t>& map32) {
  std::vector<uint8_t> p(kPageBytes, 0xFF);
  std::memcpy(p.data(), imageMain, 2048);
  std::memcpy(p.data() + 8, map32.data(), 32);
  for (int k = 0; k < 8; ++k) {
    uint8_t e[3];
    SmartMediaEcc21(p.data() + 256 * k, &e[0], &e[1], &e[2]);
    p[2048 + 4 * k] = e[1];
    p[2048 + 4 * k + 1] = e[0];
    p[2048 + 4 * k + 2] = e[2];
  }
  return p;
}

std::vector<uint8_t> Counting(uint32_t first, const std::vector<uint32_t>& skip) {
  std::vector<uint8_t> v;
  for (uint32_t b = first; v.size() < 32; ++b) {
    bool bad = false;
    for (uint32_t x : skip) bad = bad || x == b;
    if (!bad) v.push_back(static_cast<uint8_t>(b));
  }
  return v;
}

TEST_F(EccBootLoader, EachSocketGetsItsOwnMapAndTheSectorsCodes) {
  qmptest::PartitionsSet(Host(), {{0, 49, 40}, {50, 4095, 100}});
  BadBlockMgr* s = Build(0x105);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {2}, {1, 33}, {32}}), 0);
  ImageWindow w(0, 2, 0xFF);
  // Sector 1 starts with "abc": E1 E2 E3 = FF FC C3, stored FC FF C3.
  std::memcpy(w.Page(0, 0) + 256, "abc", 3);
  std::memset(w.Page(0, 0) + 2048, 0x11, 64);  // the image's spare bytes are not used
  const std::vector<std::vector<uint8_t>> pages = BootPages(*s, w);
  ASSERT_EQ(pages.size(), 4u);
  const std::vector<uint8_t> maps[4] = {Counting(1, {}), Counting(1, {2}), Counting(1, {1, 33}), Counting(1, {32})};
  // Socket index 1: 01 03 04 05 .. 21.
  EXPECT_EQ(maps[1][0], 0x01);
  EXPECT_EQ(maps[1][1], 0x03);
  EXPECT_EQ(maps[1][31], 0x21);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(pages[k], ExpectedBootPage(w.Page(0, 0), maps[k]));
    EXPECT_EQ(std::vector<uint8_t>(pages[k].begin() + 2052, pages[k].begin() + 2056),
              (std::vector<uint8_t>{0xFC, 0xFF, 0xC3, 0xFF}));
    // An erased sector codes to FF FF FF.
    for (int sector = 2; sector < 8; ++sector)
      EXPECT_EQ(std::vector<uint8_t>(pages[k].begin() + 2048 + 4 * sector, pages[k].begin() + 2052 + 4 * sector),
                (std::vector<uint8_t>(4, 0xFF)));
    EXPECT_EQ(std::vector<uint8_t>(pages[k].begin() + 2080, pages[k].end()), std::vector<uint8_t>(32, 0xFF));
  }
  // Every other page is the image's, spare area included.
  for (auto bp : {std::pair<uint32_t, uint32_t>{0, 1}, {0, 63}, {1, 0}}) {
    PageAnswer a = PageGet(*s, bp.first, bp.second, w.Info());
    ASSERT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(a.data[k], w.Page(bp.first, bp.second));
  }
}

TEST_F(EccBootLoader, TheMapKeepsTheLowByteOfBlocksAbove255AndAllOnesWhereUnmapped) {
  // Partition 1 is blocks 0..1 only: logical 2.. belong to no partition.
  struct Row {
    const char* what;
    std::vector<Partition> parts;
    std::vector<uint32_t> bad;
    std::vector<uint8_t> head;  // map bytes 0..
  } rows[] = {
      {"blocks 1..255 bad", {{0, 4095, 40}}, Blocks(1, 255), {0x00, 0x01, 0x02}},
      {"a short first partition", {{0, 1, 1}, {100, 4095, 40}}, {}, {0x01, 0xFF, 0xFF}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    qmptest::PartitionsSet(Host(), r.parts);
    BadBlockMgr* s = Build(0x105, SchemeParams(&Host(), kDevBlocks, 300));
    ASSERT_NE(s, nullptr) << LastText();
    ASSERT_EQ(PowerUp(*s, {r.bad, {}, {}, {}}), 0);
    ImageWindow w(0, 1, 0xFF);
    const std::vector<std::vector<uint8_t>> pages = BootPages(*s, w);
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(pages[0].begin() + 8, pages[0].begin() + 8 + r.head.size()), r.head);
    Released(s);
  }
}

TEST_F(EccBootLoader, OtherPageGeometriesAreRefused) {
  qmptest::PartitionsSet(Host(), kLayout);
  BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
  p.page_size = 512;
  p.spare_sz = 16;
  BadBlockMgr* s = Constructed(0x105, p);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
  EXPECT_EQ(LastText(), "Page Size is not supported");
}

// ---- A whole program job ----

TEST(EccBootLoaderJob, TheBootPageIsWrittenPerSocketAndTheRestFromTheImage) {
  sim::SimWorldConfig c;
  c.Param("Bad block handling type", 0x105);
  // The first sector's E2 sits where the core looks for a bad-block mark in
  // the page data: such a job turns that check off.
  c.Param("Check BB Marker In DataFile", 0);
  qmptest::PartitionParamsEach({{0, 9, 6}, {10, 4095, 4}},
                               [&](const char* name, uint32_t value) { c.Param(name, value); });
  testjob::StdNandJob job(c.FactoryBad(1, {2}).FactoryBad(3, {11}).Image(NumberedImage(14)));
  ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kProgram), 0)
      << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  const std::vector<uint8_t> image = NumberedImage(1);
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    // Partition 1 (blocks 0..9) moves up behind socket index 1's block 2,
    // partition 2 behind socket index 3's block 11.
    std::vector<uint8_t> map32(32, 0xFF);
    for (uint32_t l = 1; l <= 32; ++l) {
      uint32_t phys = l;
      if (s == 1 && l >= 2 && l <= 9) phys = l + 1;
      if (s == 3 && l >= 11) phys = l + 1;
      map32[l - 1] = static_cast<uint8_t>(phys);
    }
    const std::vector<uint8_t> page0 = job.Dev(s).PageGet(0, 0);
    EXPECT_EQ(std::vector<uint8_t>(page0.begin(), page0.begin() + kPageBytes),
              ExpectedBootPage(image.data(), map32));
    EXPECT_EQ(job.Dev(s).PageGet(0, 1)[0], 1u);
    const uint32_t third = s == 1 ? 3 : 2;
    EXPECT_EQ(job.Dev(s).PageGet(third, 5)[0], 3u);
  }
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kVerify), 0);
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace
