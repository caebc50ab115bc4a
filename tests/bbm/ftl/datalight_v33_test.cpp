// The FlashFX 3.3 line ("Datalight FlashFX Pro 3.3", "FlashFX Pro 3.3 with
// BCM5892", "Datalight FlashFX Tera"): the header blocks and replacements
// per socket, the header read back by a reader of its layout, the reserve
// taken out of the program range as the header names it, the spare bytes of
// the header pages, the parameters, and whole jobs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/ftl/FfxBbmHeaderReader.h"
#include "tests/bbm/shared/HammingReference.h"
#include "tests/bbm/shared/SchemeFixture.h"
#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Scheme ids of the three variants. The first two keep the header in the lower block of the pair
// at the top of the device, Tera in the upper one.
constexpr uint32_t kV33 = 0xCE, kBcm = 0xD0, kTera = 0x107;
constexpr uint32_t kD = kDevBlocks;
// Set over a slot's block number when that reserve block is one of the two header blocks, so
// 0x10000000 | 4095 marks block 4095 as such. A slot without it holds either the replaced block or
// its own number.
constexpr uint32_t kHdrFlag = 0x10000000;

// The stored complement of the 24-bit sector code: P (set sides of the 12
// address bits) and P' (clear sides), NOT low byte first.
Bytes SectorCode(const uint8_t* d) {
  // Twelve address bits cover the 4096 bits of a sector. H fills bits 0 to 11 and L bits 12 to 23;
  // the ones the inversion leaves above bit 23 are cut off by taking three bytes. H = 1 with L = 0
  // gives FE FF FF.
  const hammingref::Parities p = hammingref::Plain(d, 512, 12);
  const uint32_t v = ~((p.H & 0xFFF) | (p.L & 0xFFF) << 12);
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)};
}

// HeaderPages insists that the scheme itself supplied the page, so it fits page 0 of the header
// block only; pages passed through from the image are fetched with Pages, where the test checks
// the mode on its own.
class FfxV33 : public SchemeFixture {
 protected:
  std::vector<Bytes> HeaderPages(BadBlockMgr& s, uint32_t logical) {
    BadBlockMgr::DATA_MODE_E mode{};
    auto pages = Pages(s, logical, 0, mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SCHEME);
    return pages;
  }
  bool InRange(uint32_t block) { return Host().RangeUnitSelected(1, block) != 0; }
};

TEST_F(FfxV33, CleanDevicesGetTheHeaderInTheSecondLastBlock) {
  BadBlockMgr* s = Build(kV33);
  ASSERT_NE(s, nullptr) << LastText();
  // The block counts stay at the full device size; the reserve is taken out through the range
  // selection instead.
  EXPECT_EQ(s->NumBlocksProgGet(), kD);
  EXPECT_EQ(s->NumBlocksReadGet(), kD);
  // The 98 blocks the header reserves leave the range, the header block
  // aside.
  for (uint32_t b = kD - 98; b < kD; ++b) EXPECT_EQ(InRange(b), b == kD - 2) << b;
  EXPECT_TRUE(InEventLog(
      "Please note the blocks from #3998 to #4095 of data file will be truncated as this is bad block reserved area!\n"));
  EXPECT_TRUE(InEventLog("Please NOTE that LOAD FROM MASTER with this BBM might cannot work!\n"));
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  // The header block is asked for by its logical number, and with no bad blocks it translates to
  // itself on each socket.
  EXPECT_EQ(Translate(*s, kD - 2), (std::vector<uint32_t>{4094, 4094, 4094, 4094}));
  EXPECT_EQ(Translate(*s, 100), (std::vector<uint32_t>{100, 100, 100, 100}));

  const auto pages = HeaderPages(*s, kD - 2);
  for (int k = 0; k < 4; ++k) {
    const ffxhdr::Header h = ffxhdr::Read(pages[k], kD);
    EXPECT_TRUE(h.signature);
    EXPECT_TRUE(h.crc_ok);
    EXPECT_EQ(h.serial, 0u);
    EXPECT_EQ(h.fields, 12u);
    EXPECT_EQ(h.pages, 64u);
    // The page size as a power of two: 2^11 = 2048 main bytes.
    EXPECT_EQ(h.exponent, 11u);
    EXPECT_EQ(h.reserve16, 98u);
    EXPECT_EQ(h.first, 3998u);
    // The default is 96 allowed bad blocks plus the two header blocks. With one four-byte slot per
    // reserved block the header takes 48 + 4 * 98 = 440 bytes, which is where the check for erased
    // bytes starts.
    EXPECT_EQ(h.reserve, 98u);
    EXPECT_EQ(h.one, 1u);
    EXPECT_EQ(h.next, 4095u);
    EXPECT_EQ(h.zero, 0u);
    // Slot k describes block kD - k, so the first two slots name the header pair, and the other 96
    // are unused and left out by the reader.
    EXPECT_EQ(h.slots, (std::map<uint32_t, uint32_t>{{4095, kHdrFlag | 4095}, {4094, kHdrFlag | 4094}}));
    // The rest of the main area erased, the spare area the image's.
    EXPECT_EQ(Bytes(pages[k].begin() + 440, pages[k].begin() + 2048), Bytes(2048 - 440, 0xFF));
    EXPECT_EQ(Bytes(pages[k].begin() + 2048, pages[k].end()), Bytes(64, 0x5A));
  }
  // Page 1 of the header block is the image's.
  BadBlockMgr::DATA_MODE_E mode{};
  // Only page 0 is replaced by the header. For page 1 the mode has to say that the image's own
  // data is used.
  const auto next = Pages(*s, kD - 2, 1, mode);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(next[0], Bytes(kPageBytes, 0x5A));
}

TEST_F(FfxV33, HeaderBlocksReplacementsAndSlotsPerSocket) {
  BadBlockMgr* s = Build(kV33);
  ASSERT_NE(s, nullptr) << LastText();
  // 0: the top two bad; 1: one user block; 2: two user blocks and a
  // reserve block; 3: a bad block just below the reserve's first block and
  // one inside the header's two extra blocks.
  ASSERT_EQ(PowerUp(*s, {{4094, 4095}, {100}, {100, 200, 4090}, {3997, 3999}}), 0);
  // Replacements are taken downward from just below the header pair. Block 3997 is one below the
  // reserve's first block, 3998, so it is a user block and gets a replacement; 3999 is inside the
  // reserve and gets none.
  struct Row {
    uint32_t logical;
    std::vector<uint32_t> phys;
  } rows[] = {
      {4094, {4092, 4094, 4094, 4094}},
      {100, {100, 4093, 4093, 100}},
      {200, {200, 200, 4092, 200}},
      {3997, {3997, 3997, 3997, 4093}},
  };
  for (const Row& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << r.logical;
  const auto pages = HeaderPages(*s, kD - 2);
  // A bad reserve block carries its own number without the flag. On socket 0 both top blocks are
  // bad, so the flagged pair sits at 4093 and 4092, and logical block 4094 leads to the lower one.
  const std::map<uint32_t, uint32_t> slots[4] = {
      {{4095, 4095}, {4094, 4094}, {4093, kHdrFlag | 4093}, {4092, kHdrFlag | 4092}},
      {{4095, kHdrFlag | 4095}, {4094, kHdrFlag | 4094}, {4093, 100}},
      {{4095, kHdrFlag | 4095}, {4094, kHdrFlag | 4094}, {4093, 100}, {4092, 200}, {4090, 4090}},
      {{4095, kHdrFlag | 4095}, {4094, kHdrFlag | 4094}, {4093, 3997}, {3999, 3999}},
  };
  // The header names the other block of its pair, the upper one, which moves from 4095 to 4093
  // only where the top two blocks are bad.
  const uint32_t next[4] = {4093, 4095, 4095, 4095};
  for (int k = 0; k < 4; ++k) {
    const ffxhdr::Header h = ffxhdr::Read(pages[k], kD);
    EXPECT_TRUE(h.crc_ok) << k;
    EXPECT_EQ(h.next, next[k]) << k;
    EXPECT_EQ(h.slots, slots[k]) << k;
  }
  EXPECT_TRUE(Host().FailuresGet().empty());
}

// The header reserves R + 2 blocks: with R bad user-area blocks the last
// replacements are the two blocks below the R, which must not be image
// blocks.
TEST_F(FfxV33, ReplacementsFillTheWholeReserveTheHeaderNames) {
  Host().ParamSet("BB: max allowed", 40);
  BadBlockMgr* s = Build(kV33);
  ASSERT_NE(s, nullptr) << LastText();
  for (uint32_t b = kD - 42; b < kD; ++b) EXPECT_EQ(InRange(b), b == kD - 2) << b;
  // Forty bad blocks, 10 to 49, use up the reserve of 42 once the header pair is taken off. Block
  // 10 + i goes to 4093 - i, so 49 ends at 4054, the first reserved block, kD - 42.
  ASSERT_EQ(PowerUp(*s, {{}, Blocks(10, 40), {}, {}}), 0);
  EXPECT_EQ(Translate(*s, 10)[1], 4093u);
  EXPECT_EQ(Translate(*s, 48)[1], kD - 41);
  EXPECT_EQ(Translate(*s, 49)[1], kD - 42);
  const ffxhdr::Header h = ffxhdr::Read(HeaderPages(*s, kD - 2)[1], kD);
  EXPECT_TRUE(h.crc_ok);
  EXPECT_EQ(h.reserve, 42u);
  EXPECT_EQ(h.first, kD - 42);
  // Two flagged header slots and forty replacements: no slot is left unused.
  EXPECT_EQ(h.slots.size(), 42u);
  EXPECT_EQ(h.slots.at(kD - 42), 49u);
}

TEST_F(FfxV33, SerialNumberChangesOnlyItsBytesAndTheCrc) {
  BadBlockMgr* s = Build(kV33);
  ASSERT_NE(s, nullptr);
  // The bad block puts a replacement into the header, so the comparison also covers a slot in use.
  // Both builds must get the same bad blocks, or slots would differ as well.
  ASSERT_EQ(PowerUp(*s, {{100}, {}, {}, {}}), 0);
  const Bytes plain = HeaderPages(*s, kD - 2)[0];
  Drop(s);
  Host().ParamSet("Serial Number", 0xA1B2C3D4);
  s = Build(kV33);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(PowerUp(*s, {{100}, {}, {}, {}}), 0);
  const Bytes serial = HeaderPages(*s, kD - 2)[0];
  for (size_t i = 0; i < plain.size(); ++i) {
    // Bytes 8 to 11 are the serial number and 44 to 47 the CRC, which changes because it covers
    // the serial number.
    if ((i >= 8 && i < 12) || (i >= 44 && i < 48)) continue;
    EXPECT_EQ(serial[i], plain[i]) << i;
  }
  EXPECT_EQ(ffxhdr::Read(serial, kD).serial, 0xA1B2C3D4u);
  EXPECT_TRUE(ffxhdr::Read(serial, kD).crc_ok);
  EXPECT_NE(ffxhdr::Le32(serial.data() + 44), ffxhdr::Le32(plain.data() + 44));
}

TEST_F(FfxV33, NoRoomForAHeaderBlockReportsTheSocket) {
  // Four allowed blocks make a reserve of six, 4090 to 4095.
  Host().ParamSet("BB: max allowed", 4);
  // The search gives up before the reserve runs out. In the first row 4095 to 4092 are bad and no
  // upper block is found although 4091 and 4090 are good; in the second 4094 serves as the upper
  // block, but 4093 to 4091 are bad and 4090 does not become the lower one.
  struct Row {
    const char* what;
    std::vector<uint32_t> bad;
    const char* line;
  } rows[] = {
      {"upper", {4092, 4093, 4094, 4095}, "FAILED to found m_HeaderPhyBlockNext at dut2"},
      {"lower", {4091, 4092, 4093, 4095}, "FAILED to found m_HeaderPhyBlock at dut2"},
  };
  // One instance serves both rows, so each power-up has to work out the header blocks afresh from
  // its own bad-block lists.
  BadBlockMgr* s = Build(kV33);
  ASSERT_NE(s, nullptr);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Host().FailureAnswerSet(0);
    const size_t before = Host().FailuresGet().size();
    EXPECT_EQ(PowerUp(*s, {{}, {}, r.bad, {}}), 1);
    EXPECT_TRUE(InEventLog(r.line));
    ASSERT_EQ(Host().FailuresGet().size(), before + 1);
    // The mask 0x4 is the bit of socket 2 counted from zero, the same count as in the text "dut2".
    EXPECT_EQ(Host().FailuresGet().back(), (sim::SimHost::FailureRecord{AlgorithmTypes::READ, 0x4, 0, 1, 0}));
  }
}

TEST_F(FfxV33, ReserveAndImageSizesAreChecked) {
  // The reserve is the allowed number plus two and may fill the device but not exceed it: kD - 2
  // gives exactly kD, kD - 1 would give kD + 1 and is refused. The device size itself and all ones
  // are not refused; they give the default of 98.
  struct Row {
    const char* what;
    uint32_t maxAllowed;  // 0xEEEEEEEE: not given
    uint32_t imgBlocks;
    const char* text;     // nullptr: accepted
    uint32_t reserve;     // R + 2 when accepted
  } rows[] = {
      {"default", 0xEEEEEEEE, kD, nullptr, 98},
      {"40", 40, kD, nullptr, 42},
      {"0", 0, kD, nullptr, 2},
      {"all ones", 0xFFFFFFFF, kD, nullptr, 98},
      {"the device", kD, kD, nullptr, 98},
      {"one short of the device", kD - 1, kD, "Reserved area exceeds device size.", 0},
      {"leaving no block", kD - 2, kD, nullptr, kD},
      {"image past the device", 0xEEEEEEEE, kD + 1, "Image blks exceed device blks", 0},
      {"image of one block", 0xEEEEEEEE, 1, "Image blks smaller than the header block.", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The parameter stays set between rows, so a row without a value must remove it to see the
    // default.
    if (r.maxAllowed != 0xEEEEEEEE)
      Host().ParamSet("BB: max allowed", r.maxAllowed);
    else
      Host().ParamRemove("BB: max allowed");
    BadBlockMgr* s = Build(kV33, SchemeParams(&Host(), kD, kBadMax, r.imgBlocks));
    if (r.text) {
      EXPECT_EQ(s, nullptr);
      EXPECT_EQ(Host().LastError()->Code(), 553u);
      EXPECT_EQ(LastText(), r.text);
    } else {
      ASSERT_NE(s, nullptr) << LastText();
      ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
      // Only the reserve count is compared. With kD slots the header would need 48 + 4 * 4096 =
      // 16432 bytes, more than the page, and the reader returns before it checks the CRC or reads
      // slots.
      EXPECT_EQ(ffxhdr::Read(HeaderPages(*s, kD - 2)[0], kD).reserve, r.reserve);
    }
    // The instance is listed in m_built whether it was accepted or refused, so this one call
    // cleans up after both outcomes.
    Drop(m_built.back());
  }
}

TEST_F(FfxV33, ASmallerImageMovesTheHeaderBlockAndWarns) {
  // The logical header block follows the image size, 4000 - 2 = 3998, while the physical one stays
  // near the end of the device at 4094. Block 3999 falls in the truncated part and is out of
  // range.
  BadBlockMgr* s = Build(kV33, SchemeParams(&Host(), kD, kBadMax, 4000));
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(InEventLog(
      "WARNNING!!!!Only #4000 blocks had been supported by the algo while this chips has #4096 blocks, Please note the "
      "block#3998th within your data file have to be empty, otherwise this BBM CANNOT work properly!\n"));
  EXPECT_EQ(s->NumBlocksProgGet(), 4000u);
  EXPECT_TRUE(InRange(3998));
  EXPECT_FALSE(InRange(3999));
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  EXPECT_EQ(Translate(*s, 3998), (std::vector<uint32_t>{4094, 4094, 4094, 4094}));
  EXPECT_TRUE(ffxhdr::Read(HeaderPages(*s, 3998)[2], kD).crc_ok);
}

TEST_F(FfxV33, SixteenBitBusExchangesTheHeaderBytes) {
  BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
  // On this bus the page sizes are given in 16-bit words, hence half the byte counts.
  p.page_size = kMainWords / 2;
  p.spare_sz = kSpareWords / 2;
  p.dev_word_bits = 16;
  BadBlockMgr* s = Build(kV33, p);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  Bytes page = HeaderPages(*s, kD - 2)[0];
  EXPECT_EQ(page[0], 'B');
  EXPECT_EQ(page[1], 'd');
  // Swapping each pair of bytes back restores the stream order the reader expects. The 440 header
  // bytes are enough, since it reads nothing beyond them.
  for (size_t i = 0; i + 1 < 440; i += 2) std::swap(page[i], page[i + 1]);
  const ffxhdr::Header h = ffxhdr::Read(page, kD);
  EXPECT_TRUE(h.signature);
  EXPECT_TRUE(h.crc_ok);
}

// ---- BCM5892 ----

TEST_F(FfxV33, Bcm5892AddsMarkerSectorCodesAndTheSpareCode) {
  BadBlockMgr* s = Build(kBcm);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(InEventLog("ECC result store from #32 byte of spare area, 0 based.\n"));
  // The bad last block on socket 1 moves its header pair, so the codes are also checked on a
  // header with different contents.
  ASSERT_EQ(PowerUp(*s, {{}, {4095}, {}, {}}), 0);
  const auto pages = HeaderPages(*s, kD - 2);
  for (int k = 0; k < 4; ++k) {
    const Bytes& pg = pages[k];
    EXPECT_TRUE(ffxhdr::Read(pg, kD).crc_ok);
    const uint8_t* spare = pg.data() + 2048;
    EXPECT_EQ(spare[0], 0x5A);  // the image's
    // Bytes 1 to 5 belong to the scheme's marker; byte 0 and bytes 6 to 31 keep what the image had
    // there.
    EXPECT_EQ(Bytes(spare + 1, spare + 6), (Bytes{0x0F, 0x42, 0x64, 0xD9, 0x12}));
    for (uint32_t j = 0; j < 4; ++j) EXPECT_EQ(Bytes(spare + 32 + 3 * j, spare + 35 + 3 * j), SectorCode(pg.data() + 512 * j));
    // The spare code is computed over a full 512-byte block: the first 32 spare bytes, marker
    // included, then 0xFF. The sector codes from byte 32 on are not part of it.
    Bytes block(512, 0xFF);
    std::copy(spare, spare + 32, block.begin());
    const Bytes c = SectorCode(block.data());
    EXPECT_EQ(spare[44], c[0]);
    // Only eight address bits are needed for 32 bytes. Byte 44 is the inverted low byte of H, and
    // byte 45 gathers the inverted low byte of L from the upper half of c[1] and the lower half of
    // c[2]; the higher parities are not stored.
    EXPECT_EQ(spare[45], static_cast<uint8_t>(c[1] >> 4 | (c[2] << 4 & 0xF0)));
    for (uint32_t i = 46; i < 64; ++i) EXPECT_EQ(spare[i], 0x5A) << i;
    for (uint32_t i = 6; i < 32; ++i) EXPECT_EQ(spare[i], 0x5A) << i;
  }
  // Other pages, and other blocks, are the image's.
  BadBlockMgr::DATA_MODE_E mode{};
  EXPECT_EQ(Pages(*s, kD - 2, 1, mode)[0], Bytes(kPageBytes, 0x5A));
  EXPECT_EQ(Pages(*s, 7, 0, mode)[0], Bytes(kPageBytes, 0x5A));
  EXPECT_EQ(Released(s), "BBMgrDatalight_v33_BCM5892 Destruct()\nBBMgrDatalight_v33: dtor\nBadBlockMgr: dtor\n");
}

// The sector codes and the two spare-code bytes must end inside the spare
// area: 50 is the last offset that does on 64 bytes with four sectors.
TEST_F(FfxV33, Bcm5892EccOffsetsPastTheSpareAreaAreRefused) {
  // Four codes of three bytes and two more bytes need 14, so 50 + 14 = 64 just fits and 51 falls
  // back to 32. At offset 0 the first sector code must win over the marker bytes it overlaps.
  struct Row {
    uint32_t given;
    uint32_t used;
  } rows[] = {{0, 0}, {16, 16}, {50, 50}, {51, 32}, {52, 32}, {0xFFFFFFFF, 32}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.given);
    Host().RecordsClear();
    Host().ParamSet("ECC store from", r.given);
    BadBlockMgr* s = Build(kBcm);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_TRUE(InEventLog("ECC result store from #" + std::to_string(r.used) + " byte of spare area, 0 based.\n"));
    if (r.used != r.given) {
      // The warning prints the value as signed, so all ones appears as -1. The Tera message
      // further down prints it unsigned.
      EXPECT_TRUE(InEventLog("WARNNING! The value " + std::to_string(static_cast<int>(r.given)) +
                             " of [ECC store from] is invalid, max #50 allowed\n"));
    }
    ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
    const Bytes pg = HeaderPages(*s, kD - 2)[0];
    EXPECT_EQ(Bytes(pg.begin() + 2048 + r.used, pg.begin() + 2048 + r.used + 3), SectorCode(pg.data()));
    Drop(s);
  }
}

// ---- Tera ----

TEST_F(FfxV33, TeraPutsTheHeaderInTheUpperBlockWithItsSpareBytes) {
  Host().ParamSet("ECC store from", 32);
  BadBlockMgr* s = Build(kTera);
  ASSERT_NE(s, nullptr) << LastText();
  // Tera reserves 82 blocks by default, and the one block left in the range is the last, since the
  // header goes to the upper block of the pair.
  for (uint32_t b = kD - 82; b < kD; ++b) EXPECT_EQ(InRange(b), b == kD - 1) << b;
  ASSERT_EQ(PowerUp(*s, {{}, {4095}, {6}, {}}), 0);
  EXPECT_EQ(Translate(*s, 4095), (std::vector<uint32_t>{4095, 4094, 4095, 4095}));
  EXPECT_EQ(Translate(*s, 6), (std::vector<uint32_t>{6, 6, 4093, 6}));
  const auto pages = HeaderPages(*s, kD - 1);
  // With the header in the upper block, the field names the lower one: 4094 normally, 4093 on
  // socket 1, where the bad block 4095 pushes the pair down by one.
  const uint32_t next[4] = {4094, 4093, 4094, 4094};
  for (int k = 0; k < 4; ++k) {
    const Bytes& pg = pages[k];
    const ffxhdr::Header h = ffxhdr::Read(pg, kD);
    EXPECT_TRUE(h.crc_ok) << k;
    EXPECT_EQ(h.reserve, 82u);
    EXPECT_EQ(h.first, kD - 82);
    EXPECT_EQ(h.next, next[k]);
    const uint8_t* spare = pg.data() + 2048;
    // Unlike the BCM5892 variant, byte 0 is 0xFF here rather than the image's byte.
    EXPECT_EQ(Bytes(spare, spare + 6), (Bytes{0xFF, 0x0F, 0x42, 0x64, 0xD9, 0x12}));
    for (uint32_t j = 0; j < 4; ++j) EXPECT_EQ(Bytes(spare + 32 + 3 * j, spare + 35 + 3 * j), SectorCode(pg.data() + 512 * j));
    EXPECT_EQ(spare[44], 0xC2);
    EXPECT_EQ(spare[45], 0xC2);
  }
  EXPECT_EQ(ffxhdr::Read(pages[2], kD).slots.at(4093), 6u);
  EXPECT_EQ(Released(s), "BBMgr_Datalight_FlashFX_Tera: dtor\nBadBlockMgr: dtor\n");
}

TEST_F(FfxV33, TeraNeedsAnEccOffsetThatFitsTheSpareArea) {
  // This build must come before the parameter is set: a missing offset is error 545, while one
  // that does not fit is 553. There is no fallback value.
  BadBlockMgr* s = Build(kTera);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(Host().LastError()->Code(), 545u);
  EXPECT_EQ(LastText(), "<<ECC store from>> missed, check Database !!!");
  Drop(m_built.back());
  for (uint32_t bad : {53u, 0xFFFFFFFFu}) {
    Host().ParamSet("ECC store from", bad);
    EXPECT_EQ(Build(kTera), nullptr);
    EXPECT_EQ(Host().LastError()->Code(), 553u);
    EXPECT_EQ(LastText(), "The value " + std::to_string(bad) + " of [ECC store from] is invalid, max #52 allowed\n");
    Drop(m_built.back());
  }
  // The largest accepted offset: four codes of three bytes end at 52 + 12 = 64, the end of the
  // spare area.
  Host().ParamSet("ECC store from", 52);
  ASSERT_NE(Build(kTera), nullptr) << LastText();
}

// ---- Whole jobs ----

TEST(FfxV33Job, EachSchemeWritesItsHeaderAndReplacements) {
  struct Row {
    uint32_t id;
    uint32_t headerLogical;
    std::vector<uint32_t> headerPhys;  // per socket
  } rows[] = {
      {kV33, kD - 2, {4094, 4092, 4094, 4094}},
      {kBcm, kD - 2, {4094, 4092, 4094, 4094}},
      {kTera, kD - 1, {4095, 4093, 4095, 4095}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    const std::vector<uint8_t> image = schemejob::PatternedImage(4, 11);
    // Socket 1 loses both top blocks, so its pair becomes 4092 and 4093 and the header goes to the
    // lower or the upper one by scheme. Socket 2 has a bad block inside the image.
    const std::vector<std::vector<uint32_t>> bad = {{}, {4095, 4094}, {2}, {}};
    sim::SimWorldConfig c = schemejob::World(r.id, bad, image);
    // Tera refuses to build without this offset, so it is supplied to all three schemes; for
    // BCM5892 it equals the default.
    c.Param("ECC store from", 32);
    c.Param("Serial Number", 0x5150);
    testjob::StdNandJob job(c);
    ASSERT_TRUE(schemejob::ProgramVerifyRun(job));
    for (int s = 0; s < 4; ++s) {
      const ffxhdr::Header h = ffxhdr::Read(job.Dev(s).PageGet(r.headerPhys[s], 0), kD);
      EXPECT_TRUE(h.signature) << s;
      EXPECT_TRUE(h.crc_ok) << s;
      EXPECT_EQ(h.serial, 0x5150u);
    }
    // Socket 3's block 2 in its first replacement, below both header blocks.
    const uint32_t repl = 4093;
    EXPECT_EQ(ffxhdr::Read(job.Dev(2).PageGet(r.headerPhys[2], 0), kD).slots.at(repl), 2u);
    // The first and the last of the 64 pages show that the whole block was moved, not only its
    // start.
    for (uint32_t page : {0u, 63u}) EXPECT_EQ(job.Dev(2).PageGet(repl, page), schemejob::ImagePage(image, 2, page));
    // Socket 0 has no bad blocks, so the same image block must be found in its own place there.
    EXPECT_EQ(job.Dev(0).PageGet(2, 5), schemejob::ImagePage(image, 2, 5));
  }
}

}  // namespace
