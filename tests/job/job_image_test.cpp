#include "sim/job/JobImage.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tests/job/JobTestFiles.h"

namespace {

using simjob::JobImage;

TEST(JobImage, ThePatternDiffersByBlockPageAndByteAndCarriesNoBadBlockMark) {
  std::set<std::vector<uint8_t>> pages;
  const uint32_t blocks[] = {0, 1, 2, 255, 256, 4095};
  for (uint32_t b : blocks) {
    for (uint32_t p = 0; p < 64; ++p) {
      std::vector<uint8_t> page(2112);
      JobImage::PatternPageFill(b, p, page.data());
      EXPECT_EQ(page[2048], 0xFF) << b << "/" << p;
      pages.insert(page);
      std::set<uint8_t> values(page.begin(), page.begin() + 2048);
      EXPECT_GT(values.size(), 200u);  // the bytes change along the page
    }
  }
  EXPECT_EQ(pages.size(), std::size(blocks) * 64);
}

TEST(JobImage, ReadsByOffsetAndPadsTheLastPartialBlockWithErasedBytes) {
  simjob::JobSpec pattern;
  pattern.dwPatternBlocks = 2;
  pattern.qwImageBytes = 2 * JobImage::kBlockBytes;
  JobImage generated;
  std::string error;
  ASSERT_TRUE(generated.Open(pattern, error)) << error;
  EXPECT_EQ(generated.BlocksGet(), 2u);

  // A page read across a page boundary is the end of one page and the start
  // of the next, as the pattern gives them.
  std::vector<uint8_t> page65(2112);
  std::vector<uint8_t> page66(2112);
  JobImage::PatternPageFill(1, 1, page65.data());
  JobImage::PatternPageFill(1, 2, page66.data());
  std::vector<uint8_t> got(200);
  generated.Copy(JobImage::kBlockBytes + 2 * 2112 - 100, got.data(), got.size());
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 100, page65.end() - 100));
  EXPECT_TRUE(std::equal(got.begin() + 100, got.end(), page66.begin()));
  // Past the image: erased.
  generated.Copy(2 * JobImage::kBlockBytes - 10, got.data(), got.size());
  EXPECT_TRUE(std::all_of(got.begin() + 10, got.end(), [](uint8_t v) { return v == 0xFF; }));

  const testjob::TempDir dir;
  std::string bytes(3 * 2112, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  simjob::JobSpec file;
  file.sImageFile = dir.FileWrite("image.bin", bytes);
  file.qwImageBytes = bytes.size();
  file.sOtpFile = dir.FileWrite("otp.bin", std::string(2112, 'o'));
  file.dwOtpPages = 1;
  JobImage fromFile;
  ASSERT_TRUE(fromFile.Open(file, error)) << error;
  EXPECT_EQ(fromFile.BlocksGet(), 1u);
  EXPECT_EQ(fromFile.OtpPagesGet(), 1u);
  std::vector<uint8_t> block(JobImage::kBlockBytes);
  fromFile.Copy(0, block.data(), block.size());
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), block.begin(),
                         [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));
  EXPECT_TRUE(std::all_of(block.begin() + static_cast<std::ptrdiff_t>(bytes.size()), block.end(),
                          [](uint8_t v) { return v == 0xFF; }));
  std::vector<uint8_t> otp(2 * 2112);
  fromFile.OtpCopy(0, otp.data(), otp.size());
  EXPECT_EQ(otp[0], 'o');
  EXPECT_EQ(otp[2111], 'o');
  EXPECT_EQ(otp[2112], 0xFF);
}

TEST(JobImage, AnImageThatVanishedIsReported) {
  simjob::JobSpec file;
  file.sImageFile = "/no/such/image.bin";
  file.qwImageBytes = 2112;
  JobImage image;
  std::string error;
  EXPECT_FALSE(image.Open(file, error));
  EXPECT_NE(error.find("/no/such/image.bin"), std::string::npos);
}

}  // namespace
