// "Mirelkor Bad Block Management": the three areas' maps per socket, the
// bad blocks listed per drive, the program range, the system block image
// and its pages, every error text, and a whole job.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bbm/ecc/Rs10ChunkEcc.h"
#include "bbm/skip_ecc/BBMgr_MirelkorY7_Skip.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

// Tests a skip scheme with three areas, starting at blocks 0, 384 and 1024, each with its own map
// and bad-block list. Sizes must run before Scheme, because the area sizes are read while the
// scheme is built; PowerUp then supplies the bad blocks that shape the maps and each socket's
// system block. ParamImage and SystemImage work out the expected system block separately: 16384
// parameter bytes, then eight pages of 2112 bytes with parity. The last test programs and verifies
// four simulated devices.
constexpr uint32_t kMirelkor = 0x76;
constexpr uint32_t kUnmapped = 0xFFFFFFFFu;
const char kBoot[] = "Mirelkor_Skip: Boot and DMSS Size (in blocks)";
const char kData1[] = "Mirelkor_Skip: Data 1 Size (in blocks)";
const char kData2[] = "Mirelkor_Skip: Data 2 Size (in blocks)";
const char kPadding[] = "A bad block (unused) padding sector is being translated.";
const char kExceeds[] = "Device Block in block map exceeds device FS start.";

void Le32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

// The parameter image from its table, with the listed bad blocks per drive.
std::vector<uint8_t> ParamImage(const std::vector<std::vector<uint32_t>>& perDrive) {
  // Needs a list for each of the three drives, since the loop indexes 0 to 2. Bytes not written
  // below stay 0xFF.
  std::vector<uint8_t> p(16384, 0xFF);
  const char ver[] = "DUVFS_SYS_FAT_100S";
  std::memcpy(p.data(), ver, sizeof ver);
  std::memcpy(p.data() + 15872, ver, sizeof ver);
  Le32(p, 512, 3);
  Le32(p, 516, 13);
  Le32(p, 520, 11);
  // The second and third values count 16 to a block: 16 + 6128 = 6144 = 384 * 16 is where the
  // second row starts, and 6144 + 10240 = 16384 = 1024 * 16 is where the third does.
  const uint32_t desc[3][3] = {{0x00010001, 16, 6128}, {0x00010001, 6144, 10240}, {0x00010001, 16384, 16384}};
  const size_t descAt[3] = {528, 692, 856};
  for (int d = 0; d < 3; ++d) {
    for (int k = 0; k < 3; ++k) Le32(p, descAt[d] + 4 * k, desc[d][k]);
    // A drive owns 2048 bytes: tag, count at 8, list from 12, and the tag again in the last 8.
    // Blocks are listed times 16, so block 5 is stored as 80 = 0x50. The list has room for (4600 -
    // 2572) / 4 = 507 entries before it meets the closing tag.
    std::memcpy(p.data() + 2560 + 2048 * d, "DUVFS1S0", 8);
    Le32(p, 2568 + 2048 * d, static_cast<uint32_t>(perDrive[d].size()));
    for (size_t k = 0; k < perDrive[d].size(); ++k) Le32(p, 2572 + 2048 * d + 4 * k, perDrive[d][k] * 16);
    std::memcpy(p.data() + 4600 + 2048 * d, "DUVFS1S0", 8);
  }
  return p;
}

// The eight pages from a parameter image: per chunk the 512 bytes, the four
// moved bytes on pages 0 and 1, each 4-byte group reversed, then parity.
std::vector<uint8_t> SystemImage(const std::vector<uint8_t>& param) {
  Rs10ChunkEcc rs;
  std::vector<uint8_t> img(8 * 2112);
  for (int i = 0; i < 8; ++i)
    for (int c = 0; c < 4; ++c) {
      std::vector<uint8_t> in(528, 0xFF);
      std::memcpy(in.data(), param.data() + 2048 * i + 512 * c, 512);
      // Bytes 2048 to 2051 of the first two device pages must stay erased. They are bytes 464 to
      // 467 of chunk 3, as 3 * 528 + 464 = 2048, and would carry parameter bytes from 1536 + 464 =
      // 2000 on. Those four move to byte 512 of chunk 0 and 0xFF takes their place.
      if (i < 2 && c == 0) std::memcpy(in.data() + 512, param.data() + 2048 * i + 2000, 4);
      if (i < 2 && c == 3) std::memset(in.data() + 464, 0xFF, 4);
      uint8_t* out = img.data() + 2112 * i + 528 * c;
      // Reverses within groups of four: out[0] takes in[3], out[6] takes in[5].
      for (int k = 0; k < 520; ++k) out[k] = in[(k & ~3) + 3 - (k & 3)];
      std::vector<uint8_t> full(528);
      // Parity is computed over the unreversed bytes, after the move above, and its 8 bytes are
      // stored without reversal.
      rs.ecc_gen_ecc(in.data(), full.data());
      std::memcpy(out + 520, full.data() + 520, 8);
    }
  return img;
}

class Mirelkor : public SchemeJob {
 protected:
  void Sizes(uint32_t boot, uint32_t d1, uint32_t d2) {
    Host().ParamSet(kBoot, boot);
    Host().ParamSet(kData1, d1);
    Host().ParamSet(kData2, d2);
  }
  BBMgr_MirelkorY7_Skip* Scheme(BadBlockMgr::BB_SCHEME_PARAMS p) {
    // Selects the whole device before each Build, because building the scheme cuts the program
    // range and the cuts of an earlier scheme in the same test would otherwise remain.
    Host().Ranges().SelectRange(RANGE_PROGRAM, 0, kDevBlocks, true);
    Host().Ranges().Commit();
    return static_cast<BBMgr_MirelkorY7_Skip*>(Build(kMirelkor, p));
  }
  BBMgr_MirelkorY7_Skip* Scheme() { return Scheme(SchemeParams(&Host())); }
  // The physical block of `logical` on each socket, kUnmapped where the
  // translation raised the padding error.
  std::vector<uint32_t> PhysOrUnmapped(BadBlockMgr& s, uint32_t logical) {
    uint32_t phys[4] = {logical, logical, logical, logical};
    if (Host().Run([&] { s.BlockNumTranslate(logical, phys); })) return std::vector<uint32_t>(phys, phys + 4);
    // Keeps a different error from passing as an unmapped block.
    EXPECT_EQ(LastText(), kPadding);
    return std::vector<uint32_t>(4, kUnmapped);
  }
  // Deletes the newest first and empties the list, so that a table loop can build its next scheme
  // and no entry is deleted twice.
  void ReleaseAll() {
    for (auto it = m_built.rbegin(); it != m_built.rend(); ++it) (*it)->DeleteObj();
    m_built.clear();
  }
};

// Logical blocks 0 to 99, 384 to 583 and 1024 to 4055 are mapped; the third map runs on past its
// size of 300. Bad block 5 moves socket 1's logical 99 to 100 but leaves 384 alone. Socket 2 fills
// its boot area from blocks 0 to 99, so bad block 200 shifts nothing and is missing from its list.
TEST_F(Mirelkor, EachAreaSkipsItsOwnBadBlocksAndListsThemPerDrive) {
  Sizes(100, 200, 300);
  BBMgr_MirelkorY7_Skip* s = Scheme();
  ASSERT_NE(s, nullptr) << LastText();
  // One socket each: none; 5; 200 (in the unmapped tail of the boot area)
  // and 400; 384 and 1024.
  ASSERT_EQ(PowerUp(*s, {{}, {5}, {200, 400}, {384, 1024}}), 0);
  struct Row {
    uint32_t logical;
    std::vector<uint32_t> phys;
  } rows[] = {
      {0, {0, 0, 0, 0}},
      {4, {4, 4, 4, 4}},
      {5, {5, 6, 5, 5}},
      {99, {99, 100, 99, 99}},
      {384, {384, 384, 384, 385}},
      {399, {399, 399, 399, 400}},
      {400, {400, 400, 401, 401}},
      {583, {583, 583, 584, 584}},
      {1024, {1024, 1024, 1024, 1025}},
      {4055, {4055, 4055, 4055, 4056}},
  };
  for (const Row& r : rows) EXPECT_EQ(PhysOrUnmapped(*s, r.logical), r.phys) << "logical " << r.logical;
  for (uint32_t logical : {100u, 383u, 584u, 1023u, 4056u})
    EXPECT_EQ(PhysOrUnmapped(*s, logical), std::vector<uint32_t>(4, kUnmapped)) << "logical " << logical;

  const std::vector<std::vector<uint32_t>> drives[4] = {
      {{}, {}, {}}, {{5}, {}, {}}, {{}, {400}, {}}, {{}, {384}, {1024}}};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const std::vector<uint8_t> param = ParamImage(drives[k]);
    ASSERT_NE(s->SysParamGet(k), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(s->SysParamGet(k), s->SysParamGet(k) + 16384), param);
    EXPECT_EQ(std::vector<uint8_t>(s->SysImageGet(k), s->SysImageGet(k) + 8 * 2112), SystemImage(param));
  }
  EXPECT_EQ(std::vector<uint8_t>(s->SysParamGet(1) + 2568, s->SysParamGet(1) + 2576),
            (std::vector<uint8_t>{1, 0, 0, 0, 0x50, 0, 0, 0}));
  // The factory-mark bytes of the first two pages stay erased; the version
  // reaches the device most significant byte of each word first.
  for (uint32_t page : {0u, 1u})
    EXPECT_EQ(std::vector<uint8_t>(s->SysImageGet(0) + 2112 * page + 2048, s->SysImageGet(0) + 2112 * page + 2052),
              std::vector<uint8_t>(4, 0xFF));
  EXPECT_EQ(std::vector<uint8_t>(s->SysImageGet(0), s->SysImageGet(0) + 4),
            (std::vector<uint8_t>{'F', 'V', 'U', 'D'}));
  EXPECT_EQ(Released(s), "BBMgr_MirelkorY7_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), 0u);
}

TEST_F(Mirelkor, OnlyTheAreasSizesAndBlock0StayInTheProgramRange) {
  Sizes(100, 200, 300);
  ose::DebugClear();
  ASSERT_NE(Scheme(), nullptr) << LastText();
  EXPECT_NE(ose::DebugText().find("Initialize Function Out\n"), std::string::npos);
  for (uint32_t b = 0; b < kDevBlocks; ++b) {
    // A cut begins at the area's start plus its size: 100, 384 + 200 = 584 and 1024 + 300 = 1324.
    // The first two reach to the next area, the third ends at 2046, so blocks from 2047 up stay
    // selected.
    const bool cut = (b >= 100 && b <= 383) || (b >= 584 && b <= 1023) || (b >= 1324 && b <= 2046);
    EXPECT_EQ(Host().Ranges().Committed(RANGE_PROGRAM, b), !cut) << "block " << b;
  }
}

// An empty bad list marks a row refused while building; the others fail in PowerUp. A size may
// fill its area exactly, but then one bad block is too many: with block 300 bad, logical 383 of
// the boot area would need block 384, where data 1 starts.
TEST_F(Mirelkor, ParametersAndMapsOutsideTheirAreasAreRefused) {
  struct Row {
    const char* what;
    uint32_t boot, d1, d2;
    const char* removed;
    std::vector<std::vector<uint32_t>> bad;
    uint32_t code;
    std::string text;
  } rows[] = {
      {"boot size missing", 10, 10, 10, kBoot, {}, 553, std::string("Missing parameter: ") + kBoot},
      {"data 1 size missing", 10, 10, 10, kData1, {}, 553, std::string("Missing parameter: ") + kData1},
      {"data 2 size missing", 10, 10, 10, kData2, {}, 553, std::string("Missing parameter: ") + kData2},
      {"boot 385", 385, 10, 10, nullptr, {}, 553, "Too many bytes in Boot and DMSS Code"},
      {"data 1 641", 10, 641, 10, nullptr, {}, 553, "Data 1 Size too large"},
      {"data 2 1024", 10, 10, 1024, nullptr, {}, 553, "Data 2 Size too large"},
      {"boot 384 with a bad block in it", 384, 10, 10, nullptr, {{}, {}, {300}}, 553, kExceeds},
      {"data 1 640 with a bad block in it", 10, 640, 10, nullptr, {{1000}}, 553, kExceeds},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Setting all three sizes also brings back the parameter that the previous round removed.
    Sizes(r.boot, r.d1, r.d2);
    if (r.removed) Host().ParamRemove(r.removed);
    BBMgr_MirelkorY7_Skip* s = Scheme();
    if (r.bad.empty()) {
      EXPECT_EQ(s, nullptr);
    } else {
      ASSERT_NE(s, nullptr) << LastText();
      EXPECT_EQ(PowerUp(*s, r.bad), -1);
    }
    EXPECT_EQ(Host().LastError()->Code(), r.code);
    EXPECT_EQ(LastText(), r.text);
    ReleaseAll();
  }
  // The limits themselves are accepted.
  Sizes(384, 640, 1023);
  BBMgr_MirelkorY7_Skip* s = Scheme();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(PowerUp(*s, {}), 0);
}

// Covers a block behind the boot size, an area of size 0, where even logical 0 has no block, and
// 4056, the first one after the third map.
TEST_F(Mirelkor, AnUnmappedBlockIsNeverTranslated) {
  struct Row {
    uint32_t boot;
    uint32_t logical;
  } rows[] = {{100, 200}, {0, 0}, {100, 4056}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.logical);
    Sizes(r.boot, 10, 10);
    BBMgr_MirelkorY7_Skip* s = Scheme();
    ASSERT_NE(s, nullptr) << LastText();
    ASSERT_EQ(PowerUp(*s, {}), 0);
    uint32_t phys[4] = {};
    EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(r.logical, phys); }), 553u);
    EXPECT_EQ(LastText(), kPadding);
    ReleaseAll();
  }
  // Past the device: a range error, not a read past the map.
  Sizes(10, 10, 10);
  BBMgr_MirelkorY7_Skip* s = Scheme();
  ASSERT_NE(s, nullptr);
  uint32_t phys[4] = {};
  EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(kDevBlocks, phys); }), 40u);
}

TEST_F(Mirelkor, TheFirstEightPagesOfBlock0AreEachSocketsSystemBlock) {
  Sizes(10, 10, 10);
  BBMgr_MirelkorY7_Skip* s = Scheme();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{3}, {}, {}, {7}}), 0);
  ImageWindow img(0, 2);
  for (uint32_t page = 0; page < 9; ++page) {
    SCOPED_TRACE(page);
    ose::DebugClear();
    PageAnswer a = PageGet(*s, 0, page, img.Info());
    ASSERT_TRUE(a.ran) << LastText();
    const std::string text = ose::DebugText();
    char line[80];
    std::snprintf(line, sizeof line, "PageDataGet Function Out BlockNum = 0, PageNum = %u\n", page);
    EXPECT_EQ(text.rfind(line, 0), 0u) << text.substr(0, 80);
    if (page == 8) {
      EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
      EXPECT_EQ(a.data[0], img.Page(0, 8));
      continue;
    }
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    // Compares addresses, not bytes: the scheme hands out its own memory, one system image per
    // socket.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(a.data[k], s->SysImageGet(k) + 2112 * page);
    if (page == 0) {
      // A dump row covers 16 bytes, so a page of 2112 ends with the row at 0x830 = 2096 and must
      // have none at 0x840. The bytes 46 56 55 44 are the reversed start of the version text.
      EXPECT_NE(text.find("\n\n\n SKT num = 4\n\n00000000 :46 56 55 44 "), std::string::npos);
      EXPECT_NE(text.find("\n00000830 :"), std::string::npos);
      EXPECT_EQ(text.find("\n00000840 :"), std::string::npos);
    }
  }
  // The bad-block lists start at parameter byte 2560, which is in page 1, so two pages suffice to
  // show the difference.
  EXPECT_NE(std::vector<uint8_t>(s->SysImageGet(0), s->SysImageGet(0) + 2112 * 2),
            std::vector<uint8_t>(s->SysImageGet(1), s->SysImageGet(1) + 2112 * 2))
      << "socket index 0 lists its bad block 3";
}

TEST(MirelkorJob, ProgramsTheSystemBlockAndTheBootAreaAndVerifiesThem) {
  std::vector<uint8_t> image(12 * 64 * 2112, 0xFF);
  // Fills block b with b + 1, so that a byte read back names the logical block it came from.
  for (size_t p = 0; p < 12 * 64; ++p) std::memset(image.data() + p * 2112, static_cast<int>(p / 64 + 1), 2048);
  testjob::StdNandJob job(sim::SimWorldConfig()
                              .Param("Bad block handling type", kMirelkor)
                              .Param(kBoot, 10)
                              .Param(kData1, 10)
                              .Param(kData2, 10)
                              .FactoryBad(2, {3})
                              .Image(image));
  ASSERT_TRUE(job.Start());
  using Op = sim::SimHost::ImageOperation;
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0);
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const std::vector<uint8_t> sys = SystemImage(ParamImage(s == 2 ? std::vector<std::vector<uint32_t>>{{3}, {}, {}}
                                                                   : std::vector<std::vector<uint32_t>>{{}, {}, {}}));
    for (uint32_t page = 0; page < 8; ++page)
      EXPECT_EQ(job.Dev(s).PageGet(0, page), std::vector<uint8_t>(sys.begin() + 2112 * page, sys.begin() + 2112 * (page + 1)))
          << "page " << page;
    EXPECT_EQ(job.Dev(s).PageGet(0, 8)[0], 1) << "the rest of block 0 is the image's";
    // Bad block 3 on socket 2 moves logical 3 to block 4, whose first byte is then 3 + 1 = 4.
    // Logical 10 is the first past the boot size of 10, so block 10, or 11 on socket 2, stays
    // erased although the image has data for it.
    EXPECT_EQ(job.Dev(s).PageGet(s == 2 ? 4 : 3, 0)[0], 4) << "logical block 3";
    EXPECT_EQ(job.Dev(s).PageGet(s == 2 ? 11 : 10, 0)[0], 0xFF) << "logical block 10 is cut";
  }
  // The image holds the value 1 where the system block was programmed, so this can pass only if
  // those eight pages are not compared with the image.
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0);
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace
