// The VXQ line's partition schemes: "Skip_VXQ_BBT_MPF", "Skip VXQ BBT MPF
// V2" and its two-page variant, and the partition-only "Skip VXQ BBT MPF
// BCH4" / "BCH8". Partition mapping and the program range, the refused
// layouts (hostile values among them), the table pages read back by a
// reader written from their layout, the read-back of tables a device
// already carries, and whole jobs on devices with bad top blocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/byteorder.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/NumberedImage.h"
#include "tests/bbm/shared/PageBbtReader.h"
#include "tests/bbm/shared/QmpPartitions.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using pagebbt::Bytes;
using qmptest::Partition;
constexpr uint32_t D = kDevBlocks;
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kF4 = 0xF4, kV2 = 0x110, k2P = 0x12F, kBch4 = 0x135, kBch8 = 0x13A, kE3 = 0xE3;

// The 64 partition parameters (Attribute 0) of a job.
template <class Setter>
void PartitionParams(const std::vector<Partition>& parts, Setter set) {
  qmptest::PartitionParamsEach(parts, set);
  for (int n = 1; n <= 16; ++n) set("QMP Partition " + std::to_string(n) + " Attribute", 0);
}

class VxqParts : public SchemeJob {
 protected:
  void SetUp() override {
    SchemeJob::SetUp();
    Host().WorkSpaceSet(16 * kPageBytes);
    Host().ParamSet("Hardware ECC", 1);
    Parts({{10, 19, 8}});
    Host().Ranges().SelectRange(1, 0, D, true);
    Host().Ranges().Commit();
  }
  void Parts(const std::vector<Partition>& parts) {
    PartitionParams(parts, [&](const std::string& name, uint32_t v) { Host().ParamSet(name, v); });
  }
  // A table page of the work space as socket s gets it.
  Bytes Page(BadBlockMgr& s, uint32_t block, uint32_t page, int socket) {
    ImageWindow w(block, 1);
    PageAnswer a = PageGet(s, block, page, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    if (a.mode != BadBlockMgr::DATA_MODE_SCHEME || !a.data[socket]) return {};
    return Bytes(a.data[socket], a.data[socket] + kPageBytes);
  }
  // The error Initialize (or, when it passes, the bad-block judgement)
  // ends with: code and text, or 0 when none.
  std::pair<uint32_t, std::string> Refusal(uint32_t id, BadBlockMgr::BB_SCHEME_PARAMS p) {
    BadBlockMgr* s = Build(id, p);
    if (!s) return {Host().LastError()->Code(), LastText()};
    const int r = PowerUp(*s, {{}, {}, {}, {}});
    if (r == -1) return {Host().LastError()->Code(), LastText()};
    return {0, ""};
  }
  std::pair<uint32_t, std::string> Refusal(uint32_t id) { return Refusal(id, SchemeParams(&Host())); }
};

// ---- Mapping, range, reports ----

TEST_F(VxqParts, MapsEachPartitionOverItsSocketsGoodBlocks) {
  for (uint32_t id : {kF4, kV2, k2P, kBch4, kBch8}) {
    SCOPED_TRACE(testing::Message() << std::hex << id);
    BadBlockMgr* s = Build(id);
    ASSERT_NE(s, nullptr) << LastText();
    ASSERT_EQ(PowerUp(*s, {{12}, {}, {4094}, {4095, 4093}}), 0) << LastText();
    struct Row {
      uint32_t logical;
      std::vector<uint32_t> phys;
    } rows[] = {
        {11, {11, 11, 11, 11}}, {12, {13, 12, 12, 12}}, {19, {20, 19, 19, 19}}, {5, {kNone, kNone, kNone, kNone}}};
    for (const Row& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << r.logical;
    const bool tables = id != kBch8;
    EXPECT_EQ(Translate(*s, D - 1),
              tables ? std::vector<uint32_t>({D - 1, D - 1, D - 1, D - 2}) : std::vector<uint32_t>(4, kNone));
    EXPECT_EQ(Translate(*s, D - 2),
              tables ? std::vector<uint32_t>({D - 2, D - 2, D - 3, D - 4}) : std::vector<uint32_t>(4, kNone));
    EXPECT_EQ(s->GetBadBlockMarkOffset(), id == kBch8 ? 0u : 48u);
    Released(s);
  }
}

TEST_F(VxqParts, NarrowsTheProgramRangeAroundThePartitionsData) {
  // First version: only the data and the tables; the second: the gaps go.
  Parts({{0, 99, 80}, {100, 199, 90}});
  struct Row {
    uint32_t id;
    std::vector<uint32_t> range;
  } rows[] = {
      {kF4, qmptest::Runs({{0, 79}, {100, 189}, {D - 2, D - 1}})},
      {kV2, qmptest::Runs({{0, 79}, {100, 189}, {D - 2, D - 1}})},
      {kBch4, qmptest::Runs({{0, 79}, {100, 189}})},
      {kBch8, qmptest::Runs({{0, 79}, {100, 189}})},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.id);
    Host().Ranges().SelectRange(1, 0, D, true);
    Host().Ranges().Commit();
    BadBlockMgr* s = Build(r.id);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(qmptest::ProgramRange(Host(), D), r.range);
    Released(s);
  }
}

TEST_F(VxqParts, PostsAndFailsASocketWhosePartitionIsShort) {
  BadBlockMgr* s = Build(kV2);
  ASSERT_NE(s, nullptr);
  Host().RecordsClear();
  ASSERT_EQ(PowerUp(*s, {{11, 12, 13}, {}, {}, {}}), 0);
  EXPECT_TRUE(EventLogHas("Not enough blocks in partition 0 on DUT4 \n"));
  ASSERT_EQ(Host().FailuresGet().size(), 1u);
  EXPECT_EQ(Host().FailuresGet()[0].eOp, AlgorithmTypes::READ);
  EXPECT_EQ(Host().FailuresGet()[0].ucMask, 1);
  EXPECT_EQ(Translate(*s, 19)[0], 22u) << "the walk goes on past End";
}

// ---- Refused layouts ----

TEST_F(VxqParts, RefusesLayoutsTheSchemesCannotHold) {
  const std::string start = "Partition Start Address is invalid value.";
  const std::string length = "Partition Length is invalid value.";
  const std::string tables = "Image blocks reach the bad block table blocks.";
  const std::string end = "Partition End Address exceeds device size.";
  struct Row {
    const char* what;
    std::vector<Partition> parts;
    uint32_t code;
    std::string f4, v2;  // empty: accepted
  } rows[] = {
      {"End past the device", {{0, D + 1, 1}}, 553, end, end},
      {"End all ones but used", {{0, kNone, 1}}, 553, length, length},
      {"Start past the device", {{D + 1, D, 0}}, 553, start, start},
      {"Start negative", {{0xFFFFFFFEu, 10, 1}}, 553, start, start},
      {"Length all ones", {{0, 99, kNone}}, 553, length, length},
      {"data longer than the partition", {{0, 9, 11}}, 553, length, length},
      {"data into the table blocks", {{4000, 4095, 95}}, 553, tables, tables},
      {"overlap", {{0, 99, 10}, {50, 150, 10}}, 553, start, ""},
      {"second starts inside the first's data", {{0, 99, 60}, {50, 150, 10}}, 553, start, start},
      {"a hole before a used partition", {{kNone, kNone, 0}, {10, 19, 5}}, 553, "", start},
      {"out of order", {{100, 199, 10}, {0, 99, 10}}, 553, "", start},
      {"End = D reaches the mapping",
       {{4000, D, 10}},
       32,
       "assert failed: endPart<m_dev_blocks",
       "assert failed: endPart<m_dev_blocks"},
      {"End before Start, no data", {{20, 19, 0}}, 0, "", ""},
  };
  for (const Row& r : rows) {
    for (uint32_t id : {kF4, kV2}) {
      SCOPED_TRACE(testing::Message() << r.what << " 0x" << std::hex << id);
      Parts(r.parts);
      const std::string& text = id == kF4 ? r.f4 : r.v2;
      const auto got = Refusal(id);
      EXPECT_EQ(got.first, text.empty() ? 0u : r.code);
      EXPECT_EQ(got.second, text);
      for (BadBlockMgr* b : m_built) Released(b);
    }
  }
  Host().ParamRemove("QMP Partition 7 Attribute");
  EXPECT_EQ(Refusal(kV2), std::make_pair(553u, std::string("Missing parameter: QMP Partition 7 Attribute")));
}

TEST_F(VxqParts, RefusesImageBlocksThatLandOnATableOrOnAnothersBlock) {
  // Five bad blocks in a partition with a reserve of six push its last
  // data block onto BBT1 (4094).
  Parts({{4000, 4095, 90}});
  BadBlockMgr* s = Build(kF4);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(PowerUp(*s, {{}, Blocks(4001, 5), {}, {}}), -1);
  EXPECT_EQ(LastText(), "Image blocks reach the bad block table blocks.");
  Released(s);
  // The second partition may start in the first one's reserve; fifteen bad
  // blocks carry the first one's data onto the second one's blocks.
  Parts({{0, 99, 80}, {90, 199, 50}});
  Host().Ranges().SelectRange(1, 0, D, true);
  Host().Ranges().Commit();
  s = Build(kV2);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(PowerUp(*s, {{}, {}, Blocks(20, 15), {}}), -1);
  EXPECT_EQ(LastText(), "Image blocks share a physical block.");
  Released(s);
  // A socket the host has switched off does not count.
  s = Build(kV2);
  ActiveMaskSet(0xB);
  EXPECT_EQ(PowerUp(*s, {{}, {}, Blocks(20, 15), {}}), 0) << LastText();
}

TEST_F(VxqParts, SizesTheMapAndTheWorkSpaceOrRefuses) {
  // The read-back takes the map from the first sector: 4096 blocks fill it.
  BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host(), 4100);
  const std::string text = "Current only support BBT 1 page,Device block is 4100, page main area size is 2048\n";
  EXPECT_EQ(Refusal(kV2, p), std::make_pair(553u, text));
  EXPECT_TRUE(EventLogHas(text));
  EXPECT_EQ(Refusal(kBch8, p).first, 0u) << "no read-back: the whole main area";
  p = SchemeParams(&Host(), 8196);
  EXPECT_EQ(Refusal(kBch8, p).second,
            "Current only support BBT 1 page,Device block is 8196, page main area size is 2048\n");
  // Geometry: BCH8 takes other pages; the others refuse at construction.
  p = SchemeParams(&Host(), 1024);
  p.page_size = 512;
  p.spare_sz = 16;
  Parts({{10, 19, 8}});
  EXPECT_EQ(Refusal(kBch8, p).first, 0u) << LastText();
  for (uint32_t id : {kF4, kV2, k2P, kBch4})
    EXPECT_EQ(Refusal(id, p), std::make_pair(553u, std::string("Not supported NAND GEOMETRY "))) << id;
  // Work space: 16 pages for all but BCH8.
  Host().WorkSpaceSet(16 * kPageBytes - 1);
  for (uint32_t id : {kV2, kBch4})
    EXPECT_EQ(Refusal(id), std::make_pair(545u, std::string("Work Space not large enough, check Database !!!")));
  EXPECT_EQ(Refusal(kF4).second, "ECC config for BBT 1 \nWork Space not large enough, check Database !!!");
  EXPECT_EQ(Refusal(kBch8).first, 0u);
}

// ---- Table pages ----

TEST_F(VxqParts, WritesTheFirstFormatLikeTheSkipScheme) {
  Host().ParamSet("Hardware ECC", 0);
  Host().Ranges().SelectRange(1, 100, D - 100, false);
  Host().Ranges().Commit();
  BadBlockMgr* e3 = Build(kE3);
  ASSERT_EQ(PowerUp(*e3, {{5, 12}, {}, {5, 4094}, {4095}}), 0);
  BadBlockMgr* f4 = Build(kF4);
  ASSERT_EQ(PowerUp(*f4, {{5, 12}, {}, {5, 4094}, {4095}}), 0);
  for (int k = 0; k < 4; ++k)
    for (uint32_t block : {D - 1, D - 2})
      for (uint32_t page : {0u, 1u}) EXPECT_EQ(Page(*f4, block, page, k), Page(*e3, block, page, k)) << k;
  const Bytes header = Page(*f4, D - 1, 0, 0);
  EXPECT_EQ(Bytes(header.begin(), header.begin() + 3), (Bytes{'B', 'B', 'T'}));
  EXPECT_EQ(header[13], 0x02);
  EXPECT_EQ(LoadLE32(&header[16]), 2u);
  EXPECT_EQ(pagebbt::MapBad(Page(*f4, D - 2, 1, 2).data(), D), (std::vector<uint32_t>{5, 4094}));
}

TEST_F(VxqParts, CodesTheSecondFormatsPagesWithTheLongBch) {
  BadBlockMgr* s = Build(kV2);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {12, 4095}, {}, {}}), 0);
  // The check values of a socket without bad blocks.
  const Bytes h0 = Page(*s, D - 1, 0, 0), h1 = Page(*s, D - 2, 0, 0);
  EXPECT_EQ(pagebbt::Slice(h0, 1024, 32),
            (Bytes{0x3e, 0x45, 0xad, 0xdc, 0x9a, 0x04, 0xc6, 0x30, 0x73, 0x32, 0xec, 0x8e, 0x6b, 0x33, 0x08, 0xbf,
                   0xf5, 0xdc, 0x57, 0xa0, 0x0d, 0x49, 0x94, 0x85, 0x74, 0xbf, 0x18, 0xf6, 0x75, 0x9b, 0xf3, 0x0c}));
  EXPECT_EQ(pagebbt::Slice(h1, 1024, 32),
            (Bytes{0x57, 0x99, 0xf8, 0xec, 0x24, 0xfc, 0x41, 0xb8, 0x0c, 0xc7, 0xf5, 0x62, 0xe9, 0xd8, 0x22, 0x24,
                   0xb6, 0xa6, 0x50, 0x69, 0x46, 0x6d, 0x68, 0x9f, 0xba, 0xf5, 0xfc, 0x45, 0xd6, 0xfb, 0x95, 0x04}));
  EXPECT_EQ(pagebbt::Slice(h0, 2080, 32), pagebbt::LongBchParity(Bytes(1024, 0xFF)));
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const std::vector<uint32_t> bad = k == 1 ? std::vector<uint32_t>{12, 4095} : std::vector<uint32_t>{};
    for (uint32_t copy = 0; copy < 2; ++copy) {
      const uint32_t block = D - 1 - copy;
      for (uint32_t page : {0u, 2u}) {
        const pagebbt::Coded h = pagebbt::LongBchRead(Page(*s, block, page, k));
        EXPECT_TRUE(h.parityOk);
        Bytes expect(2048, 0xFF);
        for (int i = 0; i < 64; ++i) expect[i] = 0;
        expect[0] = 'B';
        expect[1] = 'B';
        expect[2] = 'T';
        expect[8] = static_cast<uint8_t>(copy);
        StoreLE32(&expect[12], D / 4);
        StoreLE32(&expect[16], static_cast<uint32_t>(bad.size()));
        EXPECT_EQ(h.data, expect);
      }
      for (uint32_t page : {1u, 3u}) {
        const pagebbt::Coded m = pagebbt::LongBchRead(Page(*s, block, page, k));
        EXPECT_TRUE(m.parityOk);
        EXPECT_EQ(pagebbt::MapBad(m.data.data(), D), bad);
        EXPECT_EQ(pagebbt::Slice(m.data, 1024, 1024), Bytes(1024, 0xFF));
      }
    }
  }
  // Pages 4 on and the other blocks come from the image.
  ImageWindow w(D - 1, 1);
  EXPECT_EQ(PageGet(*s, D - 1, 4, w.Info()).mode, BadBlockMgr::DATA_MODE_IMAGE);
  BadBlockMgr* two = Build(k2P);
  ASSERT_EQ(PowerUp(*two, {{}, {12, 4095}, {}, {}}), 0);
  EXPECT_EQ(PageGet(*two, D - 1, 2, w.Info()).mode, BadBlockMgr::DATA_MODE_IMAGE) << "two pages a copy";
  EXPECT_EQ(Page(*two, D - 2, 1, 1), Page(*s, D - 2, 1, 1));
  EXPECT_EQ(Released(two), "BBMgr_Skip_VXQ_BBT_MPF_V2_2PBBT: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

// ---- Read-back ----

// The four table pages of one socket's device: blocks D - 1 and D - 2,
// pages 0 and 1 each.
struct Device {
  Bytes page[4];
};
Bytes Erased() { return Bytes(kPageBytes, 0xFF); }
Device Programmed(const std::vector<uint32_t>& bad, bool top, bool second) {
  Bytes header(2048, 0xFF), map = pagebbt::MapOf(bad, 2048);
  for (int i = 0; i < 64; ++i) header[i] = 0;
  header[0] = header[1] = 'B';
  header[2] = 'T';
  StoreLE32(&header[12], D / 4);
  Device d;
  for (Bytes& p : d.page) p = Erased();
  if (top) {
    d.page[0] = pagebbt::LongBchWrite(header);
    d.page[1] = pagebbt::LongBchWrite(map);
  }
  if (second) {
    header[8] = 1;
    d.page[2] = pagebbt::LongBchWrite(header);
    d.page[3] = pagebbt::LongBchWrite(map);
  }
  return d;
}

class VxqReadBack : public VxqParts, public testing::WithParamInterface<uint32_t> {};

TEST_P(VxqReadBack, TakesEachSocketsFirstValidTable) {
  {
    BadBlockMgr* s = Build(GetParam());
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
    EXPECT_EQ(s->BB_TableGetNumPages(), 4);
    Device dev[4] = {Programmed({7, D - 1, D - 2}, true, true), Programmed({9}, false, true),
                     Programmed({}, false, false), Programmed({3}, true, false)};
    dev[0].page[3] = pagebbt::LongBchWrite(pagebbt::MapOf({8}, 2048));  // never looked at
    ActiveMaskSet(0x7);                                                 // socket 3 off
    Host().RecordsClear();
    ASSERT_EQ(s->BB_InitialHandleBBMark(), 1);
    for (int i = 0; i < 4; ++i) {
      int block = -1, page = -1;
      ASSERT_EQ(s->BB_TableQueryPage(i, block, page), 1);
      EXPECT_EQ(block, static_cast<int>(D) - 1 - i / 2);
      EXPECT_EQ(page, i % 2);
      std::vector<uint16_t> w[4];
      uint16_t* arrays[4];
      for (int k = 0; k < 4; ++k) {
        w[k] = pagebbt::Words(dev[k].page[i]);
        arrays[k] = w[k].data();
      }
      EXPECT_EQ(s->BB_TableAnalyzeResult(i, arrays), 1);
    }
    int block = 5, page = 5;
    EXPECT_EQ(s->BB_TableQueryPage(4, block, page), 0);
    EXPECT_EQ(block, 5);
    std::vector<uint8_t> info(D, 0);
    bool got = false;
    ASSERT_TRUE(Host().Run([&] { got = s->BB_GetBadBlockInfo(info.data()); }));
    ASSERT_TRUE(got);
    std::vector<uint8_t> expect(D, 0);
    expect[7] = expect[D - 1] = expect[D - 2] = 1;  // the table blocks' entries too
    expect[9] = 2;
    EXPECT_EQ(info, expect);
    EXPECT_TRUE(EventLogHas("Fresh and Reprogram devices are mixed 3"));
    ASSERT_EQ(Host().FailuresGet().size(), 1u);
    EXPECT_EQ(Host().FailuresGet()[0], (sim::SimHost::FailureRecord{AlgorithmTypes::READ, 4, 0x4242, 1, 1}));
    // All fresh: nothing to hand over.
    ActiveMaskSet(0xF);
    s->BB_InitialHandleBBMark();
    EXPECT_FALSE(s->BB_GetBadBlockInfo(info.data()));
  }
}

INSTANTIATE_TEST_SUITE_P(Schemes, VxqReadBack, testing::Values(kV2, k2P));

// ---- Whole jobs ----

// The line reads bad-block marks at spare byte 48 (mark offset 48), where
// this device's factory marks are not: a mark there, as the target sets it.
simnand::NandFaults::Fault MarkAt48(uint32_t block) {
  simnand::NandFaults::Fault f;
  f.eKind = simnand::NandFaults::Kind::kBitFlip;
  f.lBlock = static_cast<int32_t>(block);
  f.lPage = 0;
  f.dwByte = 2048 + 48;
  f.ucMask = 0xFF;
  return f;
}

sim::SimWorldConfig Job(uint32_t id, const std::vector<Partition>& parts) {
  sim::SimWorldConfig c;
  c.Param("Bad block handling type", id).Param("Hardware ECC", 0).Param("bad block detection", 2);
  PartitionParams(parts, [&](const std::string& name, uint32_t v) { c.Param(name, v); });
  return c;
}

TEST(VxqPartitionsWholeJob, FirstFormatTablesOnTheTopGoodBlocks) {
  sim::SimWorldConfig c = Job(kF4, {{0, 9, 6}, {20, 39, 8}});
  c.Fault(0, MarkAt48(3)).Fault(1, MarkAt48(D - 1)).Fault(2, MarkAt48(25)).Fault(2, MarkAt48(D - 2));
  c.FactoryBad(3, {15}).Image(NumberedImage(40));  // spare byte 0: not read, and nothing goes there
  testjob::StdNandJob job(c);
  job.Host().WorkSpaceSet(16 * kPageBytes);
  ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kProgram), 0);
  EXPECT_TRUE(job.Host().LeftOutGet().empty());
  const uint32_t bbt0[4] = {D - 1, D - 2, D - 1, D - 1}, bbt1[4] = {D - 2, D - 3, D - 3, D - 2};
  const std::vector<uint32_t> bad[4] = {{3}, {D - 1}, {25, D - 2}, {}};
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    for (uint32_t copy = 0; copy < 2; ++copy) {
      const uint32_t block = copy ? bbt1[s] : bbt0[s];
      const Bytes h = job.Dev(s).PageGet(block, 0);
      EXPECT_EQ(Bytes(h.begin(), h.begin() + 3), (Bytes{'B', 'B', 'T'}));
      EXPECT_EQ(h[8], copy);
      EXPECT_EQ(LoadLE32(&h[16]), bad[s].size());
      EXPECT_EQ(pagebbt::MapBad(job.Dev(s).PageGet(block, 1).data(), D), bad[s]);
    }
    // Data: logical 5 and 27 (image blocks 6 and 28 numbered from 1).
    EXPECT_EQ(job.Dev(s).PageGet(s == 0 ? 6 : 5, 0)[0], 6);
    EXPECT_EQ(job.Dev(s).PageGet(s == 2 ? 28 : 27, 0)[0], 28);
  }
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kVerify), 0);
  EXPECT_TRUE(job.Failures().empty());
}

TEST(VxqPartitionsWholeJob, SecondFormatReadBackFromReprogrammedDevices) {
  // The devices carry tables from an earlier programming: socket index 0
  // names block 7 bad, which has no factory mark; socket 1's BBT0 block
  // went bad since and only its BBT1 is read. Socket 3 is fresh.
  sim::SimWorldConfig c = Job(kV2, {{0, 99, 80}});
  // The table pages' parity covers spare byte 48, where this line's marks
  // are read: the core's image-mark check would take it for one.
  c.Param("Check BB Marker In DataFile", 0);
  c.Fault(1, MarkAt48(D - 1)).Fault(3, MarkAt48(40)).FactoryBad(3, {150}).Image(NumberedImage(100));
  testjob::StdNandJob job(c);
  job.Host().WorkSpaceSet(16 * kPageBytes);
  ASSERT_TRUE(job.Start()) << "fresh devices: the factory-mark scan";
  const Device dev[3] = {Programmed({7}, true, true), Programmed({D - 1, 50}, false, true), Programmed({}, true, true)};
  for (int s = 0; s < 3; ++s)
    for (int i = 0; i < 4; ++i)
      if (dev[s].page[i] != Erased()) job.PageWrite(s, D - 1 - i / 2, i % 2, dev[s].page[i]);
  ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  ASSERT_EQ(job.Failures().size(), 1u) << "the fresh one among reprogrammed ones";
  EXPECT_EQ(job.Failures()[0].ucMask, 8);
  EXPECT_EQ(job.Failures()[0].dwAddress, 0x4242u);
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kProgram), 0)
      << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  // Logical 7 one block up where the table says 7 is bad; 50 on socket 1.
  EXPECT_EQ(job.Dev(0).PageGet(8, 0)[0], 8);
  EXPECT_EQ(job.Dev(1).PageGet(51, 0)[0], 51);
  EXPECT_EQ(job.Dev(2).PageGet(7, 0)[0], 8);
  // The tables written again, socket 1's BBT0 on D - 2 as before: the
  // table's own entry for D - 1 counts.
  for (int s = 0; s < 3; ++s) {
    SCOPED_TRACE(s);
    const pagebbt::Coded m = pagebbt::LongBchRead(job.Dev(s).PageGet(s == 1 ? D - 2 : D - 1, 1));
    EXPECT_TRUE(m.parityOk);
    const std::vector<uint32_t> bad[3] = {{7}, {50, D - 1}, {}};
    EXPECT_EQ(pagebbt::MapBad(m.data.data(), D), bad[s]);
  }
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kVerify), 0);
}

}  // namespace
