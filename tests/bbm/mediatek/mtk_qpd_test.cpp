// The QPD schemes ("MTK QPD/RW7/TJ3 Style" and its V306 release): the code
// area per layout, FDM 4 regions and FDM 5 regions with their reserve
// groups, and the control pages read back field by field; the jobs they
// refuse.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/byteorder.h"
#include "tests/bbm/mediatek/MtkQpdTestJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using qpdtest::Bytes;
using qpdtest::Job;
using qpdtest::Layout3;
using qpdtest::Part;

constexpr uint32_t kQpd = 0xB2;
constexpr uint32_t kV306 = 0xB9;
constexpr uint32_t kDev = 1024;
constexpr uint32_t kBlockBytes = kPagesPerBlk * kPageBytes;
constexpr uint32_t kNone = 0xFFFFFFFFu;

// Layout 2, FDM 4, no file system: partitions at 1 (3), the list block 4
// (1), 5 (2), 7 (2, 10 reserved, block table, record 0), 9 (2).
Job Layout2() {
  Job j;
  j.feature = 2;
  j.parts = {{1, 3, 0, 0}, {4, 1, 0, 0}, {5, 2, 0, 0}, {7, 2, 0x09, 10}, {9, 2, 0x02, 0}};
  return j;
}

// Layout 1, FDM 5: partitions at 1 (2), 3 (2, the ex-headers' blocks), the
// list block 5 (1), 6 (2), 8 (3, block table from page 1); the file system
// partition 11 (3 blocks: one region of a header block, its mapping block
// and one data block). The code block table at block 30 lists blocks
// 0..59 in order.
Job Layout1() {
  Job j;
  j.fmd = 0x500;
  j.feature = 1;
  j.mapOffset = 30 * kBlockBytes;
  j.exBlock = 3 | 4 << 16;
  j.exAddr = 2000;  // 48 bytes in page 0, 80 in page 1
  j.parts = {{1, 2, 0, 0}, {3, 2, 0, 0}, {5, 1, 0, 0}, {6, 2, 0, 0}, {8, 3, 0x21, 0}, {11, 3, 0x04, 0}};
  return j;
}

// The image of a job: patterned pages, and what each layout's tables need.
Bytes ImageOf(const Job& j, uint32_t blocks) {
  Bytes img(static_cast<size_t>(blocks) * kBlockBytes);
  for (size_t i = 0; i < img.size(); ++i) img[i] = static_cast<uint8_t>(i * 7 + i / kPageBytes);
  if (j.fmd != 0x500 && j.fsStart != kNone && uint64_t{j.mapOffset} + 20 <= img.size()) {
    StoreLE32(&img[j.mapOffset], 4);
    for (uint32_t l = 0; l < 4; ++l) StoreLE32(&img[j.mapOffset + 4 + 4 * l], l);
  }
  if (j.fmd == 0x500) {
    // The code block table: main-area offsets, spare areas skipped.
    for (uint32_t i = 0; i < 60; ++i) {
      const uint64_t x = j.mapOffset + 4 + 4ull * i;
      StoreLE32(&img[x + (x / 2048) * 64], i);
    }
    // The region at logical 11: header block, mapping block 12, data 13.
    qpdtest::RegionWrite(img, 11, {1, 2, 5, 1, 0, 1, 0, 64},
                         {40u << 8 | 1, 41u << 8 | 1, 42u << 8 | 1, 49u << 8 | 0, 50u << 8 | 0});
  }
  return img;
}

class MtkQpd : public SchemeJob {
 protected:
  BadBlockMgr* Scheme(uint32_t id, const Job& j, uint32_t blocks = 40) {
    qpdtest::ParamsSet(Host(), j);
    m_image = ImageOf(j, blocks);
    Host().ImageSet(m_image);
    return Build(id, SchemeParams(&Host(), kDev, kBadMax, kDev));
  }
  Bytes ImagePage(uint32_t block, uint32_t page) const {
    const size_t at = (static_cast<size_t>(block) * kPagesPerBlk + page) * kPageBytes;
    return Bytes(m_image.begin() + at, m_image.begin() + at + kPageBytes);
  }
  Bytes ImageBytes(uint32_t block, uint32_t page, size_t from, size_t to) const {
    const Bytes p = ImagePage(block, page);
    return Bytes(p.begin() + from, p.begin() + to);
  }
  Bytes ImageSpare(uint32_t block, uint32_t page) const {
    const Bytes p = ImagePage(block, page);
    return Bytes(p.begin() + 2048, p.end());
  }
  // The scheme's page for one socket, with the image window over `block`.
  Bytes Built(BadBlockMgr& s, uint32_t block, uint32_t page, int socket) {
    ImageWindow w(block, 1);
    std::memcpy(w.Page(block, page), ImagePage(block, page).data(), kPageBytes);
    PageAnswer a = PageGet(s, block, page, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME) << "block " << block << " page " << page;
    if (!a.ran || !a.data[socket]) return {};
    return Bytes(a.data[socket], a.data[socket] + kPageBytes);
  }
  bool ImageAnswer(BadBlockMgr& s, uint32_t block, uint32_t page) {
    ImageWindow w(block, 1);
    return PageGet(s, block, page, w.Info()).mode == BadBlockMgr::DATA_MODE_IMAGE;
  }
  uint32_t Phys(BadBlockMgr& s, uint32_t logical, int socket) { return Translate(s, logical)[socket]; }

  Bytes m_image;
};

TEST_F(MtkQpd, Registration) {
  for (const SchemeEntry& r : {SchemeEntry{kQpd, "MTK QPD/RW7/TJ3 Style", "BBMgr_MTK_QPD"},
                               SchemeEntry{kV306, "MTK QPD/RW7/TJ3 Style V306", "BBMgr_MTK_QPD_V306"}}) {
    BadBlockMgr* s = Constructed(r.id);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(EventLogHas(std::string("Bad blocking scheme = ") + r.name));
    EXPECT_EQ(Released(s), std::string(r.cls) + ": dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  }
}

TEST_F(MtkQpd, RefusesJobsItCannotLayOut) {
  struct Row {
    const char* name;
    Job job;
    const char* removed;  // a parameter the job leaves out
    const char* text;
  };
  Job noParts = Layout3();
  noParts.parts.clear();
  Job seventeen = Layout2();
  seventeen.parts.resize(17, Part{20, 1, 0, 0});
  Job pastDevice = Layout2();
  pastDevice.parts[4] = {kDev - 1, 2, 0, 0};
  Job atEnd = Layout2();  // no block to place the next partition behind
  atEnd.parts[3] = {kDev, 0, 0x09, 10};
  atEnd.parts[4] = {kDev, 0, 0x02, 0};
  Job startBeyond = Layout2();
  startBeyond.parts[2].start = kDev + 1;
  Job layout0 = Layout2();
  layout0.feature = 4;
  Job fsPast = Layout3();
  fsPast.fsPhys = kDev - 100;
  Job mapPast = Layout3();  // the count read past the image
  mapPast.mapOffset = 0xFFFFFFFFu;
  Job fsFull = Layout3();
  fsFull.fsBlocks = 0;  // no region for 4 file-system blocks
  Job exPast = Layout1();
  exPast.exAddr = 64 * 2048 - 100;
  Job allFs = Layout1();
  allFs.parts[0].attr = 0x04;
  Job uImage = Layout1();
  uImage.parts[2].attr = 0x10;
  const Row rows[] = {
      {"FMD Version absent", Layout2(), "FMD Version", "Missing parameter: FMD Version"},
      {"Map Table Offset absent", Layout2(), "Map Table Offset", "Missing parameter: Map Table Offset"},
      {"a partition value absent", Layout2(), "MTK Partition 3 Max Blks", "Missing parameter: MTK Partition 3 Max Blks"},
      {"no partitions", noParts, nullptr, "Image Error: Number of Partitions set to 0."},
      {"more than 16 partitions", seventeen, nullptr, "Image Error: Max Partitions exceeds 16."},
      {"a partition past the device", pastDevice, nullptr, "Partition Address exceeds device size."},
      {"a start beyond the device", startBeyond, nullptr, "Partition Address exceeds device size."},
      {"partitions at the device's end", atEnd, nullptr, "Partition Address exceeds device size."},
      {"no layout", layout0, nullptr, "Unsupported Feature set."},
      {"regions past the device", fsPast, nullptr, "FS Image exceeds device size."},
      {"a map table past the image", mapPast, nullptr, "FS Image exceeds device size."},
      {"more FS blocks than the regions hold", fsFull, nullptr, "FS blocks exceed the capacity of the FS regions."},
      {"ex-header past its block", exPast, nullptr, "Ex-Header exceeds its block."},
      {"no code partition", allFs, nullptr, "Image Error: no code partition."},
      {"U-Image not last", uImage, nullptr, "U-Image is not the last code image"},
  };
  for (uint32_t id : {kQpd, kV306}) {
    for (const Row& r : rows) {
      if (id == kV306 && std::string(r.name) == "U-Image not last") continue;
      qpdtest::ParamsSet(Host(), r.job);
      if (r.removed) Host().ParamRemove(r.removed);
      Host().ImageSet(ImageOf(r.job, 40));
      BadBlockMgr* s = Constructed(id, SchemeParams(&Host(), kDev, kBadMax, kDev));
      EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u) << id << " " << r.name;
      EXPECT_EQ(LastText(), r.text) << id << " " << r.name;
      Released(s);
      if (r.removed) Host().ParamSet(r.removed, 0);
    }
  }
}

TEST_F(MtkQpd, Layout3SkipsFromTheHeaderBlocksAndBuildsItsPages) {
  BadBlockMgr* s = Scheme(kQpd, Layout3());
  ASSERT_NE(s, nullptr) << LastText();
  for (uint32_t b : {0u, 1u, 21u, 500u}) EXPECT_FALSE(Host().Ranges().Committed(1, b)) << b;
  for (uint32_t b : {2u, 6u, 8u, 11u, 20u}) EXPECT_TRUE(Host().Ranges().Committed(1, b)) << b;
  // Socket index 1: bad block 1 in the code area; index 2: 16 in region 0.
  ASSERT_EQ(PowerUp(*s, {{}, {1}, {16}, {}}), 0);
  EXPECT_EQ(Translate(*s, 2), std::vector<uint32_t>({0, 0, 0, 0}));  // the header blocks are dropped
  EXPECT_EQ(Translate(*s, 3), std::vector<uint32_t>({1, 2, 1, 1}));
  EXPECT_EQ(Translate(*s, 15), std::vector<uint32_t>({13, 14, 13, 13}));
  EXPECT_EQ(Translate(*s, 0), std::vector<uint32_t>(4, kDev - 1));
  EXPECT_EQ(Translate(*s, 20), std::vector<uint32_t>(4, 15));          // region 0's pattern block
  EXPECT_EQ(Translate(*s, 16), std::vector<uint32_t>({16, 16, 17, 16}));  // FS block 0

  for (int k : {0, 1}) {
    // Boot header: blocks H + 1 .. H + 3 (below partition 1) in each chunk.
    Bytes page = Built(*s, 2, 0, k);
    ASSERT_EQ(page.size(), kPageBytes);
    Bytes main = ImagePage(2, 0);
    main.resize(2048);
    for (int c = 0; c < 8; ++c)
      for (int j = 1; j <= 6; ++j)
        StoreLE16(&main[64 * c + 50 + 2 * (j - 1)], static_cast<uint16_t>(j <= 3 ? Phys(*s, 2 + j, k) : 0));
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 2048), main);
    EXPECT_EQ(Bytes(page.begin() + 2048, page.end()), qpdtest::SpareV1Control(page, ImageSpare(2, 0)));

    // List page in the last page of partition 1's block, from partition 1.
    page = Built(*s, 6, kPagesPerBlk - 1, k);
    main = ImagePage(6, kPagesPerBlk - 1);
    main.resize(2048);
    for (int r = 0; r < 10; ++r) StoreLE32(&main[16 * r + 8], r < 3 ? Phys(*s, Layout3().parts[r + 1].start, k) : 0);
    std::memcpy(&main[16 * 1 + 12], "ENFB", 4);  // partition 2
    std::memcpy(&main[16 * 2 + 12], "RESB", 4);  // partition 3
    StoreLE32(&main[160], 3);
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 2048), main);

    // Partition 2's block table: its three following blocks.
    page = Built(*s, 8, 0, k);
    for (uint32_t t = 0; t < 3; ++t) EXPECT_EQ(LoadLE32(&page[4 * t]), Phys(*s, 9 + t, k));
    EXPECT_EQ(LoadLE32(&page[12]), LoadLE32(&ImagePage(8, 0)[12]));
  }
  EXPECT_TRUE(ImageAnswer(*s, 8, 1));
  EXPECT_TRUE(ImageAnswer(*s, 6, 0));

  // Pattern page: the image's page before the map table, with the region's
  // bad blocks + 12 at 64 and 320 and in the spare area.
  const uint32_t tableAt = Layout3().mapOffset;
  const Bytes pattern(m_image.begin() + tableAt - kPageBytes, m_image.begin() + tableAt);
  for (int k : {0, 2}) {
    const Bytes page = Built(*s, 20, 0, k);
    Bytes expect = pattern;
    const uint32_t e = k == 2 ? 13 : 12;
    StoreLE32(&expect[64], e);
    StoreLE32(&expect[320], e);
    const Bytes sp = qpdtest::SpareMarked(expect, Bytes(pattern.begin() + 2048, pattern.end()), 1, &e);
    std::copy(sp.begin(), sp.end(), expect.begin() + 2048);
    EXPECT_EQ(page, expect) << k;
  }
}

TEST_F(MtkQpd, Layout3RefusesACodeAreaReachingTheFileSystem) {
  BadBlockMgr* s = Scheme(kQpd, Layout3());
  ASSERT_NE(s, nullptr) << LastText();
  Host().FailureAnswerSet(0);
  EXPECT_EQ(PowerUp(*s, {{}, {}, {}, {4, 5}}), 1);
  EXPECT_TRUE(EventLogHas("FS Image start after 15, on DUT1, currently 15 \n"));
}

TEST_F(MtkQpd, Layout2ReservationsAndTheListPages) {
  BadBlockMgr* s = Scheme(kQpd, Layout2());
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_FALSE(Host().Ranges().Committed(1, 0));
  EXPECT_FALSE(Host().Ranges().Committed(1, 11));  // after the last partition, to the device's end
  ASSERT_EQ(PowerUp(*s, {{}, {2}, {17}, {}}), 0);
  // The skip run to partition 3, partition 3 behind partition 2, partition
  // 4 ten blocks behind partition 3's start.
  EXPECT_EQ(Translate(*s, 6), std::vector<uint32_t>({5, 6, 5, 5}));
  EXPECT_EQ(Translate(*s, 7), std::vector<uint32_t>({6, 7, 6, 6}));
  EXPECT_EQ(Translate(*s, 9), std::vector<uint32_t>({16, 17, 16, 16}));
  EXPECT_EQ(Translate(*s, 10), std::vector<uint32_t>({17, 18, 18, 17}));

  for (int k : {0, 2}) {
    auto v = [&](uint32_t l) { return Phys(*s, l, k); };
    Bytes page = Built(*s, 4, 0, k);
    Bytes expect = ImagePage(4, 0);
    std::memcpy(expect.data(), "MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31);
    EXPECT_EQ(page, expect);

    page = Built(*s, 4, 1, k);
    const qpdtest::Space sp = qpdtest::SpaceRead(page);
    EXPECT_EQ(sp.count, 3u);
    const uint32_t rec[3][3] = {{v(5), v(6), v(6)}, {v(7), v(8), v(7) + 9}, {v(9), v(10), v(10)}};
    for (int r = 0; r < 14; ++r)
      for (int f = 0; f < 3; ++f) EXPECT_EQ(sp.rec[r][f], r < 3 ? rec[r][f] : 0u) << r << " " << f;
    for (uint32_t w : sp.slot) EXPECT_EQ(w, kNone);
    EXPECT_EQ(Bytes(page.begin() + 192, page.begin() + 268), Bytes(76, 0));
    EXPECT_EQ(sp.sum, qpdtest::WordSum(page, 67));
    EXPECT_EQ(LoadLE32(&page[0]), LoadLE32(&ImagePage(4, 1)[0]));

    page = Built(*s, 4, 2, k);
    Bytes main = ImagePage(4, 2);
    main.resize(2048);
    const uint32_t starts[3] = {5, 7, 9};
    for (int r = 0; r < 10; ++r) StoreLE32(&main[16 * r + 8], r < 3 ? v(starts[r]) : 0);
    StoreLE32(&main[8], v(7));  // partition 3 has bit 3: record 0 names it
    std::memcpy(&main[16 * 1 + 12], "ENFB", 4);
    std::memcpy(&main[16 * 2 + 12], "RESB", 4);
    StoreLE32(&main[160], 3);
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 2048), main);
    EXPECT_EQ(Bytes(page.begin() + 2048, page.end()), qpdtest::SpareV1Control(page, ImageSpare(4, 2)));

    page = Built(*s, 7, 0, k);  // partition 3's table: blocks 8 and 9
    EXPECT_EQ(LoadLE32(&page[0]), v(8));
    EXPECT_EQ(LoadLE32(&page[4]), v(9));
  }
  EXPECT_TRUE(ImageAnswer(*s, 7, 1));
  EXPECT_TRUE(ImageAnswer(*s, 4, 3));
}

TEST_F(MtkQpd, Layout1Fdm5CodeAreaRegionsAndPages) {
  for (uint32_t id : {kQpd, kV306}) {
    SCOPED_TRACE(id);
    BadBlockMgr* s = Scheme(id, Layout1());
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_FALSE(Host().Ranges().Committed(1, 11));  // the region's header block
    EXPECT_TRUE(Host().Ranges().Committed(1, 12));   // its mapping block
    EXPECT_FALSE(Host().Ranges().Committed(1, 14));  // behind the file system
    // Socket index 1: the region's data block 40 bad, its first
    // replacement 41 too; index 2: table block 3 bad; index 3: 50 bad.
    ASSERT_EQ(PowerUp(*s, {{}, {40, 41}, {3}, {50}}), 0);
    // Partition 0 skip-mapped; the code block table from the entry after
    // partition 0's last block; five entries kept before partition 3.
    EXPECT_EQ(Translate(*s, 1), std::vector<uint32_t>({0, 0, 0, 0}));
    EXPECT_EQ(Translate(*s, 3), std::vector<uint32_t>({2, 2, 2, 2}));
    EXPECT_EQ(Translate(*s, 4), std::vector<uint32_t>({3, 3, 4, 3}));
    EXPECT_EQ(Translate(*s, 5), std::vector<uint32_t>({4, 4, 5, 4}));
    EXPECT_EQ(Translate(*s, 6), std::vector<uint32_t>({10, 10, 11, 10}));
    EXPECT_EQ(Translate(*s, 10), std::vector<uint32_t>({14, 14, 15, 14}));
    EXPECT_EQ(Translate(*s, 13), std::vector<uint32_t>({40, 42, 40, 40}));  // data block, replaced twice
    EXPECT_EQ(Translate(*s, 12), std::vector<uint32_t>({50, 50, 50, 49}));  // mapping block

    // Mapping-table page: the latest row of the data block and, 16 bytes
    // before the table's end, the group's next row.
    for (int k : {0, 1}) {
      const Bytes page = Built(*s, 12, 0, k);
      Bytes expect = ImagePage(12, 0);
      if (k == 1) {
        StoreLE16(&expect[0], 1);       // q of entry 2 in a group of two
        StoreLE16(&expect[64 - 16 + 2], 2);
      }
      const Bytes sp = qpdtest::SpareMarked(expect, ImageSpare(12, 0), 1);
      std::copy(sp.begin(), sp.end(), expect.begin() + 2048);
      EXPECT_EQ(page, expect) << k;
    }
    EXPECT_TRUE(ImageAnswer(*s, 12, 1));

    // The ex-header in blocks 3 and 4 at main byte 2000: partition 1's two
    // blocks at 32 and 40, its last at 108, as table positions.
    for (uint32_t blk : {3u, 4u}) {
      const Bytes p0 = Built(*s, blk, 0, 2), p1 = Built(*s, blk, 1, 2);
      ASSERT_EQ(p0.size(), kPageBytes);
      EXPECT_EQ(LoadLE32(&p0[2000 + 32]), 2u);
      EXPECT_EQ(LoadLE32(&p0[2000 + 40]), 4u);  // block 3 is bad on this socket
      EXPECT_EQ(LoadLE32(&p1[108 - 48]), 4u);
      const Bytes own0 = ImagePage(blk, 0), own1 = ImagePage(blk, 1);
      const Bytes src0 = id == kV306 ? own0 : ImagePage(3, 0), src1 = id == kV306 ? own1 : ImagePage(3, 1);
      EXPECT_EQ(Bytes(p0.begin() + 2000, p0.begin() + 2032), Bytes(src0.begin() + 2000, src0.begin() + 2032));
      EXPECT_EQ(Bytes(p0.begin(), p0.begin() + 2000), Bytes(own0.begin(), own0.begin() + 2000));
      EXPECT_EQ(Bytes(p1.begin(), p1.begin() + 60), Bytes(src1.begin(), src1.begin() + 60));
      EXPECT_EQ(Bytes(p1.begin() + 80, p1.begin() + 2048), Bytes(own1.begin() + 80, own1.begin() + 2048));
    }
    EXPECT_TRUE(ImageAnswer(*s, 3, 2));

    // The boot header's chunk word 24 XORed with the ex-header's words.
    {
      Bytes exh = ImageBytes(3, 0, 2000, 2048);
      const Bytes tail = ImageBytes(3, 1, 0, 80);
      exh.insert(exh.end(), tail.begin(), tail.end());
      StoreLE32(&exh[32], 2);
      StoreLE32(&exh[40], 3);
      StoreLE32(&exh[108], 3);
      uint32_t x = 0;
      for (int w = 0; w < 32; ++w) x ^= LoadLE32(&exh[4 * w]);
      const Bytes page = Built(*s, 1, 0, 0);
      for (int c = 0; c < 8; ++c) EXPECT_EQ(LoadLE32(&page[64 * c + 24]), LoadLE32(&ImagePage(1, 0)[64 * c + 24]) ^ x);
      EXPECT_EQ(LoadLE16(&page[50]), 1u);  // H + 1 = 2, below partition 1: its block
      EXPECT_EQ(LoadLE16(&page[52]), 0u);
    }

    // Space and list pages in partition 2's block; partition 4's table from page 1.
    const qpdtest::Space sp = qpdtest::SpaceRead(Built(*s, 5, 1, 0));
    EXPECT_EQ(sp.count, 2u);
    EXPECT_EQ(std::vector<uint32_t>(sp.rec[0], sp.rec[0] + 3), std::vector<uint32_t>({10, 11, 11}));
    EXPECT_EQ(std::vector<uint32_t>(sp.rec[1], sp.rec[1] + 3), std::vector<uint32_t>({12, 14, 14}));
    const Bytes list = Built(*s, 5, 2, 0);
    EXPECT_EQ(LoadLE32(&list[8]), 0u);  // record 0 carries no value in layout 1
    EXPECT_EQ(LoadLE32(&list[16 + 8]), 10u);
    EXPECT_EQ(LoadLE32(&list[32 + 8]), 12u);
    EXPECT_EQ(Bytes(list.begin() + 44, list.begin() + 48), Bytes({'E', 'N', 'F', 'B'}));
    EXPECT_EQ(LoadLE32(&list[160]), 3u);
    EXPECT_TRUE(ImageAnswer(*s, 8, 0));
    const Bytes table = Built(*s, 8, 1, 0);
    EXPECT_EQ(LoadLE32(&table[0]), 13u);
    EXPECT_EQ(LoadLE32(&table[4]), 14u);
    EXPECT_EQ(LoadLE32(&table[8]), kNone);  // logical 11 is the region's header block
    // A block without a place is written on no socket (not onto the last block).
    ImageWindow w(20, 1);
    const PageAnswer a = PageGet(*s, 20, 0, w.Info());
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(a.data[k], nullptr);
    Released(s);
  }
}

// The FDM 4 pattern page and the FDM 5 mapping-table page code all four
// sectors of the page, in both spare layouts and both releases.
TEST_F(MtkQpd, MarkerPagesCodeEverySector) {
  for (uint32_t id : {kQpd, kV306}) {
    for (int ecc : {1, 2}) {
      SCOPED_TRACE(std::to_string(id) + " ECC version " + std::to_string(ecc));
      Job j = Layout3();
      j.ecc = ecc;
      BadBlockMgr* s = Scheme(id, j);
      ASSERT_NE(s, nullptr) << LastText();
      ASSERT_EQ(PowerUp(*s, {{}, {}, {16}, {}}), 0);
      const Bytes pattern(m_image.begin() + j.mapOffset - kPageBytes, m_image.begin() + j.mapOffset);
      for (int k : {0, 2}) {
        Bytes expect = pattern;
        const uint32_t e = k == 2 ? 13 : 12;
        StoreLE32(&expect[64], e);
        StoreLE32(&expect[320], e);
        const Bytes sp = qpdtest::SpareMarked(expect, Bytes(pattern.begin() + 2048, pattern.end()), ecc, &e);
        std::copy(sp.begin(), sp.end(), expect.begin() + 2048);
        EXPECT_EQ(Built(*s, 20, 0, k), expect) << "pattern page, socket index " << k;
      }
      Released(s);

      j = Layout1();
      j.ecc = ecc;
      s = Scheme(id, j);
      ASSERT_NE(s, nullptr) << LastText();
      ASSERT_EQ(PowerUp(*s, {{}, {40, 41}, {}, {}}), 0);
      for (int k : {0, 1}) {
        Bytes expect = ImagePage(12, 0);
        if (k == 1) {
          StoreLE16(&expect[0], 1);
          StoreLE16(&expect[64 - 16 + 2], 2);
        }
        const Bytes sp = qpdtest::SpareMarked(expect, ImageSpare(12, 0), ecc);
        std::copy(sp.begin(), sp.end(), expect.begin() + 2048);
        EXPECT_EQ(Built(*s, 12, 0, k), expect) << "mapping-table page, socket index " << k;
      }
      Released(s);
    }
  }
}

// The group-0 reserve cursor names the next entry a replacement would
// take: the mapping block may take the entry at the cursor (no data block
// holds it), but none below it.
TEST_F(MtkQpd, Fdm5MappingBlockSearchEndsBelowTheReserveCursor) {
  for (uint32_t id : {kQpd, kV306}) {
    SCOPED_TRACE(id);
    Job j = Layout1();
    qpdtest::ParamsSet(Host(), j);
    m_image = ImageOf(j, 40);
    // One group: data entry 0 (40), reserve entries 1..3 (41, 42, 43).
    qpdtest::RegionWrite(m_image, 11, {1, 1, 4, 1, 0, 1, 0, 64}, {40u << 8, 41u << 8, 42u << 8, 43u << 8});
    Host().ImageSet(m_image);
    BadBlockMgr* s = Build(id, SchemeParams(&Host(), kDev, kBadMax, kDev));
    ASSERT_NE(s, nullptr) << LastText();
    const size_t reports = Host().FailuresGet().size();
    // Socket index 2: the data block replaced by entry 1, the cursor at
    // entry 2, which becomes the mapping block; index 3: the cursor past
    // entry 2, no entry left above it.
    ASSERT_EQ(PowerUp(*s, {{}, {43}, {40, 43}, {40, 41, 43}}), 0);
    EXPECT_EQ(Translate(*s, 13), std::vector<uint32_t>({40, 40, 41, 42}));  // the data block
    const std::vector<uint32_t> mapping = Translate(*s, 12);
    EXPECT_EQ(std::vector<uint32_t>(mapping.begin(), mapping.begin() + 3), std::vector<uint32_t>({43, 42, 42}));
    EXPECT_TRUE(EventLogHas("Found too many bad blocks on DUT1, Can not allocate FS remap block \n"));
    ASSERT_EQ(Host().FailuresGet().size(), reports + 1);
    EXPECT_EQ(Host().FailuresGet().back().ucMask, 8u);
    Released(s);
    Host().RecordsClear();
  }
}

TEST_F(MtkQpd, V306RotatesAMarkedPartitionAndCarriesTheUAndBImages) {
  Job j = Layout1();
  j.parts[2].attr = 0x10;  // a U-Image before the B-Image, the last code
  j.parts[4].attr = 0xC0;  // partition, rotated and with a block table
  BadBlockMgr* s = Scheme(kV306, j);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {}), 0);
  EXPECT_EQ(Translate(*s, 8)[0], 13u);
  EXPECT_EQ(Translate(*s, 9)[0], 14u);
  EXPECT_EQ(Translate(*s, 10)[0], 12u);
  const Bytes space = Built(*s, 5, 1, 0);
  const qpdtest::Space sp = qpdtest::SpaceRead(space);
  EXPECT_EQ(sp.count, 0u);  // 5 - 4 for the B-Image, one less for the U-Image
  EXPECT_EQ(std::vector<uint32_t>(sp.rec[0], sp.rec[0] + 3), std::vector<uint32_t>({10, 11, 11}));
  EXPECT_EQ(std::vector<uint32_t>(sp.rec[1], sp.rec[1] + 3), std::vector<uint32_t>({0, 0, 0}));
  EXPECT_EQ(std::vector<uint32_t>(sp.slot, sp.slot + 4), std::vector<uint32_t>({4, 4, 13, 12}));
  const Bytes list = Built(*s, 5, 2, 0);
  EXPECT_EQ(Bytes(list.begin(), list.begin() + 16), ImageBytes(5, 2, 0, 16));
  EXPECT_EQ(LoadLE32(&list[160]), 1u);
  const Bytes table = Built(*s, 8, 0, 0);  // bit 6 marks a block table
  EXPECT_EQ(LoadLE32(&table[0]), 14u);
  EXPECT_EQ(LoadLE32(&table[4]), 12u);

  // Without a B-Image a U-Image before the last partition is refused; and a
  // B-Image anywhere but last.
  Host().RecordsClear();
  j.parts[4].attr = 0;
  Job b = Layout1();
  b.parts[2].attr = 0x80;
  for (const auto& r : {std::make_pair(j, "U-Image is not the last code image"),
                        std::make_pair(b, "B-Image is not the last code image")}) {
    qpdtest::ParamsSet(Host(), r.first);
    BadBlockMgr* t = Constructed(kV306, SchemeParams(&Host(), kDev, kBadMax, kDev));
    EXPECT_EQ(RunCode([&] { t->Initialize(); }), 553u);
    EXPECT_EQ(LastText(), r.second);
    Released(t);
  }
}

TEST_F(MtkQpd, Fdm5BoundsRegionsRecordsAndTheBlockTableSearch) {
  // More than 255 regions: 256 one-block regions (no header blocks, no data).
  {
    Job j = Layout1();
    j.parts[5] = {11, 300, 0x04, 0};
    qpdtest::ParamsSet(Host(), j);
    Bytes img = ImageOf(j, 320);
    for (uint32_t b = 11; b < 311; ++b) qpdtest::RegionWrite(img, b, {0, 1, 1, 0, 0, 1, 0, 64}, {60u << 8});
    Host().ImageSet(img);
    BadBlockMgr* s = Constructed(kQpd, SchemeParams(&Host(), kDev, kBadMax, kDev));
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
    EXPECT_EQ(LastText(), "Too many FS regions.");
    Released(s);
  }
  // A region header the walk cannot trust.
  {
    Job j = Layout1();
    qpdtest::ParamsSet(Host(), j);
    Bytes img = ImageOf(j, 40);
    StoreLE32(&img[11ull * kBlockBytes + 4], 0);  // no reserve group
    Host().ImageSet(img);
    BadBlockMgr* s = Constructed(kQpd, SchemeParams(&Host(), kDev, kBadMax, kDev));
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
    EXPECT_EQ(LastText(), "FS region header error.");
    Released(s);
  }
  // Remap records for at most the maximum of bad blocks: a region table
  // naming one bad block for two data blocks needs two records, more than
  // a maximum of one holds.
  {
    Job j = Layout1();
    qpdtest::ParamsSet(Host(), j);
    m_image = ImageOf(j, 40);
    qpdtest::RegionWrite(m_image, 11, {1, 2, 6, 2, 0, 2, 0, 64},
                         {40u << 8 | 1, 40u << 8 | 1, 41u << 8 | 1, 42u << 8 | 1, 49u << 8, 50u << 8});
    Host().ImageSet(m_image);
    BadBlockMgr* s = Build(kQpd, SchemeParams(&Host(), kDev, 1, kDev));
    ASSERT_NE(s, nullptr) << LastText();
    Host().FailureAnswerSet(0);
    EXPECT_EQ(PowerUp(*s, {{}, {40}, {}, {}}), 1);
    EXPECT_TRUE(EventLogHas("Found too many bad blocks on DUT3, Can not remap FS block \n"));
    Released(s);
  }
  // A block table without partition 0's last block: the search ends at the
  // device's block count and the socket is refused.
  {
    Job j = Layout1();
    qpdtest::ParamsSet(Host(), j);
    m_image = ImageOf(j, 40);
    const uint64_t x = j.mapOffset + 4 + 4;  // entry 1 names block 1
    StoreLE32(&m_image[x + (x / 2048) * 64], 900);
    Host().ImageSet(m_image);
    BadBlockMgr* s = Build(kQpd, SchemeParams(&Host(), kDev, kBadMax, kDev));
    ASSERT_NE(s, nullptr) << LastText();
    Host().FailureAnswerSet(0);
    EXPECT_EQ(PowerUp(*s, {}), 1);
    EXPECT_TRUE(EventLogHas("Block table has no place for the code partitions on DUT4\n"));
  }
}

}  // namespace
