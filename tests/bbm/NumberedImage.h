// An image for whole jobs: `blocks` blocks of 64 pages of 2048 + 64 bytes,
// every main byte of block b equal to b + 1, the spare areas erased.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

inline std::vector<uint8_t> NumberedBlocksImage(uint32_t blocks) {
  constexpr uint32_t kRawPage = 2112;
  std::vector<uint8_t> image(static_cast<size_t>(blocks) * 64 * kRawPage, 0xFF);
  for (uint32_t b = 0; b < blocks; ++b)
    for (uint32_t p = 0; p < 64; ++p)
      std::memset(image.data() + (static_cast<size_t>(b) * 64 + p) * kRawPage, static_cast<int>(b + 1), 2048);
  return image;
}
