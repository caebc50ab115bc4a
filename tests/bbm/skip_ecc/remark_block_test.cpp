// "MTK Android Nand Writer 6516" and its near-copy "Skip With
// ReedSolomonECC": the extra logical block after the skip scheme's count,
// the re-mark record in the device's last block byte for byte, and a whole
// job that programs and erases it through the algorithm.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bbm/skip_ecc/BBMgr_MTK6516.h"
#include "bbm/skip_ecc/BBMgr_Skip_With_ReedSolomonECC.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

constexpr uint32_t kRemarkId = 0xEE;
constexpr uint32_t kReedSolomonId = 0xF2;
const char kMarkText[] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";

// A marker page from its definition: 0xFF, the 40 text bytes and a 0x00,
// the mark byte 0x00 at main + 2 x position; on a 16-bit bus bytes 0 to 41
// swapped in pairs.
std::vector<uint8_t> MarkerPage(uint32_t markPos, bool wide = false, uint32_t mainBytes = 2048,
                                uint32_t pageBytes = kPageBytes) {
  std::vector<uint8_t> out(pageBytes, 0xFF);
  for (size_t i = 0; i < 40; ++i) out[i] = static_cast<uint8_t>(kMarkText[i]);
  out[40] = 0x00;
  out[mainBytes + 2 * markPos] = 0x00;
  if (wide)
    for (size_t i = 0; i < 42; i += 2) std::swap(out[i], out[i + 1]);
  return out;
}

// The list page of a fresh buffer: the blocks as 32-bit big-endian words,
// zero after them.
std::vector<uint8_t> ListPage(const std::vector<uint32_t>& bad, uint32_t pageBytes = kPageBytes) {
  std::vector<uint8_t> out(pageBytes, 0x00);
  for (size_t i = 0; i < bad.size() && 4 * i + 4 <= pageBytes; ++i)
    for (int k = 0; k < 4; ++k) out[4 * i + k] = static_cast<uint8_t>(bad[i] >> (24 - 8 * k));
  return out;
}

class RemarkBlock : public SchemeJob {
 protected:
  BadBlockMgr* Make(uint32_t id = kRemarkId, uint32_t wordBits = 8) {
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.dev_word_bits = static_cast<uint8_t>(wordBits);
    if (wordBits == 16) {
      // The same bytes per page in 16-bit words.
      p.page_size = kMainWords / 2;
      p.spare_sz = kSpareWords / 2;
    }
    return Build(id, p);
  }
  // Socket `socket`'s bytes of page `page` of the re-mark block (logical
  // 4056), from a window over it filled with 0x5A.
  std::vector<uint8_t> RemarkPage(BadBlockMgr& s, uint32_t page, int socket, BadBlockMgr::DATA_MODE_E* mode = nullptr) {
    ImageWindow w(4056, 1);
    PageAnswer a = PageGet(s, 4056, page, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    if (mode) *mode = a.mode;
    if (!a.ran || !a.data[socket]) return {};
    if (a.mode == BadBlockMgr::DATA_MODE_IMAGE) {
      EXPECT_EQ(a.data[socket], w.Page(4056, page));
    }
    return std::vector<uint8_t>(a.data[socket], a.data[socket] + kPageBytes);
  }
};

TEST_F(RemarkBlock, BothRegisterUnderTheirNamesAndReleaseWithTheirLines) {
  struct Row {
    uint32_t id;
    const char* name;
    const char* dtor;
    const char* init;
  } rows[] = {
      {kRemarkId, "MTK Android Nand Writer 6516", "BBMgr_MTK6516: dtor\n", "BBMgr_MTK6516::Initialize\n"},
      {kReedSolomonId, "Skip With ReedSolomonECC", "BBMgr_Skip_With_ReedSolomonECC: dtor\n",
       "BBMgr_Skip_With_Hamming_ECC::Initialize\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ose::DebugClear();
    BadBlockMgr* s = Make(r.id);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(EventLogHas(std::string("Bad blocking scheme = ") + r.name));
    EXPECT_NE(ose::DebugText().find(r.init), std::string::npos);
    // 4096 blocks, at most 40 bad: 4056 + 1.
    EXPECT_EQ(s->NumBlocksProgGet(), 4057u);
    EXPECT_EQ(s->NumBlocksReadGet(), 4057u);
    ose::DebugClear();
    EXPECT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
    EXPECT_NE(ose::DebugText().find("m_bSetBBTable = 1\n"), std::string::npos);
    EXPECT_EQ(Released(s), std::string(r.dtor) + "BBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(Host().MemLiveCount(), 0u);
  }
}

TEST_F(RemarkBlock, TheRemarkBlockIsTheLastPhysicalBlockAndJoinsTheProgramRange) {
  Host().RecordsClear();
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  const std::vector<std::string> calls = Host().Calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "RangeUnitSelect(1,4056,1)");
  EXPECT_EQ(calls.back(), "RangeUnitCommit()");
  EXPECT_EQ(s->NeedBBMStyleErase(), 1);

  // Bad blocks at the start, the middle and the end; the re-mark block is
  // not tested, not even where it is bad itself.
  ASSERT_EQ(PowerUp(*s, {{1, 2}, {2000}, {4095}, Blocks(100, 40)}), 0);
  EXPECT_EQ(Translate(*s, 4056), (std::vector<uint32_t>{4095, 4095, 4095, 4095}));
  EXPECT_EQ(Translate(*s, 0), (std::vector<uint32_t>{0, 0, 0, 0}));
  EXPECT_EQ(Translate(*s, 1), (std::vector<uint32_t>{3, 1, 1, 1}));
  EXPECT_EQ(Translate(*s, 2000), (std::vector<uint32_t>{2002, 2001, 2000, 2040}));
  // The last data block reaches the re-mark block's place on socket index 3.
  EXPECT_EQ(Translate(*s, 4055), (std::vector<uint32_t>{4057, 4056, 4055, 4095}));
}

TEST_F(RemarkBlock, TheNearCopyTranslatesItsLastBlockLikeAnyOtherAndRunsOffTheDevice) {
  BadBlockMgr* s = Make(kReedSolomonId);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->NeedBBMStyleErase(), 0);
  ASSERT_EQ(PowerUp(*s, {{}, {3}, {}, {}}), 0);
  EXPECT_EQ(Translate(*s, 4056), (std::vector<uint32_t>{4056, 4057, 4056, 4056}));
  ImageWindow w(4056, 1);
  PageAnswer a = PageGet(*s, 4056, 63, w.Info());
  ASSERT_TRUE(a.ran);
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  for (uint8_t* p : a.data) EXPECT_EQ(p, w.Page(4056, 63));
  // Exactly the maximum of bad blocks below the last logical block.
  ASSERT_EQ(PowerUp(*s, {{}, {}, Blocks(10, 40), {}}), 0);
  uint32_t phys[4] = {4056, 4056, 4056, 4056};
  EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(4056, phys); }), 40u);
}

TEST_F(RemarkBlock, TheRemarkRecordPagesByteForByte) {
  Host().ParamRemove("BB: mark position");
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(PowerUp(*s, {{}, {10, 300}, {4000}, Blocks(1, 40)}), 0);
  for (uint32_t page : {0u, 1u, 60u, 62u}) {
    SCOPED_TRACE(page);
    BadBlockMgr::DATA_MODE_E mode;
    const std::vector<uint8_t> got = RemarkPage(*s, page, 2, &mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_IMAGE);
    EXPECT_EQ(got, MarkerPage(24));
    EXPECT_EQ(got[2096], 0x00) << "spare byte 48";
  }
  for (uint32_t page : {2u, 30u, 59u, 61u}) {
    SCOPED_TRACE(page);
    EXPECT_EQ(RemarkPage(*s, page, 0), std::vector<uint8_t>(kPageBytes, 0xFF));
  }
  BadBlockMgr::DATA_MODE_E mode;
  const std::vector<uint8_t> listed1 = RemarkPage(*s, 63, 1, &mode);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SCHEME);
  ASSERT_EQ(listed1.size(), kPageBytes);
  EXPECT_EQ(std::vector<uint8_t>(listed1.begin(), listed1.begin() + 8),
            (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x01, 0x2C}));
  EXPECT_EQ(listed1, ListPage({10, 300}));
  EXPECT_EQ(RemarkPage(*s, 63, 0), ListPage({}));
  EXPECT_EQ(RemarkPage(*s, 63, 2), ListPage({4000}));
  EXPECT_EQ(RemarkPage(*s, 63, 3), ListPage(Blocks(1, 40)));
  // A shorter list later leaves the tail of the longer one.
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {7}}), 0);
  std::vector<uint8_t> expect = ListPage(Blocks(1, 40));
  expect[3] = 7;
  EXPECT_EQ(RemarkPage(*s, 63, 3), expect);
  // Other blocks keep the image.
  ImageWindow w(5, 1);
  PageAnswer a = PageGet(*s, 5, 0, w.Info());
  ASSERT_TRUE(a.ran);
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(std::vector<uint8_t>(a.data[0], a.data[0] + kPageBytes), std::vector<uint8_t>(kPageBytes, 0x5A));
}

TEST_F(RemarkBlock, TheListPageIsTheImagesUntilTheFirstDetection) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  BadBlockMgr::DATA_MODE_E mode;
  EXPECT_EQ(RemarkPage(*s, 63, 1, &mode), std::vector<uint8_t>(kPageBytes, 0x5A));
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_IMAGE);
  // Set also when the framework refuses the devices.
  Host().FailureAnswerSet(0);
  EXPECT_EQ(PowerUp(*s, {{}, {0}, {}, {}}), 1);
  EXPECT_EQ(RemarkPage(*s, 63, 1, &mode), ListPage({0}));
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SCHEME);
}

TEST_F(RemarkBlock, TheMarkPositionParameter) {
  struct Row {
    const char* what;
    bool set;
    uint32_t value;
    bool refused;
    uint32_t pos;
  } rows[] = {
      {"absent", false, 0, false, 24},
      {"the default's own value", true, 0x0FFFFFFF, false, 24},
      {"zero", true, 0, false, 0},
      {"5", true, 5, false, 5},
      {"the last spare word", true, 31, false, 31},
      {"past the page", true, 32, true, 0},
      {"far past the page", true, 0x7FFFFFFF, true, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    if (r.set)
      Host().ParamSet("BB: mark position", r.value);
    else
      Host().ParamRemove("BB: mark position");
    BadBlockMgr* s = Make();
    if (r.refused) {
      EXPECT_EQ(s, nullptr);
      ASSERT_TRUE(Host().LastError());
      EXPECT_EQ(Host().LastError()->Code(), 553u);
      EXPECT_EQ(LastText(), "BB: mark position lies outside the page");
      continue;
    }
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(RemarkPage(*s, 0, 0), MarkerPage(r.pos));
    Released(s);
  }
}

TEST_F(RemarkBlock, ASixteenBitBusSwapsTheMarkerButNotTheList) {
  BadBlockMgr* s = Make(kRemarkId, 16);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(PowerUp(*s, {{}, {10, 300}, {}, {}}), 0);
  const std::vector<uint8_t> marker = RemarkPage(*s, 1, 0);
  EXPECT_EQ(marker, MarkerPage(24, true));
  EXPECT_EQ(marker[0], 'E');
  EXPECT_EQ(marker[1], 'R');
  EXPECT_EQ(marker[40], 0xFF);
  EXPECT_EQ(marker[41], 0x00);
  EXPECT_EQ(RemarkPage(*s, 63, 1), ListPage({10, 300}));
  EXPECT_EQ(RemarkPage(*s, 5, 1), std::vector<uint8_t>(kPageBytes, 0xFF));
}

TEST_F(RemarkBlock, ListsLongerThanAPageStopAtItsEnd) {
  // 600 bad blocks allowed: 2400 bytes of list for a 2112-byte page.
  BadBlockMgr* s = Build(kRemarkId, SchemeParams(&Host(), kDevBlocks, 600));
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(PowerUp(*s, {Blocks(1000, 600), {}, {}, {}}), 0);
  ImageWindow w(3496, 1);
  PageAnswer a = PageGet(*s, 3496, 63, w.Info());
  ASSERT_TRUE(a.ran) << LastText();
  ASSERT_NE(a.data[0], nullptr);
  EXPECT_EQ(std::vector<uint8_t>(a.data[0], a.data[0] + kPageBytes), ListPage(Blocks(1000, 600)));
}

TEST_F(RemarkBlock, AFailedBufferAllocationIsRefused) {
  Host().MemFailSet(0, 0);
  EXPECT_EQ(Make(), nullptr);
  ASSERT_TRUE(Host().LastError());
  EXPECT_EQ(Host().LastError()->Code(), 553u);
}

// ---- A whole job through the algorithm and four devices ----

using testjob::StdNandJob;
using Op = sim::SimHost::ImageOperation;

std::string JobError(sim::SimHost& host) { return host.LastError() ? host.LastError()->what() : ""; }

TEST(RemarkBlockJob, ProgramsTheRecordIntoTheLastBlockAndErasesThroughTheScheme) {
  // At most 4090 bad blocks: six image blocks, the re-mark block logical 6.
  const uint32_t kBlocks = 7;
  std::vector<uint8_t> image(kBlocks * 64 * kPageBytes, 0xFF);
  for (uint32_t b = 0; b < kBlocks; ++b)
    for (uint32_t p = 0; p < 64; ++p) std::memset(image.data() + (b * 64 + p) * kPageBytes, static_cast<int>(b + 1), 2048);
  StdNandJob job(sim::SimWorldConfig()
                     .Param("Bad block handling type", kRemarkId)
                     .Param("BB: max allowed", 4090)
                     .FactoryBad(1, {2})
                     .FactoryBad(3, {300, 4000})
                     .Image(image));
  ASSERT_TRUE(job.Start()) << JobError(job.Host());
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0) << JobError(job.Host());
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    for (uint32_t p : {0u, 1u, 60u, 62u}) EXPECT_EQ(job.Dev(s).PageGet(4095, p), MarkerPage(24)) << p;
    for (uint32_t p : {2u, 61u}) EXPECT_EQ(job.Dev(s).PageGet(4095, p), std::vector<uint8_t>(kPageBytes, 0xFF)) << p;
    const std::vector<uint32_t> bad = s == 1 ? std::vector<uint32_t>{2} : s == 3 ? std::vector<uint32_t>{300, 4000}
                                                                                 : std::vector<uint32_t>{};
    EXPECT_EQ(job.Dev(s).PageGet(4095, 63), ListPage(bad));
    // Image block 5 skips socket index 1's bad block 2.
    EXPECT_EQ(job.Dev(s).PageGet(s == 1 ? 6 : 5, 9)[0], 6);
  }
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0) << JobError(job.Host());
  EXPECT_TRUE(job.Failures().empty());

  // Erase walks the scheme's blocks: the re-mark block too, nothing past
  // the last image block.
  job.Host().Ranges().Clear(RANGE_ERASE);
  job.Host().Ranges().SelectRange(RANGE_ERASE, 0, 4096, true);
  job.Host().Ranges().Commit();
  job.PageWrite(0, 100, 0, std::vector<uint8_t>(16, 0x00));
  EXPECT_EQ(job.Op([&] { return job.Nand().Erase(); }), 0) << JobError(job.Host());
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(job.Dev(s).PageGet(4095, 0), std::vector<uint8_t>(kPageBytes, 0xFF)) << s;
    EXPECT_EQ(job.Dev(s).PageGet(0, 9), std::vector<uint8_t>(kPageBytes, 0xFF)) << s;
  }
  EXPECT_EQ(job.Dev(0).PageGet(100, 0)[0], 0x00) << "block 100 is no block of the scheme";
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace
