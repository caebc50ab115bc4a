/*
 * Checks the two ways an image comes into being: a computed pattern that depends on block, page
 * and byte, and files read as the job spec names them. The pattern tests call PatternPageFill on
 * single pages; the load test uses the same function to find a page inside a loaded pattern,
 * before it turns to files that load and files that no longer fit the spec.
 */
#include "sim/job/JobImage.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "sim/nand/NandRandom.h"
#include "tests/job/JobTestFiles.h"

namespace {

using simjob::JobImage;

TEST(JobImage, ThePatternDiffersByBlockPageAndByteAndCarriesNoBadBlockMark) {
  std::set<std::vector<uint8_t>> pages;
  // 4095 and 255 share their low byte, as do 0 and 256, so a block number cut to 8 bits would give
  // equal pages and a smaller set.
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

// The pattern's bytes stay what earlier dumps of it hold: byte i of a page
// is byte i mod 8 of the page's hash, XOR i, XOR (i >> 8) x 0x53, and spare
// byte 0 is 0xFF.
TEST(JobImage, ThePatternKeepsItsBytes) {
  for (uint32_t b : {0u, 3u, 4095u}) {
    for (uint32_t p : {0u, 1u, 63u}) {
      const uint64_t h = simnand::NandRandom((uint64_t{b} << 8) | p).Next();
      std::vector<uint8_t> want(2112);
      // For i = 257 the byte is h >> 8, XOR 1, XOR 0x53, cut to 8 bits by the cast. In the spare
      // area i / 256 is 8.
      for (uint32_t i = 0; i < 2112; ++i) want[i] = static_cast<uint8_t>((h >> ((i % 8) * 8)) ^ i ^ ((i / 256) * 0x53));
      want[2048] = 0xFF;
      std::vector<uint8_t> page(2112);
      JobImage::PatternPageFill(b, p, page.data());
      EXPECT_EQ(page, want) << b << "/" << p;
    }
  }
}

TEST(JobImage, LoadsThePatternOrTheFilesAsTheJobGivesThem) {
  simjob::JobSpec pattern;
  pattern.dwPatternBlocks = 2;
  pattern.qwImageBytes = 2 * JobImage::kBlockBytes;
  std::vector<uint8_t> main;
  // Filled beforehand, so that the load is seen to empty it when the job has no OTP part.
  std::vector<uint8_t> otp = {1, 2, 3};
  std::string error;
  ASSERT_TRUE(JobImage::Load(pattern, main, otp, error)) << error;
  ASSERT_EQ(main.size(), 2u * JobImage::kBlockBytes);
  EXPECT_TRUE(otp.empty());
  std::vector<uint8_t> page(2112);
  JobImage::PatternPageFill(1, 2, page.data());
  EXPECT_TRUE(std::equal(page.begin(), page.end(), main.begin() + JobImage::kBlockBytes + 2 * 2112));

  const testjob::TempDir dir;
  std::string bytes(3 * 2112, '\0');
  // Each page starts on another value (0, 192, 128), so swapped pages would show.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  simjob::JobSpec file;
  file.sImageFile = dir.FileWrite("image.bin", bytes);
  file.qwImageBytes = bytes.size();
  file.sOtpFile = dir.FileWrite("otp.bin", std::string(2112, 'o'));
  file.dwOtpPages = 1;
  ASSERT_TRUE(JobImage::Load(file, main, otp, error)) << error;
  EXPECT_EQ(std::string(main.begin(), main.end()), bytes);
  EXPECT_EQ(std::string(otp.begin(), otp.end()), std::string(2112, 'o'));

  // A file that changed after the job was checked.
  dir.FileWrite("image.bin", bytes.substr(0, 2112));
  // The spec still says 6336 bytes, but the file now holds 2112.
  EXPECT_FALSE(JobImage::Load(file, main, otp, error));
  EXPECT_NE(error.find("image.bin"), std::string::npos);
  file.sImageFile = "/no/such/image.bin";
  EXPECT_FALSE(JobImage::Load(file, main, otp, error));
  EXPECT_NE(error.find("/no/such/image.bin"), std::string::npos);
}

}  // namespace
