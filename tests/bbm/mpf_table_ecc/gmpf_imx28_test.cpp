// "Generic MPF NFC IMX28 BBT": options and partition checks, boot copies
// that keep their blocks, the firmware configuration block's checks, the
// discovered-bad-block table pages and the CHIP-ID page read back by a
// reader of the boot ROM's layout, the table read back from reprogrammed
// devices, and a whole job.
//
// The layout the reader follows is the boot ROM's: a page of 10 metadata
// bytes and four units of 512 data bytes, each followed by its 13-byte
// BCH-8 parity (the first unit coded together with the metadata). The DBBT
// header behind the metadata: checksum, fingerprint "DBBT", version, the
// number of bad blocks, the number of 2048-byte pages of the list; the list
// page: the device number, the number of bad blocks, then the blocks, all
// 32-bit little-endian.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bbm/mpf_table_ecc/BBMgr_GMPF_NFC_IMX28_BBT.h"
#include "platform/byteorder.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/BinaryBchReference.h"
#include "tests/bbm/shared/QmpPartitions.h"
#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qmptest::Partition;
constexpr uint32_t kId = 0x119;
constexpr uint32_t kNone = qmptest::kNone;
using Scheme = BBMgr_GMPF_NFC_IMX28_BBT;

// ---- The boot ROM's page, from its definition ----

const bchref::Bits& Generator() {
  static const bchref::Bits g = bchref::Generator(ecctest::Field{13, 0x201B}, 8);
  return g;
}

// The 13 parity bytes of a message by long division, the bytes shifted in
// from bit 0 and the parity laid out the same way round.
Bytes UnitParity(const uint8_t* msg, size_t n) {
  const bchref::Bits r = bchref::Remainder(bchref::BitsOf(Bytes(msg, msg + n), false), Generator());
  Bytes p(13, 0);
  for (int q = 0; q < 13; ++q)
    for (int j = 0; j < 8; ++j)
      if (r[103 - 8 * q - j]) p[q] |= static_cast<uint8_t>(1u << j);
  return p;
}

// Each unit's parity as the page holds it must be the code of its data.
void ExpectUnitsCoded(const Bytes& page) {
  for (int u = 0; u < 4; ++u) {
    const size_t data = 10 + 525 * u;
    const Bytes want = u == 0 ? UnitParity(page.data(), 522) : UnitParity(page.data() + data, 512);
    EXPECT_EQ(Bytes(page.begin() + data + 512, page.begin() + data + 525), want) << "unit " << u;
  }
}

uint32_t ByteSumInverted(const uint8_t* p, size_t n) {
  uint32_t s = 0;
  for (size_t i = 0; i < n; ++i) s += p[i];
  return ~s;
}

uint8_t Hamming5(uint8_t d) {
  auto b = [d](int i) { return (d >> i) & 1; };
  return static_cast<uint8_t>((b(6) ^ b(5) ^ b(3) ^ b(2)) | (b(7) ^ b(5) ^ b(4) ^ b(2) ^ b(1)) << 1 |
                              (b(7) ^ b(6) ^ b(5) ^ b(1) ^ b(0)) << 2 | (b(7) ^ b(4) ^ b(3) ^ b(0)) << 3 |
                              (b(6) ^ b(4) ^ b(3) ^ b(2) ^ b(1) ^ b(0)) << 4);
}

// An FCB page: its checksum over 16..523 at 12, the parity of bytes 12..523
// at 524.., the rest of the page some pattern but the erased bad-block mark
// at 2048.
Bytes FcbPage(uint8_t seed) {
  Bytes p(kPageBytes);
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 11 + seed);
  p[2048] = 0xFF;
  StoreLE32(&p[12], ByteSumInverted(&p[16], 508));
  for (int i = 0; i < 512; ++i) p[524 + i] = Hamming5(p[12 + i]);
  return p;
}

// The image's DBBT template: zero but the fingerprint, a version and the
// byte 2048 (the last unit's byte 463), which the erased mark leaves 0xFF.
Bytes DbbtTemplate() {
  Bytes p(kPageBytes, 0);
  const uint8_t fp[] = {'D', 'B', 'B', 'T'};
  std::copy(fp, fp + 4, p.begin() + 14);
  p[18] = 0x01;
  p[2048] = 0xFF;
  return p;
}

struct DbbtHeader {
  uint32_t checksum, count, pages;
  bool fingerprint, checksumRight;
};
DbbtHeader HeaderRead(const Bytes& p) {
  return {LoadLE32(&p[10]), LoadLE32(&p[22]), LoadLE32(&p[26]), std::memcmp(&p[14], "DBBT", 4) == 0,
          LoadLE32(&p[10]) == ByteSumInverted(&p[14], 508)};
}

// The list page's blocks; a fault in its fixed bytes fails the test.
std::vector<uint32_t> ListRead(const Bytes& p) {
  EXPECT_EQ(p[0], 0x00);
  for (int i = 1; i < 10; ++i) EXPECT_EQ(p[i], 0xFF) << i;
  EXPECT_EQ(LoadLE32(&p[10]), 0u) << "device number";
  const uint32_t n = LoadLE32(&p[14]);
  std::vector<uint32_t> blocks;
  for (uint32_t i = 0; i < n && 18 + 4 * i + 4 <= 522; ++i) blocks.push_back(LoadLE32(&p[18 + 4 * i]));
  // Every data byte not named is 0, byte 2048 0xFF.
  for (size_t i = 18 + 4 * n; i < kPageBytes; ++i) {
    const size_t unitPos = (i - 10) % 525;
    if (i >= 2110 || unitPos >= 512) continue;  // parity and the uncoded end
    EXPECT_EQ(p[i], i == 2048 ? 0xFF : 0x00) << "byte " << i;
  }
  return blocks;
}

class Imx28 : public SchemeJob {
 protected:
  void SetUp() override {
    SchemeJob::SetUp();
    // Boot copies in blocks 0..3 (FCB) and 4..7 (DBBT), firmware from 8.
    qmptest::PartitionsSet(Host(), {{0, 3, 4}, {4, 7, 4}, {8, 99, 80}, {100, 4095, 100}});
  }
  Scheme* Make(uint32_t badMax = kBadMax) {
    return static_cast<Scheme*>(Build(kId, SchemeParams(&Host(), kDevBlocks, badMax)));
  }
  // The image with the DBBT template at page 0 of block 4.
  void TemplateImageSet(const Bytes& tmpl = DbbtTemplate()) {
    std::vector<uint8_t> image(static_cast<size_t>(8) * kPagesPerBlk * kPageBytes, 0xFF);
    std::copy(tmpl.begin(), tmpl.end(), image.begin() + 4 * kPagesPerBlk * kPageBytes);
    Host().ImageSet(image);
  }
  Scheme* MakeWithDbbt(uint32_t badMax = kBadMax) {
    Host().ParamSet("iMX DBBT Create?", 1);
    TemplateImageSet();
    return Make(badMax);
  }
  // A page the scheme serves for socket s, or empty when left out.
  Bytes Served(Scheme& s, uint32_t block, uint32_t page, int socket, ImageWindow& w) {
    PageAnswer a = PageGet(s, block, page, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    if (!a.data[socket]) return {};
    return Bytes(a.data[socket], a.data[socket] + kPageBytes);
  }
};

TEST_F(Imx28, RegistersWithTheDbbtSearchAndNoPreProgramBlock) {
  Scheme* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = Generic MPF NFC IMX28 BBT"));
  bool stamp = false;
  for (const std::string& l : Host().EventLog())
    stamp = stamp || (l.rfind("BBMgr_IMX28_BBT built on ", 0) == 0 &&
                      l.find(" - FW Blk:8 FCB:4 DBBT:4 0 0 4096 dbg:1") != std::string::npos);
  EXPECT_TRUE(stamp) << "the defaults in the build line";
  EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
  EXPECT_EQ(s->BB_TableGetNumPages(), 25);
  EXPECT_EQ(s->GetNumBlocksPreProg(), 0);
  EXPECT_EQ(s->BBMDisturbBlankCheck(), 1);
  EXPECT_EQ(s->HasSpecialBBmark(), 1);
  EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks);
  const struct {
    int index, block, page;
  } rows[] = {{0, 4, 0}, {3, 4, 3}, {4, 5, 4}, {5, 5, 0}, {9, 6, 4}, {24, 10, 4}};
  for (const auto& r : rows) {
    int block = -1, page = -1;
    EXPECT_EQ(s->BB_TableQueryPage(r.index, block, page), 1);
    EXPECT_EQ(block, r.block) << r.index;
    EXPECT_EQ(page, r.page) << r.index;
  }
  int block = -1, page = -1;
  EXPECT_EQ(s->BB_TableQueryPage(25, block, page), 0);
  EXPECT_EQ(s->BB_TableQueryPage(-1, block, page), 0);
  Host().RecordsClear();
  EXPECT_EQ(Released(s), "BBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_TRUE(EventLogHas("IMX28 dtor 40"));
  EXPECT_EQ(Host().MemLiveCount(), 0u);
}

TEST_F(Imx28, RefusesBadPartitionsAndOptionsWithTheirLinesAndTexts) {
  struct Case {
    std::vector<Partition> parts;
    std::vector<std::pair<const char*, uint32_t>> params;
    const char* line;
    const char* text;
  } cases[] = {
      {{{0, 4096, 4}}, {}, "Partition Table Error: Partition End Address exceeds device size 0  4096 4096 ",
       "Partition End Address exceeds device size."},
      {{{0, 3, 4}, {20, 10, 1}}, {}, "Partition Table Error: Partition Start address exceeds end address 1  4096 20 10",
       "Partition Start address exceeds end address."},
      {{{0, 3, 5}}, {}, "Partition Table Error: Partition length exceeds partition size 0  4096 0 3",
       "Partition length exceeds partition size."},
      {{{0, 3, 4}, {3, 7, 4}}, {}, nullptr, "Partition overlap."},
      {{{kNone, kNone, 0}, {4, 7, 4}}, {}, nullptr, "Partition overlap."},
      // Options that would index past the partitions or the device.
      {{}, {{"iMX DBBT last partition included in DBBT", 17}}, nullptr,
       "iMX DBBT last partition included in DBBT exceeds the partitions."},
      {{}, {{"iMX DBBT last partition included in DBBT", 0xFFFFFFFF}}, nullptr,
       "iMX DBBT last partition included in DBBT exceeds the partitions."},
      {{}, {{"ChipID-Programming", 1}}, nullptr, "ChipID-Sector exceeds device size."},  // its default 4096
      {{}, {{"ChipID-Programming", 1}, {"ChipID-Sector", 0xFFFFFFFF}}, nullptr, "ChipID-Sector exceeds device size."},
      {{}, {{"iMX DBBT Create?", 1}, {"iMX FCB Copies", 0xFFFFFFFF}}, nullptr, "ImageBufGet failed"},
      // Past the image the host's buffer is erased: no template there.
      {{}, {{"iMX DBBT Create?", 1}, {"iMX FCB Copies", 9}}, nullptr, "Image: DBBT signature incorrect"},
      {{}, {{"iMX DBBT Create?", 1}, {"iMX FCB Copies", 3}}, nullptr, "Image: DBBT signature incorrect"},
  };
  TemplateImageSet();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Host().RecordsClear();
    qmptest::PartitionsSet(Host(), c.parts);
    for (auto p : c.params) Host().ParamSet(p.first, p.second);
    EXPECT_EQ(Make(), nullptr);
    EXPECT_EQ(Host().LastError()->Code(), 553u);
    EXPECT_EQ(LastText(), c.text);
    if (c.line) {
      EXPECT_TRUE(EventLogHas(c.line));
    }
    for (auto p : c.params) Host().ParamRemove(p.first);
    for (BadBlockMgr* b : m_built) b->DeleteObj();
    m_built.clear();
  }
  // A partition whose End is all ones is not checked.
  qmptest::PartitionsSet(Host(), {{0, 3, 4}, {5, kNone, 9999}});
  EXPECT_NE(Make(), nullptr) << LastText();
}

TEST_F(Imx28, RefusesAJobWhenTheHostHasNoMemory) {
  const uint32_t before = Host().MemAllocCountGet();
  Released(Build(0x1, SchemeParams(&Host())));
  const uint32_t framework = Host().MemAllocCountGet() - before;
  // Page buffers, info, DBBT pages, template, maps, mark table.
  for (uint32_t extra = 0; extra < 19; ++extra) {
    SCOPED_TRACE(extra);
    Host().MemFailSet(framework + extra);
    EXPECT_EQ(Make(), nullptr);
    EXPECT_EQ(LastText(), "Malloc is not successful.");
    Host().MemFailSet(UINT32_MAX);
    for (BadBlockMgr* b : m_built) b->DeleteObj();
    m_built.clear();
    EXPECT_EQ(Host().MemLiveCount(), 0u);
  }
}

TEST_F(Imx28, KeepsBootCopiesOnTheirBlocksAndSkipsBadBlocksElsewhere) {
  Host().ParamSet("Debug Messages in Eventlog", 2);
  Scheme* s = MakeWithDbbt();
  ASSERT_NE(s, nullptr) << LastText();
  // Socket index 1: bad blocks in both boot partitions and two data ones.
  ASSERT_EQ(PowerUp(*s, {{}, {2, 5, 9, 150}, {}, {}}), 0) << LastText();
  const struct {
    uint32_t logical, phys;
  } rows[] = {{1, 1}, {2, 2}, {3, 3}, {5, 5}, {8, 8}, {9, 10}, {90, 91}, {149, 149}, {150, 151}};
  for (const auto& r : rows) EXPECT_EQ(Translate(*s, r.logical)[1], r.phys) << r.logical;
  EXPECT_TRUE(EventLogHas("BB found & ignored for Skt: 3 P: 0 i:0 LogB:    2 Map2:    2 EndP:    3"));
  EXPECT_TRUE(EventLogHas("BB found & ignored for Skt: 3 P: 1 i:1 LogB:    5 Map2:    5 EndP:    7"));
  EXPECT_TRUE(EventLogHas("SKT:3, Blocks mapped 2 --> Not used"));
  EXPECT_TRUE(EventLogHas("SKT:3, Blocks mapped 9 --> 10"));
  // The bad boot blocks are left unprogrammed on that socket only.
  ImageWindow w(0, 8);
  for (uint32_t b : {2u, 5u}) {
    PageAnswer a = PageGet(*s, b, 7, w.Info());
    ASSERT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    EXPECT_EQ(a.data[1], nullptr) << b;
    EXPECT_EQ(a.data[0], w.Page(b, 7)) << b;
  }
  EXPECT_TRUE(EventLogHas("PageDataGet-Device bad block igored DUT 3 block: 2") == false)
      << "the line belongs to page 0";
  PageGet(*s, 2, 0, w.Info());
  EXPECT_TRUE(EventLogHas("PageDataGet-Device bad block igored DUT 3 block: 2"));

  // Without the DBBT, partition 1 skips its bad blocks like a data one.
  Host().ParamSet("iMX DBBT Create?", 0);
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); })) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {2, 5, 9, 150}, {}, {}}), 0) << LastText();
  EXPECT_EQ(Translate(*s, 5)[1], 6u);
  EXPECT_EQ(Translate(*s, 2)[1], 2u);
}

TEST_F(Imx28, FailsSocketsWhosePartitionsLackGoodBlocks) {
  Scheme* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  // Index 0: all four FCB blocks bad; 1: three of them (still one good);
  // 2: 13 bad blocks in partition 2, whose reserve is 12.
  ASSERT_EQ(PowerUp(*s, {{0, 1, 2, 3}, {1, 2, 3}, Blocks(10, 13), {}}), 0) << LastText();
  EXPECT_TRUE(EventLogHas("Not enough good blocks in partition 0 on DUT4 \n"));
  EXPECT_FALSE(EventLogHas("Not enough good blocks in partition 0 on DUT3 \n"));
  EXPECT_TRUE(EventLogHas("Not enough blocks in partition 2 on DUT2 \n"));
  const auto f = Host().FailuresGet();
  ASSERT_EQ(f.size(), 3u);  // block 0 bad: the framework's own report first
  EXPECT_EQ(f[0].ucMask, 0x1);
  EXPECT_EQ(f[1].ucMask, 0x1);
  EXPECT_EQ(f[2].ucMask, 0x4);
  EXPECT_EQ(f[2].wData, 1u);
}

TEST_F(Imx28, ChecksTheFirmwareConfigurationBlockBeforeItIsProgrammed) {
  Scheme* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  ImageWindow w(0, 8);
  const Bytes fcb = FcbPage(3);
  std::copy(fcb.begin(), fcb.end(), w.Page(0, 0));
  PageAnswer a = PageGet(*s, 0, 0, w.Info());
  ASSERT_TRUE(a.ran) << LastText();
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(a.data[0], w.Page(0, 0));
  char line[100];
  std::snprintf(line, sizeof line, "FCB  Blk:0 P:0 S:840 ChkSum32: %X%X%X%X recalculated & matched image.", fcb[12],
                fcb[13], fcb[14], fcb[15]);
  EXPECT_TRUE(EventLogHas(line));
  EXPECT_TRUE(EventLogHas("FCB  Blk:0 P:0 S:840 ECC-SED: recalculated & Verified with image."));

  // One parity byte wrong: the image is refused.
  w.Page(0, 0)[524 + 100] ^= 0x01;
  a = PageGet(*s, 0, 0, w.Info());
  EXPECT_FALSE(a.ran);
  EXPECT_EQ(Host().LastError()->Code(), 552u);
  EXPECT_EQ(LastText(), "FCB ECC error in Image!");
  std::snprintf(line, sizeof line, "FCB  Blk:0 P:0 S:840 ECC: %X <-> %X does not match image!", fcb[624] ^ 1,
                fcb[624]);
  EXPECT_TRUE(EventLogHas(line));

  // A checksum that does not match: said so, and no byte check.
  Host().RecordsClear();
  w.Page(0, 0)[13] ^= 0x10;
  a = PageGet(*s, 0, 0, w.Info());
  EXPECT_TRUE(a.ran) << LastText();
  const uint32_t sum = ByteSumInverted(&fcb[16], 508);
  std::snprintf(line, sizeof line,
                "FCB  Blk:0 P:0 S:840 ChkSum32: %02X%02X%02X%02X <-> %02X%02X%02X%02X does not match, not checked.",
                fcb[12], fcb[13] ^ 0x10, fcb[14], fcb[15], sum & 0xFF, sum >> 8 & 0xFF, sum >> 16 & 0xFF, sum >> 24);
  EXPECT_TRUE(EventLogHas(line));
  // Other blocks of the boot area are not checked.
  a = PageGet(*s, 1, 0, w.Info());
  EXPECT_TRUE(a.ran);
}

TEST_F(Imx28, BuildsEachSocketsDbbtPagesInTheBootRomsLayout) {
  Scheme* s = MakeWithDbbt(700);
  ASSERT_NE(s, nullptr) << LastText();
  std::vector<uint32_t> many;  // index 3: the most a table holds
  for (uint32_t b = 0; b < 126; ++b) many.push_back(200 + 3 * b);
  const std::vector<std::vector<uint32_t>> bad = {{}, {6, 300, 4095}, {5, 1000, 1001, 2047, 3000}, many};
  ASSERT_EQ(PowerUp(*s, bad), 0) << LastText();
  ImageWindow w(0, 8);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    for (uint32_t b = 4; b < 8; ++b) {
      const Bytes head = Served(*s, b, 0, k, w);
      const Bytes list = Served(*s, b, 4, k, w);
      const bool left = std::find(bad[k].begin(), bad[k].end(), b) != bad[k].end();
      if (left) {
        EXPECT_TRUE(head.empty() && list.empty()) << "a bad copy block is left unprogrammed";
        continue;
      }
      ASSERT_FALSE(head.empty());
      const DbbtHeader h = HeaderRead(head);
      EXPECT_TRUE(h.fingerprint);
      EXPECT_TRUE(h.checksumRight);
      EXPECT_EQ(h.count, bad[k].size());
      EXPECT_EQ(h.pages, bad[k].size() / 512 + 1);
      EXPECT_EQ(head[18], 0x01) << "the template's version";
      ExpectUnitsCoded(head);
      EXPECT_EQ(ListRead(list), bad[k]);
      ExpectUnitsCoded(list);
      // Other pages of the copy blocks are the image's.
      PageAnswer a = PageGet(*s, b, 1, w.Info());
      EXPECT_EQ(a.data[k], w.Page(b, 1));
    }
  }
  // The first header's line: its checksum and the last unit's parity.
  bool line = false;
  for (const std::string& l : Host().EventLog())
    line = line || (l.rfind("DBBT Page:0 Added CRC: ", 0) == 0 && l.find("ECC: 922ABD77") != std::string::npos);
  EXPECT_TRUE(line);
}

TEST_F(Imx28, BoundsTheDbbtToTheLastPartitionAskedForAndToItsPage) {
  Host().ParamSet("iMX DBBT last partition included in DBBT", 3);  // partition 3 ends at 99
  Scheme* s = MakeWithDbbt(700);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{3, 9, 200}, {}, {}, {}}), 0) << LastText();
  ImageWindow w(0, 8);
  EXPECT_EQ(HeaderRead(Served(*s, 4, 0, 0, w)).count, 2u);
  EXPECT_EQ(ListRead(Served(*s, 4, 4, 0, w)), (std::vector<uint32_t>{3, 9}));

  // 127 entries would run into the first unit's parity.
  Host().ParamSet("iMX DBBT last partition included in DBBT", 0);
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); }));
  std::vector<uint32_t> many;
  for (uint32_t b = 0; b < 127; ++b) many.push_back(200 + 2 * b);
  EXPECT_EQ(PowerUp(*s, {{}, many, {}, {}}), -1);
  EXPECT_EQ(Host().LastError()->Code(), 553u);
  EXPECT_EQ(LastText(), "DBBT holds at most 126 bad blocks: 127 on DUT3");
}

TEST_F(Imx28, RefusesATemplateWhoseLastUnitIsNotTheErasedMark) {
  Bytes tmpl = DbbtTemplate();
  tmpl[2000] = 0x01;
  Host().ParamSet("iMX DBBT Create?", 1);
  TemplateImageSet(tmpl);
  Scheme* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(PowerUp(*s, {{}, {}, {}, {}}), -1);
  EXPECT_EQ(Host().LastError()->Code(), 552u);
  EXPECT_EQ(LastText(), "DBBT->ECC Generation error!");
}

TEST_F(Imx28, WritesTheChipIdPageOnceTheFcbMatched) {
  Host().ParamSet("ChipID-Programming", 1);
  Host().ParamSet("ChipID-Sector", 20);
  std::string sig;
  for (int i = 0; i < 32; ++i) sig += static_cast<char>('A' + i % 26);
  Host().ParamTextSet("SIGNATURE", sig);
  Scheme* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("iMX28 - Enabled CHIP_ID Block: 20"));
  EXPECT_TRUE(EventLogHas("BBMgr_CHIP_ID Signature found blk#: 20  41 42 43...45"));
  EXPECT_TRUE(Host().Ranges().Committed(1, 20));
  ActiveMaskSet(0x7);
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  ImageWindow w(0, 24);
  for (uint32_t i = 0; i < kPageBytes; ++i) w.Page(20, 0)[i] = static_cast<uint8_t>(i);
  const Bytes image(w.Page(20, 0), w.Page(20, 0) + kPageBytes);

  // Not before the FCB matched in this run.
  PageAnswer a = PageGet(*s, 20, 0, w.Info());
  ASSERT_TRUE(a.ran);
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  const Bytes fcb = FcbPage(1);
  std::copy(fcb.begin(), fcb.end(), w.Page(0, 0));
  ASSERT_TRUE(PageGet(*s, 0, 0, w.Info()).ran);
  a = PageGet(*s, 20, 0, w.Info());
  ASSERT_TRUE(a.ran) << LastText();
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
  EXPECT_TRUE(EventLogHas("CHIP-ID - blk: 20 2 41 42 43"));
  EXPECT_EQ(a.data[3], w.Page(20, 0)) << "an inactive socket keeps the image's page";
  for (int k = 0; k < 3; ++k) {
    const Bytes p(a.data[k], a.data[k] + kPageBytes);
    Bytes want = image;
    for (int i = 0; i < 10; ++i) want[i] = 0xFF;
    std::copy(sig.begin(), sig.end(), want.begin() + 10);
    for (int u = 0; u < 4; ++u) {
      const size_t d = 10 + 525 * u;
      const Bytes par = u == 0 ? UnitParity(want.data(), 522) : UnitParity(want.data() + d, 512);
      std::copy(par.begin(), par.end(), want.begin() + d + 512);
    }
    EXPECT_EQ(p, want) << k;
  }
  EXPECT_TRUE(EventLogHas("CHIP-ID - Blk:20 P:0 - Relocated to offset 10  41 42 43 44"));
  // Other pages of the block are the image's.
  a = PageGet(*s, 20, 1, w.Info());
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);

  // After new maps the FCB must match again.
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  EXPECT_EQ(PageGet(*s, 20, 0, w.Info()).mode, BadBlockMgr::DATA_MODE_IMAGE);
}

TEST_F(Imx28, LeavesAnErasedChipIdPageAsItIsWithoutASignature) {
  Host().ParamSet("ChipID-Programming", 1);
  Host().ParamSet("ChipID-Sector", 20);
  Host().ParamTextSet("SIGNATURE", "AB");  // shorter than 32 bytes: the rest stays erased
  Scheme* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  ImageWindow w(0, 24, 0xFF);
  const Bytes fcb = FcbPage(2);
  std::copy(fcb.begin(), fcb.end(), w.Page(0, 0));
  ASSERT_TRUE(PageGet(*s, 0, 0, w.Info()).ran);
  PageAnswer a = PageGet(*s, 20, 0, w.Info());
  ASSERT_TRUE(a.ran);
  const Bytes p(a.data[0], a.data[0] + kPageBytes);
  EXPECT_EQ(p[10], 'A');
  EXPECT_EQ(p[11], 'B');
  EXPECT_EQ(p[12], 0xFF);
  EXPECT_EQ(p[0], 0xFF);

  // No signature at all and an erased image page: nothing changes.
  Host().ParamTextSet("SIGNATURE", "");
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); }));
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  ASSERT_TRUE(PageGet(*s, 0, 0, w.Info()).ran);
  a = PageGet(*s, 20, 0, w.Info());
  EXPECT_EQ(Bytes(a.data[0], a.data[0] + kPageBytes), Bytes(kPageBytes, 0xFF));
}

// ---- Tables on reprogrammed devices ----

class Imx28ReadBack : public Imx28 {
 protected:
  // Pages 0..24 of the search as the algorithm hands them over; pages[i][s]
  // empty = erased.
  bool Detect(Scheme& s, const std::vector<std::vector<Bytes>>& pages, std::vector<uint8_t>* info) {
    bool filled = false;
    EXPECT_TRUE(Host().Run([&] {
      s.BB_InitialHandleBBMark();
      for (int i = 0; i < 25; ++i) {
        std::vector<uint16_t> words[4];
        uint16_t* ptr[4];
        for (int k = 0; k < 4; ++k) {
          const Bytes& b = i < static_cast<int>(pages.size()) ? pages[i][k] : Bytes();
          words[k].assign(kPageBytes, 0xFF);
          for (size_t n = 0; n < b.size(); ++n) words[k][n] = b[n];
          ptr[k] = words[k].data();
        }
        EXPECT_EQ(s.BB_TableAnalyzeResult(i, ptr), 1);
      }
      info->assign(kDevBlocks, 0);
      filled = s.BB_GetBadBlockInfo(info->data());
    })) << LastText();
    return filled;
  }
  static Bytes Header(uint32_t n) {
    Bytes p = DbbtTemplate();
    StoreLE32(&p[22], n);
    return p;
  }
  static Bytes List(const std::vector<uint32_t>& blocks) {
    Bytes p(kPageBytes, 0);
    for (int i = 1; i < 10; ++i) p[i] = 0xFF;
    StoreLE32(&p[14], static_cast<uint32_t>(blocks.size()));
    for (size_t i = 0; i < blocks.size(); ++i) StoreLE32(&p[18 + 4 * i], blocks[i]);
    return p;
  }
};

TEST_F(Imx28ReadBack, ReadsTheTablesAsTheyAreWritten) {
  Scheme* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  std::vector<std::vector<Bytes>> pages(25, std::vector<Bytes>(4));
  // Index 0: header in block 4, list on page 4 of block 5 (search index 4).
  pages[0][0] = Header(3);
  pages[4][0] = List({16, 512, 3000});
  // Index 1: its block 4 bad, so the header of block 5 (index 5) and the
  // list of block 6 (index 9); a list page with another count is not it.
  pages[5][1] = Header(2);
  pages[8][1] = List({7, 8, 9});
  pages[9][1] = List({100, 4095});
  // Index 2: a device with no bad blocks at all still has its table.
  pages[0][2] = Header(0);
  pages[4][2] = List({});
  std::vector<uint8_t> info;
  ASSERT_TRUE(Detect(*s, pages, &info));
  for (uint32_t b : {16u, 512u, 3000u}) EXPECT_EQ(info[b], 0x1) << b;
  EXPECT_EQ(info[100], 0x2);
  EXPECT_EQ(info[4095], 0x2);
  EXPECT_EQ(info[7], 0x0);
  int marked = 0;
  for (uint8_t v : info) marked += v != 0;
  EXPECT_EQ(marked, 5);
  // Only index 3 has no table: it alone is reported.
  EXPECT_TRUE(EventLogHas("Fresh and Reprogram devices are mixed  skt:1 badDUT:8 2"));
  const auto f = Host().FailuresGet();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].ucMask, 0x8);
  EXPECT_EQ(f[0].dwAddress, 0x4242u);

  // No table anywhere: the factory marks are used.
  EXPECT_FALSE(Detect(*s, {}, &info));
}

TEST_F(Imx28ReadBack, BoundsWhatTheDeviceSaysByThePageAndTheDevice) {
  Scheme* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  std::vector<std::vector<Bytes>> pages(25, std::vector<Bytes>(4));
  pages[0][0] = Header(0xFFFFFFFF);  // a count no page holds
  Bytes list = List({});
  StoreLE32(&list[14], 0xFFFFFFFF);
  for (uint32_t i = 0; 18 + 4 * i + 4 <= kPageBytes; ++i) StoreLE32(&list[18 + 4 * i], i % 2 ? 0x7FFFFFFF : 33);
  pages[4][0] = list;
  std::vector<uint8_t> info;
  ASSERT_TRUE(Detect(*s, pages, &info));
  EXPECT_EQ(info[33], 0x1);
}

TEST_F(Imx28ReadBack, FindsTheTablesTheSchemeWrote) {
  Scheme* s = MakeWithDbbt();
  ASSERT_NE(s, nullptr) << LastText();
  const std::vector<std::vector<uint32_t>> bad = {{4, 77, 2000}, {9}, {}, {4, 5, 3333}};
  ASSERT_EQ(PowerUp(*s, bad), 0) << LastText();
  ImageWindow w(0, 8);
  // Each socket's pages where the search reads them, its bad copy blocks
  // left erased.
  std::vector<std::vector<Bytes>> pages(25, std::vector<Bytes>(4));
  for (int i = 0; i < 25; ++i) {
    const uint32_t block = 4 + i / 4, page = i % 5;
    if (block > 7 || (page != 0 && page != 4)) continue;
    for (int k = 0; k < 4; ++k) pages[i][k] = Served(*s, block, page, k, w);
  }
  std::vector<uint8_t> info;
  ASSERT_TRUE(Detect(*s, pages, &info));
  for (int k = 0; k < 4; ++k)
    for (uint32_t b : bad[k]) EXPECT_TRUE(info[b] >> k & 1) << k << " " << b;
  EXPECT_TRUE(Host().FailuresGet().empty());
}

// ---- A whole job ----

TEST(Imx28Job, ProgramsBootCopiesDbbtPagesAndFirmwareAroundBadBlocks) {
  constexpr uint32_t kBlocks = 16;
  std::vector<uint8_t> image(static_cast<size_t>(kBlocks) * 64 * kPageBytes, 0xFF);
  auto page = [&](uint32_t b, uint32_t p) { return image.begin() + (static_cast<size_t>(b) * 64 + p) * kPageBytes; };
  for (uint32_t b = 0; b < kBlocks; ++b)
    for (uint32_t p = 0; p < 64; ++p) std::fill(page(b, p), page(b, p) + 2048, static_cast<uint8_t>(b * 16 + p));
  for (uint32_t b = 0; b < 4; ++b) {
    const Bytes fcb = FcbPage(static_cast<uint8_t>(b));
    std::copy(fcb.begin(), fcb.end(), page(b, 0));
  }
  const Bytes tmpl = DbbtTemplate();
  for (uint32_t b = 4; b < 8; ++b) std::copy(tmpl.begin(), tmpl.end(), page(b, 0));

  sim::SimWorldConfig cfg;
  cfg.Param("Bad block handling type", kId);
  cfg.Param("iMX DBBT Create?", 1);
  qmptest::PartitionParamsEach({{0, 3, 4}, {4, 7, 4}, {8, 4095, 8}},
                               [&](const char* n, uint32_t v) { cfg.Param(n, v); });
  cfg.FactoryBad(0, {1}).FactoryBad(1, {6, 9}).FactoryBad(2, {}).FactoryBad(3, {12, 2000});
  cfg.Image(image);
  testjob::StdNandJob job(cfg);
  ASSERT_TRUE(schemejob::ProgramVerifyRun(job));
  const std::vector<std::vector<uint32_t>> bad = {{1}, {6, 9}, {}, {12, 2000}};
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    for (uint32_t b = 0; b < 8; ++b) {
      const bool isBad = std::find(bad[s].begin(), bad[s].end(), b) != bad[s].end();
      if (isBad) continue;
      if (b < 4) {
        EXPECT_EQ(job.Dev(s).PageGet(b, 0), Bytes(page(b, 0), page(b, 0) + kPageBytes)) << "FCB copy " << b;
        continue;
      }
      const Bytes head = job.Dev(s).PageGet(b, 0);
      const DbbtHeader h = HeaderRead(head);
      EXPECT_TRUE(h.fingerprint && h.checksumRight) << b;
      EXPECT_EQ(h.count, bad[s].size());
      ExpectUnitsCoded(head);
      EXPECT_EQ(ListRead(job.Dev(s).PageGet(b, 4)), bad[s]);
    }
    // Firmware blocks skip the socket's bad blocks.
    const uint32_t phys9 = s == 1 ? 10 : 9, phys12 = s == 1 || s == 3 ? 13 : 12;
    EXPECT_EQ(job.Dev(s).PageGet(phys9, 3)[0], static_cast<uint8_t>(9 * 16 + 3));
    EXPECT_EQ(job.Dev(s).PageGet(phys12, 3)[0], static_cast<uint8_t>(12 * 16 + 3));
  }
  // The bad boot blocks were not programmed.
  for (uint32_t p = 0; p < 64; ++p) EXPECT_EQ(job.Dev(1).ProgramCountGet(6, p), 0u) << p;
  EXPECT_EQ(job.Dev(0).ProgramCountGet(1, 0), 0u);
}

}  // namespace
