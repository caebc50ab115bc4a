// The pages of logical block 0 that the MLC skip schemes leave without
// data, and the empty answer that leaves a page unprogrammed: a page whose
// four data pointers are all NULL is neither programmed nor compared.
#pragma once

#include <cstddef>
#include <cstdint>

struct MlcSkipPages {
  const uint32_t* pages;
  size_t count;

  bool Has(uint32_t page) const {
    for (size_t i = 0; i < count; ++i)
      if (pages[i] == page) return true;
    return false;
  }
};

// "Skip Bad Blocks for MLC": pages 2 to 5, 126 and 127.
extern const MlcSkipPages kMlcSkipPages;
// "Skip bad blocks MLC2", "MLC4" and "MLC5": pages 4 to 9, 126 and 127.
extern const MlcSkipPages kMlc2SkipPages;

inline void PageDataDrop(uint8_t* data[4]) {
  for (int s = 0; s < 4; ++s) data[s] = nullptr;
}
