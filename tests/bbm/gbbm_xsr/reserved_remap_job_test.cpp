// Whole jobs of the reserved-area remapping schemes of the file-system,
// Windows CE, training-table and Zelfs styles through the standard NAND
// algorithm and four simulated devices: each socket's tables and map
// pages read back from the device with readers of their layout, on
// sockets with bad blocks in the image and in the reserved area; then a
// verify of everything programmed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/gbbm_xsr/ZelfsPageReader.h"
#include "tests/bbm/shared/NumberedImage.h"
#include "tests/bbm/shared/XsrEccReference.h"

namespace {

using testjob::StdNandJob;
using Op = sim::SimHost::ImageOperation;
using Page = std::vector<uint8_t>;
using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

std::string LastError(sim::SimHost& host) { return host.LastError() ? host.LastError()->what() : ""; }
uint32_t Le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }

TEST(ReservedRemapJob, FileSystemStyleMapsInPage0OfBlock0) {
  const std::vector<uint32_t> bad[4] = {{5}, {4056, 4057}, {2, 4060}, {}};
  const Pairs want[4] = {{{5, 4056}}, {{4056, 4058}, {4057, 4059}}, {{2, 4056}, {4060, 4057}}, {}};
  sim::SimWorldConfig cfg;
  cfg.Param("Bad block handling type", 0xB).Image(NumberedImage(8));
  for (int s = 0; s < 4; ++s) cfg.FactoryBad(s, bad[s]);
  StdNandJob job(cfg);
  ASSERT_TRUE(job.Start()) << LastError(job.Host());
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0) << LastError(job.Host());
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const Page p0 = job.Dev(s).PageGet(0, 0);
    EXPECT_EQ(Page(p0.begin(), p0.begin() + 8), Page(8, 1)) << "the image's first bytes";
    Pairs pairs;
    size_t at = 8;
    for (; Le16(&p0[at]) != 0xFFFF; at += 4) pairs.push_back({Le16(&p0[at]), Le16(&p0[at + 2])});
    EXPECT_EQ(pairs, want[s]);
    EXPECT_EQ(Page(p0.begin() + at, p0.end()), Page(p0.size() - at, 0xFF));
    // The image's blocks where the map says.
    for (uint32_t b = 1; b < 8; ++b) {
      uint32_t phys = b;
      for (auto& e : want[s])
        if (e.first == b) phys = e.second;
      EXPECT_EQ(job.Dev(s).PageGet(phys, 3)[17], b + 1) << b;
    }
  }
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0) << LastError(job.Host());
  EXPECT_TRUE(job.Failures().empty());
}

// A factory mark where the Windows CE style looks for it: spare byte 2
// of page 0 reads 0x00.
void MarkAtSpareByte2(sim::SimWorldConfig& c, int socket, uint32_t block) {
  c.FactoryBad(socket, {block});
  for (uint8_t bit = 0; bit < 8; ++bit) {
    simnand::NandFaults::Fault f;
    f.eKind = simnand::NandFaults::Kind::kStuckBit;
    f.lBlock = static_cast<int32_t>(block);
    f.lPage = 0;
    f.dwByte = 2048 + 2;
    f.ucBit = bit;
    f.ucValue = 0;
    c.Fault(socket, f);
  }
}

TEST(ReservedRemapJob, WindowsCeProgramsThePagesOneEarlyAndTheTableBlock) {
  const std::vector<uint32_t> bad[4] = {{5}, {4095}, {2, 4094}, {}};
  const uint32_t tableBlk[4] = {4095, 4094, 4095, 4095};
  const Pairs repl[4] = {{{5, 4094}}, {{4095, 4093}}, {{2, 4093}, {4094, 4092}}, {}};
  // Page (b, p) of the image: main bytes b, p, then 0x5A.
  std::vector<uint8_t> image(8 * 64 * 2112, 0xFF);
  for (uint32_t b = 0; b < 8; ++b)
    for (uint32_t p = 0; p < 64; ++p) {
      uint8_t* at = &image[(b * 64 + p) * 2112];
      std::memset(at, 0x5A, 2048);
      at[0] = static_cast<uint8_t>(b);
      at[1] = static_cast<uint8_t>(p);
    }
  sim::SimWorldConfig cfg;
  cfg.Param("Bad block handling type", 0x10).Param("Check BB Marker In DataFile", 0).Image(image);
  for (int s = 0; s < 4; ++s)
    for (uint32_t b : bad[s]) MarkAtSpareByte2(cfg, s, b);
  StdNandJob job(cfg);
  ASSERT_TRUE(job.Start()) << LastError(job.Host());
  // The table block is logical 4096 - 40 - 1.
  job.Host().Ranges().SelectRange(RANGE_PROGRAM, 4055, 1, true);
  job.Host().Ranges().Commit();
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0) << LastError(job.Host());
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    auto phys = [&](uint32_t b) {
      for (auto& e : repl[s])
        if (e.first == b) return e.second;
      return b;
    };
    // Device page p of block b holds image page p + 1; the last page the
    // next block's first.
    for (uint32_t b : {0u, 2u, 5u, 6u}) {
      const Page d0 = job.Dev(s).PageGet(phys(b), 0), d63 = job.Dev(s).PageGet(phys(b), 63);
      EXPECT_EQ(d0[0], b);
      EXPECT_EQ(d0[1], 1);
      EXPECT_EQ(d63[0], b + 1) << b;
      EXPECT_EQ(d63[1], 0);
    }
    EXPECT_EQ(job.Dev(s).PageGet(7, 63), Page(2112, 0xFF)) << "block 8 is past the image";
    // The table block: the image's first page, then the table.
    const Page first = job.Dev(s).PageGet(tableBlk[s], 0);
    EXPECT_EQ(Page(first.begin(), first.begin() + 2112), Page(image.begin(), image.begin() + 2112));
    std::vector<Page> pages;
    for (uint32_t p = 1; p <= 5; ++p) pages.push_back(job.Dev(s).PageGet(tableBlk[s], p));
    auto unit = [&](uint32_t u) { return Le16(&pages[u / 1024][2 * (u % 1024)]); };
    uint32_t count = 0;
    for (uint32_t b = 0; b < 4096; ++b) {
      const uint32_t e = unit(1 + b);
      if (e == 0xFFFF) continue;
      ++count;
      EXPECT_EQ(e, phys(b)) << b;
    }
    EXPECT_EQ(count, repl[s].size());
    EXPECT_EQ(unit(0), s == 1 ? 2u : s == 2 ? 3u : repl[s].size()) << "the count, the top block's twice";
  }
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0) << LastError(job.Host());
  EXPECT_TRUE(job.Failures().empty());
}

TEST(ReservedRemapJob, YuqTrainingWritesBothTableBlocks) {
  const std::vector<uint32_t> bad[4] = {{5}, {4095}, {2, 4054}, {}};
  const uint32_t tables[4][2] = {{4095, 4094}, {4094, 4093}, {4095, 4094}, {4095, 4094}};
  const uint32_t next[4] = {4055, 4054, 4056, 4054};
  sim::SimWorldConfig cfg;
  cfg.Param("Bad block handling type", 0x94)
      .Param("Bad Block Table Size", 40)
      .Param("Bit Mask Table Size", 512)
      .Image(NumberedImage(8));
  for (int s = 0; s < 4; ++s) cfg.FactoryBad(s, bad[s]);
  StdNandJob job(cfg);
  ASSERT_TRUE(job.Start()) << LastError(job.Host());
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0) << LastError(job.Host());
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(job.Dev(s).PageGet(s == 0 ? 4054 : 5, 9)[30], 6);
    EXPECT_EQ(job.Dev(s).PageGet(s == 2 ? 4055 : 2, 9)[30], 3);
    for (uint32_t copy = 0; copy < 2; ++copy) {
      const uint32_t t = tables[s][copy];
      EXPECT_EQ(Le16(&job.Dev(s).PageGet(t, 0)[12]), next[s]);
      const Page mask = job.Dev(s).PageGet(t, 3);
      for (uint32_t b = 0; b < 4054; ++b) {
        const bool listed = std::find(bad[s].begin(), bad[s].end(), b) != bad[s].end();
        ASSERT_EQ((mask[b / 8] >> (b % 8) & 1) == 0, listed) << b;
      }
      const Page list = job.Dev(s).PageGet(t, 4);
      std::vector<uint32_t> got;
      for (size_t at = 0; at < 40 && Le16(&list[at]) != 0xFFFF; at += 2) got.push_back(Le16(&list[at]));
      std::vector<uint32_t> below;
      for (uint32_t b : bad[s])
        if (b < 4054) below.push_back(b);
      EXPECT_EQ(got, below);
      EXPECT_EQ(job.Dev(s).PageGet(t, 5)[100], 0xFF) << "no more list pages";
    }
    EXPECT_EQ(job.Dev(s).PageGet(tables[s][0], 3), job.Dev(s).PageGet(tables[s][1], 3));
    // The reserved blocks not handed out stay erased.
    EXPECT_EQ(job.Dev(s).ProgramCountGet(4060, 0), 0u);
  }
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0) << LastError(job.Host());
  EXPECT_TRUE(job.Failures().empty());
}

TEST(ReservedRemapJob, ZelfsWritesTheMapPagesIntoTheReservedArea) {
  constexpr uint32_t kFree = 0x00FFFFFF, kMap = 0x00FFFFFC, kBad = 0x00FFFFF9;
  const std::vector<uint32_t> bad[4] = {{5}, {4054}, {3, 4095}, {}};
  const uint32_t map2[4] = {4054, 4055, 4054, 4054}, map1[4] = {4055, 4056, 4055, 4055};
  sim::SimWorldConfig cfg;
  cfg.Param("Bad block handling type", 0xD6).Image(NumberedImage(8));
  for (int s = 0; s < 4; ++s) cfg.FactoryBad(s, bad[s]);
  StdNandJob job(cfg);
  ASSERT_TRUE(job.Start()) << LastError(job.Host());
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0) << LastError(job.Host());
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    // 42 entries: the maximum of 40 bad blocks and the two map blocks.
    std::vector<uint32_t> entries(42, kFree);
    entries[map2[s] - 4054] = entries[map1[s] - 4054] = kMap;
    if (s == 0) entries[41] = 5;
    if (s == 1) entries[0] = kBad;
    if (s == 2) {
      entries[40] = 3;
      entries[41] = kBad;
    }
    for (uint32_t version : {1u, 0u}) {
      const Page p = job.Dev(s).PageGet(version ? map2[s] : map1[s], 0);
      const zelfsread::MapPage m = zelfsread::MapPageRead(p.data(), 42);
      EXPECT_TRUE(m.magic && m.noneAfter && m.zeros && m.checksumOk) << version;
      EXPECT_EQ(m.header[0], version);
      EXPECT_EQ(m.header[1], 0u);
      EXPECT_EQ(m.entries, entries) << version;
      EXPECT_EQ(Page(p.begin() + 512, p.end()), Page(2112 - 512, 0xFF));
    }
    const uint32_t at5 = s == 0 ? 4095 : 5, at3 = s == 2 ? 4094 : 3;
    EXPECT_EQ(job.Dev(s).PageGet(at5, 20)[7], 6);
    EXPECT_EQ(job.Dev(s).PageGet(at3, 20)[7], 4);
  }
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0) << LastError(job.Host());
  EXPECT_TRUE(job.Failures().empty());
}

TEST(ReservedRemapJob, AdiZelfsSkipsTheBootAreaAndWritesTheSequencedMapPages) {
  constexpr uint32_t kFree = 0x00FFFFFF, kMap = 0x00FFFFFC, kBad = 0x00FFFFF9;
  const std::vector<uint32_t> bad[4] = {{2}, {4054}, {9, 4095}, {}};
  const uint32_t maps[4][2] = {{4054, 4055}, {4055, 4056}, {4054, 4055}, {4054, 4055}};
  sim::SimWorldConfig cfg;
  cfg.Param("Bad block handling type", 0xA3)
      .Param("Zelfs Version", 2)
      .Param("BootCode SizeBlock", 4)
      .Image(NumberedImage(12));
  for (int s = 0; s < 4; ++s) cfg.FactoryBad(s, bad[s]);
  StdNandJob job(cfg);
  ASSERT_TRUE(job.Start()) << LastError(job.Host());
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0) << LastError(job.Host());
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    // Boot blocks 0..3 skip the area's bad block; 4..7 are not programmed.
    EXPECT_EQ(job.Dev(s).PageGet(s == 0 ? 4 : 3, 1)[5], 4);
    EXPECT_EQ(job.Dev(s).ProgramCountGet(s == 0 ? 5 : 4, 0), 0u);
    EXPECT_EQ(job.Dev(s).PageGet(s == 2 ? 4094 : 9, 1)[5], 10);
    std::vector<uint32_t> entries(42, kFree);
    entries[maps[s][0] - 4054] = entries[maps[s][1] - 4054] = kMap;
    if (s == 1) {
      // A bad reserved block below D - M takes a block from the top, too.
      entries[0] = kBad;
      entries[41] = 4054;
    }
    if (s == 2) {
      entries[40] = 9;
      entries[41] = kBad;
    }
    for (uint32_t k = 0; k < 2; ++k) {
      const Page p = job.Dev(s).PageGet(maps[s][k], 0);
      const zelfsread::MapPage m = zelfsread::MapPageRead(p.data(), 42);
      EXPECT_TRUE(m.magic && m.noneAfter && m.zeros && m.checksumOk) << k;
      EXPECT_EQ(m.header[0], k);
      EXPECT_EQ(m.entries, entries);
      const auto code = xsrref::PageCode(p.data(), false);
      EXPECT_EQ(Page(p.begin() + 2056, p.begin() + 2059), Page(code.begin(), code.end()));
      EXPECT_EQ(p[2048 + 14], 0x00);
      EXPECT_EQ(job.Dev(s).PageGet(maps[s][k], 1), Page(2112, 0xFF));
    }
  }
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0) << LastError(job.Host());
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace
