// "XSR with ADI solution": the skip-mapped boot-loader area, the six
// control blocks and replacements, the PCB, "XSRPARTI" and map pages of
// this device read back with readers of their layout and the XSR page code
// of every spare slot from a bit-serial reference, the job range and the
// errors.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "bbm/gbbm_xsr/BBMgr_ADI_XSR.h"
#include "tests/bbm/gbbm_xsr/GbbmPageReader.h"
#include "tests/bbm/shared/SchemeJob.h"
#include "tests/bbm/shared/XsrEccReference.h"

namespace {

constexpr uint32_t kAdiXsr = 0xAC;
using Page = std::vector<uint8_t>;
using gbbmread::Pairs;
using gbbmread::Partition;

// Fixture for the scheme on four sockets: a test sets the job parameters, calls Make(), hands
// PowerUp one bad-block list per socket, and then reads translations and generated pages back.
// Parameters have to be in place before Make(), because that is where range errors and missing
// values are reported.
class AdiXsrTest : public SchemeJob {
 protected:
  // The defaults form a consistent layout: 3968 + 128 = 4096, so the RBA ends exactly at the end
  // of the device, and the unlocked area starts at 100, between the boot area and the RBA. Tests
  // vary one value from here so that a refusal has a single cause.
  void ParamsSet(uint32_t rbaStart = 3968, uint32_t rbaCount = 128, uint32_t unlocked = 100, uint32_t boot = 5) {
    Host().ParamSet("Unlocked area: Start block", unlocked);
    Host().ParamSet("RBA area: Start block", rbaStart);
    Host().ParamSet("RBA area: Number of blocks", rbaCount);
    Host().ParamSet("BootCode SizeBlock", boot);
    Host().ParamSet("Partition Table Format start size", 0);
  }
  void PartitionSet(uint32_t n, const Partition& p) {
    gbbmread::PartitionParamsSet([&](const std::string& k, uint32_t v) { Host().ParamSet(k, v); }, n, p);
  }
  // Gives nullptr when the scheme refuses its parameters, so callers check the pointer before
  // using it. The cast is unchecked and relies on the id selecting this class.
  BBMgr_ADI_XSR* Make() { return static_cast<BBMgr_ADI_XSR*>(Build(kAdiXsr)); }
  Page Get(BadBlockMgr& s, uint32_t block, uint32_t page, int socket, BadBlockMgr::DATA_MODE_E* mode = nullptr) {
    return SocketPageGet(s, block, page, socket, mode);
  }
  // The spare area follows the 2048 main bytes and holds one 16-byte slot per 512-byte sector, so
  // k runs from 0 to 3; slot 2, for example, is bytes 2080..2095.
  static Page Slot(const Page& p, int k) { return Page(p.begin() + 2048 + 16 * k, p.begin() + 2048 + 16 * k + 16); }
  // FF FF FF FF FF FE FF FF, the XSR code of the 512 bytes, FF.
  static Page SlotExpected(const uint8_t* sector) {
    Page slot(16, 0xFF);
    slot[5] = 0xFE;
    // The code is computed from the sector actually read back, so this proves that slot and data
    // agree, not that the data is right; the tests check the data separately.
    const auto code = xsrref::PageCode(sector, false);
    std::memcpy(slot.data() + 8, code.data(), 3);
    return slot;
  }
};

// The two partitions tile the space between the boot area and the RBA: 8 + 92 = 100, the default
// unlocked start, and 100 + 3868 = 3968, the default RBA start.
const Partition kParts[2] = {{0x10, 1, 8, 92}, {0x20, 2, 100, 3868}};

TEST_F(AdiXsrTest, TheDocumentedDevice) {
  ParamsSet();
  PartitionSet(1, kParts[0]);
  PartitionSet(2, kParts[1]);
  Host().Ranges().Clear(RANGE_PROGRAM);
  // Start from the whole device selected, so that blocks missing from the range after Make() were
  // taken out by the scheme.
  Host().Ranges().SelectRange(RANGE_PROGRAM, 0, 4096, true);
  BBMgr_ADI_XSR* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("m_usRBAStartNo=3968, m_usRBABlkAmount=128 m_dwBootLoaderBlks = 5"));
  EXPECT_TRUE(EventLogHas("m_UnlockedAreaStartBlk=100"));
  // The image ends with the six control blocks at the RBA start: 3968 + 6 = 3974.
  EXPECT_EQ(s->NumBlocksProgGet(), 3974u);
  EXPECT_EQ(s->NumBlocksReadGet(), 3974u);
  // The range: boot blocks 5..7 out, the six control blocks in, the rest
  // of the RBA out.
  for (uint32_t b : {0u, 4u, 8u, 3967u, 3968u, 3973u}) EXPECT_TRUE(Host().Ranges().Committed(RANGE_PROGRAM, b)) << b;
  for (uint32_t b : {5u, 7u, 3974u, 4095u}) EXPECT_FALSE(Host().Ranges().Committed(RANGE_PROGRAM, b)) << b;

  // Each socket covers a different case: 0 has a bad block in the boot, locked and unlocked areas,
  // 1 has bad blocks at both ends of the RBA, 2 has bad blocks at the device start, and 3 has
  // none.
  ASSERT_EQ(PowerUp(*s, {{3, 50, 200}, {3968, 4095}, {0, 1}, {}}), 0) << LastText();
  // Rows are sockets 0 to 2. The first four control blocks take good RBA blocks upwards from 3968,
  // the last two downwards from 4095. On socket 1 both end blocks are bad, so each run moves
  // inwards by one: 3969..3972 and 4094, 4093.
  const uint32_t ctrl[3][6] = {{3968, 3969, 3970, 3971, 4095, 4094},
                               {3969, 3970, 3971, 3972, 4094, 4093},
                               {3968, 3969, 3970, 3971, 4095, 4094}};
  for (int k = 0; k < 3; ++k)
    for (uint32_t c = 0; c < 6; ++c) EXPECT_EQ(Translate(*s, 3968 + c)[k], ctrl[k][c]) << k << " " << c;
  // The boot area skips its bad blocks, block 0 counted good.
  EXPECT_EQ(Translate(*s, 3), (std::vector<uint32_t>{4, 3, 4, 3}));
  // Socket 0 loses block 3 and socket 2 loses block 1, so image block 4 moves to 5 on both. Had
  // the bad block 0 of socket 2 been counted, it would move to 6 there.
  EXPECT_EQ(Translate(*s, 4), (std::vector<uint32_t>{5, 4, 5, 4}));
  EXPECT_EQ(Translate(*s, 7), (std::vector<uint32_t>{8, 7, 8, 7}));
  EXPECT_EQ(Translate(*s, 0), (std::vector<uint32_t>{0, 0, 0, 0}));
  EXPECT_EQ(Translate(*s, 1), (std::vector<uint32_t>{1, 1, 2, 1}));
  // The locked area from the top, the unlocked one from the bottom.
  EXPECT_EQ(Translate(*s, 50), (std::vector<uint32_t>{4093, 50, 50, 50}));
  // The replacement pools begin where the control blocks stop. Block 50 is below the unlocked
  // start of 100 and gets 4093, the next one under 4095 and 4094; block 200 is above it and gets
  // 3972, the next one after 3968..3971.
  EXPECT_EQ(Translate(*s, 200), (std::vector<uint32_t>{3972, 200, 200, 200}));
  uint32_t phys[4];
  // 3974 is the first block past the image, so translating it has to raise an error instead of
  // giving a physical block.
  EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(3974, phys); }), 40u);

  // Socket 0's unlocked PCB page: the documented bytes.
  const Page u = Get(*s, 3970, 0, 0);
  const uint8_t head[] = {0x55, 0x4C, 0x4F, 0x43, 0x4B, 0x50, 0x43, 0x48, 0x01, 0x00,
                          0x83, 0x0F, 0,    0,    0,    0,    0,    0,    0,    0};
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(Page(u.begin() + 512 * k, u.begin() + 512 * k + 20), Page(head, head + 20));
    // The slot is compared with fixed bytes and then with the reference code, so a mistake shared
    // by the scheme and the reference would still show up here.
    EXPECT_EQ(Slot(u, k), (Page{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFC, 0xFF, 0xF3, 0xFF, 0xFF, 0xFF,
                                0xFF, 0xFF}));
    EXPECT_EQ(Slot(u, k), SlotExpected(u.data()));
  }
  // Unlike the locked PCB page, this one carries no partition table: sectors 2 and 3 and their
  // spare slots stay erased.
  EXPECT_EQ(Page(u.begin() + 1024, u.begin() + 2048), Page(1024, 0xFF));
  EXPECT_EQ(Page(u.begin() + 2048 + 32, u.end()), Page(32, 0xFF));
  // Its locked PCB page names the second locked PCB block; the table twice.
  const Page l = Get(*s, 3972, 0, 0);
  EXPECT_EQ(gbbmread::PcbRead(l.data()).signature, "LOCKPCHD");
  // Bytes 10 and 11 are little-endian: 0x0FFE is 4094, the physical block that image block 3973
  // translates to on this socket.
  EXPECT_EQ(Page(l.begin() + 10, l.begin() + 12), (Page{0xFE, 0x0F}));
  const uint8_t table[] = {0x58, 0x53, 0x52, 0x50, 0x41, 0x52, 0x54, 0x49, 0x00, 0x00, 0x01, 0x00,  // "XSRPARTI", 1.0
                           0x02, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // 2 entries
                           0x08, 0x00, 0x00, 0x00, 0x5C, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00,
                           0x02, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x1C, 0x0F, 0x00, 0x00};
  // Each copy takes a 16-byte header plus two 16-byte entries, 48 bytes in all, and the rest of
  // its sector is erased.
  for (uint32_t at : {1024u, 1536u}) {
    EXPECT_EQ(Page(l.begin() + at, l.begin() + at + 48), Page(table, table + 48));
    EXPECT_EQ(Page(l.begin() + at + 48, l.begin() + at + 512), Page(512 - 48, 0xFF));
    const gbbmread::PartitionTable t = gbbmread::PartitionTableRead(l.data() + at);
    EXPECT_EQ(t.version, 0x00010000u);
    EXPECT_EQ(t.entries, (std::vector<Partition>{kParts[0], kParts[1]}));
  }
  // Sectors 0 and 1 hold the same data, as do 2 and 3, so one sector of each pair is enough to
  // work out the expected code.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Slot(l, k), SlotExpected(l.data() + (k < 2 ? 0 : 1024))) << k;
  // Map pages: the pairs in sectors 0 and 1, the empty map in 2 and 3.
  const Page um = Get(*s, 3970, 1, 0), lm = Get(*s, 3972, 1, 0);
  // Replacements are stored as offsets from the RBA start: 0x7D is 125 and 3968 + 125 = 4093 for
  // block 50, while offset 4 in the unlocked map gives 3972 for block 200. Both agree with the
  // translations above.
  EXPECT_EQ(Page(lm.begin(), lm.begin() + 8), (Page{0xFE, 0xFC, 0x01, 0x00, 0x32, 0x00, 0x7D, 0x00}));
  EXPECT_EQ(Page(um.begin(), um.begin() + 8), (Page{0xFE, 0xFC, 0x01, 0x00, 0xC8, 0x00, 0x04, 0x00}));
  EXPECT_EQ(gbbmread::MapRead(lm.data() + 512).pairs, (Pairs{{50, 0x7D}})) << "block 3 is skip-mapped, not listed";
  EXPECT_EQ(gbbmread::MapRead(um.data()).pairs, (Pairs{{200, 4}}));
  for (const Page* m : {&um, &lm}) {
    for (uint32_t at : {1024u, 1536u}) {
      const gbbmread::Map e = gbbmread::MapRead(m->data() + at);
      EXPECT_EQ(e.header, 0x0001FCFEu);
      EXPECT_TRUE(e.pairs.empty() && e.erasedAfter);
    }
    const Page slot2 = Slot(*m, 2);
    EXPECT_EQ(Page(slot2.begin() + 8, slot2.begin() + 11), (Page{0xFF, 0x3F, 0x3F}));
    EXPECT_EQ(Slot(*m, 3), SlotExpected(m->data() + 1024));
    EXPECT_EQ(Slot(*m, 0), SlotExpected(m->data()));
  }
  // Socket 1: its RBA bad blocks move the control blocks and are in no map.
  const Page u1 = Get(*s, 3970, 0, 1), l1 = Get(*s, 3972, 0, 1);
  // The named blocks are physical ones and follow the shift on this socket: 0x0F84 is 3972 and
  // 0x0FFD is 4093, the fourth and sixth entries of its row in ctrl.
  EXPECT_EQ(Page(u1.begin() + 10, u1.begin() + 12), (Page{0x84, 0x0F}));
  EXPECT_EQ(Page(l1.begin() + 10, l1.begin() + 12), (Page{0xFD, 0x0F}));
  EXPECT_TRUE(gbbmread::MapRead(Get(*s, 3970, 1, 1).data()).pairs.empty());
  EXPECT_TRUE(gbbmread::MapRead(Get(*s, 3972, 1, 1).data()).pairs.empty());
  // Blank control blocks and pages.
  BadBlockMgr::DATA_MODE_E mode;
  // Both pages read as erased, so the mode is what tells them apart: block 3968 is passed through
  // from the image, while block 3971 is supplied by the scheme.
  EXPECT_EQ(Get(*s, 3968, 0, 3, &mode), Page(kPageBytes, 0xFF));
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(Get(*s, 3971, 0, 3, &mode), Page(kPageBytes, 0xFF));
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SCHEME);
  EXPECT_EQ(Get(*s, 3972, 2, 3), Page(kPageBytes, 0xFF));
  EXPECT_EQ(s->NumWordsProgPerPageGet(3968, 0), kMainWords + kSpareWords);
}

TEST_F(AdiXsrTest, TooManyBadBlocksInTheBootArea) {
  ParamsSet();
  BBMgr_ADI_XSR* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  // Five boot blocks leave three for bad ones.
  Host().FailureAnswersSet({1, 0});
  // Sockets 0 and 2 have four bad blocks among boot blocks 1..7, one more than fits, and raise one
  // failure each, hence two queued answers. Socket 3 has exactly three, 5 + 3 = 8, and raises
  // none.
  EXPECT_EQ(PowerUp(*s, {{1, 2, 3, 4}, {}, {4, 5, 6, 7}, {1, 2, 3}}), 1);
  EXPECT_TRUE(EventLogHas(
      "There are too many bad blocks in BootLoader Area on the device need:2 blocks of padding on DUT4 \n"));
  EXPECT_TRUE(EventLogHas(
      "There are too many bad blocks in BootLoader Area on the device need:2 blocks of padding on DUT2 \n"));
  const auto f = Host().FailuresGet();
  ASSERT_EQ(f.size(), 2u);
  // The mask has one bit per socket index: 0x1 for socket 0 and 0x4 for socket 2.
  EXPECT_EQ(f[0].ucMask, 0x1);
  EXPECT_EQ(f[1].ucMask, 0x4);
  Host().FailureAnswerSet(1);
  EXPECT_EQ(PowerUp(*s, {{1, 2, 3}, {}, {}, {}}), 0);
}

TEST_F(AdiXsrTest, OnlyCompletePartitionsGoIntoTheTable) {
  ParamsSet();
  PartitionSet(1, kParts[0]);
  // Partition 2 gets an ID but no attribute, start or length, so it must be left out of both the
  // count and the table.
  Host().ParamSet("Partition 2 ID", 0x20);
  BBMgr_ADI_XSR* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Partition info number is 1 \n"));
  EXPECT_TRUE(EventLogHas(
      "Last partition info = 1, ID =   10, Attribute =    1, Start =    8, m_Length =   5C, \n"));
  EXPECT_EQ(s->PartitionNumGet(), 1u);
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0) << LastText();
  EXPECT_EQ(gbbmread::PartitionTableRead(Get(*s, 3972, 0, 2).data() + 1024).entries,
            (std::vector<Partition>{kParts[0]}));
}

// The four numbers are in the order of ParamsSet's arguments, and text is the exact message
// expected.
struct RefusalCase {
  const char* name;
  uint32_t rbaStart, rbaCount, unlocked, boot;
  const char* text;
};
class AdiXsrRefusal : public AdiXsrTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(AdiXsrRefusal, IsRefusedWithItsMessage) {
  const RefusalCase& c = GetParam();
  ParamsSet(c.rbaStart, c.rbaCount, c.unlocked, c.boot);
  EXPECT_EQ(Make(), nullptr);
  // The assertion ends the test when no error was recorded, which keeps the dereference below from
  // running on an empty result.
  ASSERT_TRUE(Host().LastError());
  EXPECT_EQ(Host().LastError()->Code(), 553u);
  EXPECT_EQ(LastText(), c.text);
}

// The cases sit on the limits: boot code of 8 blocks leaves no room for bad ones, 4000 + 128 =
// 4128 passes the end at 4096, and 4091 + 5 reaches it exactly but has fewer than six blocks. The
// all-ones values catch 32-bit wrap-around: 3968 + 0xFFFFFFFF would come out as 3967 and look
// valid.
INSTANTIATE_TEST_SUITE_P(
    Checks, AdiXsrRefusal,
    ::testing::Values(
        RefusalCase{"BootCodeOfEightBlocks", 3968, 128, 100, 8, "bootloader block size overlaps with XSR area"},
        RefusalCase{"BootCodeAllOnes", 3968, 128, 100, 0xFFFFFFFFu, "bootloader block size overlaps with XSR area"},
        RefusalCase{"UnlockedInTheBootArea", 3968, 128, 7, 5, "Start of second partition is below UBA start"},
        RefusalCase{"UnlockedInTheRba", 3968, 128, 3968, 5, "Start of second partition overlaps with RBA area"},
        RefusalCase{"RbaPastTheDevice", 4000, 128, 100, 5, "RBA area exceeds device size."},
        RefusalCase{"RbaCountAllOnes", 3968, 0xFFFFFFFFu, 100, 5, "RBA area exceeds device size."},
        // The control blocks are numbered from L = image - RBA count and
        // translated from the RBA start: an RBA short of the end would
        // program them into other blocks.
        RefusalCase{"RbaNotAtTheEnd", 3968, 100, 100, 5, "RBA area is not at the end of the device"},
        RefusalCase{"RbaSmallerThanTheControlBlocks", 4091, 5, 100, 5,
                    "RBA area is smaller than the 6 control blocks"}),
    [](const testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

TEST_F(AdiXsrTest, EveryParameterIsRequired) {
  for (const char* name : {"Unlocked area: Start block", "RBA area: Start block", "RBA area: Number of blocks",
                           "BootCode SizeBlock"}) {
    // Puts back the parameter removed in the previous round, so that a single one is missing each
    // time.
    ParamsSet();
    Host().ParamRemove(name);
    EXPECT_EQ(Make(), nullptr) << name;
    EXPECT_EQ(LastText(), std::string("Missing parameter: ") + name);
    if (!m_built.empty()) Released(m_built.back());
  }
  // The format is read at the generation when the table has an entry.
  ParamsSet();
  PartitionSet(1, kParts[0]);
  Host().ParamRemove("Partition Table Format start size");
  BBMgr_ADI_XSR* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  Report(*s, {{}, {}, {}, {}});
  // Make() succeeds without the format parameter; the error comes only when the bad-block lists
  // are processed, so the notification is run on its own to catch its code.
  EXPECT_EQ(RunCode([&] { s->BadBlocksReadNotify(); }), 553u);
  EXPECT_EQ(LastText(), "Missing parameter: Partition Table Format start size");
}

}  // namespace
