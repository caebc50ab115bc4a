// An image of whole blocks for whole jobs on this device: every main byte of
// image block b is b + 1, spare areas erased.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/algorithm/StdNandJob.h"

inline std::vector<uint8_t> NumberedImage(uint32_t blocks) {
  std::vector<uint8_t> image(blocks * 64 * testjob::kPageBytes, 0xFF);
  for (uint32_t b = 0; b < blocks; ++b)
    for (uint32_t p = 0; p < 64; ++p)
      std::memset(image.data() + (b * 64 + p) * testjob::kPageBytes, static_cast<int>(b + 1), testjob::kMainBytes);
  return image;
}
