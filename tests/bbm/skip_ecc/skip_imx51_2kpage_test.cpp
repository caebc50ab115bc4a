// "Skip_iMX51_2Kpage": the skip maps, the per-socket table pages of the
// last two blocks (map, record and BCH parity per sector, checked against a
// long-division reference of the generator text), the program range cut
// from the SMP partitions, its refusals, and a whole job.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bbm/ecc/BchGf13TextLe16.h"
#include "bbm/skip_ecc/BBMgr_Skip_iMX51_2Kpage.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/NumberedImage.h"
#include "tests/bbm/shared/SchemeJob.h"
#include "tests/bbm/shared/SmpPartitions.h"

namespace {

constexpr uint32_t kId = 0xC5;
constexpr uint32_t kBlockBytes = kPagesPerBlk * 2048;  // main bytes only
constexpr uint32_t kNone = 0xFFFFFFFFu;
using Bytes = std::vector<uint8_t>;

// The 8 parity bytes of 520 data bytes by long division of the message
// polynomial (first stream bit highest) times x^52 by the generator.
Bytes ParityReference(const uint8_t* d) {
  const std::string g = kBchGeneratorT4;  // g[i] = coefficient of x^i
  const size_t r = g.size() - 1;
  std::vector<int> a;
  for (int j = 0; j < 260; ++j) {
    const uint32_t w = d[2 * j] | d[2 * j + 1] << 8;
    for (int bit = 15; bit >= 0; --bit) a.push_back(!((w >> bit) & 1));
  }
  const size_t n = a.size();
  a.resize(n + r, 0);
  for (size_t i = 0; i < n; ++i)
    if (a[i])
      for (size_t k = 0; k <= r; ++k) a[i + k] ^= g[r - k] - '0';
  uint64_t v = 0xFFF;  // the fill
  for (size_t i = 0; i < r; ++i)
    if (!a[n + r - 1 - i]) v |= uint64_t{1} << (12 + i);
  Bytes out(8);
  for (int k = 0; k < 4; ++k) {
    out[2 * k] = static_cast<uint8_t>(v >> (16 * (3 - k)));
    out[2 * k + 1] = static_cast<uint8_t>(v >> (16 * (3 - k) + 8));
  }
  return out;
}

// A table page from the format's definition: map byte j of the logical
// main area at raw byte 528 (j / 512) + j % 512, block b in bits
// 2 (b % 4) and 2 (b % 4) + 1 of map byte b / 4, the record, the parity of
// every sector.
Bytes TablePage(bool mirror, const std::vector<uint32_t>& bad) {
  Bytes p(kPageBytes, 0xFF);
  for (uint32_t b : bad) {
    const uint32_t j = b / 4;
    p[528 * (j / 512) + j % 512] &= static_cast<uint8_t>(~(3u << (2 * (b % 4))));
  }
  const char* pattern = mirror ? "1tbB" : "Bbt0";
  std::memcpy(p.data() + 512, pattern, 4);
  p[516] = 0x01;
  for (int k = 0; k < 4; ++k) {
    const Bytes e = ParityReference(p.data() + 528 * k);
    std::copy(e.begin(), e.end(), p.begin() + 528 * k + 520);
  }
  return p;
}

using Partition = smptest::SmpPartition;  // bytes

class Imx51 : public SchemeJob {
 protected:
  void PartitionsSet(const std::vector<Partition>& parts) { smptest::SmpPartitionsSet(Host(), parts); }
  BadBlockMgr* Make(const std::vector<Partition>& parts = {}) {
    PartitionsSet(parts);
    return Build(kId);
  }
  // The table page of `block` (device blocks - 2 or - 1) for a socket.
  Bytes TableGet(BadBlockMgr& s, uint32_t block, int socket) {
    ImageWindow w(4094, 2);
    PageAnswer a = PageGet(s, block, 0, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    if (!a.ran || !a.data[socket]) return {};
    return Bytes(a.data[socket], a.data[socket] + kPageBytes);
  }
};

TEST_F(Imx51, TheParityReferenceAgreesWithAKnownSector) {
  const Bytes zeros(520, 0x00);
  EXPECT_EQ(ParityReference(zeros.data()), (Bytes{0xFB, 0x9B, 0x27, 0xE6, 0x89, 0x1E, 0xFF, 0xCF}));
  Bytes erased(520, 0xFF);
  EXPECT_EQ(ParityReference(erased.data()), Bytes(8, 0xFF));
}

TEST_F(Imx51, RegistersAndReturnsItsHostMemory) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = Skip_iMX51_2Kpage"));
  EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks);
  EXPECT_EQ(s->NumBlocksReadGet(), kDevBlocks);
  EXPECT_GT(Host().MemLiveCount(), 0u);
  EXPECT_EQ(Released(s), "BBMgr_Skip_iMX51_2Kpage: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), 0u) << "the maps and the table pages go back to the host";
  EXPECT_EQ(Host().MemBadFreeCount(), 0u);
}

TEST_F(Imx51, TheMarkOffsetParameterIsTakenWhenPresent) {
  BadBlockMgr* plain = Make();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetBadBlockMarkOffset(), 0u);
  Released(plain);
  Host().ParamSet("Bad Block Marker Offset", 5);
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetBadBlockMarkOffset(), 5u);
}

// Each socket's mirror and main page for the bad blocks it has, before the
// first power-up, at the start, middle and end of the device, and in the
// second half of the map, which lives in sector 1.
TEST_F(Imx51, TablePagesCarryEachSocketsMapByteForByte) {
  struct Row {
    const char* what;
    std::vector<std::vector<uint32_t>> bad;  // per socket index
  } rows[] = {
      {"no bad blocks", {{}, {}, {}, {}}},
      {"5 and 6 on socket index 2", {{}, {}, {5, 6}, {}}},
      {"0 to 3 and 4 to 6 share bytes", {{1, 2, 3, 4, 5, 6}, {}, {}, {}}},
      {"last block of the first sector", {{}, {2047}, {}, {}}},
      {"first and last of the second half", {{2048}, {}, {}, {4093, 4095}}},
      {"every socket its own", {{7}, {100}, {2047, 2048}, {3000}}},
  };
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(TableGet(*s, 4094, k), TablePage(true, {})) << "before any power-up, socket index " << k;
    EXPECT_EQ(TableGet(*s, 4095, k), TablePage(false, {}));
  }
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_EQ(PowerUp(*s, r.bad), 0);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(TableGet(*s, 4094, k), TablePage(true, r.bad[k])) << "mirror, socket index " << k;
      EXPECT_EQ(TableGet(*s, 4095, k), TablePage(false, r.bad[k])) << "main, socket index " << k;
    }
  }
  // The spelled-out case: blocks 5 and 6 clear bits 2-5 of byte 1.
  ASSERT_EQ(PowerUp(*s, {{}, {}, {5, 6}, {}}), 0);
  EXPECT_EQ(TableGet(*s, 4095, 2)[1], 0xC3);
  EXPECT_EQ(TableGet(*s, 4095, 1)[1], 0xFF);
}

TEST_F(Imx51, MapsSkipPerSocketAndKeepTheTableBlocksInPlace) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{1, 2}, {2000}, {4050, 4094}, {}}), 0);
  struct Row {
    uint32_t logical;
    std::vector<uint32_t> phys;
  } rows[] = {
      {0, {0, 0, 0, 0}},
      {1, {3, 1, 1, 1}},
      {1999, {2001, 1999, 1999, 1999}},
      {2000, {2002, 2001, 2000, 2000}},
      {4049, {4051, 4050, 4049, 4049}},
      {4050, {4052, 4051, 4051, 4050}},
      {4055, {4057, 4056, 4056, 4055}},
      {4056, {kNone, kNone, kNone, kNone}},  // room kept for the maximum
      {4093, {kNone, kNone, kNone, kNone}},
      {4094, {4094, 4094, 4094, 4094}},  // even where it is bad
      {4095, {4095, 4095, 4095, 4095}},
  };
  for (const Row& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << "logical " << r.logical;
  // A second set of devices replaces the first.
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {10}}), 0);
  EXPECT_EQ(Translate(*s, 1), (std::vector<uint32_t>{1, 1, 1, 1}));
  EXPECT_EQ(Translate(*s, 10), (std::vector<uint32_t>{10, 10, 10, 11}));
  EXPECT_EQ(TableGet(*s, 4095, 0), TablePage(false, {}));
  EXPECT_EQ(RunCode([&] {
              uint32_t phys[4] = {};
              s->BlockNumTranslate(4096, phys);
            }),
            40u);
}

TEST_F(Imx51, ARefusedSetLeavesTheMapsAsTheyWere) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{5}, {}, {}, {}}), 0);
  Host().FailureAnswerSet(0);
  EXPECT_EQ(PowerUp(*s, {{0}, {}, {}, {}}), 1);
  EXPECT_TRUE(EventLogHas("Block 0 is bad on Skt4"));
  EXPECT_EQ(Translate(*s, 5), (std::vector<uint32_t>{6, 5, 5, 5}));
}

TEST_F(Imx51, PagesOtherThanTablePagesAreTheImages) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  ImageWindow w(4094, 2, 0x3C);
  for (uint32_t block : {4094u, 4095u})
    for (uint32_t page : {1u, 63u}) {
      PageAnswer a = PageGet(*s, block, page, w.Info());
      ASSERT_TRUE(a.ran) << LastText();
      EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
      for (uint8_t* d : a.data) EXPECT_EQ(d, w.Page(block, page));
    }
  ImageWindow low(0, 2);
  PageAnswer a = PageGet(*s, 0, 0, low.Info());
  ASSERT_TRUE(a.ran);
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(a.data[3], low.Page(0, 0));
  // The table page still needs its page in the window.
  EXPECT_EQ(RunCode([&] {
              BadBlockMgr::DATA_MODE_E mode;
              uint8_t* data[4];
              s->PageDataGet(4095, 0, mode, data, low.Info());
            }),
            40u);
}

// The program range: data blocks of each partition selected, the rest of
// the partition taken out, everything after the last partition taken out
// but the two table blocks; blocks before and between keep the host's.
TEST_F(Imx51, PartitionsCutTheProgramRange) {
  const uint32_t B = kBlockBytes;
  struct Row {
    const char* what;
    uint32_t hostBlocks;  // selected by the host beforehand: 0 .. hostBlocks - 1
    std::vector<Partition> parts;
    std::vector<std::pair<uint32_t, uint32_t>> on;  // [first, last] runs selected afterwards
  } rows[] = {
      {"no partition", 4096, {}, {{4094, 4095}}},
      {"two with a gap", 4096, {{B, 3 * B - 1, B + 1}, {10 * B, 20 * B - 1, 3 * B}}, {{0, 12}, {4094, 4095}}},
      {"open end", 4096, {{100 * B, 0xFFFFFFFF, 5 * B}}, {{0, 104}, {4094, 4095}}},
      {"short host selection", 50, {{60 * B, 70 * B - 1, 2 * B}}, {{0, 49}, {60, 61}, {4094, 4095}}},
      {"data beyond the partition", 4096, {{0, 2 * B - 1, 4 * B}}, {{0, 3}, {4094, 4095}}},
      {"to the device end", 4096, {{4000 * B, 4096 * B - 1, B}}, {{0, 4000}, {4094, 4095}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Host().Ranges().Clear(RANGE_PROGRAM);
    Host().Ranges().SelectRange(RANGE_PROGRAM, 0, r.hostBlocks, true);
    Host().Ranges().Commit();
    BadBlockMgr* s = Make(r.parts);
    ASSERT_NE(s, nullptr) << LastText();
    std::vector<bool> expect(kDevBlocks, false);
    for (auto& run : r.on)
      for (uint32_t b = run.first; b <= run.second; ++b) expect[b] = true;
    for (uint32_t b = 0; b < kDevBlocks; ++b)
      ASSERT_EQ(Host().Ranges().Committed(RANGE_PROGRAM, b), expect[b]) << "block " << b;
    Released(s);
  }
}

TEST_F(Imx51, InitializeRefusals) {
  struct Row {
    const char* what;
    uint32_t mainWords;
    std::vector<Partition> parts;
    const char* removed;  // a parameter taken away
    uint32_t code;
    const char* text;
  } rows[] = {
      {"a 4096-byte page", 4096, {}, nullptr, 40, ""},
      {"no partition number", 2048, {}, "SMP Partition Number", 553, "Missing parameter: SMP Partition Number"},
      {"no length", 2048, {{0, kBlockBytes - 1, 1}}, "SMP Partition 1 Length", 553,
       "Missing parameter: SMP Partition 1 Length"},
      {"end beyond the device", 2048, {{0, 4097 * kBlockBytes + kBlockBytes - 1, 1}}, nullptr, 553,
       "Partition End Address exceeds device size."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    PartitionsSet(r.parts);
    if (r.removed) Host().ParamRemove(r.removed);
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.page_size = r.mainWords;
    BadBlockMgr* s = Constructed(kId, p);
    ASSERT_NE(s, nullptr);
    ose::DebugClear();
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), r.code);
    EXPECT_EQ(LastText(), r.text);
    if (r.code == 40) {
      EXPECT_NE(ose::DebugText().find("BBM Skip_iMX51_2Kpage only support device with 2048 bytes page size.\n"),
                std::string::npos);
    }
    Released(s);
  }
}

TEST_F(Imx51, AHostWithoutMemoryEndsInitialize) {
  // Four maps, then the table pages.
  for (uint32_t after : {0u, 3u, 4u}) {
    SCOPED_TRACE(after);
    PartitionsSet({});
    BadBlockMgr* s = Constructed(kId);
    ASSERT_NE(s, nullptr);
    Host().MemFailSet(after);
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
    EXPECT_EQ(LastText(), "No Enough memory allocated\n");
    Host().MemFailSet(UINT32_MAX, 0);
    EXPECT_TRUE(Host().Run([&] { s->Initialize(); })) << "a second Initialize takes what is missing";
    Released(s);
    EXPECT_EQ(Host().MemLiveCount(), 0u);
  }
}

// A whole job: the partition's data blocks and the two table blocks are
// programmed through the algorithm, around a bad block on one socket, and
// verified; the blocks between are left alone.
TEST(Imx51WholeJob, ProgramsPartitionDataAndBothTablePages) {
  using testjob::StdNandJob;
  std::vector<uint8_t> image = NumberedImage(3);
  StdNandJob job(sim::SimWorldConfig()
                     .Param("Bad block handling type", kId)
                     .Param("SMP Partition Number", 1)
                     .Param("SMP Partition 1 Start", 0)
                     .Param("SMP Partition 1 End", 3 * kBlockBytes - 1)
                     .Param("SMP Partition 1 Length", 2 * kBlockBytes)
                     .FactoryBad(1, {1})
                     .Image(image));
  ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  // The host hands over the table blocks past the image too: their pages
  // beyond the table pages are the image buffer's erased ones.
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kProgram), 0);
  EXPECT_TRUE(job.Host().LeftOutGet().empty());
  ASSERT_FALSE(job.Host().WindowCallsGet().empty());
  const ImagePageInfo& last = job.Host().WindowCallsGet().back().info;
  EXPECT_EQ(last.beg_sector + last.num_sectors, 4096u);
  EXPECT_EQ(uint64_t{last.beg_offset_hi} << 32 | last.beg_offset, uint64_t{last.beg_sector} * 64 * kPageBytes);
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const std::vector<uint32_t> bad = s == 1 ? std::vector<uint32_t>{1} : std::vector<uint32_t>{};
    EXPECT_EQ(job.Dev(s).PageGet(4094, 0), TablePage(true, bad));
    EXPECT_EQ(job.Dev(s).PageGet(4095, 0), TablePage(false, bad));
    EXPECT_EQ(job.Dev(s).PageGet(4095, 1), Bytes(kPageBytes, 0xFF));
    const uint32_t second = s == 1 ? 2 : 1;
    EXPECT_EQ(job.Dev(s).PageGet(second, 5)[0], 2) << "image block 1";
    EXPECT_EQ(job.Dev(s).ProgramCountGet(s == 1 ? 3 : 2, 0), 0u) << "image block 2 holds no partition data";
  }
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kVerify), 0);
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace
