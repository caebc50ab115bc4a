// The schemes built on the FlashFX 3.0 layout: "Datalight FlashFX Pro 4.1"
// and "FlashFX Pro 4.1 with OMAP" (spare bytes of the block-map pages),
// "FlashFX Pro 3.0 with MarvelECC" (its own map placement and the
// controller's sector codes) and "TI X-Loader and FFX3.0" (two skip-mapped
// boot images before a FlashFX area). Pages are read back by readers of
// their layout; codes come from references built from their definitions.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/ftl/FfxMapPageReader.h"
#include "tests/bbm/shared/HammingReference.h"
#include "tests/bbm/shared/MonahansEccReference.h"
#include "tests/bbm/shared/SchemeFixture.h"
#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Scheme ids as Build and schemejob::World take them, one for each of the four schemes tested
// here.
constexpr uint32_t kV41 = 0xD2, kOmap = 0xD4, kMv = 0x8E, kTi = 0x8D;
// The last device block. Reserve blocks are written as distances below it because map entry k
// describes block kT - k: entry 2 is kT - 2, the first block under a map pair at the very top.
constexpr uint32_t kT = kDevBlocks - 1;
// First of the two logical blocks at which the 4.1, OMAP and MarvelECC tests ask for the map; kE +
// 1 asks for the second copy. They are not the physical places: on a clean device kE translates to
// kT - 1.
constexpr uint32_t kE = kDevBlocks - 96;
// Words expected in the map entries: FREE for an unused reserve block, BAD for one given up, MAP
// for one holding the map itself, and REPL set over the number of the user block that was moved
// there, so a replacement of block 100 reads 0x80000064.
constexpr uint32_t FREE = 0xFFFFFFFF, BAD = 0x7FFFFFFE, MAP = 0x7FFFFFFF, REPL = 0x80000000;

// The three stored bytes of the SmartMedia-kind code of a 512-byte sector:
// NOT LP15..LP8, NOT LP7..LP0, NOT CP5..CP0 over two set bits (line
// parities of index bits 0..7, set side odd).
Bytes SmartMedia3(const uint8_t* d) {
  // Address bits 0 to 2 select the bit within a byte and 3 to 10 are byte-index bits 0 to 7. Bit 8
  // of the index, which tells the two 256-byte halves apart, gets no parity pair.
  const hammingref::Parities p = hammingref::Plain(d, 512, 11);
  // Pairs the parity of the set side (high bit) with that of the clear side (low bit) of one
  // address bit, the order in which the stored code interleaves them.
  auto pq = [&](int a) { return (p.H >> a & 1) << 1 | (p.L >> a & 1); };
  uint32_t b0 = 0, b1 = 0, b2 = 0;
  // Counting down puts the highest line pair in the top two bits; four pairs fill a byte, so b0
  // takes index bits 7 to 4 and b1 takes 3 to 0.
  for (int k = 7; k >= 4; --k) b0 = b0 << 2 | pq(3 + k);
  for (int k = 3; k >= 0; --k) b1 = b1 << 2 | pq(3 + k);
  for (int m = 2; m >= 0; --m) b2 = b2 << 2 | pq(m);
  // b2 holds only six bits, so it is masked after the inversion, moved up by two and filled with
  // ones. With all parities zero the result is FF FF FF, the same as erased spare bytes.
  return {static_cast<uint8_t>(~b0), static_cast<uint8_t>(~b1), static_cast<uint8_t>((~b2 & 0x3F) << 2 | 3)};
}

// Shared helpers for the map-page tests: MapPages fetches a page for all four sockets, and Spare
// and Entries cut out the parts that get compared.
class FfxDerived : public SchemeFixture {
 protected:
  std::vector<Bytes> MapPages(BadBlockMgr& s, uint32_t logical, uint32_t page = 0) {
    ImageWindow w(logical, 1, 0x5A);
    // The pointers start as null so that a socket for which PageDataGet sets none comes back as an
    // empty vector instead of being read through a wild pointer.
    uint8_t* data[4] = {};
    BadBlockMgr::DATA_MODE_E mode{};
    EXPECT_TRUE(Host().Run([&] { s.PageDataGet(logical, page, mode, data, w.Info()); })) << LastText();
    std::vector<Bytes> out;
    // Whole pages, main and spare, are copied out, so results of several calls can be held side by
    // side, as the comparison of the two Marvell copies needs.
    for (uint8_t* p : data) out.push_back(p ? Bytes(p, p + kPageBytes) : Bytes());
    return out;
  }
  static Bytes Spare(const Bytes& page) { return Bytes(page.begin() + 2048, page.end()); }
  // The map entries up to the first free one past `upto`.
  static std::vector<uint32_t> Entries(const Bytes& page, size_t upto) {
    // The result is exactly the first `upto` entries, whatever their values. `upto` must not
    // exceed the 504 entries a 2048-byte main area holds after its 32 leading bytes: (2048 - 32) /
    // 4.
    const ffxmap::Page p = ffxmap::Read(page, 2048);
    return std::vector<uint32_t>(p.entries.begin(), p.entries.begin() + static_cast<long>(upto));
  }
};

// ---- 4.1 ----

TEST_F(FfxDerived, V41DefaultsPutTheStatusByteAndSectorZerosCodeTwice) {
  BadBlockMgr* s = Build(kV41);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(InEventLog("Two copies of ECC result stored from #12 and #8 of spare area, 0 based."));
  EXPECT_TRUE(InEventLog("Block Status is stored at #7th byte of spare area, 0 based. will be updated"));
  // The list gives the bad blocks per socket. Only the second socket has one, so its map alone
  // must show a replacement while the others keep entry 2 free.
  ASSERT_EQ(PowerUp(*s, {{}, {100}, {}, {}}), 0);
  for (uint32_t copy = 0; copy < 2; ++copy) {
    const auto pages = MapPages(*s, kE + copy);
    for (int k = 0; k < 4; ++k) {
      const ffxmap::Page m = ffxmap::Read(pages[k], 2048);
      EXPECT_TRUE(m.signature && m.parity_ok && m.copies_agree);
      EXPECT_EQ(m.copy, copy ? 0xFFFFu : 0u);
      EXPECT_EQ(m.entries[2], k == 1 ? (REPL | 100) : FREE);
      // The expected spare area is built from erased bytes and compared whole, so a stray write
      // anywhere in its 64 bytes fails. The code of the first 512 bytes goes to 12..14 and again
      // to 8..10; bytes 11 and 15 stay 0xFF.
      Bytes spare(64, 0xFF);
      spare[7] = 0x0F;
      const Bytes c = SmartMedia3(pages[k].data());
      std::copy(c.begin(), c.end(), spare.begin() + 12);
      std::copy(c.begin(), c.end(), spare.begin() + 8);
      EXPECT_EQ(Spare(pages[k]), spare) << copy << " " << k;
    }
  }
  // Further pages of the map blocks stay the 3.0 scheme's blank pages.
  EXPECT_EQ(MapPages(*s, kE, 1)[0], Bytes(kPageBytes, 0xFF));
}

TEST_F(FfxDerived, V41OffsetsStatusAndHardwareEcc) {
  // Each row gives the parameters and the spare layout they lead to. Offsets that cannot hold a
  // three-byte code are dropped for the defaults: 62 + 3 = 65 exceeds the 64 spare bytes. With the
  // copies at 16 and 32 all four sectors are coded, ending at 28 and 44; the default copies, four
  // bytes apart, carry only one code each.
  struct Row {
    const char* what;
    std::vector<std::pair<const char*, uint32_t>> params;
    uint32_t status;            // 0xFF: none
    uint32_t ecc1, ecc2, sectors;
    const char* line;
  } rows[] = {
      {"16 and 32", {{"ECC1 store from", 16}, {"ECC2 store from", 32}}, 31, 16, 32, 4,
       "Two copies of ECC result stored from #16 and #32 of spare area, 0 based."},
      {"hardware", {{"Hardware ECC", 1}}, 3, 0, 0, 0, "HW ECC will be used for the header."},
      {"62 ignored", {{"ECC1 store from", 62}}, 7, 12, 8, 1,
       "Two copies of ECC result stored from #12 and #8 of spare area, 0 based."},
      {"all ones ignored", {{"ECC2 store from", 0xFFFFFFFF}, {"ECC1 store from", 0xFFFFFFFF}}, 7, 12, 8, 1,
       "Two copies of ECC result stored from #12 and #8 of spare area, 0 based."},
      {"status past the spare", {{"Block Status Position", 0xFFFFFFFF}}, 0xFF, 12, 8, 1,
       "Two copies of ECC result stored from #12 and #8 of spare area, 0 based."},
      {"no header ECC", {{"FlashFX: Header ECC", 0}}, 0xFF, 0, 0, 0,
       "Two copies of ECC result stored from #12 and #8 of spare area, 0 based."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Several rows expect the same log line, so records of the previous row must go first or they
    // would satisfy this one.
    Host().RecordsClear();
    for (const auto& p : r.params) Host().ParamSet(p.first, p.second);
    BadBlockMgr* s = Build(kV41);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_TRUE(InEventLog(r.line));
    ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
    const Bytes page = MapPages(*s, kE)[0];
    Bytes spare(64, 0xFF);
    // 0xFF stands for no status byte, and with zero sectors as well, as in the last row, the spare
    // area must be fully erased even though the log still names the ECC offsets.
    if (r.status != 0xFF) spare[r.status] = 0x0F;
    for (uint32_t j = 0; j < r.sectors; ++j) {
      const Bytes c = SmartMedia3(page.data() + 512 * j);
      std::copy(c.begin(), c.end(), spare.begin() + r.ecc1 + 3 * j);
      std::copy(c.begin(), c.end(), spare.begin() + r.ecc2 + 3 * j);
    }
    EXPECT_EQ(Spare(page), spare);
    Drop(s);
    // Parameters outlive the scheme instance; left in place they would leak into the next row,
    // which counts on defaults for what it does not set.
    for (const auto& p : r.params) Host().ParamRemove(p.first);
  }
}

// ---- OMAP ----

TEST_F(FfxDerived, OmapClearsSpareByteThreeAndAsksForOnChipEccFromItsCount) {
  // One past the accepted maximum of 51, so the build must warn and carry on with offset 2 instead
  // of failing.
  Host().ParamSet("ECC store from", 52);
  BadBlockMgr* s = Build(kOmap);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(InEventLog("WARNNING! The value 52 of [ECC store from] is invalid, max #51 allowed\n"));
  EXPECT_TRUE(InEventLog("OMAP ECC result store from #2 byte of spare area, 0 based.\n"));
  // Without a count parameter the first four blocks, 0 to 3, answer 0 and the blocks from 4 on
  // answer 15.
  for (int b : {0, 3}) EXPECT_EQ(s->QueryExpOnChipECCState(b), 0) << b;
  for (int b : {4, 4095}) EXPECT_EQ(s->QueryExpOnChipECCState(b), 15) << b;
  ASSERT_EQ(PowerUp(*s, {{}, {}, {kT}, {}}), 0);
  for (uint32_t copy = 0; copy < 2; ++copy)
    for (const Bytes& page : MapPages(*s, kE + copy)) {
      Bytes spare(64, 0xFF);
      spare[3] = 0x00;
      EXPECT_EQ(Spare(page), spare);
      EXPECT_TRUE(ffxmap::Read(page, 2048).signature);
    }
  // The third socket has its last block bad, so its map pair slides down to kT - 2 and kT - 1, and
  // the first copy is one block lower than on the other sockets.
  EXPECT_EQ(Translate(*s, kE), (std::vector<uint32_t>{kT - 1, kT - 1, kT - 2, kT - 1}));
  Host().ParamSet("OMAP ECC Block Cnt", 0);
  Host().ParamSet("ECC store from", 51);
  // The parameters set just above count only for the instance built next. The old one is dropped
  // and the records cleared first, so the log checked below is the new one's. A count of 0 leaves
  // no block exempt: block 0 now answers 15.
  Drop(s);
  Host().RecordsClear();
  s = Build(kOmap);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->QueryExpOnChipECCState(0), 15);
  EXPECT_TRUE(InEventLog("OMAP ECC result store from #51 byte of spare area, 0 based.\n"));
}

// ---- MarvelECC ----

TEST_F(FfxDerived, MarvellMapPairReplacementsAndSectorCodes) {
  BadBlockMgr* s = Build(kMv);
  ASSERT_NE(s, nullptr) << LastText();
  // 0: clean; 1: the second-last block bad; 2: the two last bad; 3: a
  // user-area block, and a reserve block right below the pair.
  ASSERT_EQ(PowerUp(*s, {{}, {kT - 1}, {kT - 1, kT}, {100, kT - 2}}), 0);
  // Entries run downward from the last block. The pair moves as a unit: on socket 1 only kT - 1 is
  // bad, yet kT is marked BAD too and the map goes to kT - 2 and kT - 3. On socket 3 the pair
  // stays, kT - 2 is BAD and block 100 lands in kT - 3.
  const std::vector<uint32_t> entries[4] = {
      {MAP, MAP, FREE, FREE},
      {BAD, BAD, MAP, MAP},
      {BAD, BAD, MAP, MAP},
      {MAP, MAP, BAD, REPL | 100},
  };
  // The lower block of each socket's pair, which holds the first copy; the second copy sits one
  // above, hence kT - 2 for socket 2 further down.
  const uint32_t lower[4] = {kT - 1, kT - 3, kT - 3, kT - 1};
  for (uint32_t copy = 0; copy < 2; ++copy) {
    const auto pages = MapPages(*s, kE + copy);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(Entries(pages[k], 4), entries[k]) << k;
      const Bytes spare = Spare(pages[k]);
      // Four codes of six bytes fill 40 to 63, right up to the end of the spare area, and
      // everything before them stays erased.
      EXPECT_EQ(Bytes(spare.begin(), spare.begin() + 40), Bytes(40, 0xFF));
      for (uint32_t j = 0; j < 4; ++j)
        EXPECT_EQ(Bytes(spare.begin() + 40 + 6 * j, spare.begin() + 46 + 6 * j),
                  monref::Code6(Bytes(pages[k].begin() + 512 * j, pages[k].begin() + 512 * (j + 1)), 1))
            << copy << " " << k << " " << j;
    }
  }
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Translate(*s, kE)[k], lower[k]) << k;
  EXPECT_EQ(Translate(*s, kE + 1)[2], kT - 2);
  // Block 100 goes below the pair, past the bad block there.
  EXPECT_EQ(Translate(*s, 100), (std::vector<uint32_t>{100, 100, 100, kT - 3}));
  // The copies differ in the copy marker only: its sixteen flipped bits
  // cancel in every parity of the first sector's code.
  const auto c0 = MapPages(*s, kE)[0], c1 = MapPages(*s, kE + 1)[0];
  for (size_t i = 0; i < kPageBytes; ++i)
    if (i != 14 && i != 15) {
      ASSERT_EQ(c0[i], c1[i]) << i;
    }
  EXPECT_EQ(Released(s), "BBMgrDatalight_v3MVECC: dtor\nBadBlockMgr: dtor\n");
}

TEST_F(FfxDerived, MarvellShortReserveIsReportedWithoutAnError) {
  BadBlockMgr* s = Build(kMv);
  ASSERT_NE(s, nullptr);
  // The host's answer decides the outcome of the same shortage: with 1 PowerUp goes on and returns
  // 0, with 0 it returns 1. The 95 bad blocks and the map pair make 97, more than the 96 blocks
  // from kE up.
  Host().FailureAnswerSet(1);
  EXPECT_EQ(PowerUp(*s, {{}, Blocks(10, 95), {}, {}}), 0);
  EXPECT_TRUE(InEventLog("Reserved block array too small, need:95 blocks on DUT2 \n"));
  Host().FailureAnswerSet(0);
  EXPECT_EQ(PowerUp(*s, {{}, Blocks(10, 95), {}, {}}), 1);
}

// ---- TI X-Loader ----

class TiXl : public FfxDerived {};

TEST_F(TiXl, DefaultsSkipMapBothImagesAndLeaveThePaddingOut) {
  BadBlockMgr* s = Build(kTi);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(InEventLog("1st ptn, start at blk #0, total #52 blks\n"));
  EXPECT_TRUE(InEventLog("2nd ptn, start at blk #53, total #56 blks\n"));
  EXPECT_TRUE(InEventLog("FFX ptn, start at blk #165\n"));
  // Image 1 covers 0 to 51 and image 2 covers 53 to 108. Block 52 and blocks 109 to 164 are
  // padding that takes up skipped blocks, so they must not be programmed as image data.
  EXPECT_FALSE(Host().RangeUnitSelected(1, 52));
  for (uint32_t b = 109; b < 165; ++b) EXPECT_FALSE(Host().RangeUnitSelected(1, b)) << b;
  EXPECT_TRUE(Host().RangeUnitSelected(1, kDevBlocks - 40));
  EXPECT_TRUE(Host().RangeUnitSelected(1, kDevBlocks - 39));
  EXPECT_EQ(s->HasSpecialBBmark(), 0);
  ASSERT_EQ(PowerUp(*s, {{}, {10}, {52, 60}, {200}}), 0);
  // Skipping shifts each later block of the same image by one and stops at its end: on socket 1,
  // 10 goes to 11 and 51 into the padding at 52, while 53 stays. Block 52 being bad on socket 2
  // moves nothing, as its image 1 needs no padding. Block 200 is in the file system and is
  // replaced from the reserve instead.
  struct Row {
    uint32_t logical;
    std::vector<uint32_t> phys;
  } rows[] = {
      {0, {0, 0, 0, 0}},          {9, {9, 9, 9, 9}},         {10, {10, 11, 10, 10}},
      {51, {51, 52, 51, 51}},     {53, {53, 53, 53, 53}},    {59, {59, 59, 59, 59}},
      {60, {60, 60, 61, 60}},     {108, {108, 108, 109, 108}}, {165, {165, 165, 165, 165}},
      {200, {200, 200, 200, kT - 2}},
  };
  for (const Row& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << r.logical;
  const auto pages = MapPages(*s, kDevBlocks - 40);
  for (int k = 0; k < 4; ++k) {
    const ffxmap::Page m = ffxmap::Read(pages[k], 2048);
    EXPECT_TRUE(m.signature && m.copies_agree);
    // The count excludes the boot area and the reserve: 4096 - 165 - 92 = 3839. Its eleven set
    // bits are already odd, so no parity bit is added, whereas 92 (0x5C) has four and is stored as
    // 0x805C.
    EXPECT_EQ(ffxmap::Le32(pages[k].data() + 8), 0x00000EFFu);  // N = 3839, parity
    EXPECT_EQ(m.block_size, 0x8000u);
    EXPECT_EQ(ffxmap::Le16(pages[k].data() + 26), 0x805Cu);
    EXPECT_EQ(m.entries[0], MAP);
    EXPECT_EQ(m.entries[1], MAP);
    // Only the file-system block has an entry: 200 - 165 = 35, three ones.
    EXPECT_EQ(m.entries[2], k == 3 ? 0x00000023u : FREE) << k;
  }
  EXPECT_EQ(Released(s), "BBMgr_TI_XL_FFX3: dtor\nBadBlockMgr: dtor\n");
}

TEST_F(TiXl, ImagesThatOutgrowTheirPaddingRefuseTheSocket) {
  // Each row has one bad block more than the padding can take. Image 1 has only block 52 spare for
  // two bad blocks; with the file system moved to 110, image 2 has only 109.
  struct Row {
    const char* what;
    std::vector<std::pair<const char*, uint32_t>> params;
    std::vector<uint32_t> bad;
    const char* line;
  } rows[] = {
      {"image 1", {}, {3, 30}, "There are too many bad blocks in Image 1 on the device need:1 blocks of padding on DUT3 \n"},
      {"image 2", {{"TI Partition: FS Image Start Block", 110}}, {60, 70},
       "There are too many bad blocks in Image 2 on the device need:1 blocks of padding on DUT3 \n"},
      {"before image 1", {{"TI Parition: 1st Image Start Block", 5}, {"TI Partition: 1st Image Code Size (blocks)", 40}},
       {2}, "There are bad blocks before Image 1 on the device, no room for them on DUT3 \n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Host().RecordsClear();
    for (const auto& p : r.params) Host().ParamSet(p.first, p.second);
    BadBlockMgr* s = Build(kTi);
    ASSERT_NE(s, nullptr) << LastText();
    Host().FailureAnswerSet(0);
    // Failure records are counted against the number before, since one power-up must add exactly
    // one record, and its mask must carry only the bit of the second socket.
    const size_t before = Host().FailuresGet().size();
    EXPECT_EQ(PowerUp(*s, {{}, r.bad, {}, {}}), 1);
    EXPECT_TRUE(InEventLog(r.line));
    ASSERT_EQ(Host().FailuresGet().size(), before + 1);
    EXPECT_EQ(Host().FailuresGet().back().ucMask, 0x2);
    Drop(s);
    for (const auto& p : r.params) Host().ParamRemove(p.first);
  }
  // Blocks before a later first image stay in their own area.
  Host().ParamSet("TI Parition: 1st Image Start Block", 5);
  Host().ParamSet("TI Partition: 1st Image Code Size (blocks)", 40);
  BadBlockMgr* s = Build(kTi);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(PowerUp(*s, {{}, {7}, {}, {}}), 0);
  EXPECT_EQ(Translate(*s, 4), (std::vector<uint32_t>{4, 4, 4, 4}));
  EXPECT_EQ(Translate(*s, 5), (std::vector<uint32_t>{5, 5, 5, 5}));
  EXPECT_EQ(Translate(*s, 7), (std::vector<uint32_t>{7, 8, 7, 7}));
  // Image 1 now covers 5 to 44, so 45 is the first block of its padding and drops out of the
  // range.
  EXPECT_FALSE(Host().RangeUnitSelected(1, 45));
}

TEST_F(TiXl, AreaParametersAreChecked) {
  // The limits come from the default layout: 54 blocks do not fit the 53 between starts 0 and 53.
  // The all-ones values guard against wrap-around, as 53 + 0xFFFFFFFF is 52 in 32 bits and would
  // pass a plain sum check.
  struct Row {
    const char* what;
    std::vector<std::pair<const char*, uint32_t>> params;
    const char* text;
  } rows[] = {
      {"second start 0", {{"TI Partition: 2nd Image Start Block", 0}}, "Image 1 followed by 2 then File System"},
      {"equal starts", {{"TI Partition: 2nd Image Start Block", 165}}, "Image 1 followed by 2 then File System"},
      {"image 1 too long", {{"TI Partition: 1st Image Code Size (blocks)", 54}}, "Image code size exceeds its partition"},
      {"image 2 all ones", {{"TI Partition: 2nd Image Code Size (blocks)", 0xFFFFFFFF}},
       "Image code size exceeds its partition"},
      {"file system in the reserve", {{"TI Partition: FS Image Start Block", kDevBlocks - 40}},
       "File System start exceeds the user area"},
      {"file system past the device", {{"TI Partition: FS Image Start Block", 0xFFFFFFFF}},
       "File System start exceeds the user area"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    for (const auto& p : r.params) Host().ParamSet(p.first, p.second);
    EXPECT_EQ(Build(kTi), nullptr);
    EXPECT_EQ(Host().LastError()->Code(), 553u);
    EXPECT_EQ(LastText(), r.text);
    // Build returns null for a refused scheme, but the instance is still listed in m_built and has
    // to be dropped from there before the next row.
    Drop(m_built.back());
    for (const auto& p : r.params) Host().ParamRemove(p.first);
  }
}

// ---- Whole jobs ----

TEST(FfxDerivedJob, EachSchemeProgramsItsMapPagesAndReplacements) {
  struct Row {
    uint32_t id;
    uint32_t mapLogical;
  } rows[] = {{kV41, kE}, {kOmap, kE}, {kMv, kE}, {kTi, kDevBlocks - 40}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    const std::vector<uint8_t> image = schemejob::PatternedImage(3, 7);
    // Socket 1 has a bad block inside the image and socket 2 a bad last block, so one job covers
    // both a moved data block and a moved map pair. The pages are then read straight from the
    // simulated devices.
    testjob::StdNandJob job(schemejob::World(r.id, {{}, {2}, {kT}, {}}, image));
    ASSERT_TRUE(schemejob::ProgramVerifyRun(job));
    for (int s = 0; s < 4; ++s) {
      // The map pair: the last two blocks, or below a bad last block.
      const uint32_t low = s == 2 ? kT - (r.id == kMv || r.id == kTi ? 2 : 2) : kT - 1;
      for (uint32_t copy = 0; copy < 2; ++copy) {
        const ffxmap::Page m = ffxmap::Read(job.Dev(s).PageGet(low + copy, 0), 2048);
        EXPECT_TRUE(m.signature) << s << " " << copy;
        EXPECT_EQ(m.copy, copy ? 0xFFFFu : 0u);
      }
    }
    // Socket 2's block 2: in place for the boot area of the TI scheme
    // (block 2 lies in image 1, skipped to 3), else into the reserve.
    if (r.id == kTi) {
      EXPECT_EQ(job.Dev(1).PageGet(3, 0), schemejob::ImagePage(image, 2, 0));
    } else {
      // The lower map block at kT - 1 holds the first copy, and its entry 2 describes kT - 2,
      // where the data of block 2 must then be found.
      const ffxmap::Page m = ffxmap::Read(job.Dev(1).PageGet(kT - 1, 0), 2048);
      EXPECT_EQ(m.entries[2], REPL | 2);
      EXPECT_EQ(job.Dev(1).PageGet(kT - 2, 0), schemejob::ImagePage(image, 2, 0));
    }
  }
}

}  // namespace
