// Whole jobs of the MediaTek image schemes through the standard NAND
// algorithm and four simulated devices with bad blocks in their code and
// file-system areas: the control pages as each device holds them, read
// back with readers of their layouts; the V310 devices recognised at the
// next power-up by their re-mark pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bbm/ecc/Bch4Gf13Sector528Lsb.h"
#include "platform/byteorder.h"
#include "platform/ose.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/mediatek/MtkImTestImage.h"
#include "tests/bbm/mediatek/MtkQpdTestJob.h"
#include "tests/bbm/shared/SchemeImageJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testjob::StdNandJob;
constexpr size_t kBlockBytes = static_cast<size_t>(kPagesPerBlk) * kPageBytes;

Bytes Patterned(uint32_t blocks) {
  Bytes img(blocks * kBlockBytes, 0xFF);
  for (size_t i = 0; i < img.size(); ++i)
    if (i % kPageBytes < 2048) img[i] = static_cast<uint8_t>(i * 5 + i / kPageBytes);
  return img;
}

TEST(MtkImageJob, Fdm45FotaPagesOnTheDevices) {
  // Partitions 1-5 at 0 (2), the FOTA block 2 (1), 3 (2), 5 (2, 10
  // reserved), 7 (1); the file system from 32 (one region, 4 blocks).
  const uint32_t parts[6][5] = {{0, 2, 1, 0, 0}, {2, 1, 1, 0, 0}, {3, 2, 1, 1, 0},
                                {5, 2, 1, 2, 10}, {7, 1, 1, 0, 0}, {32, 256, 0, 0, 4}};
  Bytes image = Patterned(37);
  image.resize(38 * kBlockBytes, 0xFF);
  for (uint32_t l = 0; l < 4; ++l) StoreLE32(&image[37 * kBlockBytes + 4 * l], l);
  sim::SimWorldConfig cfg = schemejob::World(0x9D, {{}, {3}, {33}, {15}}, image);
  for (uint32_t n = 0; n < 16; ++n) {
    const std::string pre = "MTK Partition " + std::to_string(n + 1) + " ";
    const bool used = n < 6;
    cfg.Param(pre + "Start", used ? parts[n][0] : 0xFFFFFFFFu);
    cfg.Param(pre + "Size", used ? parts[n][1] : 0);
    cfg.Param(pre + "CodeFlag", used ? parts[n][2] : 0);
    cfg.Param(pre + "MRFlag", used ? parts[n][3] : 0);
    cfg.Param(pre + "Max blocks", used ? parts[n][4] : 0);
  }
  cfg.Param("Version", 1).Param("Feature set", 0);
  StdNandJob job(cfg);
  ASSERT_TRUE(schemejob::ProgramVerifyRun(job));

  // Physical blocks of logical 3..7 per socket: the skip run, partition 4
  // behind partition 3, partition 5 ten blocks behind partition 4's start.
  const uint32_t phys[4][5] = {{3, 4, 5, 6, 15}, {4, 5, 6, 7, 16}, {3, 4, 5, 6, 15}, {3, 4, 5, 6, 16}};
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const uint32_t* p = phys[s];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(job.Dev(s).PageGet(2, 0).data()), 31),
              "MTK_FOTA_SUPER_BLOCK_HEADER_V01");
    const Bytes space = job.Dev(s).PageGet(2, 1);
    const qpdtest::Space sp = qpdtest::SpaceRead(space);
    EXPECT_EQ(sp.count, 3u);
    const uint32_t rec[3][3] = {{p[0], p[1], p[1]}, {p[2], p[3], p[2] + 9}, {p[4], p[4], p[4]}};
    for (int r = 0; r < 3; ++r)
      for (int f = 0; f < 3; ++f) EXPECT_EQ(sp.rec[r][f], rec[r][f]) << r << " " << f;
    EXPECT_EQ(sp.sum, qpdtest::WordSum(space, 67));
    EXPECT_EQ(Bytes(space.begin() + 2048, space.end()),
              qpdtest::SpareV1Control(space, Bytes(64, 0xFF)));
    const Bytes list = job.Dev(s).PageGet(2, 2);
    EXPECT_EQ(LoadLE32(&list[8]), p[0]);
    EXPECT_EQ(Bytes(list.begin() + 12, list.begin() + 16), Bytes({'E', 'N', 'F', 'B'}));
    EXPECT_EQ(LoadLE32(&list[24]), p[2]);
    EXPECT_EQ(Bytes(list.begin() + 28, list.begin() + 32), Bytes({'R', 'E', 'S', 'B'}));
    EXPECT_EQ(LoadLE32(&list[160]), 3u);
    // The region's pattern page: its bad blocks + 12.
    EXPECT_EQ(LoadLE32(&job.Dev(s).PageGet(32, 0)[64]), s == 2 ? 13u : 12u);
  }
}

TEST(MtkImageJob, QpdLayout3PagesOnTheDevices) {
  const qpdtest::Job j = qpdtest::Layout3();
  Bytes image = Patterned(22);
  StoreLE32(&image[j.mapOffset], 4);
  for (uint32_t l = 0; l < 4; ++l) StoreLE32(&image[j.mapOffset + 4 + 4 * l], l);
  StdNandJob job(schemejob::World(0xB2, {{}, {1}, {17}, {9}}, image));
  qpdtest::ParamsSet(job.Host(), j);
  ASSERT_TRUE(schemejob::ProgramVerifyRun(job));
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    auto phys = [&](uint32_t l) -> uint32_t {
      uint32_t p = l - 2;  // the header blocks dropped, then the skip run
      if (s == 1 && p >= 1) ++p;
      if (s == 3 && p >= 9) ++p;
      return p;
    };
    // Boot header (logical 2, on physical 0): blocks of logical 3..5.
    const Bytes boot = job.Dev(s).PageGet(0, 0);
    for (int c = 0; c < 8; ++c)
      for (uint32_t k = 1; k <= 6; ++k)
        EXPECT_EQ(LoadLE16(&boot[64 * c + 50 + 2 * (k - 1)]), k <= 3 ? phys(2 + k) : 0u) << c << " " << k;
    EXPECT_EQ(Bytes(boot.begin() + 2048, boot.end()), qpdtest::SpareV1Control(boot, Bytes(64, 0xFF)));
    // List page: last page of partition 1's block.
    const Bytes list = job.Dev(s).PageGet(phys(6), kPagesPerBlk - 1);
    EXPECT_EQ(LoadLE32(&list[8]), phys(6));
    EXPECT_EQ(LoadLE32(&list[24]), phys(8));
    EXPECT_EQ(LoadLE32(&list[40]), phys(11));
    EXPECT_EQ(LoadLE32(&list[160]), 3u);
    // Partition 2's block table.
    const Bytes table = job.Dev(s).PageGet(phys(8), 0);
    for (uint32_t t = 0; t < 3; ++t) EXPECT_EQ(LoadLE32(&table[4 * t]), phys(9 + t)) << t;
    // Region 0 from 15: pattern block at its first good block.
    // The image's page before the map table, every sector coded.
    const uint32_t e = s == 2 ? 13 : 12;
    Bytes expect(image.begin() + j.mapOffset - kPageBytes, image.begin() + j.mapOffset);
    StoreLE32(&expect[64], e);
    StoreLE32(&expect[320], e);
    const Bytes sp = qpdtest::SpareMarked(expect, Bytes(expect.begin() + 2048, expect.end()), 1, &e);
    std::copy(sp.begin(), sp.end(), expect.begin() + 2048);
    EXPECT_EQ(job.Dev(s).PageGet(15, 0), expect);
  }
}

TEST(MtkImageJob, QpdV306Layout1Fdm5OnTheDevices) {
  qpdtest::Job j;
  j.fmd = 0x500;
  j.feature = 1;
  j.mapOffset = 30 * 64 * 2048;  // main-area offset of block 30
  j.exBlock = 3 | 4 << 16;
  j.exAddr = 2000;
  j.parts = {{1, 2, 0, 0}, {3, 2, 0, 0}, {5, 1, 0, 0}, {6, 2, 0, 0}, {8, 3, 0x01, 0}, {11, 3, 0x04, 0}};
  Bytes image = Patterned(31);
  for (uint32_t i = 0; i < 60; ++i) StoreLE32(&image[30 * kBlockBytes + 4 + 4 * i], i);
  qpdtest::RegionWrite(image, 11, {1, 2, 5, 1, 0, 1, 0, 64},
                       {40u << 8 | 1, 41u << 8 | 1, 42u << 8 | 1, 49u << 8, 50u << 8});
  StdNandJob job(schemejob::World(0xB9, {{}, {40}, {3}, {50}}, image));
  qpdtest::ParamsSet(job.Host(), j);
  ASSERT_TRUE(schemejob::ProgramVerifyRun(job));
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    // The ex-header in partition 1's blocks: table positions 2 and 3 (2
    // and 4 where table block 3 is bad).
    const uint32_t second = s == 2 ? 4 : 3;
    const Bytes ex0 = job.Dev(s).PageGet(2, 0), ex1 = job.Dev(s).PageGet(2, 1);
    EXPECT_EQ(LoadLE32(&ex0[2032]), 2u);
    EXPECT_EQ(LoadLE32(&ex0[2040]), second);
    EXPECT_EQ(LoadLE32(&ex1[60]), second);
    // The region: data block 40 replaced from group 1's reserve on socket
    // index 1 (row 0 at byte 0, the group's next row at 50), its mapping
    // block 50 or 49.
    const uint32_t mapping = s == 3 ? 49 : 50;
    const Bytes mt = job.Dev(s).PageGet(mapping, 0);
    EXPECT_EQ(LoadLE16(&mt[0]), s == 1 ? 0u : LoadLE16(&image[12 * kBlockBytes]));
    EXPECT_EQ(LoadLE16(&mt[50]), s == 1 ? 1u : LoadLE16(&image[12 * kBlockBytes + 50]));
    EXPECT_EQ(Bytes(mt.begin() + 2048, mt.end()),
              qpdtest::SpareMarked(mt, Bytes(image.begin() + 12 * kBlockBytes + 2048,
                                             image.begin() + 12 * kBlockBytes + kPageBytes), 1));
    const uint32_t data = s == 1 ? 41 : 40;
    EXPECT_EQ(job.Dev(s).PageGet(data, 3), Bytes(image.begin() + 13 * kBlockBytes + 3 * kPageBytes,
                                                  image.begin() + 13 * kBlockBytes + 4 * kPageBytes));
  }
}

TEST(MtkImageJob, V310DevicesAreRecognisedAtTheNextPowerUp) {
  const Bytes image = imtest::ImageOf(imtest::Im());
  sim::SimWorldConfig cfg = schemejob::World(0xE8, {{}, {3}, {1}, {50}}, image);
  cfg.Param("Check BB Marker In DataFile", 0).Param("bad block detection", 2);
  StdNandJob job(cfg);
  ASSERT_TRUE(schemejob::ProgramVerifyRun(job));
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    // The re-mark page in the last block.
    const Bytes remark = job.Dev(s).PageGet(4095, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(remark.data()), 14), "REMARKED BLOCK");
    EXPECT_EQ(LoadLE16(&remark[512]), 0x1234);
    // The boot-ROM layout page (boot image 0 at block 0), its sectors'
    // parity as the controller checks it.
    const Bytes dev = job.Dev(s).PageGet(0, 1);
    for (int q = 0; q < 4; ++q) {
      Bytes sector(dev.begin() + 528 * q, dev.begin() + 528 * (q + 1)), coded = sector;
      make_ecc_512_4bit_v31(coded.data());
      EXPECT_EQ(sector, coded) << q;
    }
    const Bytes brlyt = imtest::Deinterleaved(dev);
    EXPECT_EQ(LoadLE32(&brlyt[12]), s == 2 ? 128u : 64u);
    EXPECT_EQ(LoadLE32(&brlyt[16]), s == 2 ? 256u : 192u);
  }
  // Socket index 3's data block 50 replaced by reserve entry 2 (block 52),
  // the mapping block at 61 rewritten with the row.
  const Bytes mt = imtest::Deinterleaved(job.Dev(3).PageGet(61, 0));
  EXPECT_EQ(LoadLE16(&mt[0]), 2u);
  EXPECT_EQ(LoadLE16(&mt[48]), 3u);

  // Powered up again, every device shows its re-mark page: the scheme
  // hands over the bad blocks and the same layout verifies.
  ose::DebugClear();
  ASSERT_EQ(job.Op([&] { return job.Nand().PowerUp(); }), 0);
  EXPECT_NE(ose::DebugText().find("BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE"), std::string::npos);
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kVerify), 0);
}

TEST(MtkImageJob, V310MappingTableLongerThanItsRows) {
  // One region of two groups whose mapping table is 2100 bytes, one
  // mapping block: data block 0 (group 1) and 1 (group 0) bad on socket
  // index 3, replaced by reserve entries 2 and 3 (rows 1 and 1).
  imtest::Im im;
  im.regions[0] = {8, 1, 2, 2, 2, 2100, {50u << 8 | 1, 51u << 8, 52u << 8 | 1, 53u << 8, 60u << 8, 61u << 8}};
  const Bytes image = imtest::ImageOf(im);
  sim::SimWorldConfig cfg = schemejob::World(0xE8, {{}, {}, {}, {50, 51}}, image);
  cfg.Param("Check BB Marker In DataFile", 0);
  StdNandJob job(cfg);
  ASSERT_TRUE(schemejob::ProgramVerifyRun(job));
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    // The mapping block (logical 9) on the highest group-0 entry, 61.
    for (uint32_t p = 0; p < kPagesPerBlk; ++p) {
      Bytes expect = schemejob::ImagePage(image, 9, p);
      const bool built = s == 3 && p < 2;  // the pages below 2100 bytes
      if (s == 3 && p == 0) StoreLE16(&expect[0], 1), StoreLE16(&expect[2], 1);
      if (s == 3 && p == 1) StoreLE16(&expect[2084 - 2048], 2), StoreLE16(&expect[2086 - 2048], 2);
      EXPECT_EQ(job.Dev(s).PageGet(61, p), built ? imtest::DevicePage(expect) : imtest::Interleaved(expect))
          << "page " << p;
    }
    const uint32_t data[2] = {s == 3 ? 52u : 50u, s == 3 ? 53u : 51u};
    for (uint32_t d = 0; d < 2; ++d)
      EXPECT_EQ(job.Dev(s).PageGet(data[d], 7), imtest::Interleaved(schemejob::ImagePage(image, 10 + d, 7)));
  }
}

}  // namespace
