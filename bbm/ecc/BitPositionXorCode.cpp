/*
 * Loads whole words and XORs in one weight per set bit.
 */
#include "bbm/ecc/BitPositionXorCode.h"

#include "platform/byteorder.h"

uint32_t BitPositionXorCode(const uint8_t* data, uint32_t length) {
  uint32_t code = 0;
  for (uint32_t j = 0; j + 4 <= length; j += 4) {
    const uint32_t word = LoadLE32(data + j);
    // Bit 0 of byte 4 (j = 4, t = 0) weighs 0xFFFF x 33 = 0x20FFDF.
    for (uint32_t t = 0; t < 32; ++t)
      if (word >> t & 1u) code ^= 0xFFFFu * (8 * j + t + 1);
  }
  return code;
}
