// "Dunvaris RBA style": the replacements counted down from the next block
// of the reserved area with the replacement chain, the table page in its
// three word orders as block 0 serves it with the sector codes, the bounds
// on the reserve, the table read back at power-up, the error-bit limits, the
// parameters and their errors; and a whole job.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/bbm/rba/RelocationJob.h"
#include "tests/bbm/shared/HammingReference.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

// Scheme number under which the tests build and construct this relocation scheme.
constexpr uint32_t kDunvarisId = 0xDE;
// The pairs lie in the third sector of this page, bytes 1024 to 2047, so their code belongs in the
// third 16-byte spare slot, at 2048 + 2 * 16 = 2080.
constexpr uint32_t kPairPage = 63;
using Bytes = std::vector<uint8_t>;
using Lists = std::vector<std::vector<uint32_t>>;

// The sector slot from its definition: the 4-byte groups reversed, the
// address parities over them and the CRC-16/MCRF4XX low byte.
Bytes Slot(const uint8_t* sector) {
  Bytes r(512);
  // The start of the group is i & ~3, and 3 - (i & 3) mirrors the place in it: r[0] comes from
  // sector[3] and r[5] from sector[6]. Both codes run over this reversed copy, not over the bytes
  // as they lie in the page.
  for (int i = 0; i < 512; ++i) r[i] = sector[(i & ~3) + 3 - (i & 3)];
  // Twelve address bits cover the 512 * 8 = 4096 bits of the sector.
  const hammingref::Parities p = hammingref::Plain(r.data(), 512, 12);
  // The register starts at 0xFFFF, takes every byte from its lowest bit up and is not inverted at
  // the end. The constant 0x8408 is the polynomial 0x1021 with its bits reversed, which fits the
  // right shift.
  uint32_t crc = 0xFFFF;
  for (uint8_t byte : r)
    for (int bit = 0; bit < 8; ++bit) {
      const uint32_t out = crc & 1u;
      crc >>= 1;
      if (((byte >> bit) & 1u) ^ out) crc ^= 0x8408u;
    }
  // The H parities take the low half and the L parities the high half. The loop further down
  // stores this word three times, low byte first, so the slot is 4 + 3 * 4 = 16 bytes long.
  const uint32_t ecc = p.L << 16 | p.H;
  // A zero byte leads, then the low CRC byte three times; the high CRC byte is dropped. The zero
  // matters to the jobs below, because it lands on the first spare byte of page 0.
  Bytes slot = {0x00, static_cast<uint8_t>(crc), static_cast<uint8_t>(crc), static_cast<uint8_t>(crc)};
  for (int k = 0; k < 3; ++k)
    for (int b = 0; b < 4; ++b) slot.push_back(static_cast<uint8_t>(ecc >> (8 * b)));
  return slot;
}

// Fixture for the scheme on simulated sockets. Tests set parameters, build the scheme, report bad
// blocks and then look at translations and at the pages it serves for block 0.
class Dunvaris : public SchemeJob {
 protected:
  // Sets the three parameters that Initialize insists on; InitializeErrors leaves each out in
  // turn. The default reserve of 40 takes blocks 4056 to 4095 of a 4096-block device.
  void Params(uint32_t reserved = 40) {
    Host().ParamSet("Dunvaris: Manufactory ID", 0xEC);
    Host().ParamSet("Dunvaris: Device ID", 0xDA);
    Host().ParamSet("Dunvaris: Number of Reserved blocks", reserved);
  }
  // The parameters have to be in place before the scheme is built, because their values are
  // checked and used while it initializes.
  BadBlockMgr* Make(uint32_t reserved = 40) {
    Params(reserved);
    return Build(kDunvarisId);
  }
  // Bad blocks in the order given, as a table read back would list them.
  int PowerUpInOrder(BadBlockMgr& s, int socket, const std::vector<uint32_t>& bad) {
    // Stays -1 if the run ends before the last notification, so a caller that expects 0 or 1 fails
    // instead of passing on a stale value.
    int result = -1;
    EXPECT_TRUE(Host().Run([&] {
      // The order is part of the protocol: new devices are announced first, then the bad blocks
      // are reported one at a time with the socket as a bit mask, and the final notification
      // builds the mapping and gives the result.
      s.NewDevicesNotify();
      for (uint32_t b : bad) s.ReportBadBlock(static_cast<uint16_t>(1u << socket), b);
      result = s.BadBlocksReadNotify();
    }));
    return result;
  }
  // A page of block 0 as socket `socket` gets it, over an image page of
  // `fill`.
  Bytes Served(BadBlockMgr& s, uint32_t page, int socket, uint8_t fill = 0x3C) {
    // The window holds block 0 alone and one repeated byte, so a byte that differs from the fill
    // in the result was put there by the scheme.
    ImageWindow w(0, 1, fill);
    PageAnswer a = PageGet(s, 0, page, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    // An empty result stands for a failed call or a socket without a page. Callers check the size
    // first, since they go on to use iterators deep inside the page.
    if (!a.ran || !a.data[socket]) return {};
    return Bytes(a.data[socket], a.data[socket] + kPageBytes);
  }
  // Tests take this count before and after a power-up and compare the difference, which keeps
  // failures recorded earlier out of the result.
  size_t FailuresNow() { return Host().FailuresGet().size(); }
};

TEST_F(Dunvaris, WorkedExample) {
  // The whole device is selected beforehand, so the unselected blocks checked below can only be
  // the scheme's doing.
  Host().Ranges().SelectRange(RANGE_PROGRAM, 0, kDevBlocks, true);
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  // With no limits set, the log shows -1 for the error bits per block and an empty area of 0
  // blocks from block 0.
  EXPECT_TRUE(EventLogHas("Only #-1 error-bits allowed at maximum per block\n"));
  EXPECT_TRUE(EventLogHas("#0 Block(s) from #0 DO NOT allow error-bits\n"));
  // 4096 - 40 = 4056 blocks are left for the image, numbered 0 to 4055.
  EXPECT_EQ(s->NumBlocksProgGet(), 4056u);
  EXPECT_EQ(s->NumBlocksReadGet(), 4056u);
  EXPECT_TRUE(Host().RangeUnitSelected(RANGE_PROGRAM, 4055));
  for (uint32_t b : {4056u, 4095u}) EXPECT_FALSE(Host().RangeUnitSelected(RANGE_PROGRAM, b));

  // Replacements count down from 4095 in ascending order of the bad block, not in the order of the
  // reports: 5 gets 4095, 100 gets 4094 and 4095 gets 4093. As 4095 is itself bad, the lookup for
  // 5 goes on from 4095 to 4093.
  ASSERT_EQ(PowerUpInOrder(*s, 0, {100, 5, 4095}), 0);
  EXPECT_EQ(Translate(*s, 5)[0], 4093u) << "through the bad replacement 4095";
  EXPECT_EQ(Translate(*s, 100)[0], 4094u);
  EXPECT_EQ(Translate(*s, 6)[0], 6u);
  const Bytes info = Served(*s, 0, 0);
  ASSERT_EQ(info.size(), kPageBytes);
  // The first two bytes are the manufactory and device IDs that Params sets.
  EXPECT_EQ(Bytes(info.begin() + 68, info.begin() + 80),
            (Bytes{0xEC, 0xDA, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x20}));
  // The first byte, 0x28, is the reserve of 40 blocks.
  EXPECT_EQ(Bytes(info.begin() + 104, info.begin() + 112), (Bytes{0x28, 0, 0, 0, 0x00, 0xFC, 0x01, 0x00}));
  EXPECT_EQ(Bytes(info.begin() + 132, info.begin() + 136), (Bytes{0x00, 0x08, 0x00, 0x00}));
  // The rest is the image's; sector 0's slot carries the code.
  EXPECT_EQ(Bytes(info.begin() + 80, info.begin() + 104), Bytes(24, 0x3C));
  EXPECT_EQ(Bytes(info.begin() + 512, info.begin() + 2048), Bytes(1536, 0x3C));
  // The expected slot is computed from the served sector, with the scheme's fields already in it.
  // A code taken over the plain image bytes would not match.
  EXPECT_EQ(Bytes(info.begin() + 2048, info.begin() + 2064), Slot(info.data()));
  EXPECT_EQ(Bytes(info.begin() + 2064, info.end()), Bytes(48, 0x3C));

  const Bytes pairs = Served(*s, kPairPage, 0);
  ASSERT_EQ(pairs.size(), kPageBytes);
  // A pair is the replacement and then the bad block, each with its low byte first: FE 0F 64 00
  // reads 4094 for 100. Pairs keep the order of the reports and show the direct replacement, so
  // block 5 stands beside 4095 although its data ends up in 4093.
  EXPECT_EQ(Bytes(pairs.begin() + 1024, pairs.begin() + 1036),
            (Bytes{0xFE, 0x0F, 0x64, 0x00, 0xFF, 0x0F, 0x05, 0x00, 0xFD, 0x0F, 0xFF, 0x0F}));
  // Three pairs take 12 of the sector's 1024 bytes of room; the other 1012 stay as the image has
  // them.
  EXPECT_EQ(Bytes(pairs.begin() + 1036, pairs.begin() + 2048), Bytes(1012, 0x3C));
  EXPECT_EQ(Bytes(pairs.begin() + 2080, pairs.begin() + 2096), Slot(pairs.data() + 1024));
  // The slots of the first two sectors are left alone, since those sectors are not changed.
  EXPECT_EQ(Bytes(pairs.begin() + 2048, pairs.begin() + 2080), Bytes(32, 0x3C));
  // Another socket without bad blocks: no pairs, its own code.
  const Bytes other = Served(*s, kPairPage, 1);
  // The pages are made per socket: socket 1 shows none of socket 0's three pairs.
  EXPECT_EQ(Bytes(other.begin() + 1024, other.begin() + 2048), Bytes(1024, 0x3C));
  // Other pages of block 0 and other blocks are the image's.
  ImageWindow w(0, 2);
  PageAnswer a = PageGet(*s, 0, 5, w.Info());
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(a.data[0], w.Page(0, 5));
  EXPECT_EQ(PageGet(*s, 1, 0, w.Info()).data[0], w.Page(1, 0));
  // PageRead gives the image's own page 63, while PageGet above gave the page with the pairs.
  EXPECT_EQ(PageRead(*s, 0, kPairPage, w.Info()), w.Page(0, kPairPage));
  // Block 4056 is the first of the reserve and not an image block, so asking for its page has to
  // raise an error.
  EXPECT_FALSE(PageGet(*s, 4056, 0, w.Info()).ran);
  EXPECT_EQ(Released(s), "BBMgrDunvarisRBA: dtor\nBadBlockMgr: dtor\n");
}

TEST_F(Dunvaris, WordOrdersAndTheNextBlock) {
  // The next block is an exclusive upper bound: replacements start one below it. A replace5 of 0
  // means that the row does not report block 5 and the translations are skipped.
  struct Row {
    const char* what;
    uint32_t swap;
    bool defineNext;
    uint32_t next;
    std::vector<uint32_t> bad;
    Bytes firstPair;
    uint32_t replace5;
  };
  // The same kind of pair in three orders. Mode 0 gives bad block, then replacement, high bytes
  // first; mode 1 keeps that sequence with low bytes first; mode 2 puts the replacement first, low
  // bytes first. With the next block at 4090, block 5 gets 4089, or F9 0F.
  const std::vector<Row> rows = {
      {"mode 0, most significant byte first", 0, false, 0, {5, 100}, {0x00, 0x05, 0x0F, 0xFF}, 4095},
      {"mode 1, halves", 1, false, 0, {100}, {0x64, 0x00, 0xFF, 0x0F}, 0},
      {"next block 4090", 2, true, 4090, {5, 100}, {0xF9, 0x0F, 0x05, 0x00}, 4089},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Host().ParamSet("Dunvaris: Data Swap Mode", r.swap);
    if (r.defineNext) Host().ParamSet("Dunvaris: Next Block of Reserved Area", r.next);
    BadBlockMgr* s = Make();
    ASSERT_NE(s, nullptr) << LastText();
    ASSERT_EQ(PowerUpInOrder(*s, 2, r.bad), 0);
    // The bad blocks were reported for socket 2, so the page and the translations are looked up at
    // index 2.
    const Bytes pairs = Served(*s, kPairPage, 2);
    ASSERT_EQ(pairs.size(), kPageBytes);
    EXPECT_EQ(Bytes(pairs.begin() + 1024, pairs.begin() + 1028), r.firstPair);
    if (r.replace5) {
      EXPECT_EQ(Translate(*s, 5)[2], r.replace5);
      // Block 100 comes after block 5 in ascending order and so gets the block just below.
      EXPECT_EQ(Translate(*s, 100)[2], r.replace5 - 1);
    }
    Released(s);
    // Taken out again so that a later scheme on this host starts from the top of the device.
    Host().ParamRemove("Dunvaris: Next Block of Reserved Area");
  }
}

TEST_F(Dunvaris, TooManyBadBlocksAndAReserveThatWouldReachTheImage) {
  struct Row {
    const char* what;
    bool defineNext;
    uint32_t next;
    uint32_t bad;
    std::string line;
  };
  // The room is the smaller of the reserve and the distance from the next block down to 4056, the
  // first reserved block: 4060 - 4056 = 4. Each row asks for one block more than fits.
  const std::vector<Row> rows = {
      {"more than the reserve", false, 0, 41, "Found too many bad blocks: 41, on DUT1, max allowed is 40 \n"},
      {"next block 4060 leaves room for 4", true, 4060, 5,
       "Found too many bad blocks: 5, on DUT1, max allowed is 4 \n"},
  };
  for (const Row& r : rows)
    for (uint8_t answer : {1, 0}) {
      SCOPED_TRACE(std::string(r.what) + (answer ? ", go on" : ", stop"));
      // Both answers produce the same log line, so the log of the pass before has to be emptied
      // for the check below to mean anything.
      Host().RecordsClear();
      // The answer decides what follows the failure: with 1 the power-up goes on and returns 0,
      // with 0 it stops and returns 1.
      Host().FailureAnswerSet(answer);
      if (r.defineNext) Host().ParamSet("Dunvaris: Next Block of Reserved Area", r.next);
      Params();
      // The third argument raises the general bad block limit to 100, so that the scheme's own
      // limit is the one that is hit.
      BadBlockMgr* s = Build(kDunvarisId, SchemeParams(&Host(), kDevBlocks, 100));
      ASSERT_NE(s, nullptr) << LastText();
      const size_t before = FailuresNow();
      // Socket 3 is DUT1 in the log, which counts the four sockets from the other end.
      EXPECT_EQ(PowerUp(*s, {{}, {}, {}, Blocks(1, r.bad)}), answer ? 0 : 1);
      EXPECT_TRUE(EventLogHas(r.line));
      EXPECT_EQ(FailuresNow(), before + 1);
      // The refused socket keeps its blocks and gets no pairs.
      EXPECT_EQ(Translate(*s, 1)[3], 1u);
      const Bytes pairs = Served(*s, kPairPage, 3);
      // The first four bytes are still the image's, so not even one pair was written.
      EXPECT_EQ(Bytes(pairs.begin() + 1024, pairs.begin() + 1028), Bytes(4, 0x3C));
      Released(s);
      Host().ParamRemove("Dunvaris: Next Block of Reserved Area");
    }
  // Four fit below 4060 without touching block 4055.
  Host().ParamSet("Dunvaris: Next Block of Reserved Area", 4060);
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  // Blocks 1 to 4 take 4059, 4058, 4057 and 4056. The last of them is the lowest block of the
  // reserve.
  ASSERT_EQ(PowerUp(*s, {Blocks(1, 4), {}, {}, {}}), 0);
  EXPECT_EQ(Translate(*s, 4)[0], 4056u);
}

TEST_F(Dunvaris, TableReadBack) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  // The scheme asks for its bad blocks to be read from a table and names the place: one page, page
  // 63 of block 0. Any further page index is answered with 0.
  EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
  EXPECT_EQ(s->BB_TableGetNumPages(), 1);
  int block = -1, page = -1;
  EXPECT_EQ(s->BB_TableQueryPage(0, block, page), 1);
  EXPECT_EQ(block, 0);
  EXPECT_EQ(page, 63);
  EXPECT_EQ(s->BB_TableQueryPage(1, block, page), 0);

  // Pages as the data registers give them: one word per bus byte, here the
  // byte in both halves, so that the copy's choice of half does not matter.
  auto words = [](const Bytes& page) {
    std::vector<uint16_t> w(page.size());
    for (size_t i = 0; i < page.size(); ++i) w[i] = static_cast<uint16_t>(page[i] * 0x0101u);
    return w;
  };
  Bytes erased(kPageBytes, 0xFF);
  // Erased bytes read as 0xFFFF in the bad block half of an entry, which counts as no entry.
  Bytes written(kPageBytes, 0xFF);
  // 60 entries (bad 10 .. 69) and one at entry 39, the last the table holds.
  for (uint32_t i = 0; i < 40; ++i) {
    // Entries 0 to 38 name blocks 10 to 48 and entry 39 names block 4000. They all carry the same
    // replacement, 0x0F00, because the read-back takes just the bad block from an entry.
    const uint32_t bad = i == 39 ? 4000 : 10 + i;
    written[1024 + 4 * i] = 0x00;
    written[1024 + 4 * i + 1] = 0x0F;
    written[1024 + 4 * i + 2] = static_cast<uint8_t>(bad);
    written[1024 + 4 * i + 3] = static_cast<uint8_t>(bad >> 8);
  }
  // An entry past the 40 the table holds is not one.
  written[1024 + 4 * 40 + 2] = 0x07;
  // This would name block 7, which the loop below expects to find good.
  written[1024 + 4 * 40 + 3] = 0x00;
  std::vector<uint16_t> w0 = words(written), w1 = words(erased);
  uint16_t* pages[4] = {w0.data(), w1.data(), w1.data(), w1.data()};
  // Filled with 0xAA so that a byte the scheme does not write shows up as neither 0x00 nor 0x01.
  std::vector<uint8_t> info(kDevBlocks, 0xAA);
  EXPECT_FALSE(s->BB_GetBadBlockInfo(info.data())) << "nothing read yet";
  EXPECT_EQ(s->BB_InitialHandleBBMark(), 1);
  // Starting the read-back is not enough: the information is refused until the table page has been
  // analyzed.
  EXPECT_FALSE(s->BB_GetBadBlockInfo(info.data()));
  // Page index 1 does not exist and is turned down without being taken for the table.
  EXPECT_EQ(s->BB_TableAnalyzeResult(1, pages), 0);
  EXPECT_TRUE(Host().Run([&] { EXPECT_EQ(s->BB_TableAnalyzeResult(0, pages), 1); })) << LastText();
  EXPECT_FALSE(s->BB_GetBadBlockInfo(nullptr));
  ASSERT_TRUE(s->BB_GetBadBlockInfo(info.data()));
  for (uint32_t b = 0; b < kDevBlocks; ++b) {
    const bool bad = (b >= 10 && b < 49) || b == 4000;
    // Each byte of the result is a mask of sockets. Socket 0 alone got the written page, hence
    // 0x01.
    ASSERT_EQ(info[b], bad ? 0x01 : 0x00) << b;
  }
  // An inactive socket does not need its page.
  ActiveMaskSet(0x1);
  // A new start drops the earlier result: blocks 10 to 48 and 4000 have to be good again after an
  // erased page.
  EXPECT_EQ(s->BB_InitialHandleBBMark(), 1);
  uint16_t* only[4] = {w1.data(), nullptr, nullptr, nullptr};
  EXPECT_TRUE(Host().Run([&] { s->BB_TableAnalyzeResult(0, only); }));
  ASSERT_TRUE(s->BB_GetBadBlockInfo(info.data()));
  EXPECT_EQ(info, std::vector<uint8_t>(kDevBlocks, 0));
}

TEST_F(Dunvaris, TheReadBackLooksAtEveryEntryTheTableHolds) {
  // With a reserve of 200 the table takes 800 bytes, so the entries run well past the first
  // 512-byte sector.
  BadBlockMgr* s = Make(200);
  ASSERT_NE(s, nullptr) << LastText();
  Bytes page(kPageBytes, 0xFF);
  // The entries lie apart, with erased ones between, so a scan that stopped at the first gap would
  // miss all but entry 0. Entry 199 is the last one.
  for (uint32_t i : {0u, 63u, 64u, 150u, 199u}) {
    page[1024 + 4 * i + 2] = static_cast<uint8_t>(1000 + i);
    page[1024 + 4 * i + 3] = static_cast<uint8_t>((1000 + i) >> 8);
  }
  std::vector<uint16_t> w(page.size());
  for (size_t i = 0; i < page.size(); ++i) w[i] = static_cast<uint16_t>(page[i] * 0x0101u);
  uint16_t* pages[4] = {w.data(), w.data(), w.data(), w.data()};
  EXPECT_EQ(s->BB_InitialHandleBBMark(), 1);
  EXPECT_TRUE(Host().Run([&] { s->BB_TableAnalyzeResult(0, pages); }));
  std::vector<uint8_t> info(kDevBlocks);
  ASSERT_TRUE(s->BB_GetBadBlockInfo(info.data()));
  // All four sockets get the same page, so all four bits are set.
  for (uint32_t i : {0u, 63u, 64u, 150u, 199u}) EXPECT_EQ(info[1000 + i], 0x0F) << i;
  uint32_t bad = 0;
  for (uint8_t b : info) bad += b != 0;
  // The total shows that the erased entries marked no block.
  EXPECT_EQ(bad, 5u);
}

TEST_F(Dunvaris, ErrorBitLimits) {
  Host().ParamSet("Max Error Bits Per Block", 7);
  Host().ParamSet("No Error Bits Area: Start Block", 10);
  Host().ParamSet("No Error Bits Area: Num Blocks", 3);
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Only #7 error-bits allowed at maximum per block\n"));
  EXPECT_TRUE(EventLogHas("#3 Block(s) from #10 DO NOT allow error-bits\n"));
  // The area is 10 to 12; 9 and 13 are its neighbours on either side. Outside it the limit per
  // sector is the largest 32-bit value, while the limit of 7 applies to the block as a whole.
  for (int b : {9, 10, 12, 13}) EXPECT_EQ(s->ErrorBitsAllowedPerSector(b), b >= 10 && b < 13 ? 0u : 0xFFFFFFFFu) << b;
  EXPECT_EQ(s->TotallyErrorBitsAllowedInBlock(0), 7u);
}

TEST_F(Dunvaris, InitializeErrors) {
  struct Row {
    const char* what;
    std::vector<std::pair<const char*, uint32_t>> params;
    uint32_t memFailAfter;  // 0 = none
    uint32_t code;
    const char* text;
  };
  const char* kMan = "Dunvaris: Manufactory ID";
  const char* kDev = "Dunvaris: Device ID";
  const char* kRes = "Dunvaris: Number of Reserved blocks";
  // Pairs have the 1024 bytes from 1024 to 2047, which makes 256 the largest reserve and 257 the
  // first one refused. The next block may be at most 4096, one past the last block, so 4097 is out
  // of range.
  const std::vector<Row> rows = {
      {"no maker", {{kDev, 1}, {kRes, 8}}, 0, ERR_ALG, "Missed Special Feature 'Dunvaris: Manufactory ID'"},
      {"no device", {{kMan, 1}, {kRes, 8}}, 0, ERR_ALG, "Missed Special Feature 'Dunvaris: Device ID'"},
      {"no reserve",
       {{kMan, 1}, {kDev, 1}},
       0,
       ERR_ALG,
       "Missed Special Feature 'Dunvaris: Number of Reserved blocks'"},
      {"reserve beyond the device",
       {{kMan, 1}, {kDev, 1}, {kRes, 0xFFFFFFFF}},
       0,
       ERR_ALG,
       "the value of 'Dunvaris: Number of Reserved blocks' is over range!"},
      {"more pairs than their place holds",
       {{kMan, 1}, {kDev, 1}, {kRes, 257}},
       0,
       ERR_ALG,
       "the value of 'Dunvaris: Number of Reserved blocks' is over range!"},
      {"next block beyond the device",
       {{kMan, 1}, {kDev, 1}, {kRes, 8}, {"Dunvaris: Next Block of Reserved Area", 4097}},
       0,
       ERR_ALG,
       "the value of 'Dunvaris: Next Block of Reserved Area' is over range!"},
      {"a table page refused", {{kMan, 1}, {kDev, 1}, {kRes, 8}}, 2, ERR_ALG, "No Enough memory allocated\n"},
      {"the information array refused",
       {{kMan, 1}, {kDev, 1}, {kRes, 8}},
       13,
       ERR_ASSERT,
       "assert failed: m_BadBlockInfo_p"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Whatever the row before has set must go first, or a missing parameter would not be missing.
    for (const char* n : {kMan, kDev, kRes, "Dunvaris: Next Block of Reserved Area"}) Host().ParamRemove(n);
    for (const auto& p : r.params) Host().ParamSet(p.first, p.second);
    // Constructed but not yet initialized, so that the error can be caught from the call itself.
    BadBlockMgr* s = Constructed(kDunvarisId, SchemeParams(&Host()));
    ASSERT_NE(s, nullptr);
    // The field counts allocations from 1, since 0 means that none fails; the host takes the
    // number that still succeed.
    if (r.memFailAfter) Host().MemFailSet(r.memFailAfter - 1);
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), r.code);
    EXPECT_EQ(LastText(), r.text);
    Host().MemFailSet(UINT32_MAX, 1);
    Released(s);
    // Initialize may stop halfway through its allocations, and the destructor still has to return
    // those already made.
    EXPECT_EQ(Host().MemLiveCount(), 0u);
  }
  // 256 pairs fit.
  Host().ParamSet(kRes, 256);
  // The manufactory and device IDs are still set from the last row, so only the reserve had to
  // change.
  BadBlockMgr* s = Constructed(kDunvarisId, SchemeParams(&Host()));
  EXPECT_EQ(RunCode([&] { s->Initialize(); }), 0u) << LastText();
}

// ---- A whole job ----

TEST(DunvarisJob, RelocatedBlocksHoldTheirImageBlocks) {
  const Bytes image = schemejob::PatternedImage(5, 29);
  // One list of bad blocks per device. On device 2 block 4095, the first replacement, is bad too,
  // so the job goes through the chain.
  sim::SimWorldConfig c = schemejob::World(kDunvarisId, {{2}, {}, {1, 4095}, {3, 4}}, image);
  c.Param("Dunvaris: Manufactory ID", 0x2C).Param("Dunvaris: Device ID", 0xAC);
  c.Param("Dunvaris: Number of Reserved blocks", 16);
  // The sector slot of page 0 starts with a zero where the mark byte lies.
  c.Param("Check BB Marker In DataFile", 0);
  // Each list gives the physical homes of image blocks 0 to 4 on one device. On device 2 block 1
  // goes to 4095 and on to 4094; on device 3 blocks 3 and 4 take 4095 and 4094.
  relocationjob::ExpectImageAtHomes(
      c, image, {{0, 1, 4095, 3, 4}, {0, 1, 2, 3, 4}, {0, 4094, 2, 3, 4}, {0, 1, 2, 4095, 4094}}, {1, 20});
}

TEST(DunvarisJob, Block0CarriesEachSocketsTable) {
  const Bytes image = schemejob::PatternedImage(2, 31);
  sim::SimWorldConfig c = schemejob::World(kDunvarisId, {{}, {}, {1, 4095}, {}}, image);
  c.Param("Dunvaris: Manufactory ID", 0x2C).Param("Dunvaris: Device ID", 0xAC);
  c.Param("Dunvaris: Number of Reserved blocks", 16).Param("Check BB Marker In DataFile", 0);
  testjob::StdNandJob job(c);
  ASSERT_TRUE(job.Start());
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kProgram), 0);
  // Read from the simulated device after programming, so this is what was really written, not what
  // the scheme offered.
  const Bytes info = job.Dev(2).PageGet(0, 0);
  EXPECT_EQ(Bytes(info.begin() + 68, info.begin() + 72), (Bytes{0x2C, 0xAC, 0x00, 0x00}));
  EXPECT_EQ(Bytes(info.begin() + 2048, info.begin() + 2064), Slot(info.data()));
  const Bytes pairs = job.Dev(2).PageGet(0, kPairPage);
  // Block 1 is paired with 4095, and 4095 with 4094.
  EXPECT_EQ(Bytes(pairs.begin() + 1024, pairs.begin() + 1032), (Bytes{0xFF, 0x0F, 0x01, 0x00, 0xFE, 0x0F, 0xFF, 0x0F}));
  EXPECT_EQ(Bytes(pairs.begin() + 2080, pairs.begin() + 2096), Slot(pairs.data() + 1024));
  const Bytes image63 = schemejob::ImagePage(image, 0, kPairPage);
  EXPECT_EQ(Bytes(pairs.begin() + 1032, pairs.begin() + 2048), Bytes(image63.begin() + 1032, image63.begin() + 2048));
  // Device 0 has no bad blocks, so the image's byte stands where a pair would begin.
  EXPECT_EQ(job.Dev(0).PageGet(0, kPairPage)[1024], image63[1024]);
  // Verify has to pass although page 0 and page 63 on the devices differ from the image file.
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kVerify), 0);
}

TEST(DunvarisJob, APowerUpOfProgrammedDevicesTakesTheBadBlocksFromTheTable) {
  // The image leaves the table's place in page 63 of block 0 erased, as the
  // target's images do: the slots past the pairs read as no entry.
  Bytes image = schemejob::PatternedImage(6, 59);
  // Each page in the image is stored with its spare bytes, so page 63 begins at 63 * kPageBytes.
  std::fill(image.begin() + 63 * kPageBytes + 1024, image.begin() + 63 * kPageBytes + 2048, 0xFF);
  sim::SimWorldConfig c = schemejob::World(kDunvarisId, {{2}, {}, {1, 4095}, {3, 4}}, image);
  c.Param("Dunvaris: Manufactory ID", 0x2C).Param("Dunvaris: Device ID", 0xAC);
  c.Param("Dunvaris: Number of Reserved blocks", 16).Param("Check BB Marker In DataFile", 0);
  testjob::StdNandJob job(c);
  using Op = sim::SimHost::ImageOperation;
  ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0);
  // The programmed devices again, their bad blocks from the table.
  job.Host().ParamSet("bad block detection", 2);
  // The first power-up may have logged the same list of blocks. Clearing the log makes the line
  // found below belong to the second.
  job.Host().RecordsClear();
  ASSERT_TRUE(job.Host().Run([&] { job.Nand().Initialize(); }));
  ASSERT_EQ(job.Op([&] { return job.Nand().PowerUp(); }), 0) << testing::PrintToString(job.Host().EventLog());
  bool fromTable = false;
  // The match must be at the start of the line, and the blocks come in the order of the table's
  // entries.
  for (const std::string& l : job.Host().EventLog()) fromTable |= l.find("Skt2 bad blocks= < 2> 1, 4095,") == 0;
  EXPECT_TRUE(fromTable) << testing::PrintToString(job.Host().EventLog());
  // The mapping rebuilt from the table has to lead to the same physical blocks as the one used to
  // program, or the data would not compare.
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0);
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace
