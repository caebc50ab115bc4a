// The two schemes built on the generic multi-partition scheme: "X-Loader
// Skip" (the generic scheme under its own name) and "NFC MPF" (its own mark
// table and bad blocks filled with zeros), alone and in a whole program job.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/qmp/BBMgr_NFC_ECC_Multiple_Parition.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/NumberedImage.h"
#include "tests/bbm/shared/QmpPartitions.h"
#include "tests/bbm/shared/SchemeFixture.h"

namespace {

using qmptest::Partition;
using qmptest::Runs;

constexpr uint32_t kGeneric = 0x74;
constexpr uint32_t kXLoader = 0x72;
constexpr uint32_t kNfc = 0x81;

class MpfDerivatives : public SchemeFixture {
 protected:
  void TwoPartitionsSet() { qmptest::PartitionsSet(Host(), {{0, 99, 90}, {100, 4095, 3900}}); }
};

TEST_F(MpfDerivatives, XLoaderAndNfcBehaveAsTheGenericSchemeForRangeMapsAndPages) {
  const std::vector<std::vector<uint32_t>> bad = {{5, 6}, {100, 4095}, {99}, {}};
  const uint32_t logicals[] = {0, 5, 89, 90, 99, 100, 3999, 4095};
  std::vector<std::vector<uint32_t>> generic;
  std::vector<uint32_t> genericRange;
  for (uint32_t id : {kGeneric, kXLoader, kNfc}) {
    SCOPED_TRACE(id);
    Host().Ranges().SelectRange(1, 0, kDevBlocks, true);
    Host().Ranges().Commit();
    TwoPartitionsSet();
    BadBlockMgr* s = Build(id);
    ASSERT_NE(s, nullptr) << LastText();
    ASSERT_EQ(PowerUp(*s, bad), 0);
    std::vector<std::vector<uint32_t>> maps;
    for (uint32_t l : logicals) maps.push_back(Translate(*s, l));
    const std::vector<uint32_t> range = qmptest::ProgramRange(Host(), kDevBlocks);
    if (id == kGeneric) {
      generic = maps;
      genericRange = range;
      EXPECT_EQ(range, Runs({{0, 89}, {100, 3999}}));
    } else {
      EXPECT_EQ(maps, generic);
      EXPECT_EQ(range, genericRange);
    }
    EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks);
    ExpectImagePages(*s, 100, 1);
    Drop(s);
  }
}

// The NFC table on an 8-bit bus, up to its end code: low bytes of spare
// bytes 0 and 53.
std::vector<uint16_t> NfcTable8() {
  std::vector<uint16_t> t(55, 0);
  t[0] = 3;
  t[53] = 3;
  t[54] = 15;
  return t;
}

TEST_F(MpfDerivatives, MarkTablesAndZeroFillPerScheme) {
  struct Row {
    const char* what;
    uint32_t id;
    uint8_t bits;
    uint32_t main, spare;
    int has;
    int fill;
    std::vector<uint16_t> table;  // the entries up to the end code; empty = the generic table
  } rows[] = {
      {"NFC, 8-bit large page", kNfc, 8, 2048, 64, 1, 1, NfcTable8()},
      {"NFC, 8-bit small page", kNfc, 8, 512, 16, 1, 1, NfcTable8()},
      {"NFC, 16-bit large page", kNfc, 16, 2048, 64, 1, 1, {1, 0, 0, 0, 0, 1, 15}},
      {"X-Loader, 8-bit large page", kXLoader, 8, 2048, 64, 0, 0, {}},
      {"X-Loader, 16-bit small page", kXLoader, 16, 256, 8, 1, 0, {}},
      {"generic, 8-bit large page", kGeneric, 8, 2048, 64, 0, 0, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    TwoPartitionsSet();
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.dev_word_bits = r.bits;
    p.page_size = r.main;
    p.spare_sz = r.spare;
    BadBlockMgr* s = Build(r.id, p);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(s->HasSpecialBBmark(), r.has);
    EXPECT_EQ(s->FillBadBlocksWithZeros(), r.fill);
    const uint16_t* t = s->GetSpecialBBmark();
    ASSERT_NE(t, nullptr);
    const std::vector<uint16_t> expect =
        r.table.empty() ? std::vector<uint16_t>{r.bits == 8 ? uint16_t{3} : uint16_t{1}, 0, 0, 0, 0,
                                                r.bits == 8 ? uint16_t{3} : uint16_t{1}, 15}
                        : r.table;
    EXPECT_EQ(std::vector<uint16_t>(t, t + expect.size()), expect);
    Drop(s);
  }
}

TEST_F(MpfDerivatives, NfcRefusesOtherBusWidthsWhenConstructedAndReturnsItsMemory) {
  TwoPartitionsSet();
  const size_t heap = ose::HeapLiveCount();
  m_params = SchemeParams(&Host());
  m_params.dev_word_bits = 32;
  BadBlockMgr* s = nullptr;
  EXPECT_EQ(RunCode([&] { s = BBMgr_NFC_ECC_Multiple_Parition::Construct(&m_params); }), 553u);
  EXPECT_EQ(LastText(), "device data width specified niether 16 nor 8!?");
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 0u);

  // Built and released: its table goes back to the heap, the generic
  // table and the maps to the host.
  m_params.dev_word_bits = 8;
  const size_t mem = Host().MemLiveCount();
  s = Build(kNfc, m_params);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(ose::HeapLiveCount(), heap + 1 + 5) << "the table, four bad-block lists and their flat copy";
  EXPECT_EQ(Host().MemLiveCount(), mem + 5);
  ose::DebugClear();
  Drop(s);
  EXPECT_EQ(ose::DebugText(),
            "BBMgr_GenericMPF: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(ose::HeapLiveCount(), heap);
  EXPECT_EQ(Host().MemLiveCount(), mem);
}

TEST_F(MpfDerivatives, XLoaderPostsItsNameAndReleasesAsTheGenericScheme) {
  TwoPartitionsSet();
  BadBlockMgr* s = Build(kXLoader);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(InEventLog("Bad blocking scheme = X-Loader Skip"));
  ose::DebugClear();
  Drop(s);
  EXPECT_EQ(ose::DebugText(),
            "BBMgr_GenericMPF: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

// ---- A whole program job ----

sim::SimWorldConfig PartitionJob(uint32_t id, const std::vector<Partition>& parts) {
  sim::SimWorldConfig c;
  c.Param("Bad block handling type", id);
  qmptest::PartitionParamsEach(parts, [&](const char* name, uint32_t value) { c.Param(name, value); });
  return c;
}

TEST(MpfDerivativesJob, NfcFillsBadBlocksWithZerosWithoutTheJobAskingAndSkipsThemInItsPartitions) {
  struct Row {
    uint32_t id;
    bool filled;
  } rows[] = {{kNfc, true}, {kXLoader, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    testjob::StdNandJob job(PartitionJob(r.id, {{0, 9, 6}, {10, 4095, 4}}).FactoryBad(1, {2}).Image(NumberedImage(14)));
    ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->what() : "");
    ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kProgram), 0)
        << (job.Host().LastError() ? job.Host().LastError()->what() : "");
    // The bad block itself: zeros in its first two pages, only where it is bad.
    EXPECT_EQ(job.Dev(1).PageGet(2, 0) == testjob::PageFilled(0x00), r.filled);
    EXPECT_EQ(job.Dev(1).PageGet(2, 1) == testjob::PageFilled(0x00), r.filled);
    EXPECT_EQ(job.Dev(0).PageGet(2, 0)[0], 3) << "image block 2 on a good block";
    // Socket index 1 skips it inside the first partition: image block 2 on 3.
    EXPECT_EQ(job.Dev(1).PageGet(3, 0)[0], 3);
    EXPECT_EQ(job.Dev(1).PageGet(6, 5)[0], 6);
    // The reserve and the blocks after the second partition's data stay erased.
    for (int s = 0; s < 4; ++s) {
      EXPECT_EQ(job.Dev(s).ProgramCountGet(s == 1 ? 7 : 6, 0), 0u) << s;
      EXPECT_EQ(job.Dev(s).ProgramCountGet(14, 0), 0u) << s;
      EXPECT_EQ(job.Dev(s).PageGet(13, 0)[0], 14) << s;
    }
    EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kVerify), 0);
    EXPECT_TRUE(job.Failures().empty());
  }
}

}  // namespace
