// "V6200 Multiple Partition style": the program range around the
// partitions' data, the skip maps, the signature block on a good block that
// holds no data, the refusal of four consecutive bad blocks, and the
// signature and bad-block-map pages read back by a reader of the target's
// codeword layout with a BCH-4 reference built from the field.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "bbm/mpf_table_ecc/BBMgr_V6200_MPF_BBT.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/BinaryBchReference.h"
#include "tests/bbm/shared/QmpPartitions.h"
#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qmptest::Partition;
using qmptest::Runs;
using Scheme = BBMgr_V6200_MPF_BBT;
constexpr uint32_t kId = 0x75;
constexpr uint32_t kTop = kDevBlocks - 1;

// The 7 parity bytes of the BCH-4 code by long division: bits most
// significant first, r51 .. r0 then four zeros.
Bytes Bch4(const uint8_t* d, size_t n) {
  static const bchref::Bits g = bchref::Generator(ecctest::Field{13, 0x201B}, 4);
  const bchref::Bits r = bchref::Remainder(bchref::BitsOf(Bytes(d, d + n), true), g);
  Bytes p(7, 0);
  for (int i = 0; i < 52; ++i)
    if (r[51 - i]) p[i / 8] |= static_cast<uint8_t>(0x80u >> (i % 8));
  return p;
}

// A page of the target's controller: four codewords of 512 + 7 bytes and a
// 29-byte tail + 7; false when a parity field is not the code of its data.
struct CodewordPage {
  Bytes data;  // 4 x 512 + 29 bytes
  bool coded = true;
};
CodewordPage CodewordsRead(const uint8_t* p) {
  CodewordPage c;
  for (int k = 0; k < 4; ++k) {
    c.data.insert(c.data.end(), p + 519 * k, p + 519 * k + 512);
    c.coded = c.coded && Bytes(p + 519 * k + 512, p + 519 * k + 519) == Bch4(p + 519 * k, 512);
  }
  c.data.insert(c.data.end(), p + 2076, p + 2105);
  c.coded = c.coded && Bytes(p + 2105, p + 2112) == Bch4(p + 2076, 29);
  return c;
}

// The bad blocks a map page of blocks first .. first + 1023 records; every
// other data byte must be 0xFF but the tail's mark.
std::set<uint32_t> MapRead(const uint8_t* p, uint32_t first) {
  const CodewordPage c = CodewordsRead(p);
  EXPECT_TRUE(c.coded);
  std::set<uint32_t> bad;
  for (uint32_t k = 0; k < 4; ++k)
    for (uint32_t j = 0; j < 256; ++j) {
      EXPECT_EQ(c.data[512 * k + 2 * j], 0xFF);
      const uint8_t v = c.data[512 * k + 2 * j + 1];
      EXPECT_TRUE(v == 0xFF || v == 0x3F) << j;
      if (v == 0x3F) bad.insert(first + 256 * k + j);
    }
  const Bytes tail(c.data.begin() + 2048, c.data.end());
  Bytes want(29, 0xFF);
  want[8] = want[9] = 0xBB;
  want[10] = want[11] = 0xAC;
  EXPECT_EQ(tail, want);
  return bad;
}

class V6200 : public SchemeJob {
 protected:
  void SetUp() override {
    SchemeJob::SetUp();
    qmptest::PartitionsSet(Host(), {{0, 99, 60}, {100, 199, 10}}, "SMP");
  }
  Scheme* Make(uint8_t bits = 8) {
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    if (bits == 16) {
      p.dev_word_bits = 16;
      p.page_size = 1024;
      p.spare_sz = 32;
    }
    return static_cast<Scheme*>(Build(kId, p));
  }
  // Page `page` of the signature block as socket s gets it.
  Bytes SignaturePage(Scheme& s, uint32_t page, int socket, BadBlockMgr::DATA_MODE_E* mode = nullptr) {
    ImageWindow w(kTop, 1, 0x11);
    PageAnswer a = PageGet(s, kTop, page, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    if (mode) *mode = a.mode;
    if (!a.data[socket]) return {};
    return Bytes(a.data[socket], a.data[socket] + kPageBytes);
  }
};

TEST_F(V6200, RegistersAndCleansUpAfterItself) {
  ose::DebugClear();
  Scheme* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_NE(ose::DebugText().find("BBMgr_V6200_MPF_BBT: ctor\n"), std::string::npos);
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = V6200 Multiple Partition style"));
  EXPECT_EQ(s->HasSpecialBBmark(), 1);
  EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_DEFAULT);
  EXPECT_EQ(s->GetNumBlocksPreProg(), 0);
  EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks);
  EXPECT_EQ(s->MapPagesGet(), 4u);
  std::vector<uint16_t> marks(64, 0);
  marks[0] = 3;
  marks[63] = 15;
  EXPECT_EQ(std::vector<uint16_t>(s->GetSpecialBBmark(), s->GetSpecialBBmark() + 64), marks);
  EXPECT_EQ(Released(s), "BBMgr_V6200_MPF_BBT: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), 0u);
}

TEST_F(V6200, TakesTheGapsOutOfTheProgramRangeAndAlwaysProgramsTheSignatureBlock) {
  struct Case {
    std::vector<Partition> parts;
    std::vector<uint32_t> range;
  } cases[] = {
      {{{0, 99, 60}, {100, 199, 10}}, Runs({{0, 59}, {100, 109}, {kTop, kTop}})},
      {{{10, 99, 60}}, Runs({{10, 69}, {kTop, kTop}})},
      {{}, Runs({{0, kTop}})},  // nothing used: nothing taken out
      // Partition 16 used: the blocks above its data go too.
      {{{0, 9, 1}, {10, 19, 1}, {20, 29, 1}, {30, 39, 1}, {40, 49, 1}, {50, 59, 1}, {60, 69, 1}, {70, 79, 1},
        {80, 89, 1}, {90, 99, 1}, {100, 109, 1}, {110, 119, 1}, {120, 129, 1}, {130, 139, 1}, {140, 149, 1},
        {150, 159, 2}},
       Runs({{0, 0}, {10, 10}, {20, 20}, {30, 30}, {40, 40}, {50, 50}, {60, 60}, {70, 70}, {80, 80}, {90, 90},
             {100, 100}, {110, 110}, {120, 120}, {130, 130}, {140, 140}, {150, 151}, {kTop, kTop}})},
  };
  for (const Case& c : cases) {
    Host().Ranges().SelectRange(1, 0, kDevBlocks, true);
    Host().Ranges().Commit();
    qmptest::PartitionsSet(Host(), c.parts, "SMP");
    Scheme* s = Make();
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(qmptest::ProgramRange(Host(), kDevBlocks), c.range);
    Released(s);
  }
}

TEST_F(V6200, RefusesEndsPastTheDeviceAndMissingParameters) {
  qmptest::PartitionsSet(Host(), {{0, kDevBlocks, 10}}, "SMP");
  EXPECT_EQ(Make(), nullptr);
  EXPECT_EQ(Host().LastError()->Code(), 553u);
  EXPECT_EQ(LastText(), "Partition End Address exceeds device size.");
  qmptest::PartitionsSet(Host(), {{0, kTop, 10}}, "SMP");
  EXPECT_NE(Make(), nullptr) << LastText();
  // A partition that cannot hold its data, or ends before it starts.
  for (Partition bad : {Partition{4000, kTop, 0xFFFFFFF0u}, Partition{300, 100, 5}}) {
    qmptest::PartitionsSet(Host(), {bad}, "SMP");
    EXPECT_EQ(Make(), nullptr);
    EXPECT_EQ(Host().LastError()->Code(), 553u);
  }
  // Partitions out of order, overlapping data, or used after an unused one.
  for (std::vector<Partition> bad : {std::vector<Partition>{{4000, kTop, 10}, {3000, 3100, 5}},
                                     std::vector<Partition>{{0, 99, 60}, {50, 199, 10}},
                                     std::vector<Partition>{{qmptest::kNone, qmptest::kNone, 0}, {0, 99, 1}}}) {
    qmptest::PartitionsSet(Host(), bad, "SMP");
    EXPECT_EQ(Make(), nullptr);
    EXPECT_EQ(LastText(), "Partition Start Address is invalid value.");
  }
  for (BadBlockMgr* b : m_built) b->DeleteObj();
  m_built.clear();
  qmptest::PartitionsSet(Host(), {{0, kTop, 10}}, "SMP");
  Host().ParamRemove("SMP Partition 9 End");
  EXPECT_EQ(Make(), nullptr);
  EXPECT_EQ(LastText(), "Missing parameter: SMP Partition 9 End");
  // A marker offset past the mark table.
  qmptest::PartitionsSet(Host(), {}, "SMP");
  Host().ParamSet("Special BB Mark Valid", 1);
  Host().ParamSet("Bad Block Marker Offset", 0xFFFFFFFF);
  EXPECT_EQ(Make(), nullptr);
  EXPECT_EQ(Host().LastError()->Code(), 553u);
}

TEST_F(V6200, RefusesAJobWhenTheHostHasNoMemoryForTheMaps) {
  const uint32_t before = Host().MemAllocCountGet();
  Released(Build(0x1, SchemeParams(&Host())));
  const uint32_t framework = Host().MemAllocCountGet() - before;
  for (uint32_t extra = 0; extra < 4; ++extra) {
    Host().MemFailSet(framework + extra);
    EXPECT_EQ(Make(), nullptr) << extra;
    EXPECT_EQ(Host().LastError()->Code(), 553u);
    Host().MemFailSet(UINT32_MAX);
    for (BadBlockMgr* b : m_built) b->DeleteObj();
    m_built.clear();
  }
}

TEST_F(V6200, MapsPartitionsPastBadBlocksAndTheSignatureOntoTheTopGoodBlock) {
  Scheme* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {5, 6, 150}, {kTop, kTop - 1}, {kTop - 1, 3000}}), 0) << LastText();
  const struct {
    uint32_t logical;
    std::vector<uint32_t> phys;
  } rows[] = {
      {4, {4, 4, 4, 4}},
      {5, {5, 7, 5, 5}},
      {59, {59, 61, 59, 59}},
      {150, {150, 151, 150, 150}},
      {300, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}},  // in no partition
      {kTop, {kTop, kTop, kTop - 2, kTop}},
  };
  for (const auto& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << r.logical;
  EXPECT_TRUE(Host().FailuresGet().empty());
}

TEST_F(V6200, KeepsTheSignatureBlockOffTheImagesBlocks) {
  // Data reaching the top: with one bad block the last data block moves
  // onto the top block, which then cannot also take the signature.
  qmptest::PartitionsSet(Host(), {{4000, kTop, 95}}, "SMP");
  Scheme* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {4010}, {}, {}}), 0) << LastText();
  EXPECT_EQ(Translate(*s, 4094)[1], kTop);
  EXPECT_EQ(Translate(*s, kTop)[1], 3999u) << "the highest block that holds no data";
  EXPECT_EQ(Translate(*s, kTop)[0], kTop);
  EXPECT_TRUE(EventLogHas("There is no block for the bad block table on SKT 3. \n"));
  const auto f = Host().FailuresGet();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].ucMask, 0x2);
}

TEST_F(V6200, RefusesSocketsWithFourConsecutiveBadBlocks) {
  Scheme* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{10, 11, 12}, {10, 11, 12, 13}, {1, 2, 3, 5, 6, 7, 9}, {}}), 0) << LastText();
  EXPECT_TRUE(EventLogHas("There are 4 bad blocks straight on SKT 3 \n"));
  EXPECT_FALSE(EventLogHas("There are 4 bad blocks straight on SKT 4 \n"));
  EXPECT_FALSE(EventLogHas("There are 4 bad blocks straight on SKT 2 \n"));
  auto f = Host().FailuresGet();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].ucMask, 0x2);
  // A host that stops: refused, and no maps built.
  Host().FailureAnswerSet(0);
  Host().RecordsClear();
  ActiveMaskSet(0xF);
  EXPECT_EQ(PowerUp(*s, {{}, {20, 21, 22, 23}, {}, {}}), 1);
  EXPECT_EQ(Translate(*s, 20)[1], 24u) << "the maps of the run before, past 10..13";
}

TEST_F(V6200, WritesTheSignatureAndEachSocketsMapPagesInTheCodewordLayout) {
  Scheme* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  const std::vector<std::vector<uint32_t>> bad = {{}, {0, 255, 256, 1023}, {1024, 2047, 3072, 4000}, {511, 512, 3}};
  ASSERT_EQ(PowerUp(*s, bad), 0) << LastText();
  BadBlockMgr::DATA_MODE_E mode;
  const Bytes sig = SignaturePage(*s, 0, 2, &mode);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_IMAGE);
  CodewordPage c = CodewordsRead(sig.data());
  EXPECT_TRUE(c.coded);
  Bytes want(2048 + 29, 0xFF);
  want[3] = 0x00;
  want[28] = want[29] = 0xBB;
  want[30] = want[31] = 0xAC;
  EXPECT_EQ(c.data, want);
  // The listed constants.
  EXPECT_EQ(Bytes(sig.begin() + 512, sig.begin() + 519), (Bytes{0x9E, 0x4B, 0x78, 0x80, 0x5E, 0x19, 0xA0}));
  EXPECT_EQ(Bytes(sig.begin() + 1031, sig.begin() + 1038), (Bytes{0xD7, 0xEC, 0x33, 0xC6, 0x69, 0x53, 0x80}));
  EXPECT_EQ(Bytes(sig.begin() + 2105, sig.end()), (Bytes{0x13, 0x42, 0xA4, 0x88, 0xA1, 0x01, 0xD0}));

  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    std::set<uint32_t> got;
    for (uint32_t m = 0; m < 4; ++m) {
      const Bytes p = SignaturePage(*s, 1 + m, k, &mode);
      EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SCHEME);
      for (uint32_t b : MapRead(p.data(), 1024 * m)) got.insert(b);
    }
    EXPECT_EQ(got, std::set<uint32_t>(bad[k].begin(), bad[k].end()));
  }
  // The places the target reads: blocks 0, 255, 256 and 1023 of page 1.
  const Bytes p1 = SignaturePage(*s, 1, 1);
  for (uint32_t at : {1u, 511u, 520u, 2068u}) EXPECT_EQ(p1[at], 0x3F) << at;
  EXPECT_EQ(Bytes(p1.begin() + 2105, p1.end()), (Bytes{0x80, 0x1E, 0x86, 0xEC, 0x1F, 0x84, 0x90}));
  // Pages after the maps are the image's.
  ImageWindow w(kTop, 1, 0x11);
  PageAnswer a = PageGet(*s, kTop, 5, w.Info());
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(a.data[0], w.Page(kTop, 5));
  a = PageGet(*s, kTop - 1, 0, w.Info());
  EXPECT_FALSE(a.ran) << "outside the window";
}

TEST_F(V6200, SwapsEveryPagesBytePairsOnASixteenBitBus) {
  Scheme* s = Make(16);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{7}, {}, {}, {}}), 0) << LastText();
  for (uint32_t page : {0u, 1u}) {
    Bytes p = SignaturePage(*s, page, 0);
    for (size_t i = 0; i + 1 < p.size(); i += 2) std::swap(p[i], p[i + 1]);
    EXPECT_TRUE(CodewordsRead(p.data()).coded) << page;
    if (page == 1) {
      EXPECT_EQ(MapRead(p.data(), 0), std::set<uint32_t>{7});
    }
  }
}

}  // namespace

namespace {

TEST(V6200Job, ProgramsThePartitionsAndEachSocketsSignatureBlockFromAShortImage) {
  const std::vector<std::vector<uint32_t>> bad = {{kTop}, {2, 3, 101}, {1023, 1024, 3500}, {}};
  sim::SimWorldConfig cfg = schemejob::World(kId, bad, schemejob::PatternedImage(102, 0));
  qmptest::PartitionParamsEach({{0, 99, 6}, {100, 199, 2}}, [&](const char* n, uint32_t v) { cfg.Param(n, v); },
                               "SMP");
  testjob::StdNandJob job(cfg);
  ASSERT_TRUE(schemejob::ProgramVerifyRun(job));
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const uint32_t sig = s == 0 ? kTop - 1 : kTop;
    const Bytes p0 = job.Dev(s).PageGet(sig, 0);
    EXPECT_TRUE(CodewordsRead(p0.data()).coded);
    EXPECT_EQ(p0[3], 0x00);
    std::set<uint32_t> got;
    for (uint32_t m = 0; m < 4; ++m) {
      const Bytes p = job.Dev(s).PageGet(sig, 1 + m);
      for (uint32_t b : MapRead(p.data(), 1024 * m)) got.insert(b);
    }
    EXPECT_EQ(got, std::set<uint32_t>(bad[s].begin(), bad[s].end()));
    // Partition 2's second data block where the socket put it.
    EXPECT_EQ(job.Dev(s).PageGet(s == 1 ? 102 : 101, 4)[0], static_cast<uint8_t>(101 * 64 + 4));
  }
}

}  // namespace
