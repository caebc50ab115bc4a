// "Skip With Block0 BBT": block 0's first pages carry one byte per device
// block (0xA5 bad) merged into the image's own bytes, as four sectors with
// BCH-8 parity, read back here by a reader of the page layout with the
// parity checked against the code's definition; the image from block 5
// up; the kept blocks 1 to 4; host memory refused.
#include <gtest/gtest.h>

#include <vector>

#include "platform/byteorder.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/NumberedImage.h"
#include "tests/bbm/shared/PageBbtReader.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using pagebbt::Bytes;
using pagebbt::Slice;
constexpr uint32_t kId = 0x133;
constexpr uint32_t D = kDevBlocks;

// A block-0 page as the target reads it: the 12 header bytes, the data
// stream of four sectors (sector j at 12 + 525 j), every sector's parity
// the code of its bytes (sector 0's with the header before it).
struct Block0Page {
  Bytes header, stream;
};
Block0Page Read(const Bytes& page) {
  Block0Page r;
  r.header = Slice(page, 0, 12);
  EXPECT_EQ(Slice(page, 524, 13), pagebbt::Bch8Parity(Slice(page, 0, 524)));
  for (uint32_t j = 0; j < 4; ++j) {
    const Bytes sector = Slice(page, 12 + 525 * j, 512);
    if (j) {
      EXPECT_EQ(Slice(page, 12 + 525 * j + 512, 13), pagebbt::Bch8Parity(sector)) << j;
    }
    r.stream.insert(r.stream.end(), sector.begin(), sector.end());
  }
  return r;
}

// The table as the target collects it from the streams of pages 0..2.
Bytes TableOf(const std::vector<Block0Page>& pages) {
  Bytes t = Slice(pages[0].stream, 28, 2020);
  for (size_t p = 1; p < pages.size(); ++p) {
    const size_t n = std::min<size_t>(2048, D + 28 - 2048 * p);
    t.insert(t.end(), pages[p].stream.begin(), pages[p].stream.begin() + n);
  }
  return t;
}

class Block0Bbt : public SchemeJob {
 protected:
  void SetUp() override {
    SchemeJob::SetUp();
    Host().Ranges().SelectRange(1, 0, 20, true);
    Host().Ranges().Commit();
  }
  // Page p of block 0 as socket k gets it, from an image page of bytes
  // i * 7 + p.
  Bytes Page(BadBlockMgr& s, uint32_t p, int k, BadBlockMgr::DATA_MODE_E* mode = nullptr) {
    ImageWindow w(0, 1);
    for (uint32_t i = 0; i < kPageBytes; ++i) w.Page(0, p)[i] = static_cast<uint8_t>(i * 7 + p);
    PageAnswer a = PageGet(s, 0, p, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    if (mode) *mode = a.mode;
    return a.data[k] ? Bytes(a.data[k], a.data[k] + kPageBytes) : Bytes();
  }
};

TEST_F(Block0Bbt, MergesEachSocketsTableIntoBlock0sFirstPages) {
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(Host().Ranges().Committed(1, 0));
  EXPECT_NE(ose::DebugText().find("m_BBTPages = 3\n"), std::string::npos);
  const std::vector<std::vector<uint32_t>> bad = {{}, {5, 6, 2019, 2020, 4067, 4068, 4095}, {}, {1, 2, 3}};
  ASSERT_EQ(PowerUp(*s, bad), 0) << LastText();
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    std::vector<Block0Page> pages;
    for (uint32_t p = 0; p < 3; ++p) {
      BadBlockMgr::DATA_MODE_E mode;
      const Bytes page = Page(*s, p, k, &mode);
      EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SCHEME);
      pages.push_back(Read(page));
      Bytes image(kPageBytes);
      for (uint32_t i = 0; i < kPageBytes; ++i) image[i] = static_cast<uint8_t>(i * 7 + p);
      EXPECT_EQ(pages.back().header, Slice(image, 0, 12)) << "the image's header";
      if (p == 0) {
        Bytes imageStream;
        for (uint32_t j = 0; j < 4; ++j) {
          const Bytes sector = Slice(image, 12 + 525 * j, 512);
          imageStream.insert(imageStream.end(), sector.begin(), sector.end());
        }
        EXPECT_EQ(Slice(pages[0].stream, 0, 24), Slice(imageStream, 0, 24));
        EXPECT_EQ(LoadLE32(&pages[0].stream[24]), bad[k].size());
      }
      if (p == 2) {
        Bytes imageStream;
        for (uint32_t j = 0; j < 4; ++j) {
          const Bytes sector = Slice(image, 12 + 525 * j, 512);
          imageStream.insert(imageStream.end(), sector.begin(), sector.end());
        }
        EXPECT_EQ(Slice(pages[2].stream, 28, 2020), Slice(imageStream, 28, 2020)) << "after the table";
      }
    }
    Bytes expect(D, 0xFF);
    for (uint32_t b : bad[k]) expect[b] = 0xA5;
    EXPECT_EQ(TableOf(pages), expect);
    // Page 3 on: the image as it is.
    BadBlockMgr::DATA_MODE_E mode;
    Page(*s, 3, k, &mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_IMAGE);
  }
  EXPECT_EQ(Translate(*s, 0), (std::vector<uint32_t>{0, 0, 0, 0}));
  EXPECT_EQ(Translate(*s, 1), (std::vector<uint32_t>{5, 7, 5, 5}));
  EXPECT_EQ(Translate(*s, 2), (std::vector<uint32_t>{6, 8, 6, 6}));
  EXPECT_EQ(Released(s), "BBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

TEST_F(Block0Bbt, ReportsSocketsWithAllFourKeptBlocksBad) {
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr);
  Host().FailureAnswersSet({1});
  ASSERT_EQ(PowerUp(*s, {{1, 2, 3, 4}, {1, 2, 4}, {1, 2, 3, 4, 9}, {}}), 0);
  ASSERT_EQ(Host().FailuresGet().size(), 1u);
  EXPECT_EQ(Host().FailuresGet()[0], (sim::SimHost::FailureRecord{AlgorithmTypes::READ, 5, 0, 1, 1}));
  ActiveMaskSet(0xF);
  Host().FailureAnswersSet({0});
  EXPECT_EQ(PowerUp(*s, {{}, {1, 2, 3, 4}, {}, {}}), 1) << "the host stops";
}

TEST_F(Block0Bbt, RefusesMemoryTheHostCannotLend) {
  for (uint32_t fail = 0; fail < 8; ++fail) {
    SCOPED_TRACE(fail);
    Host().MemFailSet(fail);  // the eight buffers, one refused in turn
    EXPECT_EQ(Build(kId), nullptr);
    EXPECT_EQ(Host().LastError()->Code(), 545u);
    Host().MemFailSet(UINT32_MAX);
  }
}

TEST(Block0BbtWholeJob, ProgramsTheTablePagesAndTheImageFromBlock5) {
  sim::SimWorldConfig c;
  c.Param("Bad block handling type", kId);
  c.FactoryBad(0, {2, 3}).FactoryBad(1, {5, 6}).FactoryBad(2, {1, 2, 3, 3000}).Image(NumberedImage(6));
  testjob::StdNandJob job(c);
  ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kProgram), 0);
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kVerify), 0);
  EXPECT_TRUE(job.Failures().empty());
  const std::vector<uint32_t> bad[4] = {{2, 3}, {5, 6}, {1, 2, 3, 3000}, {}};
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    std::vector<Block0Page> pages;
    for (uint32_t p = 0; p < 3; ++p) pages.push_back(Read(job.Dev(s).PageGet(0, p)));
    Bytes expect(D, 0xFF);
    for (uint32_t b : bad[s]) expect[b] = 0xA5;
    EXPECT_EQ(TableOf(pages), expect);
    EXPECT_EQ(pages[0].header, Bytes(12, 1)) << "image block 0's bytes";
    EXPECT_EQ(job.Dev(s).PageGet(0, 3)[100], 1);
    // Image block 1 on the first good block from 5.
    EXPECT_EQ(job.Dev(s).PageGet(s == 1 ? 7 : 5, 0)[0], 2);
    EXPECT_EQ(job.Dev(s).ProgramCountGet(1, 0), 0u) << "kept free";
  }
}

}  // namespace
