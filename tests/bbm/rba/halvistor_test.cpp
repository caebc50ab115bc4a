// "Halvistor NAND": replacements above the image, the five table blocks in
// the highest good blocks, the BBT and BBM pages read back from their
// layouts on either bus with their Hamming codes and markers, the special
// bad-block-mark codes, the ranges, untranslated blocks and the errors; and
// a whole job.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bbm/framework/SpecialBBMarkTable.h"
#include "tests/bbm/rba/RelocationJob.h"
#include "tests/bbm/shared/HammingReference.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

constexpr uint32_t kHalvistorId = 0xAE;
// The first replacement block. Replacements count up from here, and the tables take the highest
// good blocks, counting down.
constexpr uint32_t kR0 = 4051;  // 4096 - 40 - 5
using Bytes = std::vector<uint8_t>;
using Lists = std::vector<std::vector<uint32_t>>;

// The code of a sector from its definition (mask 1: the 16-bit word order).
Bytes Code(const uint8_t* sector, uint32_t mask) {
  // Bit j of byte k gets the address 8 * (k ^ mask) + j. A mask of 1 swaps the two bytes of each
  // 16-bit word, so both buses give the same code for the same word values.
  const hammingref::Parities p = hammingref::AddressParities(
      sector, 512, 12, [mask](size_t k, int j) { return static_cast<uint32_t>(8 * (k ^ mask) + j); });
  // Two 12-bit parities are packed into three bytes: the low bytes of L and H, then the upper four
  // bits of L in the low half and those of H in the high half. L = 0xFAF and H = 0x050 give AF 50
  // 0F.
  return {static_cast<uint8_t>(p.L), static_cast<uint8_t>(p.H),
          static_cast<uint8_t>((p.L >> 8 & 0xF) | (p.H >> 8 & 0xF) << 4)};
}

// The last four spare bytes.
std::string Marker(const Bytes& page) {
  // A page that could not be fetched comes in empty; stepping back four bytes from its end would
  // be undefined.
  return page.size() < 4 ? std::string() : std::string(page.end() - 4, page.end());
}

// A BBT entry read from the page: the two bits of block b.
uint32_t BbtBits(const Bytes& stream, uint32_t b, int bits) {
  // Four blocks share a byte, the lowest block in the lowest bits: block 5 is in byte 1, bits 2
  // and 3. The value is 3 for a good block and 0 for a bad one.
  if (bits == 8) return stream[b / 4] >> (2 * (b % 4)) & 3u;
  // Eight blocks share a word stored high byte first. Block 5 has bits 10 and 11 of word 0, which
  // lie in byte 0.
  const uint32_t word = uint32_t{stream[2 * (b / 8)]} << 8 | stream[2 * (b / 8) + 1];
  return word >> (2 * (b % 8)) & 3u;
}

class Halvistor : public SchemeJob {
 protected:
  BadBlockMgr* Make(int bits = 8, uint32_t imgBlocks = kDevBlocks) {
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host(), kDevBlocks, kBadMax, imgBlocks);
    // On this bus page and spare sizes count 16-bit words, so half the numbers describe a page of
    // the same size in bytes.
    if (bits == 16) {
      p.dev_word_bits = 16;
      p.page_size = kMainWords / 2;
      p.spare_sz = kSpareWords / 2;
    }
    return Build(kHalvistorId, p);
  }
  int PowerUpInOrder(BadBlockMgr& s, const std::vector<uint32_t>& bad, int socket = 0) {
    int result = -1;
    EXPECT_TRUE(Host().Run([&] {
      // The order of the reports matters for this scheme, since a block's place in the list
      // decides its replacement.
      s.NewDevicesNotify();
      for (uint32_t b : bad) s.ReportBadBlock(static_cast<uint16_t>(1u << socket), b);
      result = s.BadBlocksReadNotify();
    })) << LastText();
    return result;
  }
  // Takes the logical block of a table, as the image counts it, and not the physical block that
  // the socket holds it in.
  Bytes TablePage(BadBlockMgr& s, uint32_t logical, uint32_t page, int socket) {
    ImageWindow w(logical, 1);
    PageAnswer a = PageGet(s, logical, page, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    if (!a.ran || !a.data[socket]) return {};
    return Bytes(a.data[socket], a.data[socket] + kPageBytes);
  }
};

TEST_F(Halvistor, TheWorkedExampleOnAn8BitBus) {
  // Neither range includes the table blocks or the top 40 at the start, so finding them selected
  // later shows that the scheme did it.
  Host().Ranges().SelectRange(RANGE_PROGRAM, 0, 100, true);
  Host().Ranges().SelectRange(RANGE_ERASE, 0, kDevBlocks, false);
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  // 4096 - 40 = 4056 logical blocks: the image's blocks up to 4050, then the five tables from 4051
  // to 4055.
  EXPECT_EQ(s->NumBlocksProgGet(), 4056u);
  EXPECT_EQ(s->NumBlocksReadGet(), 4056u);
  ASSERT_EQ(PowerUpInOrder(*s, {100, 5, 4095, 4050}), 0);
  // Ranges: the tables in, the top 40 blocks erased but not programmed.
  for (uint32_t b = 4051; b <= 4055; ++b) EXPECT_TRUE(Host().RangeUnitSelected(RANGE_PROGRAM, b)) << b;
  for (uint32_t b : {4056u, 4095u}) {
    EXPECT_FALSE(Host().RangeUnitSelected(RANGE_PROGRAM, b));
    EXPECT_TRUE(Host().RangeUnitSelected(RANGE_ERASE, b));
  }
  // The n-th reported block gets 4051 + n, counting from 0: 100 gets 4051, 5 gets 4052 and 4050
  // gets 4054. Block 4095 is third and lies above the image, so its turn passes and 4053 is not
  // used.
  EXPECT_EQ(Translate(*s, 5)[0], 4052u);
  EXPECT_EQ(Translate(*s, 100)[0], 4051u);
  EXPECT_EQ(Translate(*s, 4050)[0], 4054u);
  EXPECT_EQ(Translate(*s, 6)[0], 6u);
  // Socket 0 has a bad block 4095, so its copies start at 4094. Socket 1 has no bad blocks and
  // starts at 4095.
  const std::vector<uint32_t> copies = {4094, 4093, 4092, 4091, 4090};
  for (uint32_t t = 0; t < 5; ++t) {
    EXPECT_EQ(Translate(*s, 4051 + t)[0], copies[t]);
    EXPECT_EQ(Translate(*s, 4051 + t)[1], 4095 - t);
  }

  const Bytes bbt = TablePage(*s, 4051, 0, 0);
  ASSERT_EQ(bbt.size(), kPageBytes);
  // Each bad block clears two bits. Block 100 is at 100 / 4 = 25, bits 0 and 1, giving FC; 4050 is
  // at 1012, bits 4 and 5, giving CF; 4095 is at 1023, bits 6 and 7, giving 3F.
  EXPECT_EQ(bbt[1], 0xF3);
  EXPECT_EQ(bbt[25], 0xFC);
  EXPECT_EQ(bbt[1012], 0xCF);
  EXPECT_EQ(bbt[1023], 0x3F);
  for (uint32_t b = 0; b < kDevBlocks; ++b) {
    const bool bad = b == 5 || b == 100 || b == 4050 || b == 4095;
    ASSERT_EQ(BbtBits(bbt, b, 8), bad ? 0u : 3u) << b;
  }
  EXPECT_EQ(bbt[2048 + 1], 0x00);
  // The codes are zero although blocks are bad. The two bits cleared for a block differ in the
  // lowest address bit alone, and each of the first two sectors has two bad blocks, whose effects
  // cancel.
  EXPECT_EQ(Bytes(bbt.begin() + 2048 + 40, bbt.begin() + 2048 + 52), Bytes(12, 0x00));
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(Bytes(bbt.begin() + 2088 + 3 * k, bbt.begin() + 2091 + 3 * k), Code(&bbt[512 * k], 0));
  // The three blocks with this kind of table are told apart by their markers.
  EXPECT_EQ(Marker(bbt), "fN0i");
  EXPECT_EQ(Marker(TablePage(*s, 4052, 0, 0)), "bB0t");
  EXPECT_EQ(Marker(TablePage(*s, 4053, 0, 0)), "t1Bb");

  Bytes bbmStream;
  // Two bytes for each of 4096 blocks fill four pages. The fifth page belongs to the table as well
  // and has its codes, but holds no entry that is read below.
  for (uint32_t page = 0; page < 5; ++page) {
    const Bytes p = TablePage(*s, 4054, page, 0);
    ASSERT_EQ(p.size(), kPageBytes);
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(Bytes(p.begin() + 2088 + 3 * k, p.begin() + 2091 + 3 * k), Code(&p[512 * k], 0));
    // The mark byte is cleared on the first page alone.
    EXPECT_EQ(p[2049], page == 0 ? 0x00 : 0xFF);
    bbmStream.insert(bbmStream.end(), p.begin(), p.begin() + 2048);
  }
  for (uint32_t b = 0; b < kDevBlocks; ++b) {
    const uint32_t entry = bbmStream[2 * b] | uint32_t{bbmStream[2 * b + 1]} << 8;
    // An entry is the replacement's distance from 4051. Block 4095 is bad but has no replacement,
    // so its entry looks like that of a good block.
    const uint32_t want = b == 5 ? 1 : b == 100 ? 0 : b == 4050 ? 3 : 0xFFFF;
    ASSERT_EQ(entry, want) << b;
  }
  const Bytes bbm0 = TablePage(*s, 4054, 0, 0);
  // Entries 5 and 100 have 31 cleared bits in the first sector. All but one bit of two full words
  // are cleared, so what is left is the address of the bit still set, bit 0 of byte 10: 8 * 10 =
  // 0x050. L is its complement, 0xFAF.
  EXPECT_EQ(Bytes(bbm0.begin() + 2088, bbm0.begin() + 2091), (Bytes{0xAF, 0x50, 0x0F}));
  EXPECT_EQ(Marker(bbm0), "bB0m");
  EXPECT_EQ(Marker(TablePage(*s, 4055, 0, 0)), "m1Bb");
  const Bytes bbm1 = TablePage(*s, 4055, 1, 0);
  // Page 1 has the entries from 1024 on. None of them is set, and a sector of 0xFF has a zero
  // code.
  EXPECT_EQ(Bytes(bbm1.begin() + 2088, bbm1.begin() + 2100), Bytes(12, 0x00));

  // Past a table's pages: the blank page, no code, no marker.
  for (auto lp : {std::pair<uint32_t, uint32_t>{4051, 1}, {4055, 5}, {4055, 63}})
    EXPECT_EQ(TablePage(*s, lp.first, lp.second, 2), Bytes(kPageBytes, 0xFF));
  // Image blocks are the image's; nothing beyond the tables is translated.
  ImageWindow w(6, 1);
  PageAnswer a = PageGet(*s, 6, 0, w.Info());
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(a.data[0], w.Page(6, 0));
  uint32_t phys[4] = {};
  // 4056 is the first number past the tables, and translating it raises a range error instead of
  // handing it back unchanged.
  EXPECT_FALSE(Host().Run([&] { s->BlockNumTranslate(4056, phys); }));
  EXPECT_EQ(Host().LastError()->Code(), static_cast<uint32_t>(ERR_RANGE));
}

TEST_F(Halvistor, OneBadBlockAndThe16BitBus) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUpInOrder(*s, {7}, 1), 0);
  const Bytes bbt = TablePage(*s, 4051, 0, 1);
  EXPECT_EQ(bbt[1], 0x3F);
  // A single bad block leaves just the lowest address parity set in both L and H, where two in a
  // sector cancel.
  EXPECT_EQ(Bytes(bbt.begin() + 2088, bbt.begin() + 2091), (Bytes{0x01, 0x01, 0x00}));
  Released(s);

  BadBlockMgr* w = Make(16);
  ASSERT_NE(w, nullptr) << LastText();
  ASSERT_EQ(PowerUpInOrder(*w, {100, 5, 4095, 4050}), 0);
  const Bytes bbt16 = TablePage(*w, 4051, 0, 0);
  ASSERT_EQ(bbt16.size(), kPageBytes);
  // The same bits as on the 8-bit bus, with the bytes of each word exchanged: F3 moves from byte 1
  // to 0, and FC from 25 to 24.
  EXPECT_EQ(bbt16[0], 0xF3);
  EXPECT_EQ(bbt16[24], 0xFC);
  for (uint32_t b = 0; b < kDevBlocks; ++b) {
    const bool bad = b == 5 || b == 100 || b == 4050 || b == 4095;
    ASSERT_EQ(BbtBits(bbt16, b, 16), bad ? 0u : 3u) << b;
  }
  const Bytes bbm16 = TablePage(*w, 4054, 0, 0);
  EXPECT_EQ(Bytes(bbm16.begin() + 10, bbm16.begin() + 12), (Bytes{0x00, 0x01}));
  // The code is AF 50 0F as before, stored with its first two bytes swapped. The zero between
  // belongs to the second sector, which is blank.
  EXPECT_EQ(Bytes(bbm16.begin() + 2088, bbm16.begin() + 2092), (Bytes{0x50, 0xAF, 0x00, 0x0F}));
  // Two sectors to each six bytes: a1 a0 b0 a2 b2 b1.
  for (int j = 0; j < 2; ++j) {
    const Bytes a = Code(&bbm16[1024 * j], 1), b = Code(&bbm16[1024 * j + 512], 1);
    // The six bytes are three 16-bit words, high byte first: a0 with a1, b0 with a2, then b1 with
    // b2.
    EXPECT_EQ(Bytes(bbm16.begin() + 2088 + 6 * j, bbm16.begin() + 2094 + 6 * j),
              (Bytes{a[1], a[0], b[0], a[2], b[2], b[1]}));
  }
}

TEST_F(Halvistor, SpecialMarkCodes) {
  struct Row {
    const char* what;
    int bits;
    uint32_t valid, offset, masks;
    std::vector<std::pair<uint32_t, uint16_t>> codes;  // the entries not BBMK_SKIP, the end excepted
  };
  // Word 0 of the spare area is looked at in every case. A valid special mark adds the word at the
  // offset, and on the 16-bit bus the masks choose whole words, low bytes or high bytes for both.
  // Without a valid mark, offset and masks have no effect.
  const std::vector<Row> rows = {
      {"8-bit, nothing asked", 8, 0, 9, 1, {{0, BBMK_LOW_ALL}}},
      {"8-bit, offset 7", 8, 1, 7, 0, {{0, BBMK_LOW_ALL}, {7, BBMK_LOW_ALL}}},
      {"8-bit, the last spare word before the end", 8, 1, 62, 0, {{0, BBMK_LOW_ALL}, {62, BBMK_LOW_ALL}}},
      {"16-bit, whole words", 16, 1, 3, 0, {{0, BBMK_WORD_ALL}, {3, BBMK_WORD_ALL}}},
      {"16-bit, low bytes", 16, 1, 3, 1, {{0, BBMK_LOW_ALL}, {3, BBMK_LOW_ALL}}},
      {"16-bit, high bytes", 16, 1, 3, 2, {{0, BBMK_HIGH_ALL}, {3, BBMK_HIGH_ALL}}},
      {"16-bit, masks without a valid mark", 16, 0, 3, 2, {{0, BBMK_WORD_ALL}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Host().ParamSet("Special BB Mark Valid", r.valid);
    Host().ParamSet("Bad Block Marker Offset", r.offset);
    Host().ParamSet("Bad Block Mark Masks", r.masks);
    BadBlockMgr* s = Make(r.bits);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(s->HasSpecialBBmark(), 1);
    const uint16_t* t = s->GetSpecialBBmark();
    ASSERT_NE(t, nullptr);
    std::vector<std::pair<uint32_t, uint16_t>> got;
    // Entry 63 is the end code and is checked by itself, so the loop stops before it.
    for (uint32_t i = 0; i < 63; ++i)
      if (t[i] != BBMK_SKIP) got.push_back({i, t[i]});
    EXPECT_EQ(got, r.codes);
    EXPECT_EQ(t[63], BBMK_END);
    Released(s);
  }
}

TEST_F(Halvistor, InitializeErrors) {
  struct Row {
    const char* what;
    int bits;
    uint32_t imgBlocks;
    uint32_t offset;  // with a valid special mark
    uint32_t memFailAfter;
    const char* text;
  };
  // An image of 45 blocks is used up by the 40 reserved and 5 table blocks. Offset 63 would
  // overwrite the end code, and on a 16-bit bus the 64 spare bytes are 32 words, so 31 is the last
  // offset there.
  const std::vector<Row> rows = {
      {"no blank page", 8, kDevBlocks, 0, 1, "Unable to allocate Blank Page memory"},
      {"no BBM table", 8, kDevBlocks, 0, 2, "Unable to allocate BBM table memory"},
      {"no BBT table", 8, kDevBlocks, 0, 3, "Unable to allocate BBT table memory"},
      {"no code table", 8, kDevBlocks, 0, 14, "No enough memory for the special bad block mark table"},
      {"image beyond the device", 8, kDevBlocks + 1, 0, 0, "Image blks exceed device blks"},
      {"no room for the tables", 8, 45, 0, 0, "Not enough blocks for the image and the BB tables"},
      {"marker at the end code", 8, kDevBlocks, 63, 0, "Invalid setting for \"BB Marker Offset\""},
      {"marker past the spare words of a 16-bit bus", 16, kDevBlocks, 32, 0,
       "Invalid setting for \"BB Marker Offset\""},
      {"a 32-bit bus", 32, kDevBlocks, 0, 0, "device data width specified niether 16 nor 8!?"},
  };
  // Offsets are checked when a special mark is asked for, so it is switched on for all rows; those
  // that test something else use offset 0.
  Host().ParamSet("Special BB Mark Valid", 1);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Host().ParamSet("Bad Block Marker Offset", r.offset);
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host(), kDevBlocks, kBadMax, r.imgBlocks);
    p.dev_word_bits = static_cast<uint8_t>(r.bits);
    if (r.bits == 16) {
      p.page_size = kMainWords / 2;
      p.spare_sz = kSpareWords / 2;
    }
    BadBlockMgr* s = Constructed(kHalvistorId, p);
    ASSERT_NE(s, nullptr);
    // Allocations are counted from 1 in the rows, and the host is told how many may still succeed.
    if (r.memFailAfter) Host().MemFailSet(r.memFailAfter - 1);
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), static_cast<uint32_t>(ERR_ALG));
    EXPECT_EQ(LastText(), r.text);
    Host().MemFailSet(UINT32_MAX, 1);
    // A failed Initialize must not leave the impression that a mark table exists.
    EXPECT_EQ(s->HasSpecialBBmark(), 0) << "no table, no special marks";
    Released(s);
    EXPECT_EQ(Host().MemLiveCount(), 0u);
  }
}

TEST_F(Halvistor, AShorterImageEndsWithItsTables) {
  BadBlockMgr* s = Make(8, 1000);
  ASSERT_NE(s, nullptr) << LastText();
  // 1000 - 40 = 960 logical blocks, the last five of them, 955 to 959, being the tables.
  EXPECT_EQ(s->NumBlocksProgGet(), 960u);
  ASSERT_EQ(PowerUpInOrder(*s, {5}), 0);
  // The first replacement depends on the device's size and not on the image's, so it is 4051 as
  // before.
  EXPECT_EQ(Translate(*s, 5)[0], kR0);
  EXPECT_EQ(Translate(*s, 959)[0], 4091u);  // the last table copy
  uint32_t phys[4] = {};
  EXPECT_FALSE(Host().Run([&] { s->BlockNumTranslate(960, phys); }));
}

TEST_F(Halvistor, SmallPagesKeepTheirSpareArea) {
  BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
  // Pages of 512 + 16 bytes take a different path: the mark position and the room for codes both
  // change.
  p.page_size = 512;
  p.spare_sz = 16;
  BadBlockMgr* s = Build(kHalvistorId, p);
  ASSERT_NE(s, nullptr) << LastText();
  const uint16_t* t = s->GetSpecialBBmark();
  ASSERT_NE(t, nullptr);
  // For small pages spare byte 5 is checked without any parameter asking for it.
  EXPECT_EQ(t[5], BBMK_LOW_ALL);
  ASSERT_EQ(PowerUpInOrder(*s, {7}), 0);
  ImageWindow w(4051, 1, 0xFF, kPagesPerBlk, 528);
  PageAnswer a = PageGet(*s, 4054, 0, w.Info());
  ASSERT_TRUE(a.ran) << LastText();
  const Bytes page(a.data[0], a.data[0] + 528);
  EXPECT_EQ(page[7 * 2], 0x00);  // block 7's entry: replacement 4051 - R0 = 0
  // The codes have no room in 16 spare bytes: only the mark byte and the marker.
  Bytes spare(16, 0xFF);
  // Byte 1 is the cleared mark byte and the marker fills bytes 12 to 15, the last four, as on
  // large pages.
  spare[1] = 0x00;
  const std::string marker = "bB0m";
  std::copy(marker.begin(), marker.end(), spare.begin() + 12);
  EXPECT_EQ(Bytes(page.begin() + 512, page.end()), spare);
}

// ---- A whole job ----

TEST(HalvistorJob, RelocatedBlocksHoldTheirImageBlocks) {
  const Bytes image = schemejob::PatternedImage(6, 37);
  // On device 2 the bad block 4095 shifts the tables down but not the replacements, so block 1
  // gets 4051. On device 3 blocks 3 and 4 take 4051 and 4052, counting up.
  relocationjob::ExpectImageAtHomes(
      schemejob::World(kHalvistorId, {{2}, {}, {1, 4095}, {3, 4}}, image), image,
      {{0, 1, kR0, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, {0, kR0, 2, 3, 4, 5}, {0, 1, 2, kR0, kR0 + 1, 5}}, {0, 2});
}

}  // namespace
