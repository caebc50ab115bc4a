// "Skip HCC EFFS": its CRC and position code, the bad-block page each socket
// gets in the last page of image block 0, and a whole job.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bbm/skip_ecc/BBMgr_Skip_HCC_EFFS.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

// Checks the scheme against a second, slower computation of what it must produce. Two bit-by-bit
// reference functions are first held against the scheme's own calculations; ExpectedPage then
// builds a page from those references, and the fixture tests compare it with what the scheme hands
// out for a socket. PowerUp supplies the bad-block lists the expected pages are built from, so a
// list has to be powered up before its page is compared. Further tests cover rebuilding, a list
// too long for the page, failed allocations, and a program and verify run on four simulated
// devices.
constexpr uint32_t kHccId = 0xA6;

// From the definitions, bit by bit.
uint32_t ReferenceCrc(const uint8_t* d, size_t n) {
  // The register starts at 1, takes the lowest bit of each byte first and is returned without a
  // final inversion.
  uint32_t r = 1;
  for (size_t i = 0; i < n; ++i)
    for (int b = 0; b < 8; ++b) {
      const uint32_t bit = d[i] >> b & 1u;
      r = ((r ^ bit) & 1u) ? (r >> 1) ^ 0x84088000u : r >> 1;
    }
  return r;
}
uint32_t ReferenceCode(const uint8_t* d, size_t n) {
  uint32_t c = 0;
  // A set bit contributes 0xFFFF times its position, and the products are combined by XOR.
  // Positions count from 1, since with 0 the very first bit would leave no trace in the code.
  for (size_t i = 0; i < n; ++i)
    for (uint32_t b = 0; b < 8; ++b)
      if (d[i] >> b & 1u) c ^= static_cast<uint32_t>(0xFFFFull * (8 * i + b + 1));
  return c;
}

uint32_t SchemeCrc(const std::vector<uint8_t>& d) {
  // Preset so that an output the call leaves unwritten shows up as a mismatch.
  uint32_t out = 0xDEADBEEF;
  BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(&out, d.data(), static_cast<uint32_t>(d.size()));
  return out;
}
uint32_t SchemeCode(const std::vector<uint8_t>& d) {
  uint32_t out = 0xDEADBEEF;
  BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(&out, d.data(), static_cast<uint32_t>(d.size()));
  return out;
}

TEST(HccEffsCodes, CrcAndPositionCodeFollowTheirDefinitions) {
  struct Row {
    const char* what;
    std::vector<uint8_t> data;
  } rows[] = {
      {"2048 x FF", std::vector<uint8_t>(2048, 0xFF)},
      {"2048 x 00", std::vector<uint8_t>(2048, 0x00)},
      {"one bit in the first word", {0x01, 0, 0, 0}},
      {"the last bit of 2048 bytes", {}},
      {"a patterned page", {}},
  };
  rows[3].data.assign(2048, 0);
  rows[3].data[2047] = 0x80;
  for (uint32_t i = 0; i < 2048; ++i) rows[4].data.push_back(static_cast<uint8_t>(i * 37 + (i >> 7)));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(SchemeCrc(r.data), ReferenceCrc(r.data.data(), r.data.size()));
    EXPECT_EQ(SchemeCode(r.data), ReferenceCode(r.data.data(), r.data.size()));
  }
  // Fixed numbers from here on, so that a mistake shared by the scheme and the reference would
  // still be noticed.
  EXPECT_EQ(SchemeCrc({'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0x04FC6C0Au);
  EXPECT_EQ(SchemeCode(rows[0].data), 0u);
  EXPECT_EQ(SchemeCode(rows[1].data), 0u);
  EXPECT_EQ(SchemeCode(rows[2].data), 0xFFFFu);
  // Bit 7 of byte 2047 has position 8 * 2047 + 7 + 1 = 16384.
  EXPECT_EQ(SchemeCode(rows[3].data), 0xFFFFu * 16384u);
  // The one-byte step, byte by byte from the initial value.
  EXPECT_EQ(BBMgr_Skip_HCC_EFFS::CRC32Helper(BBMgr_Skip_HCC_EFFS::CRC32Helper(1, '1'), '2'), SchemeCrc({'1', '2'}));
  // With register 0 and data bit 1 the first step loads the polynomial. Its low 15 bits are zero,
  // so the remaining seven steps only shift it right.
  EXPECT_EQ(BBMgr_Skip_HCC_EFFS::CRC32Helper(0, 0x01), 0x84088000u >> 7);
}

// The page from its description.
std::vector<uint8_t> ExpectedPage(const std::vector<uint32_t>& bad) {
  std::vector<uint8_t> p(kPageBytes, 0xFF);
  const uint8_t sig1[] = {0x42, 0x23, 0x1A, 0xBB};
  const uint8_t sig2[] = {0x53, 0x74, 0x98, 0x78};
  std::memcpy(p.data(), sig1, 4);
  // Count and entries are 16 bits wide, low byte first, so block 300 is stored as 2C 01. Entries
  // start at byte 10, and the room after the last one stays FF.
  p[8] = static_cast<uint8_t>(bad.size());
  p[9] = static_cast<uint8_t>(bad.size() >> 8);
  for (size_t i = 0; i < bad.size(); ++i) {
    p[10 + 2 * i] = static_cast<uint8_t>(bad[i]);
    p[11 + 2 * i] = static_cast<uint8_t>(bad[i] >> 8);
  }
  // The order matters: the CRC covers bytes 8 to 2047 and needs the finished list, while the
  // position code covers bytes 0 to 2047 with the CRC already in place. Bytes 2048 to 2051 stay
  // FF.
  const uint32_t crc = ReferenceCrc(p.data() + 8, 2040);
  for (int k = 0; k < 4; ++k) p[4 + k] = static_cast<uint8_t>(crc >> (8 * k));
  const uint32_t code = ReferenceCode(p.data(), 2048);
  for (int k = 0; k < 4; ++k) p[2052 + k] = static_cast<uint8_t>(code >> (8 * k));
  std::memcpy(p.data() + 2056, sig2, 4);
  return p;
}

class HccEffs : public SchemeJob {
 protected:
  // The page count decides where the scheme's page lies: page 63 with 64 pages per block, page 127
  // with 128.
  BadBlockMgr* Make(uint32_t pagesPerBlk = kPagesPerBlk) {
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.pages_per_blk = pagesPerBlk;
    return Build(kHccId, p);
  }
  std::vector<uint8_t> BadBlockPage(BadBlockMgr& s, int socket, uint32_t page = kPagesPerBlk - 1) {
    return SchemePageGet(s, page, socket);
  }
};

TEST_F(HccEffs, RegistersUnderItsNameAndReleasesWithItsOwnLines) {
  const size_t before = Host().MemLiveCount();
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = Skip HCC EFFS"));
  EXPECT_EQ(s->NumBlocksProgGet(), 4056u);
  EXPECT_EQ(Host().MemLiveCount(), before + 4);
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); }));
  // A second Initialize must leave the count at four, or the extra memory would outlive the
  // scheme.
  EXPECT_EQ(Host().MemLiveCount(), before + 4);
  EXPECT_EQ(Released(s), "BBMgr_Skip_HCC_EFFS: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), before);
  EXPECT_EQ(Host().MemBadFreeCount(), 0u);
}

TEST_F(HccEffs, EachSocketsPageListsItsBadBlocksByteForByte) {
  const std::vector<std::vector<uint32_t>> bad = {{}, {5, 300}, {1, 2, 3}, Blocks(4056, 40)};
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(PowerUp(*s, bad), 0);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(BadBlockPage(*s, k), ExpectedPage(bad[k])) << "socket " << k;
  // The described bytes themselves.
  const std::vector<uint8_t> none = BadBlockPage(*s, 0);
  EXPECT_EQ(std::vector<uint8_t>(none.begin(), none.begin() + 10),
            (std::vector<uint8_t>{0x42, 0x23, 0x1A, 0xBB, 0x7C, 0x8C, 0x68, 0x81, 0x00, 0x00}));
  EXPECT_EQ(std::vector<uint8_t>(none.begin() + 2048, none.begin() + 2060),
            (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xD9, 0xFF, 0x26, 0x00, 0x53, 0x74, 0x98, 0x78}));
  const std::vector<uint8_t> two = BadBlockPage(*s, 1);
  EXPECT_EQ(std::vector<uint8_t>(two.begin(), two.begin() + 14),
            (std::vector<uint8_t>{0x42, 0x23, 0x1A, 0xBB, 0xE4, 0xF6, 0xDF, 0x55, 0x02, 0x00, 0x05, 0x00, 0x2C, 0x01}));
  EXPECT_EQ(std::vector<uint8_t>(two.begin() + 2052, two.begin() + 2056),
            (std::vector<uint8_t>{0x66, 0x00, 0x66, 0x00}));
}

TEST_F(HccEffs, EveryDetectionRebuildsThePagesAlsoForARefusedSet) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(PowerUp(*s, {{}, {7, 8, 9, 10}, {}, {}}), 0);
  // This list is shorter than the one before, so the old entries 8, 9 and 10 must return to FF and
  // not merely fall outside the count.
  ASSERT_EQ(PowerUp(*s, {{}, {11}, {}, {}}), 0);
  EXPECT_EQ(BadBlockPage(*s, 1), ExpectedPage({11}));
  Host().FailureAnswerSet(0);
  // Socket index 1 is called Skt3 in the log. Its bad block 0 makes the power-up return 1, yet the
  // page must already list blocks 0 and 20.
  ASSERT_EQ(PowerUp(*s, {{}, {0, 20}, {}, {}}), 1);
  EXPECT_TRUE(EventLogHas("Block 0 is bad on Skt3"));
  EXPECT_EQ(BadBlockPage(*s, 1), ExpectedPage({0, 20}));
  EXPECT_EQ(BadBlockPage(*s, 0), ExpectedPage({}));
}

TEST_F(HccEffs, OnlyTheLastPageOfImageBlock0IsTheSchemesOwn) {
  struct Row {
    uint32_t pagesPerBlk;
  } rows[] = {{64}, {128}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.pagesPerBlk);
    BadBlockMgr* s = Make(r.pagesPerBlk);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(PowerUp(*s, {{}, {4}, {}, {}}), 0);
    EXPECT_EQ(BadBlockPage(*s, 1, r.pagesPerBlk - 1), ExpectedPage({4}));
    ImageWindow w(0, 2, 0x5A, r.pagesPerBlk);
    // The last page of block 1 is among the cases, because the page number alone must not make a
    // page the scheme's.
    for (auto bp : {std::pair<uint32_t, uint32_t>{0, 0}, {0, 62}, {1, r.pagesPerBlk - 1}, {1, 0}}) {
      if (bp.second == r.pagesPerBlk - 1 && bp.first == 0) continue;
      PageAnswer a = PageGet(*s, bp.first, bp.second, w.Info());
      ASSERT_TRUE(a.ran) << bp.first << "/" << bp.second;
      EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
      // Comparing pointers shows that the sockets are given the window's own page and not a copy.
      for (uint8_t* p : a.data) EXPECT_EQ(p, w.Page(bp.first, bp.second));
    }
    // Translation is the skip scheme's.
    EXPECT_EQ(Translate(*s, 4), (std::vector<uint32_t>{4, 5, 4, 4}));
    Released(s);
  }
}

TEST_F(HccEffs, AListLongerThanTheMainAreaKeepsTheEntriesThatFit) {
  // The bad-block maximum is raised to 1100 to admit a list of that length.
  BadBlockMgr* s = Build(kHccId, SchemeParams(&Host(), kDevBlocks, 1100));
  ASSERT_NE(s, nullptr);
  // The list starts at block 1, since a bad block 0 would get the set refused.
  const std::vector<uint32_t> bad = Blocks(1, 1100);
  ASSERT_EQ(PowerUp(*s, {bad, {}, {}, {}}), 0);
  // (2048 - 10) / 2 entries, and the count says so.
  EXPECT_EQ(BadBlockPage(*s, 0), ExpectedPage(std::vector<uint32_t>(bad.begin(), bad.begin() + 1019)));
}

TEST_F(HccEffs, AHostWithoutMemoryEndsTheInitialisation) {
  // With 0 the first allocation fails, with 3 the fourth. Socket index 3 goes without a buffer in
  // both rows, which is why it is the one checked below.
  for (uint32_t after : {0u, 3u}) {
    SCOPED_TRACE(after);
    Host().MemFailSet(after);
    BadBlockMgr* s = Constructed(kHccId);
    ASSERT_NE(s, nullptr);
    // Construction succeeds with the failure already armed; it is Initialize that raises 553.
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
    Host().MemFailSet(UINT32_MAX);
    EXPECT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
    ImageWindow w(0, 1);
    PageAnswer a = PageGet(*s, 0, 63, w.Info());
    EXPECT_TRUE(a.ran);
    EXPECT_EQ(a.data[3], nullptr) << "no buffer, nothing to program";
    Released(s);
  }
}

// ---- A whole job through the algorithm and four devices ----

TEST(HccEffsJob, TheLastPageOfBlock0HoldsEachSocketsBadBlockPage) {
  using Op = sim::SimHost::ImageOperation;
  const std::vector<uint8_t> image = schemejob::PatternedImage(2, 11);
  const std::vector<std::vector<uint32_t>> bad = {{}, {1}, {5, 300}, {4095}};
  testjob::StdNandJob job(schemejob::World(kHccId, bad, image));
  ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0);
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(job.Dev(s).PageGet(0, 63), ExpectedPage(bad[s]));
    EXPECT_EQ(job.Dev(s).PageGet(0, 62), schemejob::ImagePage(image, 0, 62));
    // Only socket index 1 has block 1 bad, so image block 1 moves to block 2 there. The other bad
    // blocks lie higher and do not shift it.
    const uint32_t phys1 = s == 1 ? 2 : 1;
    EXPECT_EQ(job.Dev(s).PageGet(phys1, 63), schemejob::ImagePage(image, 1, 63));
  }
  // Verify has to accept the scheme's page in block 0, whose content comes from the bad-block
  // lists and not from the image.
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0);
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace
