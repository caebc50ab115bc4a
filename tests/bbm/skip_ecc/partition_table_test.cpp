// "Skip in Partitions with Table": pair-by-pair maps of the three areas,
// the pair counters, the table pages patched per socket with their BCH
// parity, and the 13-byte BCH code itself against a long division.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bbm/skip_ecc/BBMgr_Skip_Partition_Table.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

// Checks a scheme that maps logical to physical blocks two at a time, so that one bad block takes
// its partner out of use, and that writes the resulting map into table pages separately for each
// socket. The parity routine is first compared with a slow polynomial division built here from the
// generator; the page tests then use that same division for their expected bytes. Tests that look
// at mappings, counters or pages build the scheme and power it up with four lists of bad blocks,
// one per socket index, before reading anything back.
constexpr uint32_t kTableId = 0xB7;

// ---- The code, from its definition ----

// The generator with its x^104 term, coefficient of x^d at index d.
std::vector<int> Generator() {
  const uint8_t bytes[13] = {0x15, 0xF9, 0x14, 0xE0, 0x7B, 0x0C, 0x13, 0x87, 0x41, 0xC5, 0xC4, 0xFB, 0x23};
  std::vector<int> g(105, 0);
  g[104] = 1;
  for (int d = 103; d >= 0; --d) {
    // Bit 7 of bytes[0] is x^103 and bit 0 of bytes[12] is x^0. For d = 100, idx is 0 and bit is
    // 4, which is set in 0x15, so the generator has an x^100 term.
    const int idx = (103 - d) / 8;   // most significant first
    const int bit = 7 - (103 - d) % 8;
    g[d] = (bytes[idx] >> bit) & 1;
  }
  return g;
}

// m(x) x^104 mod g(x) by long division over the message's coefficients,
// the stream as defined: bytes 1, 0, 3, 2, ..., 511, 510, then 514, 513,
// 512; bit 0 of each byte first; the first bit the highest degree.
std::vector<uint8_t> ReferenceParity(const std::vector<uint8_t>& d) {
  std::vector<int> stream;
  auto bits = [&](uint8_t v) {
    for (int b = 0; b < 8; ++b) stream.push_back((v >> b) & 1);
  };
  for (size_t i = 0; i < 512; i += 2) {
    bits(d[i + 1]);
    bits(d[i]);
  }
  for (int i : {514, 513, 512}) bits(d[i]);
  // 515 bytes give 4120 stream bits, so deg is 4223: bit 0 of byte 1 lands on x^4223 and the last
  // bit, bit 7 of byte 512, on x^104. The 104 places below stay zero for the remainder.
  const size_t deg = stream.size() - 1 + 104;
  std::vector<int> poly(deg + 1, 0);
  for (size_t i = 0; i < stream.size(); ++i) poly[deg - i] = stream[i];
  const std::vector<int> g = Generator();
  // Going from the highest degree down, each XOR with the generator clears poly[top], because
  // g[104] is 1, and otherwise changes only lower terms. Stopping at 104 leaves the remainder in
  // poly[0] to poly[103] and keeps the index top - 104 from wrapping.
  for (size_t top = deg; top >= 104; --top)
    if (poly[top])
      for (size_t k = 0; k <= 104; ++k) poly[top - 104 + k] ^= g[k];
  std::vector<uint8_t> out(13, 0);
  // The remainder is packed with x^0 in bit 0 of byte 0 and x^103 in bit 7 of byte 12, the reverse
  // of the byte order in Generator().
  for (int k = 0; k < 104; ++k)
    if (poly[k]) out[k / 8] |= static_cast<uint8_t>(1u << (k % 8));
  return out;
}

std::vector<uint8_t> Parity(const std::vector<uint8_t>& d) {
  // The buffer starts as 0xAA rather than zero, so a parity byte the routine failed to write would
  // show up even for the all-zero message.
  std::vector<uint8_t> p(13, 0xAA);
  BBMgr_Skip_Partition_Table::Ecc_13B_BCH(d.data(), p.data(), 515);
  return p;
}

TEST(Ecc13BBch, KnownVectorsAndLongDivision) {
  // A plain remainder of zero is zero; an initial value or a final inversion in the routine would
  // break this line.
  EXPECT_EQ(Parity(std::vector<uint8_t>(515, 0x00)), std::vector<uint8_t>(13, 0x00));
  // This constant does not go through ReferenceParity, so it also holds the routine to a value
  // that a mistake in the model could not shift.
  EXPECT_EQ(Parity(std::vector<uint8_t>(515, 0xFF)),
            (std::vector<uint8_t>{0xC5, 0x27, 0xB4, 0xB1, 0xFF, 0xF9, 0xD5, 0xAA, 0x7B, 0xF6, 0xF9, 0x83, 0x43}));
  // Each row sets a single message bit. The remainder is linear over XOR, so single bits show
  // directly whether a byte or bit is taken in the wrong order; the rows cover both ends of the
  // stream, the swapped byte pairs and the spare bytes.
  struct Row {
    const char* what;
    size_t byte;
    int bit;
  } rows[] = {{"x^104", 512, 7}, {"x^111", 512, 0}, {"first stream bit", 1, 0}, {"byte 0", 0, 7},
              {"spare byte 514", 514, 3}, {"byte 511", 511, 5}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<uint8_t> d(515, 0);
    d[r.byte] = static_cast<uint8_t>(1u << r.bit);
    EXPECT_EQ(Parity(d), ReferenceParity(d));
  }
  // x^104 mod g is g without its top term: the generator's bytes, least
  // significant byte first.
  std::vector<uint8_t> d(515, 0);
  d[512] = 0x80;
  EXPECT_EQ(Parity(d), (std::vector<uint8_t>{0x23, 0xFB, 0xC4, 0xC5, 0x41, 0x87, 0x13, 0x0C, 0x7B, 0xE0, 0x14, 0xF9,
                                             0x15}));
  for (uint32_t seed : {1u, 7u, 99u}) {
    std::vector<uint8_t> r(515);
    uint32_t x = seed;
    // The state wraps modulo 2^32 and each byte is taken from bits 16 to 23, so a seed gives the
    // same data on every run.
    for (uint8_t& b : r) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
    const std::vector<uint8_t> copy = r;
    EXPECT_EQ(Parity(r), ReferenceParity(r)) << seed;
    EXPECT_EQ(r, copy) << "the data stay as they were";
  }
}

// ---- The scheme ----

// The 515 bytes under the parity of sector `sec` of a 4096 + 128 page.
std::vector<uint8_t> SectorData(const uint8_t* page, uint32_t sec) {
  std::vector<uint8_t> d(515);
  std::copy(page + 512 * sec, page + 512 * sec + 512, d.begin());
  // Each sector owns 16 spare bytes: the first 3 are covered by the parity and the other 13 hold
  // it. Sector 2, for instance, has its covered bytes at 4128 to 4130 and its parity at 4131 to
  // 4143.
  std::copy(page + 4096 + 16 * sec, page + 4096 + 16 * sec + 3, d.begin() + 512);
  return d;
}

// A target-sized geometry: 128 pages of 4096 + 128 bytes.
constexpr uint32_t kBigPages = 128;
constexpr uint32_t kBigPageBytes = 4096 + 128;

class PartitionTable : public SchemeJob {
 protected:
  // Only the page geometry changes with big; the device's block count stays as SchemeParams gives
  // it, so block numbers mean the same in both forms.
  BadBlockMgr* Make(bool big = false) {
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    if (big) {
      p.pages_per_blk = kBigPages;
      p.page_size = 4096;
      p.spare_sz = 128;
    }
    return Build(kTableId, p);
  }
  // Selector 0 reads the good blocks, 1 the blocks lost to bad pairs and any other value the free
  // pairs. The first two count blocks while the last counts pairs.
  uint32_t Member(BadBlockMgr& s, int which, int socket) {
    struct Open : BBMgr_Skip_Partition_Table {
      using BBMgr_Skip_Partition_Table::m_dwBadPairBlocks;
      using BBMgr_Skip_Partition_Table::m_dwFreePairs;
      using BBMgr_Skip_Partition_Table::m_dwGoodBlocks;
    };
    auto& o = static_cast<Open&>(static_cast<BBMgr_Skip_Partition_Table&>(s));
    return which == 0 ? o.m_dwGoodBlocks[socket] : which == 1 ? o.m_dwBadPairBlocks[socket] : o.m_dwFreePairs[socket];
  }
};

TEST_F(PartitionTable, RegistersReadsItsParametersAndLeavesTheBootAreaOut) {
  // With the parameters absent the scheme falls back to its defaults, and those are what the
  // logged numbers below describe.
  for (const char* n : {"SPWT:Table Partition Start Block", "SPWT:Table Partition Block Number",
                        "SPWT:Data Partition Start Block", "SPWT:Free Block Numer"})
    Host().ParamRemove(n);
  Host().RecordsClear();
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = Skip in Partitions with Table"));
  EXPECT_TRUE(EventLogHas("Partition 0 nStart Block = 0x0, Length = 0x0, Free Block Num = 0xD0, Data Start block = "
                          "0x70\n"));
  EXPECT_TRUE(EventLogHas("Partition 1 nStart Block = 0x40, Length = 0xec0, Free Block Num = 0xD0, Data Start "
                          "block = 0x70\n"));
  std::vector<std::string> range;
  for (const std::string& c : Host().Calls())
    if (c.rfind("Range", 0) == 0) range.push_back(c);
  // One call for each of the 64 blocks before the table partition, all with a last argument of 0,
  // and then the commit.
  ASSERT_EQ(range.size(), 65u);
  EXPECT_EQ(range[0], "RangeUnitSelect(1,0,0)");
  EXPECT_EQ(range[63], "RangeUnitSelect(1,63,0)");
  EXPECT_EQ(range[64], "RangeUnitCommit()");
  // 4096 blocks less the 0xD0 = 208 free ones leave 3888, which is also the data start 112 plus
  // the length 3776.
  EXPECT_EQ(s->NumBlocksProgGet(), 3888u);
  EXPECT_EQ(s->NumBlocksReadGet(), 3888u);
  EXPECT_EQ(Released(s), "BBMgr_Skip_Partition_Table: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), 0u);
}

TEST_F(PartitionTable, PairsSkipBadPairsPerAreaAndCountThem) {
  struct Row {
    const char* what;
    std::vector<uint32_t> bad;  // socket index 1
    std::vector<std::pair<uint32_t, uint32_t>> map;
    uint32_t badPairs, freePairs;
  } rows[] = {
      {"none", {}, {{0, 0}, {63, 63}, {64, 64}, {3887, 3887}, {3888, 3888}, {4095, 4095}}, 0, 104},
      {"odd 101", {101}, {{99, 99}, {100, 102}, {101, 103}, {3885, 3887}, {3886, 3888}, {3888, 3890}}, 2, 103},
      {"the pair 100 and 101", {100, 101}, {{100, 102}, {101, 103}, {3886, 3888}}, 2, 103},
      {"below the table start", {10}, {{9, 9}, {10, 12}, {62, 64}, {63, 65}, {64, 64}, {65, 65}}, 0, 104},
      {"two pairs at the start of the table", {64, 67}, {{64, 68}, {65, 69}, {66, 70}, {3887, 3891}}, 4, 102},
      {"at the end", {4094}, {{3888, 3888}, {4093, 4093}}, 2, 103},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    BadBlockMgr* s = Make();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(PowerUp(*s, {{}, r.bad, {}, {}}), 0);
    for (auto [logical, phys] : r.map) {
      const std::vector<uint32_t> got = Translate(*s, logical);
      EXPECT_EQ(got[1], phys) << "logical " << logical;
      EXPECT_EQ(got[0], logical) << "socket index 0 has no bad blocks";
    }
    EXPECT_EQ(Member(*s, 1, 1), r.badPairs);
    // The counters start from the 4032 blocks at 64 and above. A single bad pair gives 4030 good
    // blocks, 2 bad ones and 103 of the 104 free pairs.
    EXPECT_EQ(Member(*s, 0, 1), 4032u - r.badPairs);
    EXPECT_EQ(Member(*s, 2, 1), r.freePairs);
    EXPECT_EQ(Member(*s, 2, 0), 104u);
    Released(s);
  }
}

TEST_F(PartitionTable, ATablePartitionThatRunsOffTheDeviceIsReportedAndAccepted) {
  // 64 .. 4095 and no free area: every block is needed.
  Host().ParamSet("SPWT:Table Partition Block Number", 4032);
  Host().ParamSet("SPWT:Free Block Numer", 0);
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  Host().RecordsClear();
  const size_t before = Host().FailuresGet().size();
  // Bad block 500 costs two blocks, leaving 4030 for a partition that needs 4032. Power-up still
  // returns 0, so the shortage is visible only through the log and the failure record.
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {500}}), 0);
  EXPECT_TRUE(EventLogHas("Not enough blocks in partition 1 on DUT1 \n"));
  ASSERT_EQ(Host().FailuresGet().size(), before + 1);
  // The mask uses the socket index, 3, while the log line names the same socket DUT1.
  EXPECT_EQ(Host().FailuresGet().back().ucMask, 1u << 3);
  EXPECT_EQ(Member(*s, 2, 3), 0u) << "no free area";
  EXPECT_EQ(Translate(*s, 4095)[3], 4097u) << "kept as computed, past the device";
  EXPECT_EQ(Translate(*s, 4095)[0], 4095u);
  Host().ParamRemove("SPWT:Table Partition Block Number");
  Host().ParamRemove("SPWT:Free Block Numer");
}

// A table page against its definition on the target's geometry: the image
// page with the entries and the sectors' parity over the patched bytes.
TEST_F(PartitionTable, TablePagesCarryEachSocketsEntriesAndParity) {
  BadBlockMgr* s = Make(true);
  ASSERT_NE(s, nullptr);
  const std::vector<std::vector<uint32_t>> bad = {{}, {101}, {200, 300}, {}};
  ASSERT_EQ(PowerUp(*s, bad), 0);
  ImageWindow w(64, 8, 0x5A, kBigPages, kBigPageBytes);
  struct Row {
    uint32_t block, page;
    // Page pairs 0 to 235 hold the table. Block 70 page 87 is in pair 3 * 64 + 43 = 235, the last
    // one; page 88 starts pair 236 and must come from the image.
    bool table;
  } rows[] = {{64, 0, true}, {64, 1, true}, {66, 5, true}, {69, 126, true}, {70, 84, true}, {70, 87, true},
              {70, 88, false}, {71, 127, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "block " << r.block << " page " << r.page);
    PageAnswer a = PageGet(*s, r.block, r.page, w.Info());
    ASSERT_TRUE(a.ran) << LastText();
    if (!r.table) {
      EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
      continue;
    }
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    for (int k = 0; k < 4; ++k) {
      std::vector<uint8_t> expect(w.Page(r.block, r.page), w.Page(r.block, r.page) + kBigPageBytes);
      auto phys = [&](uint32_t L) { return Translate(*s, L)[k]; };
      auto put = [&](size_t at, uint32_t v) {
        expect[at] = static_cast<uint8_t>(v);
        expect[at + 1] = static_cast<uint8_t>(v >> 8);
        // Entries are four bytes, low byte first; block numbers here fit in 16 bits, so the upper
        // two bytes are zero. Block 102 becomes 0x66, 0, 0, 0.
        expect[at + 2] = expect[at + 3] = 0;
      };
      // Two consecutive blocks hold 64 page pairs, and each pair describes eight data block pairs.
      // For n = 235 the entries run from logical 112 + 3760 = 3872 to 3886, the last pair of the
      // data area.
      const uint32_t n = ((r.block - 64) / 2) * 64 + r.page / 2;
      std::vector<uint32_t> sectors;
      if (r.page % 2) {
        for (uint32_t i = 0; i < 8; ++i) put(16 + 4 * i, phys(112 + 16 * n + 2 * i));
        sectors = {0};
      } else {
        for (uint32_t i = 0; i < 24; ++i) put(12 + 4 * i, phys(64 + 2 * i));
        for (uint32_t i = 0; i < 8; ++i) put(1208 + 4 * i, phys(112 + 16 * n + 2 * i));
        put(1804, phys(r.block & ~1u));
        put(3284, 4032 - (k == 1 ? 2 : k == 2 ? 4 : 0));
        put(3288, k == 1 ? 2 : k == 2 ? 4 : 0);
        // The patched offsets decide which sectors need new parity: 12 to 107 lie in sector 0,
        // 1208 to 1239 in sector 2, 1804 in sector 3, and 3284 and 3288 in sector 6. The other
        // sectors must keep the image's spare bytes.
        sectors = {0, 2, 3, 6};
      }
      // Parity has to be computed after all the entries are in place, since it covers the patched
      // data.
      for (uint32_t sec : sectors) {
        const size_t spare = 4096 + 16 * sec;
        const std::vector<uint8_t> d = SectorData(expect.data(), sec);
        const std::vector<uint8_t> p = ReferenceParity(d);
        std::copy(p.begin(), p.end(), expect.begin() + spare + 3);
      }
      EXPECT_EQ(std::vector<uint8_t>(a.data[k], a.data[k] + kBigPageBytes), expect) << "socket index " << k;
    }
  }
  // Shows that the expected entries are not simply the logical numbers: on socket index 1 the
  // entry for logical 100, at offset 84, holds 102.
  EXPECT_EQ(Translate(*s, 100)[1], 102u);
}

TEST_F(PartitionTable, TheFreeListPageAndASmallPageStayInsideTheirBuffers) {
  // 128 pages: page pair 235 lies in block 70, pages 86 and 87.
  BadBlockMgr* s = Make(true);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  ImageWindow w(70, 1, 0xFF, kBigPages, kBigPageBytes);
  PageAnswer a = PageGet(*s, 70, 86, w.Info());
  ASSERT_TRUE(a.ran);
  const uint8_t* p = a.data[0];
  // The count of 104 is followed by the first free pair, 0x0F30 = 3888.
  EXPECT_EQ(std::vector<uint8_t>(p + 2256, p + 2264), (std::vector<uint8_t>{104, 0, 0, 0, 0x30, 0x0F, 0, 0}));
  // Entry 103 is 3888 + 2 * 103 = 4094 = 0x0FFE, the last pair of the device; the byte after it
  // still has the image's 0xFF, so the list ends there.
  EXPECT_EQ(std::vector<uint8_t>(p + 2260 + 4 * 103, p + 2264 + 4 * 103), (std::vector<uint8_t>{0xFE, 0x0F, 0, 0}));
  EXPECT_EQ(p[2264 + 4 * 103], 0xFF);
  // Every sector got its parity.
  for (uint32_t sec = 0; sec < 8; ++sec) {
    const std::vector<uint8_t> d = SectorData(p, sec);
    EXPECT_EQ(std::vector<uint8_t>(p + 4096 + 16 * sec + 3, p + 4096 + 16 * sec + 16), ReferenceParity(d)) << sec;
  }
  Released(s);

  // The device of this build, 2048 + 64: what does not fit is left out.
  BadBlockMgr* small = Make(false);
  ASSERT_NE(small, nullptr);
  ASSERT_EQ(PowerUp(*small, {{}, {}, {}, {}}), 0);
  ImageWindow ws(64, 8, 0x5A);
  for (uint32_t b : {64u, 70u, 71u})
    for (uint32_t pg : {0u, 1u, 62u, 63u}) {
      // Offsets such as 3284 lie beyond a 2112-byte page, so these calls check that the page is
      // still answered by the scheme, not what it contains.
      PageAnswer sa = PageGet(*small, b, pg, ws.Info());
      ASSERT_TRUE(sa.ran) << b << " " << pg;
      EXPECT_EQ(sa.mode, BadBlockMgr::DATA_MODE_SCHEME);
    }
}

TEST_F(PartitionTable, TranslationNeverReadsPastTheMapAndAFailedAllocationIsRefused) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  uint32_t phys[4] = {};
  // 4096 is the first number past the last logical block, 4095; the call must end with error 40
  // instead of giving a translation.
  EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(4096, phys); }), 40u);
  Released(s);
  Host().MemFailSet(0, 0);
  EXPECT_EQ(Make(), nullptr);
  EXPECT_EQ(Host().LastError()->Code(), 553u);
}

}  // namespace
