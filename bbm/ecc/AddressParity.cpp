#include "bbm/ecc/AddressParity.h"

namespace {
inline uint32_t Parity8(uint32_t v) {
  v ^= v >> 4;
  v ^= v >> 2;
  v ^= v >> 1;
  return v & 1u;
}
}  // namespace

void AddressParities(const uint8_t* data, uint32_t bytes, uint32_t mask, uint32_t* high, uint32_t* low) {
  int indexBits = 0;
  while ((1u << indexBits) < bytes) ++indexBits;
  // Columns from the XOR of all bytes; lines from the parity of each byte
  // gathered per set index bit.
  uint32_t column = 0;
  uint32_t total = 0;
  uint32_t lineHigh = 0;  // bit b = XOR of the byte parities whose index has bit b set
  for (uint32_t i = 0; i < bytes; ++i) {
    column ^= data[i];
    const uint32_t p = Parity8(data[i]);
    total ^= p;
    if (p) lineHigh ^= i ^ mask;
  }
  uint32_t h = 0;
  uint32_t l = 0;
  static const uint32_t kColumnSet[3] = {0xAA, 0xCC, 0xF0};
  for (int m = 0; m < 3; ++m) {
    h |= Parity8(column & kColumnSet[m]) << m;
    l |= Parity8(column & ~kColumnSet[m] & 0xFFu) << m;
  }
  for (int b = 0; b < indexBits; ++b) {
    const uint32_t hb = lineHigh >> b & 1u;
    h |= hb << (3 + b);
    l |= (hb ^ total) << (3 + b);
  }
  *high = h;
  *low = l;
}
