/*
 * Adds the bytes into an unsigned sum, which wraps on overflow.
 */
#include "bbm/ecc/ByteSumChecksum.h"

uint32_t ByteSum32(const uint8_t* data, uint32_t count) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < count; ++i) sum += data[i];
  return sum;
}
