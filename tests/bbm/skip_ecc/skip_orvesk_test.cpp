// "Skip Orvesk": the program range its partitions leave, the adjoining
// check, each socket's partition header after its bad blocks, the header
// page with BCH-8 parity per quarter (against a bit-serial division by the
// generator), and a whole job through the standard algorithm.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bbm/skip_ecc/BBMgr_Skip_Orvesk.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

constexpr uint32_t kOrvesk = 0x10B;
constexpr uint32_t kBlockData = 64 * 2048;  // main-area bytes of a block

// r(x) = D(x) x^104 mod g8(x) over 512 bytes, most significant bit first;
// g8 below x^104 as 13 bytes, most significant coefficient first.
std::vector<uint8_t> Bch8Reference(const uint8_t* data) {
  static const uint8_t kGenLow[13] = {0x15, 0xF9, 0x14, 0xE0, 0x7B, 0x0C, 0x13, 0x87, 0x41, 0xC5, 0xC4, 0xFB, 0x23};
  std::vector<int> g(104), r(104, 0);  // index = degree
  for (int d = 0; d < 104; ++d) g[d] = kGenLow[12 - d / 8] >> (d % 8) & 1;
  for (int i = 0; i < 4096; ++i) {
    const int fb = (data[i / 8] >> (7 - i % 8) & 1) ^ r[103];
    for (int d = 103; d >= 1; --d) r[d] = r[d - 1] ^ (fb & g[d]);
    r[0] = fb & g[0];
  }
  std::vector<uint8_t> out(13, 0);
  for (int d = 0; d < 104; ++d)
    if (r[d]) out[12 - d / 8] |= static_cast<uint8_t>(1u << (d % 8));
  return out;
}

// A header from entry starts and sizes in blocks and data lengths in blocks.
std::vector<uint8_t> Header(const std::vector<uint32_t>& startBlk, const std::vector<uint32_t>& sizeBlk,
                            const std::vector<uint32_t>& lenBlk) {
  static const char* const names[9] = {"boot1", "boot2", "ctrl", "nvdata", "k0", "k1", "root0", "root1", "OrveskFS"};
  std::vector<uint8_t> h(428, 0);
  auto le = [&h](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  le(0, 0xB005F1AD);
  le(4, 9);
  for (size_t j = 0; j < 9; ++j) {
    le(8 + 28 * j, startBlk[j] * kBlockData);
    le(12 + 28 * j, lenBlk[j] * kBlockData);
    le(16 + 28 * j, sizeBlk[j] * kBlockData);
    std::memcpy(h.data() + 20 + 28 * j, names[j], std::strlen(names[j]));
  }
  return h;
}

class SkipOrvesk : public SchemeJob {
 protected:
  void Partition(int n, uint32_t start, uint32_t end, uint32_t length) {
    const std::string p = "QMP Partition " + std::to_string(n);
    Host().ParamSet(p + " Start", start);
    Host().ParamSet(p + " End", end);
    Host().ParamSet(p + " Length", length);
  }
  // Partitions 1..9 of ten blocks from block 1, five blocks of data each.
  void NinePartitions() {
    for (int n = 1; n <= 9; ++n) Partition(n, 1 + 10 * (n - 1), 10 * n, 5);
  }
  BBMgr_Skip_Orvesk* Orvesk(BadBlockMgr::BB_SCHEME_PARAMS p) {
    // The job selects the whole device; the scheme narrows it.
    Host().Ranges().SelectRange(RANGE_PROGRAM, 0, kDevBlocks, true);
    Host().Ranges().Commit();
    return static_cast<BBMgr_Skip_Orvesk*>(Build(kOrvesk, p));
  }
  BBMgr_Skip_Orvesk* Orvesk() { return Orvesk(SchemeParams(&Host())); }
  bool InRange(uint32_t b) { return Host().Ranges().Committed(1, b); }
};

TEST_F(SkipOrvesk, TheReferenceDivisionGivesTheKnownParityOfAllOnes) {
  std::vector<uint8_t> ones(512, 0xFF);
  EXPECT_EQ(Bch8Reference(ones.data()),
            (std::vector<uint8_t>{0x10, 0xAE, 0xD1, 0xF6, 0x12, 0x6C, 0x65, 0x3D, 0x68, 0x86, 0x1A, 0xDB, 0x4A}));
}

TEST_F(SkipOrvesk, OnlyThePartitionsDataAndBlock0StayInTheProgramRange) {
  NinePartitions();
  ose::DebugClear();
  BBMgr_Skip_Orvesk* s = Orvesk();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_NE(ose::DebugText().find("m_blocksize = 0x20000\n"), std::string::npos);
  for (uint32_t b = 0; b < kDevBlocks; ++b) {
    const bool data = b >= 1 && b <= 90 && (b - 1) % 10 < 5;
    EXPECT_EQ(InRange(b), b == 0 || data) << "block " << b;
  }
}

TEST_F(SkipOrvesk, AllSixteenAdjoiningPartitionsPassAndTheLastOneIsCutToTheDeviceEnd) {
  for (int n = 1; n <= 16; ++n) Partition(n, 200 * (n - 1), 200 * n - 1, n == 16 ? 1000 : 150);
  BBMgr_Skip_Orvesk* s = Orvesk();
  ASSERT_NE(s, nullptr) << LastText();
  struct Row {
    uint32_t block;
    bool in;
  } rows[] = {{0, true},    {149, true},  {150, false}, {199, false}, {200, true},  {349, true},
              {350, false}, {2999, false}, {3000, true}, {3999, true}, {4000, false}, {4095, false}};
  for (const Row& r : rows) EXPECT_EQ(InRange(r.block), r.in) << "block " << r.block;
}

TEST_F(SkipOrvesk, PartitionsThatDoNotAdjoinAreRefused) {
  struct Row {
    int n;  // partition n + 1 starts off partition n's end
    uint32_t start;
    const char* line;
  } rows[] = {{1, 12, "Partition 1 start 12 not contiguous with Parition 0 end 10\n"},
              {1, 10, "Partition 1 start 10 not contiguous with Parition 0 end 10\n"},
              {8, 70, "Partition 8 start 70 not contiguous with Parition 7 end 80\n"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    NinePartitions();
    Partition(r.n + 1, r.start, 10 * (r.n + 1), 5);
    Host().RecordsClear();
    EXPECT_EQ(Orvesk(), nullptr);
    EXPECT_EQ(Host().LastError()->Code(), 40u);
    EXPECT_TRUE(EventLogHas("BBMgr_Skip_Orvesk::Initialize===> Partition table check failed!"));
    EXPECT_TRUE(EventLogHas(r.line));
    for (BadBlockMgr* s : m_built) s->DeleteObj();
    m_built.clear();
  }
}

TEST_F(SkipOrvesk, EachSocketsHeaderFollowsItsOwnBadBlocks) {
  NinePartitions();
  BBMgr_Skip_Orvesk* s = Orvesk();
  ASSERT_NE(s, nullptr) << LastText();
  // Socket index 1: block 3 inside partition 1; index 2: block 95 behind
  // the partitions; index 3: block 20, partition 2's end.
  ASSERT_EQ(PowerUp(*s, {{}, {3}, {95}, {20}}), 0);
  const std::vector<uint32_t> len(9, 5);
  std::vector<uint32_t> start, size;
  for (uint32_t j = 0; j < 9; ++j) start.push_back(1 + 10 * j), size.push_back(10);
  const std::vector<uint8_t> plain = Header(start, size, len);
  EXPECT_EQ(std::vector<uint8_t>(s->HeadGet(0), s->HeadGet(0) + 428), plain);
  EXPECT_EQ(std::vector<uint8_t>(s->HeadGet(2), s->HeadGet(2) + 428), plain);
  // Entry 0 reaches one block further, every later entry starts one later.
  std::vector<uint32_t> start1 = start, size1 = size;
  size1[0] = 11;
  for (uint32_t j = 1; j < 9; ++j) start1[j] += 1;
  EXPECT_EQ(std::vector<uint8_t>(s->HeadGet(1), s->HeadGet(1) + 428), Header(start1, size1, len));
  // Partition 2's end moves to 21.
  std::vector<uint32_t> start3 = start, size3 = size;
  size3[1] = 11;
  for (uint32_t j = 2; j < 9; ++j) start3[j] += 1;
  EXPECT_EQ(std::vector<uint8_t>(s->HeadGet(3), s->HeadGet(3) + 428), Header(start3, size3, len));
  EXPECT_EQ(std::vector<uint8_t>(s->HeadGet(0), s->HeadGet(0) + 8),
            (std::vector<uint8_t>{0xAD, 0xF1, 0x05, 0xB0, 0x09, 0x00, 0x00, 0x00}));
  // The data follow the plain skip translation.
  EXPECT_EQ(Translate(*s, 3), (std::vector<uint32_t>{3, 4, 3, 3}));
  EXPECT_EQ(Translate(*s, 21), (std::vector<uint32_t>{21, 22, 21, 22}));
  EXPECT_EQ(Translate(*s, 4055), (std::vector<uint32_t>{4055, 4056, 4056, 4056}));
  EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks - kBadMax);
}

TEST_F(SkipOrvesk, TheHeaderPageCarriesTheHeaderAndBch8ParityPerQuarter) {
  NinePartitions();
  BBMgr_Skip_Orvesk* s = Orvesk();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {3}, {}, {}}), 0);
  ImageWindow img(0, 2);
  PageAnswer a = PageGet(*s, 0, 0, img.Info());
  ASSERT_TRUE(a.ran) << LastText();
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    ASSERT_NE(a.data[k], nullptr);
    std::vector<uint8_t> expect(kPageBytes, 0xFF);
    std::memcpy(expect.data(), s->HeadGet(k), 428);
    expect[2049] = 0x85;
    expect[2050] = 0x19;
    for (int q = 0; q < 4; ++q) {
      const std::vector<uint8_t> parity = Bch8Reference(expect.data() + 512 * q);
      std::memcpy(expect.data() + 2048 + 16 * q + 3, parity.data(), 13);
    }
    EXPECT_EQ(std::vector<uint8_t>(a.data[k], a.data[k] + kPageBytes), expect);
  }
  EXPECT_NE(std::vector<uint8_t>(a.data[0], a.data[0] + 428), std::vector<uint8_t>(a.data[1], a.data[1] + 428));
  for (auto bp : {std::pair<uint32_t, uint32_t>{0, 1}, {1, 0}}) {
    PageAnswer other = PageGet(*s, bp.first, bp.second, img.Info());
    EXPECT_EQ(other.mode, BadBlockMgr::DATA_MODE_IMAGE);
    EXPECT_EQ(other.data[0], img.Page(bp.first, bp.second));
  }
  EXPECT_EQ(Released(s), "BBMgr_Skip: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), 0u);
}

TEST_F(SkipOrvesk, AHeaderWithoutItsPartitionsOrWithRefusedDevicesIsNotBuilt) {
  struct Row {
    const char* what;
    std::vector<std::vector<uint32_t>> bad;
    bool dropEnd9;
    uint32_t start1, end1, start2;
    int result;       // of the judgement; -1 = raised
    uint32_t code;    // the raised error
  } rows[] = {
      {"partition 9 without an end", {}, true, 1, 10, 11, -1, 40},
      {"partition 1 ends before its start", {}, false, 5, 3, 4, -1, 40},
      {"block 0 bad on a socket", {{0}}, false, 1, 10, 11, 1, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    NinePartitions();
    Partition(1, r.start1, r.end1, 5);
    Partition(2, r.start2, 20, 5);
    if (r.dropEnd9) Host().ParamRemove("QMP Partition 9 End");
    BBMgr_Skip_Orvesk* s = Orvesk();
    ASSERT_NE(s, nullptr) << LastText();
    Host().FailureAnswerSet(0);
    EXPECT_EQ(PowerUp(*s, r.bad), r.result);
    if (r.code) {
      EXPECT_EQ(Host().LastError()->Code(), r.code);
    }
    if (r.result > 0) {
      EXPECT_EQ(std::vector<uint8_t>(s->HeadGet(0), s->HeadGet(0) + 4), std::vector<uint8_t>(4, 0));
    }
    Released(s);
  }
}

TEST_F(SkipOrvesk, APageWithoutRoomForTheQuarterParityIsRefused) {
  NinePartitions();
  BadBlockMgr::BB_SCHEME_PARAMS small = SchemeParams(&Host());
  small.page_size = 512;
  small.spare_sz = 16;
  EXPECT_EQ(Orvesk(small), nullptr);
  EXPECT_EQ(Host().LastError()->Code(), 553u);
  EXPECT_EQ(LastText(), "Header page needs 512 main-area and 16 spare bytes per quarter");
}

TEST(SkipOrveskJob, ProgramsEachSocketsHeaderPageAndVerifiesIt) {
  std::vector<uint8_t> image(100 * 64 * 2112, 0xFF);
  for (size_t p = 0; p < 100 * 64; ++p) std::memset(image.data() + p * 2112, static_cast<int>(p / 64 + 1), 2048);
  sim::SimWorldConfig config;
  config.Param("Bad block handling type", kOrvesk).FactoryBad(1, {3}).Image(image);
  for (int n = 1; n <= 9; ++n) {
    const std::string p = "QMP Partition " + std::to_string(n);
    config.Param(p + " Start", 1 + 10 * (n - 1)).Param(p + " End", 10 * n).Param(p + " Length", 2);
  }
  testjob::StdNandJob job(config);
  ASSERT_TRUE(job.Start());
  using Op = sim::SimHost::ImageOperation;
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0);
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const std::vector<uint8_t> page0 = job.Dev(s).PageGet(0, 0);
    std::vector<uint32_t> start, size, len(9, 2);
    for (uint32_t j = 0; j < 9; ++j) start.push_back(1 + 10 * j + (s == 1 && j > 0)), size.push_back(10);
    if (s == 1) size[0] = 11;
    EXPECT_EQ(std::vector<uint8_t>(page0.begin(), page0.begin() + 428), Header(start, size, len));
    for (int q = 0; q < 4; ++q)
      EXPECT_EQ(std::vector<uint8_t>(page0.begin() + 2048 + 16 * q + 3, page0.begin() + 2048 + 16 * q + 16),
                Bch8Reference(page0.data() + 512 * q));
    EXPECT_EQ(job.Dev(s).PageGet(0, 1)[0], 1) << "the rest of block 0 is the image's";
    EXPECT_EQ(job.Dev(s).PageGet(2, 0)[0], 3) << "logical block 2";
    EXPECT_EQ(job.Dev(s).PageGet(s == 1 ? 4 : 3, 0)[0], 0xFF) << "logical block 3, outside the partitions' data";
  }
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0);
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace
