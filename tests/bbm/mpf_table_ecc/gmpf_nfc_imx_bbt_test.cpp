// "Generic MPF NFC_IMX_ECC & BBT": partition checks and program range, the
// per-socket maps with the table block at the top of the last partition,
// the mark code table, the table page byte for byte, and the read-back of
// tables already on the devices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/mpf_table_ecc/BBMgr_GMPF_NFC_IMX_ECC_BBT.h"
#include "tests/bbm/shared/NfcHammingReference.h"
#include "tests/bbm/shared/QmpPartitions.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qmptest::Partition;
using qmptest::Runs;
constexpr uint32_t kId = 0xAD;
constexpr uint32_t kBlocks = 2048;  // the map fills the 512 bytes in front of the record
constexpr uint32_t kLast = kBlocks - 1;
// Stands in a partition's Start and End for a slot that is not used, as in {kNone, kNone, 0}.
constexpr uint32_t kNone = qmptest::kNone;

// Each test starts with two partitions given as {Start, End, Length}. The first keeps 10 of its
// 100 blocks spare; the last has a Length equal to its size, 2047 - 100 + 1 = 1948, and its top
// block is where the table goes. A test that needs other partitions must set them before Make,
// because the scheme takes them in while it is built.
class Gmpf : public SchemeJob {
 protected:
  void SetUp() override {
    SchemeJob::SetUp();
    qmptest::PartitionsSet(Host(), {{0, 99, 90}, {100, kLast, 1948}});
  }
  // Returns nullptr when the job is refused, and the reason is then in LastText(). The cast relies
  // on kId selecting this very class. mainWords counts bus words, not bytes, so a 2048-byte page
  // is 2048 words at 8 bits but 1024 at 16.
  BBMgr_GMPF_NFC_IMX_ECC_BBT* Make(uint32_t blocks = kBlocks, uint8_t bits = 8, uint32_t mainWords = kMainWords) {
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host(), blocks);
    p.dev_word_bits = bits;
    p.page_size = mainWords;
    return static_cast<BBMgr_GMPF_NFC_IMX_ECC_BBT*>(Build(kId, p));
  }
  // The list is not emptied by RecordsClear, so counts in a test that powers up twice are running
  // totals.
  std::vector<sim::SimHost::FailureRecord> Failures() { return Host().FailuresGet(); }
};

// The table page from its definition: the template's page with the map of
// `bad`, the record and both codes (computed bit by bit).
Bytes TablePage(const Bytes& image, const std::vector<uint32_t>& bad, uint32_t q = 512) {
  // q is the size of the map and also the offset of the record behind it. Bytes from q + 11 on are
  // never written here, so they must come through unchanged from the image.
  Bytes page = image;
  for (uint32_t i = 0; i < q; ++i) page[i] = 0xFF;
  // Each block owns two bits, 11 for good and 00 for bad, lowest block in the lowest bits. Block 6
  // is byte 1, field 2: 0xFF & ~(3 << 4) = 0xCF. A block whose byte would fall at or past q is
  // dropped, since that byte belongs to the record.
  for (uint32_t b : bad)
    if (b / 4 < q) page[b / 4] = static_cast<uint8_t>(page[b / 4] & ~(3u << (2 * (b % 4))));
  const uint8_t rec[] = {'B', 'b', 't', '0', 0x01, 0xFF};
  for (uint32_t i = 0; i < 6; ++i) page[q + i] = rec[i];
  // Both codes are taken after the map and record are in place and before either is stored, so
  // neither depends on the other's bytes.
  const uint32_t e = nfcref::Sector(page.data());
  const uint32_t e3 = nfcref::Spare(page.data() + q);
  // The codes follow the six record bytes directly, low byte first: three bytes at q + 6 to q + 8,
  // then two at q + 9 and q + 10.
  page[q + 6] = static_cast<uint8_t>(e);
  page[q + 7] = static_cast<uint8_t>(e >> 8);
  page[q + 8] = static_cast<uint8_t>(e >> 16);
  page[q + 9] = static_cast<uint8_t>(e3);
  page[q + 10] = static_cast<uint8_t>(e3 >> 8);
  return page;
}

TEST_F(Gmpf, RegistersWithTableDetectionAndOnePreProgramBlock) {
  BBMgr_GMPF_NFC_IMX_ECC_BBT* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = Generic MPF NFC_IMX_ECC & BBT"));
  EXPECT_EQ(Host().EventLog()[1].rfind("BBMgr_GMPF_NFC_IMX_ECC_BBT was built on ", 0), 0u);
  EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
  EXPECT_EQ(s->BB_TableGetNumPages(), 4);
  EXPECT_EQ(s->HasSpecialBBmark(), 1);
  EXPECT_EQ(s->GetNumBlocksPreProg(), 1);
  EXPECT_EQ(s->NumBlocksProgGet(), kBlocks);
  EXPECT_EQ(s->NumBlocksReadGet(), kBlocks);
  // The candidates are the four top blocks in ascending order, so index 0 is block 2044 and index
  // 3 is block 2047, each read at page 0.
  for (int i = 0; i < 4; ++i) {
    int block = -1, page = -1;
    EXPECT_EQ(s->BB_TableQueryPage(i, block, page), 1);
    EXPECT_EQ(block, static_cast<int>(kBlocks - 4 + i));
    EXPECT_EQ(page, 0);
  }
  int block = -1, page = -1;
  // Index 4 is one past the last candidate and must be answered with 0.
  EXPECT_EQ(s->BB_TableQueryPage(4, block, page), 0);
  EXPECT_EQ(Released(s), "BBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), 0u);
}

TEST_F(Gmpf, RefusesAJobWhenTheHostHasNoMemoryForItsBuffers) {
  // What the framework's own Initialize takes, from a plain skip scheme.
  const uint32_t before = Host().MemAllocCountGet();
  // The difference in the allocation count around a plain build gives the framework's share, so
  // the test does not depend on a fixed number.
  Released(Build(0x1, SchemeParams(&Host(), kBlocks)));
  const uint32_t framework = Host().MemAllocCountGet() - before;
  for (uint32_t extra : {0u, 4u, 5u, 9u}) {  // a page buffer, the info, a map, the mark table
    SCOPED_TRACE(extra);
    // Moves the failing allocation past the framework's own ones into those the scheme makes for
    // itself; extra 0 is the first of them.
    Host().MemFailSet(framework + extra);
    EXPECT_EQ(Make(), nullptr);
    EXPECT_EQ(Host().LastError()->Code(), 553u);
    EXPECT_EQ(LastText(), "Malloc is not successful.");
    // A limit this high is never reached, which turns the forced failure off before the next
    // round.
    Host().MemFailSet(UINT32_MAX);
    Host().RecordsClear();
    // A refused build can still leave an object in m_built. It is deleted here, and the list is
    // cleared so that the next round does not delete it again.
    for (BadBlockMgr* b : m_built) b->DeleteObj();
    m_built.clear();
  }
}

TEST_F(Gmpf, RefusesBadPartitionsWithTheirTexts) {
  // End is inclusive: kBlocks itself is already one too far, and {0, 50} with {50, 60} overlap
  // because both hold block 50.
  struct Case {
    std::vector<Partition> parts;
    const char* text;
  } cases[] = {
      {{{0, kBlocks, 10}}, "Partition End Address exceeds device size."},
      {{{20, 10, 1}}, "Partition Start address exceeds end address."},
      {{{0, 50, 10}, {50, 60, 1}}, "Partition overlap."},
      {{{kNone, kNone, 0}, {10, 20, 1}}, "Partition overlap."},  // a used one after an unused one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    qmptest::PartitionsSet(Host(), c.parts);
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host(), kBlocks);
    EXPECT_EQ(Build(kId, p), nullptr);
    EXPECT_EQ(Host().LastError()->Code(), 553u);
    EXPECT_EQ(LastText(), c.text);
  }
  // Even with no partition in use the parameters of the slots have to exist: taking away one from
  // slot 7 is enough to refuse the job.
  qmptest::PartitionsSet(Host(), {});
  Host().ParamRemove("QMP Partition 7 Length");
  EXPECT_EQ(Build(kId, SchemeParams(&Host(), kBlocks)), nullptr);
  EXPECT_EQ(LastText(), "Missing parameter: QMP Partition 7 Length");
}

TEST_F(Gmpf, ProgramsEachPartitionsLengthFromItsStart) {
  // range lists the blocks expected in the program range. It follows Start and Length, not End:
  // {0, 99, 90} gives 0 to 89, and {2000, 2047, 100} would run to 2099 but is cut at 2047.
  struct Case {
    std::vector<Partition> parts;
    std::vector<uint32_t> range;
  } cases[] = {
      {{{0, 99, 90}, {100, kLast, 1948}}, Runs({{0, 89}, {100, kLast}})},
      {{{0, kLast, 5}}, Runs({{0, 4}})},  // End at the last block is accepted
      {{}, {}},
      {{{2000, kLast, 100}}, Runs({{2000, kLast}})},  // a Length past the device stops at its end
  };
  for (const Case& c : cases) {
    // Selects the whole device beforehand, so the case without partitions shows that the scheme
    // really empties the range instead of leaving it as it found it.
    Host().Ranges().SelectRange(1, 0, kBlocks, true);
    Host().Ranges().Commit();
    qmptest::PartitionsSet(Host(), c.parts);
    BadBlockMgr* s = Make();
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(qmptest::ProgramRange(Host(), kBlocks), c.range);
    Released(s);
  }
}

TEST_F(Gmpf, MapsDataPartitionsPastTheirBadBlocksAndTheTableOntoTheTopGoodBlock) {
  qmptest::PartitionsSet(Host(), {{0, 99, 90}, {100, 999, 800}, {1000, kLast, 1000}});
  BBMgr_GMPF_NFC_IMX_ECC_BBT* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  // The outer index is the socket index, the inner lists are that socket's bad blocks.
  const std::vector<std::vector<uint32_t>> bad = {
      {},                      // index 0: nothing
      {1, 2, 50, 100, 101},    // start of the first two partitions, adjacent pair
      {98, 99, kLast},         // end of partition 1, table block
      {500, kLast - 1, kLast, 3000},  // middle; two table candidates; one past the device is ignored
  };
  ASSERT_EQ(PowerUp(*s, bad), 0) << LastText();
  // phys holds one physical block per socket index. For index 1, with 1, 2 and 50 bad, logical 1
  // skips two blocks to 3, logical 48 skips three to 51, and logical 97 would land on 100 but
  // moves on to 102 as 100 and 101 are bad too. At logical 100 the count starts afresh with the
  // next partition, so earlier bad blocks no longer shift it.
  struct Row {
    uint32_t logical;
    std::vector<uint32_t> phys;
  } rows[] = {
      {0, {0, 0, 0, 0}},
      {1, {1, 3, 1, 1}},
      {48, {48, 51, 48, 48}},
      {97, {97, 102, 97, 97}},  // past End, over the next partition's bad blocks: outside Length
      {100, {100, 102, 100, 100}},
      {499, {499, 501, 499, 499}},
      {500, {500, 502, 500, 501}},
      {1500, {1500, 1500, 1500, 1500}},   // the table partition keeps its blocks
      {kLast, {kLast, kLast, kLast - 1, kLast - 2}},
  };
  for (const Row& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << "logical " << r.logical;
  // Messages number sockets downward, 4 minus the index: index 2 is socket 2 and index 3 is socket
  // 1. Index 0, socket 4, keeps its table on 2047 and so gets no line.
  EXPECT_TRUE(EventLogHas("Mapped socket: 2  BB/PP-table blocks to: 2046 "));
  EXPECT_TRUE(EventLogHas("Mapped socket: 1  BB/PP-table blocks to: 2045 "));
  EXPECT_FALSE(EventLogHas("Mapped socket: 4  BB/PP-table blocks to: 2047 "));
  EXPECT_TRUE(Failures().empty());
  uint32_t phys[4] = {};
  // Returns the logical table block and fills phys with each socket's physical one, which must
  // agree with the translation of kLast above.
  EXPECT_EQ(s->GetPreProgBlock(0, phys), kLast);
  EXPECT_EQ(std::vector<uint32_t>(phys, phys + 4), (std::vector<uint32_t>{kLast, kLast, kLast - 1, kLast - 2}));
  EXPECT_TRUE(EventLogHas("GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # 2047 "));
  // kBlocks is the first number outside the device, so the translation has to stop with an error
  // instead of reading past its map.
  EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(kBlocks, phys); }), 552u);
  EXPECT_EQ(LastText(), "Wrong Block # Passed In");
}

TEST_F(Gmpf, FailsSocketsWhosePartitionsLackRoom) {
  // Partition 1 keeps 10 spare blocks; the table partition is blocks 2010..2047.
  qmptest::PartitionsSet(Host(), {{0, 99, 90}, {2010, kLast, 38}});
  BBMgr_GMPF_NFC_IMX_ECC_BBT* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  // Ten bad blocks use up the spare exactly (100 - 10 = 90) and pass; the eleventh leaves 89 good
  // blocks for a Length of 90. The table partition has a Length equal to its size, so a single bad
  // block there already exceeds its reserve.
  std::vector<uint32_t> ten = Blocks(10, 10), eleven = Blocks(10, 11), wholeTable = Blocks(2010, 38);
  // A table partition bad from the top down to its Start has no table block.
  ASSERT_EQ(PowerUp(*s, {ten, eleven, {}, wholeTable}), 0) << LastText();
  EXPECT_TRUE(EventLogHas("Not enough blocks in partition 0 on DUT3 \n"));
  EXPECT_FALSE(EventLogHas("Not enough blocks in partition 0 on DUT4 \n"));
  EXPECT_TRUE(EventLogHas("Too many bad (38) blocks in partition 1 on DUT1"));
  const std::vector<sim::SimHost::FailureRecord> f = Failures();
  ASSERT_EQ(f.size(), 3u);
  // ucMask has the bit of the socket index, so 0x2 is index 1, which the messages call DUT3.
  EXPECT_EQ(f[0].ucMask, 0x2);
  EXPECT_EQ(f[0].dwAddress, 0u);
  EXPECT_EQ(f[0].wData, 1u);
  EXPECT_EQ(f[1].ucMask, 0x8);  // its table partition has no reserve
  EXPECT_EQ(f[1].dwAddress, 0u);
  EXPECT_EQ(f[1].wData, 1u);
  EXPECT_EQ(f[2].ucMask, 0x8);
  // The record for a missing table block carries the number of bad blocks in the partition as its
  // address, here all 38.
  EXPECT_EQ(f[2].dwAddress, 38u);
  EXPECT_EQ(f[2].wData, 0x4444u);
  EXPECT_EQ(Translate(*s, kLast)[3], kLast) << "no table block: left where it was";

  // A one-block table partition has no room either.
  qmptest::PartitionsSet(Host(), {{0, 99, 90}, {kLast, kLast, 1}});
  Host().RecordsClear();
  // All four sockets have to be active again so that each one reports its own failure.
  ActiveMaskSet(0xF);
  // Initialize has to run again for the new partitions to take effect on the existing object.
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); })) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  EXPECT_TRUE(EventLogHas("Too many bad (0) blocks in partition 1 on DUT4"));
  // The three failures of the first power-up are still in the list, and each of the four sockets
  // adds one.
  EXPECT_EQ(Failures().size(), 3u + 4u);
}

TEST_F(Gmpf, ListsPartitionsAndMappedBadBlocksAtDebugLevels) {
  Host().ParamSet("Debug Messages in Eventlog", 1);
  BBMgr_GMPF_NFC_IMX_ECC_BBT* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  // Leaves index 0 alone active, which the listing shows as socket 4.
  ActiveMaskSet(0x1);
  ASSERT_EQ(PowerUp(*s, {{5}, {}, {}, {}}), 0);
  EXPECT_TRUE(EventLogHas("Skt P StartB EndB Size BB"));
  // The columns are socket, partition, Start, End, Length and the bad blocks found in that
  // partition, so block 5 counts here and not in the row below.
  EXPECT_TRUE(EventLogHas("  4 0    0   99   90    1"));
  EXPECT_TRUE(EventLogHas("  4 1  100 2047 1948    0"));
  EXPECT_TRUE(EventLogHas("SKT:4, Blocks mapped 5 --> 6"));
  EXPECT_FALSE(EventLogHas("  3 0    0   99   90    0")) << "inactive sockets are not listed";
}

TEST_F(Gmpf, BuildsTheMarkCodeTableByBusWidthAndSettings) {
  // Each pair in codes is a table entry and its code. The 8-bit bus uses code 3; on 16 bits the
  // masks setting picks it, 0 giving 1, 1 giving 3 and 2 giving 5. Small pages add entry 5 on 16
  // bits and use it in place of entry 0 on 8 bits. The offset adds an entry when valid is 1 and is
  // ignored otherwise, as in the first case with offset 9.
  struct Case {
    uint8_t bits;
    uint32_t mainWords;
    uint32_t valid, offset, masks;
    std::vector<std::pair<uint32_t, uint16_t>> codes;  // entries not 0, the end code aside
  } cases[] = {
      {8, 2048, 0, 9, 0, {{0, 3}}},
      {8, 512, 0, 0, 0, {{5, 3}}},
      {8, 2048, 1, 9, 2, {{0, 3}, {9, 3}}},  // masks do nothing on an 8-bit bus
      {16, 1024, 0, 0, 0, {{0, 1}}},
      {16, 256, 0, 0, 0, {{0, 1}, {5, 1}}},
      {16, 1024, 1, 7, 0, {{0, 1}, {7, 1}}},
      {16, 256, 1, 7, 1, {{0, 3}, {5, 3}, {7, 3}}},
      {16, 1024, 1, 7, 2, {{0, 5}, {7, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.bits) << " bits, " << c.mainWords << " words, masks " << c.masks);
    // The settings have to be in place before Make, since the table is filled during the build.
    Host().ParamSet("Special BB Mark Valid", c.valid);
    Host().ParamSet("Bad Block Marker Offset", c.offset);
    Host().ParamSet("Bad Block Mark Masks", c.masks);
    BBMgr_GMPF_NFC_IMX_ECC_BBT* s = Make(kBlocks, c.bits, c.mainWords);
    ASSERT_NE(s, nullptr) << LastText();
    std::vector<uint16_t> expect(64, 0);
    // The last of the 64 entries holds the end code.
    expect[63] = 15;
    for (auto e : c.codes) expect[e.first] = e.second;
    const uint16_t* t = s->GetSpecialBBmark();
    EXPECT_EQ(std::vector<uint16_t>(t, t + 64), expect);
    // Later jobs keep the table.
    Host().ParamSet("Bad Block Marker Offset", 11);
    // t still points at the first build's table, so this also shows that a second Initialize keeps
    // the table where it is. With the offset now at 11, a rebuilt table would differ in the cases
    // where valid is 1.
    ASSERT_TRUE(Host().Run([&] { s->Initialize(); }));
    EXPECT_EQ(std::vector<uint16_t>(t, t + 64), expect);
    Released(s);
  }
  Host().ParamSet("Special BB Mark Valid", 1);
  // Entry 63 belongs to the end code, so an offset of 63 has no place in the table and the job is
  // refused.
  Host().ParamSet("Bad Block Marker Offset", 63);
  EXPECT_EQ(Make(), nullptr);
  EXPECT_EQ(LastText(), "Invalid setting for \"BB Marker Offset\"");
}

TEST_F(Gmpf, BuildsEachSocketsTablePageOverTheImagesTemplate) {
  BBMgr_GMPF_NFC_IMX_ECC_BBT* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  const std::vector<std::vector<uint32_t>> bad = {{}, {1, 2, 3, 4}, {7, 2046}, {5, 1000, 2045}};
  ASSERT_EQ(PowerUp(*s, bad), 0) << LastText();
  ImageWindow w(kLast, 1, 0x3C);
  // In the image the template stands at the very start of the page, while the finished table page
  // carries the record at byte 512, behind the map.
  const uint8_t tmpl[] = {'B', 'b', 't', '0', 0x01, 0xFF};
  std::copy(tmpl, tmpl + 6, w.Page(kLast, 0));
  // Bytes that change with their position reveal data copied to a wrong place, which a constant
  // fill would hide.
  for (uint32_t i = 6; i < kPageBytes; ++i) w.Page(kLast, 0)[i] = static_cast<uint8_t>(i * 13);
  // A copy taken before the scheme runs, so the expected page cannot be affected by anything done
  // to the window.
  const Bytes image(w.Page(kLast, 0), w.Page(kLast, 0) + kPageBytes);
  PageAnswer a = PageGet(*s, kLast, 0, w.Info());
  ASSERT_TRUE(a.ran) << LastText();
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(Bytes(a.data[k], a.data[k] + kPageBytes), TablePage(image, bad[k])) << "socket index " << k;
  // Every other page of the block is the image's.
  a = PageGet(*s, kLast, 1, w.Info());
  ASSERT_TRUE(a.ran);
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  // Compares addresses, not contents: the scheme must hand on the image's own page and not a copy.
  EXPECT_EQ(a.data[2], w.Page(kLast, 1));

  // Byte 4 is the version that follows the four signature characters. A mismatch must stop the
  // job, as there is no template to build the table over.
  w.Page(kLast, 0)[4] = 0x02;  // version 2: not the template
  a = PageGet(*s, kLast, 0, w.Info());
  EXPECT_FALSE(a.ran);
  EXPECT_EQ(Host().LastError()->Code(), 552u);
  EXPECT_EQ(LastText(), "Bbt0 Signature not found in image.bin");
  EXPECT_TRUE(EventLogHas("BB-TABLE not found in image.bin - 0"));
}

TEST_F(Gmpf, LeavesBlocksBeyondTheMapsRoomOutOfTheTablePage) {
  // 4096 blocks would need 1024 map bytes, but the record starts at 512. Block 2048 would fall on
  // byte 512 and damage the signature's first letter.
  BBMgr_GMPF_NFC_IMX_ECC_BBT* s = Make(4096);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{3, 2048, 2049, 4000}, {}, {}, {}}), 0) << LastText();
  ImageWindow w(4095, 1, 0xFF);
  const uint8_t tmpl[] = {'B', 'b', 't', '0', 0x01, 0xFF};
  std::copy(tmpl, tmpl + 6, w.Page(4095, 0));
  const Bytes image(w.Page(4095, 0), w.Page(4095, 0) + kPageBytes);
  PageAnswer a = PageGet(*s, 4095, 0, w.Info());
  ASSERT_TRUE(a.ran) << LastText();
  // Block 3 alone is left in the map: byte 0 becomes 0x3F. Blocks 2048, 2049 and 4000 leave no
  // trace, and the job still runs.
  EXPECT_EQ(Bytes(a.data[0], a.data[0] + kPageBytes), TablePage(image, {3}));
}

TEST_F(Gmpf, SwapsTheTablePageOnASixteenBitBusBeforeTheCodes) {
  BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host(), kBlocks);
  p.dev_word_bits = 16;
  p.page_size = 1024;
  // The spare size is in words as well: (1024 + 32) * 2 = 2112.
  p.spare_sz = 32;  // 2112 bytes a page, as on the 8-bit bus
  BadBlockMgr* s = Build(kId, p);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{9}, {}, {}, {}}), 0) << LastText();
  ImageWindow w(kLast, 1, 0xA5, kPagesPerBlk, kPageBytes);
  const uint8_t tmpl[] = {'B', 'b', 't', '0', 0x01, 0xFF};
  std::copy(tmpl, tmpl + 6, w.Page(kLast, 0));
  const Bytes image(w.Page(kLast, 0), w.Page(kLast, 0) + kPageBytes);
  PageAnswer a = PageGet(*s, kLast, 0, w.Info());
  ASSERT_TRUE(a.ran) << LastText();
  // q = 256 on 1024 words; the whole page swapped, then the codes unswapped.
  Bytes expect = image;
  // The map has 256 bytes here, a quarter of the 1024 words, so the record moves to byte 256 and
  // the codes to bytes 262 to 266.
  for (uint32_t i = 0; i < 256; ++i) expect[i] = 0xFF;
  // Block 9 is byte 2, field 1: 0xFF & ~(3 << 2) = 0xF3. The swap below moves it to byte 3.
  expect[2] = 0xF3;  // block 9
  const uint8_t rec[] = {'B', 'b', 't', '0', 0x01, 0xFF};
  std::copy(rec, rec + 6, expect.begin() + 256);
  // The swap must come before the codes are computed, because they cover the bytes in their
  // swapped order; they are then stored unswapped.
  for (uint32_t k = 0; 2 * k + 1 < kPageBytes; ++k) std::swap(expect[2 * k], expect[2 * k + 1]);
  const uint32_t e = nfcref::Sector(expect.data());
  const uint32_t e3 = nfcref::Spare(expect.data() + 256);
  expect[262] = static_cast<uint8_t>(e);
  expect[263] = static_cast<uint8_t>(e >> 8);
  expect[264] = static_cast<uint8_t>(e >> 16);
  expect[265] = static_cast<uint8_t>(e3);
  expect[266] = static_cast<uint8_t>(e3 >> 8);
  EXPECT_EQ(Bytes(a.data[0], a.data[0] + kPageBytes), expect);
}

// ---- Tables already on the devices ----

class GmpfReadBack : public Gmpf {
 protected:
  // Page 0 of a table block as the algorithm hands it over: one read word
  // per byte on the 8-bit bus.
  static std::vector<uint16_t> Words(const Bytes& page) {
    std::vector<uint16_t> w(page.size());
    for (size_t i = 0; i < page.size(); ++i) w[i] = page[i];
    return w;
  }
  // mapBytes pairs a map offset with its value; other map bytes stay 0xFF, all good. The code
  // bytes behind the record are left erased too, and the tests still expect such a page to be
  // taken as a table.
  static Bytes Table(const std::vector<std::pair<uint32_t, uint8_t>>& mapBytes) {
    Bytes page(kPageBytes, 0xFF);
    for (auto m : mapBytes) page[m.first] = m.second;
    const uint8_t rec[] = {'B', 'b', 't', '0', 0x01, 0xFF};
    std::copy(rec, rec + 6, page.begin() + 512);
    return page;
  }
  // Detection over the four blocks; pages[i][s] empty = erased page.
  bool Detect(BBMgr_GMPF_NFC_IMX_ECC_BBT& s, const std::vector<std::vector<Bytes>>& pages, std::vector<uint8_t>* info) {
    // pages is indexed first by table page, then by socket, so pages[i][k] is block 2044 + i on
    // socket index k.
    bool filled = false;
    EXPECT_TRUE(Host().Run([&] {
      // Follows the order of a real detection: the start call, one analysis for each table page,
      // and the query for the merged result at the end.
      s.BB_InitialHandleBBMark();
      for (int i = 0; i < 4; ++i) {
        std::vector<uint16_t> words[4];
        uint16_t* ptr[4];
        for (int k = 0; k < 4; ++k) {
          const Bytes& b = pages[i][k];
          words[k] = b.empty() ? std::vector<uint16_t>(kPageBytes, 0xFF) : Words(b);
          ptr[k] = words[k].data();
        }
        EXPECT_EQ(s.BB_TableAnalyzeResult(i, ptr), 1);
      }
      // One byte per block, cleared first so that a bit found set afterwards comes from the
      // tables. Bit k stands for socket index k.
      info->assign(kBlocks, 0);
      filled = s.BB_GetBadBlockInfo(info->data());
    })) << LastText();
    return filled;
  }
};

TEST_F(GmpfReadBack, MergesEveryTableFoundAndReportsDevicesWithout) {
  BBMgr_GMPF_NFC_IMX_ECC_BBT* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  const Bytes none;
  // Socket index 0: two tables merged; 1: a field of 01 is good, 0xFC marks
  // one block; 2: version 2 is no table; 3: no table at all.
  const Bytes t0a = Table({{0, 0xFC}}), t0b = Table({{10, 0x3F}});
  // 0x7F leaves 01 in field 3 of byte 1, so block 7 stays good, as both bits must be 0 for a bad
  // block. 0xFC in byte 2 marks block 8.
  const Bytes t1 = Table({{1, 0x7F}, {2, 0xFC}});
  Bytes notTable = Table({{3, 0x00}});
  // Byte 516 is the version, four bytes into the record at 512.
  notTable[516] = 0x02;
  std::vector<uint8_t> info;
  ASSERT_TRUE(Detect(*s, {{t0a, none, notTable, none}, {none, t1, none, none}, {t0b, none, none, none},
                          {none, none, none, none}},
                     &info));
  EXPECT_EQ(info[0], 0x1);
  EXPECT_EQ(info[43], 0x1);
  EXPECT_EQ(info[8], 0x2);
  EXPECT_EQ(info[4], 0x0);
  EXPECT_EQ(info[12], 0x0) << "the rejected page counts for nothing";
  int marked = 0;
  for (uint8_t v : info) marked += v != 0;
  // Blocks 0, 8 and 43 and no others, which also covers block 7 with its 01 field.
  EXPECT_EQ(marked, 3);
  EXPECT_TRUE(EventLogHas("GMPF_NFC_IMX_ECC- Searching BBTABLE pageindex:#0 800"));
  EXPECT_TRUE(EventLogHas("Fresh and Reprogram devices are mixed 2"));
  const std::vector<sim::SimHost::FailureRecord> f = Failures();
  // Once one device has a table, each device without one is failed: indexes 2 and 3, with masks
  // 0x4 and 0x8.
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].ucMask, 0x4);
  EXPECT_EQ(f[0].dwAddress, 0x4242u);
  EXPECT_EQ(f[1].ucMask, 0x8);

  // Fresh devices everywhere: the factory marks are used.
  ActiveMaskSet(0xF);
  // With no table anywhere the answer is false, and no failure is added to the two from before.
  EXPECT_FALSE(Detect(*s, std::vector<std::vector<Bytes>>(4, std::vector<Bytes>(4)), &info));
  EXPECT_EQ(Failures().size(), 2u);
}

TEST_F(GmpfReadBack, ATableMarkingItsOwnBlockMovesTheTableBlockInOrOutByDebugLevel) {
  // inRange is about block 2047, the table block, although the message names 2046, the block where
  // the table was found. Level 1 takes 2047 out of the program range; levels 0 and 2 end with it
  // in.
  struct Case {
    uint32_t level;
    const char* line;
    bool inRange;
  } cases[] = {
      {0, nullptr, true},
      {1, "BBmark found: s:4 b:2046 i:2, Disabling Erase & Program for BBTABLE block.", false},
      {2, "BBmark found: s:4 b:2046 i:2, Enabling Erase & Program for BBTABLE block.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Host().ParamSet("Debug Messages in Eventlog", c.level);
    BBMgr_GMPF_NFC_IMX_ECC_BBT* s = Make();
    ASSERT_NE(s, nullptr) << LastText();
    // Confirms that the table block is in the range before detection, so its absence at level 1
    // can only come from the detection.
    ASSERT_TRUE(qmptest::ProgramRange(Host(), kBlocks).back() == kLast);
    // Drops the lines logged while building, so the checks below see those of the detection.
    Host().RecordsClear();
    const Bytes none;
    // The table is passed as index 2, which is block 2044 + 2 = 2046, so it marks the block it is
    // stored in. That block is byte 511, field 2, and clearing it gives 0xCF.
    const Bytes own = Table({{2046 / 4, 0xCF}});  // block 2046 (field 2) bad
    std::vector<uint8_t> info;
    ASSERT_TRUE(Detect(*s, {{none, none, none, none}, {none, none, none, none}, {own, none, none, none},
                            {none, none, none, none}},
                       &info));
    EXPECT_EQ(info[2046], 0) << "its own block is not merged";
    if (c.line) {
      EXPECT_TRUE(EventLogHas(c.line));
    }
    EXPECT_EQ(EventLogHas("BB-Signature found in device: 4  block: 2046  index: 2"), c.level > 1);
    EXPECT_EQ(Host().Ranges().Committed(1, kLast), c.inRange);
    Released(s);
  }
}

}  // namespace
