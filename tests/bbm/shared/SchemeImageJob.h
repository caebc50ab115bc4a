// A whole job for a scheme that writes pages of its own: the world with the
// scheme, each socket's factory bad blocks and an image of patterned main
// areas, and the image's pages to compare the devices with.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/SimWorldConfig.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/BbmFixture.h"

namespace schemejob {

// Whole blocks of pages: the first 2048 bytes of each page patterned with
// `step` (byte i = i * step + its page), the spare areas erased.
inline std::vector<uint8_t> PatternedImage(uint32_t blocks, size_t step) {
  std::vector<uint8_t> image(static_cast<size_t>(blocks) * kPagesPerBlk * kPageBytes, 0xFF);
  for (size_t i = 0; i < image.size(); ++i)
    if (i % kPageBytes < 2048) image[i] = static_cast<uint8_t>(i * step + i / kPageBytes);
  return image;
}

// Page `page` of image block `block` as the image holds it.
inline std::vector<uint8_t> ImagePage(const std::vector<uint8_t>& image, uint32_t block, uint32_t page) {
  const size_t at = (static_cast<size_t>(block) * kPagesPerBlk + page) * kPageBytes;
  return std::vector<uint8_t>(image.begin() + at, image.begin() + at + kPageBytes);
}

// The scheme by its ID, the factory bad blocks of each socket, the image.
inline sim::SimWorldConfig World(uint32_t schemeId, const std::vector<std::vector<uint32_t>>& bad,
                                 const std::vector<uint8_t>& image) {
  sim::SimWorldConfig c;
  c.Param("Bad block handling type", schemeId);
  for (size_t s = 0; s < bad.size(); ++s) c.FactoryBad(static_cast<int>(s), bad[s]);
  c.Image(image);
  return c;
}

// A job's start, program and verify passes, all ending well and no socket
// reported failed.
inline testing::AssertionResult ProgramVerifyRun(testjob::StdNandJob& job) {
  auto text = [&] { return job.Host().LastError() ? job.Host().LastError()->Text() : std::string(); };
  if (!job.Start()) return testing::AssertionFailure() << "start: " << text();
  if (job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kProgram) != 0)
    return testing::AssertionFailure() << "program: " << text();
  if (job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kVerify) != 0)
    return testing::AssertionFailure() << "verify: " << text();
  if (!job.Failures().empty()) return testing::AssertionFailure() << job.Failures().size() << " failure reports";
  return testing::AssertionSuccess();
}

}  // namespace schemejob
