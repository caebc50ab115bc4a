// The job's image: raw pages (2048 + 64 bytes) back to back, from a file
// or generated, optional parts of raw pages from files placed at blocks of
// their own, and an optional OTP part of raw pages for the OTP sectors from
// 4096 on.
//
// The generated pattern differs by block, page and byte index; spare byte 0
// of every page is 0xFF, so no page carries a bad-block mark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/job/JobSpec.h"

namespace simjob {

class JobImage {
 public:
  static constexpr uint32_t kPageBytes = 2112;
  static constexpr uint32_t kPagesPerBlock = 64;
  static constexpr uint32_t kBlockBytes = kPageBytes * kPagesPerBlock;

  // The bytes of the (checked) job's image and OTP part; false with the
  // reason when a file can no longer be read as it was.
  static bool Load(const JobSpec& spec, std::vector<uint8_t>& main, std::vector<uint8_t>& otp, std::string& error);
  // The bytes of the job's image parts, in the spec's order.
  static bool PartsLoad(const JobSpec& spec, std::vector<std::vector<uint8_t>>& parts, std::string& error);

  // One raw page of the generated pattern.
  static void PatternPageFill(uint32_t block, uint32_t page, uint8_t* out);
};

}  // namespace simjob
