// "Skip Quostel": the CRC of its table page, the table page each socket
// gets in page 15 of block 0, the early-bad-block refusal, translation,
// memory, and a whole job.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bbm/skip_ecc/BBMgr_Skip_Quostel.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

// Checks the scheme against a second, independent description of its table page. ReferenceCrc and
// ExpectedTable compute the page from nothing but a bad block list and the page geometry, and the
// tests compare that with what the manager hands out. The fixture tests build a manager, power it
// up with one bad block list per socket, and only then ask for pages or translations, since both
// depend on those lists. The last test sends the same expectation through a program and a verify
// on four simulated devices.
constexpr uint32_t kQuostelId = 0x27;

// Bit by bit: the first four bytes inverted into the register, then every
// further bit shifted in at the bottom while the top bit leaving divides
// by the polynomial; the register inverted at the end.
uint32_t ReferenceCrc(const std::vector<uint8_t>& d) {
  // Needs at least four bytes, taken with the first as the most significant. With exactly four the
  // loop below does not run and the two inversions cancel, so 12 34 56 78 gives 0x12345678.
  uint32_t r = ~(static_cast<uint32_t>(d[0]) << 24 | static_cast<uint32_t>(d[1]) << 16 |
                 static_cast<uint32_t>(d[2]) << 8 | d[3]);
  for (size_t i = 4; i < d.size(); ++i)
    for (int k = 7; k >= 0; --k) {
      // The top bit has to be sampled before the shift, which drops it.
      const bool out = (r & 0x80000000u) != 0;
      r = (r << 1) | ((d[i] >> k) & 1u);
      if (out) r ^= 0x04C11DB7u;
    }
  return ~r;
}

uint32_t SchemeCrc(const std::vector<uint8_t>& d) {
  // No manager is built in the CRC test, so crc32_init is called here ahead of calc_crc.
  BBMgr_Skip_Quostel::crc32_init();
  return BBMgr_Skip_Quostel::calc_crc(d.data(), static_cast<uint32_t>(d.size()));
}

TEST(QuostelCrc, MatchesTheBitSerialFormAndTheKnownValues) {
  struct Row {
    const char* what;
    std::vector<uint8_t> data;
    uint32_t known;  // 0 = only against the reference
  } rows[] = {
      {"2048 x FF", std::vector<uint8_t>(2048, 0xFF), 0xB5A697F9},
      {"2048 x 00", std::vector<uint8_t>(2048, 0x00), 0x4B2D3D05},
      {"abcdefgh", {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, 0x582A5423},
      {"four bytes give themselves", {0x12, 0x34, 0x56, 0x78}, 0x12345678},
      {"five bytes", {0x00, 0x00, 0x00, 0x00, 0x01}, 0},
      {"a patterned page", {}, 0},
  };
  // Fills the last row, so its index must follow if rows are added. The i >> 8 term keeps the
  // pattern from repeating every 256 bytes: byte 0 is 0x00, byte 256 is 0x01.
  for (uint32_t i = 0; i < 2048; ++i) rows[5].data.push_back(static_cast<uint8_t>(i * 31 + (i >> 8)));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(SchemeCrc(r.data), ReferenceCrc(r.data));
    if (r.known) {
      EXPECT_EQ(SchemeCrc(r.data), r.known);
    }
  }
}

// The table page from its description: M main bytes, page of `pageBytes`,
// the CRC at spare byte `crcAt`.
std::vector<uint8_t> ExpectedTable(const std::vector<uint32_t>& bad, uint32_t mainBytes = 2048,
                                   uint32_t pageBytes = kPageBytes, uint32_t crcAt = 1) {
  // Everything not written below stays 0xFF, including spare byte 0 when crcAt is 1. The head
  // takes 12 + 4 * n bytes and must fit in mainBytes; two bad blocks make 20 bytes.
  std::vector<uint8_t> page(pageBytes, 0xFF);
  std::vector<uint8_t> head = {0xCE, 0xFA, 0xAD, 0xBA};
  const uint32_t n = static_cast<uint32_t>(bad.size());
  // The count and the block numbers are 32-bit values, low byte first: block 0x0123 becomes 23 01
  // 00 00.
  for (int k = 0; k < 4; ++k) head.push_back(static_cast<uint8_t>(n >> (8 * k)));
  for (uint32_t b : bad)
    for (int k = 0; k < 4; ++k) head.push_back(static_cast<uint8_t>(b >> (8 * k)));
  head.insert(head.end(), {0xAF, 0xDE, 0xFE, 0xCA});
  std::copy(head.begin(), head.end(), page.begin());
  // Taken after the head is in place and over the whole main area, 0xFF filler included. The CRC
  // itself lands in the spare area, outside the range it covers.
  const uint32_t crc = ReferenceCrc(std::vector<uint8_t>(page.begin(), page.begin() + mainBytes));
  for (int k = 0; k < 4; ++k) page[mainBytes + crcAt + k] = static_cast<uint8_t>(crc >> (8 * k));
  return page;
}

class Quostel : public SchemeJob {
 protected:
  BadBlockMgr* Make() { return Build(kQuostelId); }
  std::vector<uint8_t> TablePage(BadBlockMgr& s, int socket, uint32_t pageBytes = kPageBytes) {
    return SchemePageGet(s, 15, socket, pageBytes);
  }
};

const SchemeEntry kQuostelEntry[] = {{kQuostelId, "Skip Quostel", "BBMgr_Skip_Quostel"}};
using QuostelEach = SchemeEach;
TEST_P(QuostelEach, RegistersUnderItsNameAndReleasesWithItsOwnLine) { RegistrationCheck(); }
INSTANTIATE_TEST_SUITE_P(Quostel, QuostelEach, testing::ValuesIn(kQuostelEntry), SchemeEach::ParamName);

TEST_F(Quostel, EachSocketsTablePageListsItsBadBlocksByteForByte) {
  // One list per socket: none, two neighbours, a number that fills two bytes so that byte order
  // shows, and blocks up to the device's last, 4095.
  const std::vector<std::vector<uint32_t>> bad = {{}, {1, 2}, {0x0123}, {500, 2000, 4094, 4095}};
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(PowerUp(*s, bad), 0);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(TablePage(*s, k), ExpectedTable(bad[k])) << "socket " << k;
  const std::vector<uint8_t> none = TablePage(*s, 0);
  // With a count of 0 the closing four bytes follow at once, at bytes 8 to 11, and byte 12 is
  // already filler.
  EXPECT_EQ(std::vector<uint8_t>(none.begin(), none.begin() + 13),
            (std::vector<uint8_t>{0xCE, 0xFA, 0xAD, 0xBA, 0, 0, 0, 0, 0xAF, 0xDE, 0xFE, 0xCA, 0xFF}));
  EXPECT_EQ(none[2048], 0xFF) << "spare byte 0 stays erased";
  const std::vector<uint8_t> one = TablePage(*s, 2);
  EXPECT_EQ(std::vector<uint8_t>(one.begin() + 8, one.begin() + 12), (std::vector<uint8_t>{0x23, 0x01, 0x00, 0x00}));
}

TEST_F(Quostel, OtherMainAreaSizesCarryTheCrcFromSpareByte0) {
  struct Row {
    const char* what;
    uint32_t mainWords, spareWords;
    uint8_t bits;
    uint32_t markOffset;
  } rows[] = {
      {"8-bit, 4096 bytes", 4096, 128, 8, 5},
      {"16-bit, 2048 words", 2048, 64, 16, 0},
      {"8-bit, 512 bytes", 512, 16, 8, 5},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    // Page and spare sizes are given in device words, not bytes.
    p.page_size = r.mainWords;
    p.spare_sz = r.spareWords;
    p.dev_word_bits = r.bits;
    BadBlockMgr* s = Build(kQuostelId, p);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetBadBlockMarkOffset(), r.markOffset);
    ASSERT_EQ(PowerUp(*s, {{7}, {}, {}, {}}), 0);
    // 2048 words of 16 bits are 4096 main bytes; with the 64 spare words the page is 4224 bytes,
    // as long as that of the 8-bit, 4096-byte row.
    const uint32_t mainBytes = r.mainWords * r.bits / 8;
    const uint32_t pageBytes = (r.mainWords + r.spareWords) * r.bits / 8;
    EXPECT_EQ(TablePage(*s, 0, pageBytes), ExpectedTable({7}, mainBytes, pageBytes, 0));
    Released(s);
  }
  // The default geometry, the one with the CRC from spare byte 1, reports mark offset 0, unlike
  // the other two 8-bit sizes above.
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetBadBlockMarkOffset(), 0u);
}

TEST_F(Quostel, ThreeOrMoreBadBlocksAmongTheFirstFourFailTheSocket) {
  struct Row {
    const char* what;
    std::vector<uint32_t> bad;  // on socket index 2
    uint32_t answer;            // the host's answer to every report
    std::vector<std::string> lines;
    size_t reports;             // failure reports for socket index 2 in all
    // Only the last row ends with 1: there block 0 is bad and the host answers 0. Three early bad
    // blocks without block 0 still give 0, even when the host answers 0.
    int result;
  } rows[] = {
      {"two", {1, 2}, 1, {}, 0, 0},
      {"two and later ones", {1, 3, 4, 5, 100}, 1, {}, 0, 0},
      {"three", {1, 2, 3}, 1, {"Too many early bad blocks on Skt2"}, 1, 0},
      {"three, the host stops", {1, 2, 3}, 0, {"Too many early bad blocks on Skt2"}, 1, 0},
      {"with block 0", {0, 1, 2, 3}, 1,
       {"Block 0 is bad on Skt2", "Too many early bad blocks on Skt2", "Too many early bad blocks on Skt2"}, 3, 0},
      {"with block 0, the host stops", {0, 1, 2}, 0,
       {"Block 0 is bad on Skt2", "Too many early bad blocks on Skt2"}, 2, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Host().FailureAnswerSet(static_cast<uint8_t>(r.answer));
    // Each row starts with all four sockets active, whatever the row before left in the mask.
    ActiveMaskSet(0xF);
    BadBlockMgr* s = Make();
    ASSERT_NE(s, nullptr);
    Host().RecordsClear();
    const size_t reportedBefore = Host().FailuresGet().size();
    EXPECT_EQ(PowerUp(*s, {{}, {}, r.bad, {}}), r.result);
    std::vector<std::string> lines;
    // Keeps the refusal lines of this socket and drops the line that lists its bad blocks, which
    // is logged for good sockets too.
    for (const std::string& l : Host().EventLog())
      if (l.find("Skt2") != std::string::npos && l.find("bad blocks=") == std::string::npos) lines.push_back(l);
    EXPECT_EQ(lines, r.lines);
    const auto all = Host().FailuresGet();
    const std::vector<sim::SimHost::FailureRecord> failures(all.begin() + reportedBefore, all.end());
    ASSERT_EQ(failures.size(), r.reports);
    for (const auto& f : failures) {
      EXPECT_EQ(f.eOp, AlgorithmTypes::READ);
      // The mask is 1 << 2, the bit of socket index 2 alone.
      EXPECT_EQ(f.ucMask, 0x04);
      EXPECT_EQ(f.dwAddress, 0u);
      EXPECT_EQ(f.wData, 1u);
    }
    // The table lists them all.
    EXPECT_EQ(TablePage(*s, 2), ExpectedTable(r.bad));
    Released(s);
  }
}

TEST_F(Quostel, OnlyPage15OfBlock0IsTheSchemesOwn) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(PowerUp(*s, {{}, {3}, {}, {}}), 0);
  ImageWindow w(0, 2);
  // The pages on either side of 15, the block's first and last, and page 15 of the next block:
  // block and page must both match for the table to replace the image. The pointer comparison
  // shows that image pages are handed out in place in the window.
  for (auto bp : {std::pair<uint32_t, uint32_t>{0, 0}, {0, 14}, {0, 16}, {0, 63}, {1, 15}}) {
    PageAnswer a = PageGet(*s, bp.first, bp.second, w.Info());
    ASSERT_TRUE(a.ran) << bp.first << "/" << bp.second;
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
    for (uint8_t* p : a.data) EXPECT_EQ(p, w.Page(bp.first, bp.second));
  }
  // Reading block 0 page 15 back stores the device's page in the window.
  EXPECT_EQ(PageRead(*s, 0, 15, w.Info()), w.Page(0, 15));
  // Pages run from 0 to 63, so 64 is the first one refused.
  EXPECT_FALSE(PageGet(*s, 0, 64, w.Info()).ran);
  EXPECT_EQ(Host().LastError()->Code(), 40u);
}

TEST_F(Quostel, TranslatesAsTheSkipScheme) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->NumBlocksProgGet(), 4056u);
  EXPECT_EQ(s->NumBlocksReadGet(), 4056u);
  // The 40 bad blocks from 4056 on fill the device to its end at 4096. That leaves exactly the
  // 4056 good blocks the scheme offers, so block 4055 still translates to itself there.
  ASSERT_EQ(PowerUp(*s, {{1, 2}, {500, 501}, Blocks(4056, 40), {}}), 0);
  EXPECT_EQ(Translate(*s, 0), (std::vector<uint32_t>{0, 0, 0, 0}));
  EXPECT_EQ(Translate(*s, 1), (std::vector<uint32_t>{3, 1, 1, 1}));
  // Two bad blocks below push socket 0 to 502. On socket 1 blocks 500 and 501 are bad themselves,
  // so it arrives at the same number.
  EXPECT_EQ(Translate(*s, 500), (std::vector<uint32_t>{502, 502, 500, 500}));
  EXPECT_EQ(Translate(*s, 4055), (std::vector<uint32_t>{4057, 4057, 4055, 4055}));
  // Past the device on any socket, active or not.
  ActiveMaskSet(0x0E);
  ASSERT_EQ(PowerUp(*s, {{5}, {}, {}, {}}), 0);
  uint32_t phys[4] = {4095, 4095, 4095, 4095};
  EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(4095, phys); }), 40u);
}

TEST_F(Quostel, MemoryIsTakenOnceAndReturned) {
  const size_t before = Host().MemLiveCount();
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Host().MemLiveCount(), before + 16);
  // A second Initialize must reuse the 16 allocations; the count would grow if it took new ones.
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); }));
  EXPECT_EQ(Host().MemLiveCount(), before + 16);
  EXPECT_EQ(Released(s), "BBMgr_Skip_Quostel: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), before);
  EXPECT_EQ(Host().MemBadFreeCount(), 0u);
}

TEST_F(Quostel, AHostWithoutMemoryEndsTheInitialisation) {
  // Puts the failure at the start, in the middle and at the end of the 16 allocations counted in
  // the test above.
  for (uint32_t after : {0u, 6u, 15u}) {
    SCOPED_TRACE(after);
    Host().MemFailSet(after);
    BadBlockMgr* s = Constructed(kQuostelId);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
    EXPECT_EQ(LastText(), "No enough memory for the bad block table page");
    // Lifts the limit, so what follows meets only the memory missing from the failed Initialize.
    Host().MemFailSet(UINT32_MAX);
    // A power-up and the table page do not crash.
    PowerUp(*s, {{}, {}, {}, {}});
    ImageWindow w(0, 1);
    EXPECT_TRUE(PageGet(*s, 0, 15, w.Info()).ran);
    Released(s);
  }
}

// ---- A whole job through the algorithm and four devices ----

using testjob::StdNandJob;
using Op = sim::SimHost::ImageOperation;

TEST(QuostelJob, Page15OfBlock0HoldsEachSocketsTable) {
  const std::vector<uint8_t> image = schemejob::PatternedImage(2, 13);
  const std::vector<std::vector<uint32_t>> bad = {{}, {1}, {1, 2}, {3000}};
  StdNandJob job(schemejob::World(kQuostelId, bad, image));
  ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0);
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(job.Dev(s).PageGet(0, 15), ExpectedTable(bad[s]));
    for (uint32_t page : {14u, 16u}) EXPECT_EQ(job.Dev(s).PageGet(0, page), schemejob::ImagePage(image, 0, page));
    // Image block 1 skips to 2 where block 1 is bad and to 3 where 1 and 2 are. Block 3000 lies
    // beyond the two-block image and moves nothing.
    const uint32_t phys1 = s == 1 ? 2 : s == 2 ? 3 : 1;
    EXPECT_EQ(job.Dev(s).PageGet(phys1, 15), schemejob::ImagePage(image, 1, 15));
  }
  // Verify passes only if it too expects the table at page 15 of block 0, since the devices no
  // longer hold the image's bytes there.
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0);
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace
