// "Gallovar": the reserved area of 20 blocks per 1024 below the last two
// blocks, replacements on devices whose bad blocks leave the area alone,
// nearly use it up and use it up, the 16-bit information page read back
// from its layout with its Hamming code, bad table blocks, larger pages of
// pairs and the layout errors; and a whole job.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/bbm/rba/RbaPageReader.h"
#include "tests/bbm/rba/RelocationJob.h"
#include "tests/bbm/shared/HammingReference.h"
#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

constexpr uint32_t kGallovarId = 0xDA;
// 4096 blocks hold four times 1024, so the area has 80 blocks; with the two table blocks above it,
// it starts at 4096 - 2 - 80 = 4014 and ends at 4093.
constexpr uint32_t kRbaStart = 4014;
using Bytes = std::vector<uint8_t>;
using Lists = std::vector<std::vector<uint32_t>>;

class Gallovar : public SchemeJob {
 protected:
  // The image is as long as the device, so that it includes the two table blocks at the top. The
  // bad block limit can be raised for tests that use more blocks than the default allows.
  BadBlockMgr* Make(uint32_t badMax = kBadMax, uint32_t devBlocks = kDevBlocks) {
    return Build(kGallovarId, SchemeParams(&Host(), devBlocks, badMax, devBlocks));
  }
  Bytes InfoPage(BadBlockMgr& s, uint32_t table, int socket) {
    // The window covers just the table block asked for, and its page 0 is the information page.
    // The caller gets an empty result if the call failed.
    ImageWindow w(table, 1);
    PageAnswer a = PageGet(s, table, 0, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    if (!a.ran || !a.data[socket]) return {};
    return Bytes(a.data[socket], a.data[socket] + kPageBytes);
  }
  size_t FailuresNow() { return Host().FailuresGet().size(); }
};

TEST_F(Gallovar, LayoutAndRange) {
  // Selecting everything first shows which blocks the scheme takes out of the range.
  Host().Ranges().SelectRange(RANGE_PROGRAM, 0, kDevBlocks, true);
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Device Total Blocks=4096, Reserved Area Blocks = 80"));
  EXPECT_TRUE(EventLogHas("User Block Start=0"));
  EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks);
  EXPECT_EQ(s->NumBlocksReadGet(), kDevBlocks);
  // Block 4013 is the last one below the area. The tables above the area stay selected, because
  // they are programmed like the image.
  for (uint32_t b : {4013u, 4094u, 4095u}) EXPECT_TRUE(Host().RangeUnitSelected(RANGE_PROGRAM, b)) << b;
  for (uint32_t b : {kRbaStart, 4093u}) EXPECT_FALSE(Host().RangeUnitSelected(RANGE_PROGRAM, b)) << b;
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  // The table blocks have fixed places and translate to themselves.
  EXPECT_EQ(Translate(*s, 4094), (std::vector<uint32_t>(4, 4094)));
  EXPECT_EQ(Translate(*s, 4095), (std::vector<uint32_t>(4, 4095)));
}

// A replacement of 0 marks a bad block of the area itself: it is listed in the page and counted,
// but not replaced.
struct MapRow {
  const char* what;
  std::vector<uint32_t> bad;
  std::vector<rbapage::Pair> pairs;
  uint32_t count;
};

TEST_F(Gallovar, ReplacementsMapAndPage) {
  std::vector<rbapage::Pair> nearly;
  // Replacements count down from 4093, so block b gets 4094 - b, and block 79 gets 4015. Block
  // 4014, the lowest of the area, is not handed out, which leaves 79 usable blocks out of 80.
  for (uint32_t b = 1; b <= 79; ++b) nearly.push_back({b, 4094 - b});
  const std::vector<MapRow> rows = {
      {"no bad blocks", {}, {}, 0},
      {"one user block", {7}, {{7, 4093}}, 1},
      {"a bad area block is passed over and paired with no replacement",
       {7, 8, 4093},
       {{7, 4092}, {8, 4091}, {4093, 0}},
       3},
      {"the area nearly used up", Blocks(1, 79), nearly, 79},
  };
  for (const MapRow& r : rows) {
    SCOPED_TRACE(r.what);
    Host().RecordsClear();
    BadBlockMgr* s = Make(200);
    ASSERT_NE(s, nullptr) << LastText();
    const size_t before = FailuresNow();
    ASSERT_EQ(PowerUp(*s, {{}, r.bad, {}, {}}), 0);
    EXPECT_EQ(FailuresNow(), before);
    // Both table blocks have to carry the same page.
    for (uint32_t table : {4094u, 4095u}) {
      const Bytes page = InfoPage(*s, table, 1);
      ASSERT_EQ(page.size(), kPageBytes);
      const rbapage::Read got = rbapage::FormB(page);
      EXPECT_EQ(got.signature, 0x817Eu);
      EXPECT_EQ(got.count, r.count);
      EXPECT_EQ(got.pairs, r.pairs);
      // Everything past the pairs is 0xFF; the spare holds only the code.
      for (size_t i = 4 + 4 * r.pairs.size(); i < 2048; ++i) ASSERT_EQ(page[i], 0xFF) << i;
      Bytes spare(64, 0xFF);
      // Here all pairs fit in the first sector, so there is one code, in spare bytes 6 to 8; the
      // sectors behind it get none. Even an empty list has this code.
      const Bytes code = hamref::SmartMediaInverted(page.data());
      std::copy(code.begin(), code.end(), spare.begin() + 6);
      EXPECT_EQ(Bytes(page.begin() + 2048, page.end()), spare);
    }
    std::vector<rbapage::Pair> replaced;
    // Pairs without a replacement are left out, since 0 lies outside the bounds checked next.
    for (const rbapage::Pair& p : r.pairs)
      if (p.replace) replaced.push_back(p);
    rbapage::PairsSound(replaced, r.bad, kRbaStart + 1, 4093);
    for (const rbapage::Pair& p : replaced) EXPECT_EQ(Translate(*s, p.bad)[1], p.replace) << p.bad;
    EXPECT_EQ(Translate(*s, 4093)[1], 4093u);  // an area block without a replacement stays
    EXPECT_EQ(Translate(*s, 3000)[1], 3000u);
    Released(s);
  }
}

TEST_F(Gallovar, AUsedUpAreaRefusesTheSocket) {
  for (uint8_t answer : {1, 0}) {
    SCOPED_TRACE(answer);
    Host().RecordsClear();
    Host().FailureAnswerSet(answer);
    BadBlockMgr* s = Make(200);
    ASSERT_NE(s, nullptr) << LastText();
    const size_t before = FailuresNow();
    // With 80 bad blocks and 79 usable replacements, block 80 is left over. Socket 0 is DUT4 in
    // the log.
    EXPECT_EQ(PowerUp(*s, {Blocks(1, 80), {}, {}, {}}), answer ? 0 : 1);
    EXPECT_TRUE(EventLogHas("Reserved block area used up on DUT4, 1 bad blocks without replacement \n"));
    EXPECT_EQ(FailuresNow(), before + 1);
    // The leftover block stays where it is, and the 79 replacements already given remain in force
    // with either answer.
    EXPECT_EQ(Translate(*s, 80)[0], 80u);
    EXPECT_EQ(Translate(*s, 79)[0], 4015u);
    Released(s);
  }
}

TEST_F(Gallovar, ABadTableBlockIsReportedWithItsNumber) {
  for (uint8_t answer : {1, 0}) {
    SCOPED_TRACE(answer);
    Host().RecordsClear();
    Host().FailureAnswerSet(answer);
    BadBlockMgr* s = Make();
    ASSERT_NE(s, nullptr) << LastText();
    const size_t before = FailuresNow();
    // The tables cannot move, so a bad block among them is a failure and not a case for a
    // replacement. Going on leaves 4095 mapped to itself.
    EXPECT_EQ(PowerUp(*s, {{}, {}, {4095}, {}}), answer ? 0 : 1);
    EXPECT_TRUE(EventLogHas("Not enough blocks for bad block table area 4095 on DUT2 \n"));
    EXPECT_EQ(FailuresNow(), before + 1);
    EXPECT_EQ(Translate(*s, 4095)[2], 4095u);
    Released(s);
  }
}

TEST_F(Gallovar, PairsPastTheFirstSectorCarryTheirOwnCode) {
  // 8192 blocks: a reserve of 160, so 130 pairs reach into the second sector.
  BadBlockMgr* s = Make(200, 8192);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {Blocks(1, 130), {}, {}, {}}), 0);
  // The tables are the last two blocks here too: 8190 and 8191.
  const Bytes page = InfoPage(*s, 8190, 0);
  ASSERT_EQ(page.size(), kPageBytes);
  EXPECT_EQ(rbapage::FormB(page).pairs.size(), 130u);
  Bytes spare(64, 0xFF);
  // The first sector has room for (512 - 4) / 4 = 127 pairs, so three of the 130 are in the
  // second. Its code takes the same place in the second 16-byte slot.
  for (int k = 0; k < 2; ++k) {
    const Bytes code = hamref::SmartMediaInverted(page.data() + 512 * k);
    std::copy(code.begin(), code.end(), spare.begin() + 16 * k + 6);
  }
  EXPECT_EQ(Bytes(page.begin() + 2048, page.end()), spare);
}

TEST_F(Gallovar, InitializeErrors) {
  struct Row {
    const char* what;
    uint32_t devBlocks, imgBlocks;
    const char* text;
    uint16_t line;
  };
  // The first row is one block too long. A device of 2 blocks is filled by the two tables, and one
  // of 1 block cannot even hold them, which is reported as a different error.
  const std::vector<Row> rows = {
      {"image beyond the device", kDevBlocks, kDevBlocks + 1, "Image blks exceed device blks", 256},
      {"no room for the area", 2, 2, "UBA start block is in RBA area.", 266},
      {"tables past the device", 1, 1, "RBA area exceeds device size.", 262},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    BadBlockMgr* s = Constructed(kGallovarId, SchemeParams(&Host(), r.devBlocks, kBadMax, r.imgBlocks));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), static_cast<uint32_t>(ERR_ALG));
    EXPECT_EQ(LastText(), r.text);
    EXPECT_EQ(Host().LastError()->Line(), r.line);
    // Both destructors run after a failed Initialize as well, and no memory may be left behind.
    EXPECT_EQ(Released(s), "BBMgrGallovar: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(Host().MemLiveCount(), 0u);
  }
}

// ---- A whole job ----

TEST(GallovarJob, RelocatedBlocksHoldTheirImageBlocks) {
  const Bytes image = schemejob::PatternedImage(6, 17);
  // On device 2 the top block of the area is bad, so block 1 has to pass over 4093 and take 4092.
  const Lists bad = {{2}, {}, {1, 4093}, {3, 4}};
  relocationjob::ExpectImageAtHomes(
      schemejob::World(kGallovarId, bad, image), image,
      {{0, 1, 4093, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, {0, 4092, 2, 3, 4, 5}, {0, 1, 2, 4093, 4092, 5}}, {0, 9},
      [&](testjob::StdNandJob& job) {
        // Looks at both table blocks of each device as programmed. The count of 2 on device 2
        // includes 4093, which has no replacement.
        for (int s = 0; s < 4; ++s)
          for (uint32_t b : {4094u, 4095u}) {
            const Bytes page = job.Dev(s).PageGet(b, 0);
            const rbapage::Read r = rbapage::FormB(page);
            EXPECT_EQ(r.signature, 0x817Eu);
            EXPECT_EQ(r.count, s == 2 ? 2u : bad[s].size()) << s;
            EXPECT_EQ(Bytes(page.begin() + 2054, page.begin() + 2057), hamref::SmartMediaInverted(page.data()));
          }
      });
}

}  // namespace
