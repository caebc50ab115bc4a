// "Skip QLN": serial-number areas from the job, the BCH code over GF(2^14)
// of their pages checked against the code's roots, the pages it rebuilds
// and the ones it leaves, and a whole job through the standard algorithm.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bbm/skip_ecc/BBMgr_Skip_QLN.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

constexpr uint32_t kQln = 0x10D;
constexpr uint32_t kOff = 0xFFFFFFFFu;

// GF(2^14) with x^14 + x^10 + x^6 + x + 1, from its own tables.
class Gf14 {
 public:
  Gf14() {
    uint32_t v = 1;
    for (int i = 0; i < 16383; ++i) {
      m_exp[i] = v;
      v <<= 1;
      if (v & 0x4000) v ^= 0x4443;
    }
  }
  uint32_t Exp(uint64_t e) const { return m_exp[e % 16383]; }

 private:
  uint32_t m_exp[16383];
};

const Gf14& Field() {
  static const Gf14 f;
  return f;
}

// c(a^i) for the codeword of one chunk as the device holds it: the 1033
// message bytes, each bit 0 first, from x^8431 down, then the 21 parity
// bytes, byte t bit b = x^(167 - 8t - b).
uint32_t Syndrome(const uint8_t* chunk, int i) {
  uint32_t s = 0;
  for (int j = 0; j < 1033; ++j)
    for (int b = 0; b < 8; ++b)
      if (chunk[j] >> b & 1) s ^= Field().Exp(static_cast<uint64_t>(i) * (8431 - (8 * j + b)));
  for (int t = 0; t < 21; ++t)
    for (int b = 0; b < 8; ++b)
      if (chunk[1033 + t] >> b & 1) s ^= Field().Exp(static_cast<uint64_t>(i) * (167 - 8 * t - b));
  return s;
}

// A chunk (1056 bytes) whose parity makes a codeword of the 12-error code:
// every one of a^1 .. a^24 is a root.
void ExpectCodeword(const uint8_t* chunk) {
  for (int i = 1; i <= 24; ++i) EXPECT_EQ(Syndrome(chunk, i), 0u) << "root a^" << i;
  for (int k = 1024; k < 1033; ++k) EXPECT_EQ(chunk[k], 0xFF) << "spare byte " << k - 1024;
  EXPECT_EQ(chunk[1054], 0xFF);
  EXPECT_EQ(chunk[1055], 0xFF);
}

class SkipQln : public SchemeJob {
 protected:
  void SetUp() override {
    SchemeJob::SetUp();
    for (int n = 1; n <= 8; ++n) AreaSet(n, kOff, 0);
  }
  void AreaSet(int n, uint32_t start, uint32_t size) {
    Host().ParamSet("QLN Partition " + std::to_string(n) + " Start", start);
    Host().ParamSet("QLN Partition " + std::to_string(n) + " Size", size);
  }
  BBMgr_Skip_QLN* Qln(BadBlockMgr::BB_SCHEME_PARAMS p) { return static_cast<BBMgr_Skip_QLN*>(Build(kQln, p)); }
  BBMgr_Skip_QLN* Qln() { return Qln(SchemeParams(&Host())); }
};

TEST_F(SkipQln, GeneratorHasDegree168AndTheRootsOfTwelveErrors) {
  const int32_t* g = BBMgr_Skip_QLN::G14_12();
  EXPECT_EQ(g[168], 1);
  EXPECT_EQ(g[0], 1);
  for (int j = 0; j <= 168; ++j) EXPECT_TRUE(g[j] == 0 || g[j] == 1) << j;
  for (int i = 1; i <= 24; ++i) {
    uint32_t v = 0;
    for (int j = 0; j <= 168; ++j)
      if (g[j]) v ^= Field().Exp(static_cast<uint64_t>(i) * j);
    EXPECT_EQ(v, 0u) << "a^" << i;
  }
}

TEST_F(SkipQln, ParityMakesEveryChunkACodeword) {
  BBMgr_Skip_QLN* s = Qln();
  ASSERT_NE(s, nullptr) << LastText();
  struct Row {
    const char* what;
    uint8_t fill;
    int oneBitByte;  // -1 = none
    int oneBit;
  } rows[] = {
      {"zeros: the nine 0xFF spare bytes alone", 0x00, -1, 0},
      {"ones", 0xFF, -1, 0},
      {"one bit at the message start", 0x00, 0, 0},
      {"one bit at the data end", 0x00, 1023, 7},
      {"pattern", 0x3C, 517, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<uint8_t> chunk(1056, 0x11);
    std::memset(chunk.data(), r.fill, 1024);
    if (r.oneBitByte >= 0) chunk[r.oneBitByte] ^= static_cast<uint8_t>(1u << r.oneBit);
    if (std::string(r.what) == "pattern")
      for (int k = 0; k < 1024; ++k) chunk[k] = static_cast<uint8_t>(k * 37 + 5);
    std::memset(chunk.data() + 1024, 0xFF, 32);
    s->iGenBch(chunk.data(), chunk.data() + 1024);
    ExpectCodeword(chunk.data());
  }
  // The remainder of the 0xFF spare bytes is not zero, so an all-zero page
  // still gets parity.
  std::vector<uint8_t> zero(1056, 0x00);
  std::memset(zero.data() + 1024, 0xFF, 32);
  s->iGenBch(zero.data(), zero.data() + 1024);
  EXPECT_NE(std::vector<uint8_t>(zero.begin() + 1033, zero.begin() + 1054), std::vector<uint8_t>(21, 0x00));
}

TEST_F(SkipQln, AreasFollowFromStartAndSizeInMainAreaWords) {
  struct Row {
    const char* what;
    uint32_t start, size;
    BBMgr_Skip_QLN::SnArea expect;
    std::vector<uint32_t> printedBlocks;  // the PROGRAM_SECTOR_OP lines
  } rows[] = {
      {"page 2 of block 0", 4096, 100, {0, 0, 2, 2}, {0}},
      {"last page of block 3 into block 4", 2048 * 64 * 3 + 2048 * 63, 2048, {3, 4, 63, 0}, {3, 4}},
      {"a page and a byte: off", 4096, 2049, {kOff, kOff, kOff, kOff}, {0}},
      {"no start: off", kOff, 16, {kOff, kOff, kOff, kOff}, {}},
      {"start 0, size 0", 0, 0, {0, 0, 0, 0}, {0}},
      {"one whole page in block 7", 2048 * 64 * 7 + 2048 * 5, 2048, {7, 7, 5, 6}, {7}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    AreaSet(3, r.start, r.size);
    ose::DebugClear();
    BBMgr_Skip_QLN* s = Qln();
    ASSERT_NE(s, nullptr) << LastText();
    const BBMgr_Skip_QLN::SnArea& a = s->SnAreaGet(2);
    EXPECT_EQ(a.StartBlock, r.expect.StartBlock);
    EXPECT_EQ(a.EndBlock, r.expect.EndBlock);
    EXPECT_EQ(a.StartPage, r.expect.StartPage);
    EXPECT_EQ(a.EndPage, r.expect.EndPage);
    for (int k : {0, 1, 3, 7}) EXPECT_EQ(s->SnAreaGet(k).StartBlock, kOff);
    const std::string text = ose::DebugText();
    char line[64];
    std::snprintf(line, sizeof line, "SnUpdateinfo[2].StartBlock = %X\n", r.expect.StartBlock);
    EXPECT_NE(text.find(line), std::string::npos) << text;
    std::snprintf(line, sizeof line, "SnUpdateinfo[2].EndPage = %X\n", r.expect.EndPage);
    EXPECT_NE(text.find(line), std::string::npos);
    EXPECT_NE(text.find("SnUpdateinfo[7].EndPage = FFFFFFFF\n"), std::string::npos);
    std::string ops;
    for (uint32_t b : r.printedBlocks) {
      std::snprintf(line, sizeof line, "PROGRAM_SECTOR_OP = %x\n", b);
      ops += line;
    }
    size_t at = text.find("PROGRAM_SECTOR_OP");
    EXPECT_EQ(at == std::string::npos ? std::string() : text.substr(at, ops.size()), ops);
    EXPECT_EQ(text.find("PROGRAM_SECTOR_OP", at == std::string::npos ? 0 : at + ops.size()), std::string::npos);
    Released(s);
  }
}

TEST_F(SkipQln, EveryAreaParameterIsRequired) {
  struct Row {
    const char* removed;
  } rows[] = {{"QLN Partition 1 Start"}, {"QLN Partition 1 Size"}, {"QLN Partition 8 Size"}, {"QLN Partition 5 Start"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.removed);
    for (int n = 1; n <= 8; ++n) AreaSet(n, kOff, 0);
    Host().ParamRemove(r.removed);
    EXPECT_EQ(Qln(), nullptr);
    EXPECT_EQ(Host().LastError()->Code(), 553u);
    EXPECT_EQ(LastText(), std::string("Missing parameter: ") + r.removed);
    for (BadBlockMgr* s : m_built) s->DeleteObj();
    m_built.clear();
  }
  // All sixteen absent: the first one read is named.
  for (int n = 1; n <= 8; ++n) {
    Host().ParamRemove("QLN Partition " + std::to_string(n) + " Start");
    Host().ParamRemove("QLN Partition " + std::to_string(n) + " Size");
  }
  EXPECT_EQ(Qln(), nullptr);
  EXPECT_EQ(LastText(), "Missing parameter: QLN Partition 1 Start");
}

TEST_F(SkipQln, RebuildsNonBlankAreaPagesAndLeavesEveryOtherPage) {
  AreaSet(1, 2048 * 64 * 2 + 2048 * 10, 600);  // block 2, page 10
  AreaSet(2, 2048 * 5, 2048);                   // block 0, pages 5 and 6
  BBMgr_Skip_QLN* s = Qln();
  ASSERT_NE(s, nullptr) << LastText();
  ImageWindow img(0, 4);
  for (uint32_t b = 0; b < 4; ++b)
    for (uint32_t p = 0; p < kPagesPerBlk; ++p)
      for (uint32_t k = 0; k < kPageBytes; ++k) img.Page(b, p)[k] = static_cast<uint8_t>(k * 13 + p + b);
  std::memset(img.Page(0, 6), 0xFF, kPageBytes);  // blank inside an area
  struct Row {
    uint32_t block, page;
    bool rebuilt;
  } rows[] = {{2, 10, true}, {0, 5, true}, {0, 6, false}, {2, 9, false}, {2, 11, false}, {0, 4, false}, {3, 10, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "block " << r.block << " page " << r.page);
    ose::DebugClear();
    std::vector<uint8_t> before(img.Page(r.block, r.page), img.Page(r.block, r.page) + kPageBytes);
    PageAnswer a = PageGet(*s, r.block, r.page, img.Info());
    ASSERT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
    for (int k = 1; k < 4; ++k) EXPECT_EQ(a.data[k], a.data[0]);
    EXPECT_EQ(std::vector<uint8_t>(img.Page(r.block, r.page), img.Page(r.block, r.page) + kPageBytes), before)
        << "the image is never changed";
    if (!r.rebuilt) {
      EXPECT_EQ(a.data[0], img.Page(r.block, r.page));
      continue;
    }
    ASSERT_NE(a.data[0], img.Page(r.block, r.page));
    const uint8_t* got = a.data[0];
    for (int c = 0; c < 2; ++c) {
      EXPECT_EQ(std::vector<uint8_t>(got + 1056 * c, got + 1056 * c + 1024),
                std::vector<uint8_t>(before.begin() + 1056 * c, before.begin() + 1056 * c + 1024));
      ExpectCodeword(got + 1056 * c);
    }
    char line[64];
    std::snprintf(line, sizeof line, "update ECC : block = %u, page = %u\n", r.block, r.page);
    EXPECT_EQ(ose::DebugText(), line);
  }
  // The blank page of a one-block area says so.
  ose::DebugClear();
  PageGet(*s, 0, 6, img.Info());
  EXPECT_EQ(ose::DebugText(), "SN Data is blank : block = 0, page = 6\n");
}

TEST_F(SkipQln, SkipsEachSocketsBadBlocks) {
  BBMgr_Skip_QLN* s = Qln();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(PowerUp(*s, {{1}, {2000}, {4054, 4055}, {}}), 0);
  EXPECT_EQ(Translate(*s, 0), (std::vector<uint32_t>{0, 0, 0, 0}));
  EXPECT_EQ(Translate(*s, 1), (std::vector<uint32_t>{2, 1, 1, 1}));
  EXPECT_EQ(Translate(*s, 2000), (std::vector<uint32_t>{2001, 2001, 2000, 2000}));
  EXPECT_EQ(Translate(*s, 4054), (std::vector<uint32_t>{4055, 4055, 4056, 4054}));
  EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks - kBadMax);
  EXPECT_EQ(s->NumBlocksReadGet(), kDevBlocks - kBadMax);
  EXPECT_EQ(Released(s), "BBMgr_Skip: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), 0u) << "every buffer is returned";
}

TEST_F(SkipQln, AnAreaOnAPageWithoutRoomForTheChunksIsRefused) {
  BadBlockMgr::BB_SCHEME_PARAMS small = SchemeParams(&Host());
  small.page_size = 512;
  small.spare_sz = 16;
  // No area: nothing to rebuild, the geometry does not matter.
  BBMgr_Skip_QLN* s = Qln(small);
  ASSERT_NE(s, nullptr) << LastText();
  Released(s);
  AreaSet(4, 0, 16);
  EXPECT_EQ(Qln(small), nullptr);
  EXPECT_EQ(Host().LastError()->Code(), 553u);
  EXPECT_EQ(LastText(), "SN area ECC needs 32 spare bytes for every 1024 main-area bytes");
}

TEST(SkipQlnJob, ProgramsTheAreaPageWithItsParityAndVerifiesIt) {
  constexpr uint32_t kBlockBytes = 64 * 2112;
  std::vector<uint8_t> image(3 * kBlockBytes, 0xFF);
  for (uint32_t p = 0; p < 64 * 3; ++p)
    for (uint32_t k = 0; k < 2048; ++k) image[p * 2112 + k] = static_cast<uint8_t>(p + k);
  sim::SimWorldConfig config;
  config.Param("Bad block handling type", kQln).FactoryBad(2, {1}).Image(image);
  for (int n = 1; n <= 8; ++n) {
    config.Param("QLN Partition " + std::to_string(n) + " Start", n == 1 ? 2048 * 64 + 2048 * 3 : kOff);
    config.Param("QLN Partition " + std::to_string(n) + " Size", n == 1 ? 2048 : 0);
  }
  testjob::StdNandJob job(config);
  ASSERT_TRUE(job.Start());
  using Op = sim::SimHost::ImageOperation;
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0);
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const uint32_t phys = s == 2 ? 2 : 1;
    for (uint32_t page : {3u, 4u}) {
      const std::vector<uint8_t> got = job.Dev(s).PageGet(phys, page);
      const uint8_t* want = image.data() + (64 + page) * 2112;
      for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(std::vector<uint8_t>(got.begin() + 1056 * c, got.begin() + 1056 * c + 1024),
                  std::vector<uint8_t>(want + 1056 * c, want + 1056 * c + 1024));
        ExpectCodeword(got.data() + 1056 * c);
      }
    }
    // Outside the area the image's spare bytes stay.
    EXPECT_EQ(job.Dev(s).PageGet(phys, 5), std::vector<uint8_t>(image.begin() + 69 * 2112, image.begin() + 70 * 2112));
  }
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0);
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace
