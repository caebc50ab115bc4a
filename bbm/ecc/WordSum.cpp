#include "bbm/ecc/WordSum.h"

#include "platform/byteorder.h"

uint32_t WordSumLE(const uint8_t* data, uint32_t words, uint32_t word_bytes) {
  uint32_t sum = 0;
  for (uint32_t j = 0; j < words; ++j) {
    const uint8_t* w = data + static_cast<uint64_t>(j) * word_bytes;
    sum += word_bytes == 4 ? LoadLE32(w) : word_bytes == 2 ? LoadLE16(w) : w[0];
  }
  return sum;
}

uint32_t ZelfsMapChecksum(const uint8_t* page) { return WordSumLE(page, 127, 4); }
