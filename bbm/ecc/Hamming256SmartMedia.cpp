#include "bbm/ecc/Hamming256SmartMedia.h"

#include <array>

namespace {

// Per byte value: bits 0..5 its column parities CP0..CP5, bit 6 the parity
// of all its bits.
constexpr std::array<uint8_t, 256> TableMake() {
  std::array<uint8_t, 256> t{};
  for (int v = 0; v < 256; ++v) {
    int b[8] = {};
    for (int j = 0; j < 8; ++j) b[j] = (v >> j) & 1;
    const int cp[6] = {b[0] ^ b[2] ^ b[4] ^ b[6], b[1] ^ b[3] ^ b[5] ^ b[7], b[0] ^ b[1] ^ b[4] ^ b[5],
                       b[2] ^ b[3] ^ b[6] ^ b[7], b[0] ^ b[1] ^ b[2] ^ b[3], b[4] ^ b[5] ^ b[6] ^ b[7]};
    int e = (cp[4] ^ cp[5]) << 6;
    for (int m = 0; m < 6; ++m) e |= cp[m] << m;
    t[v] = static_cast<uint8_t>(e);
  }
  return t;
}

constexpr std::array<uint8_t, 256> kColumnTable = TableMake();

}  // namespace

void trans_result(uint8_t reg3, uint8_t reg2, uint8_t* first, uint8_t* second) {
  uint8_t hi = 0, lo = 0;
  for (int k = 7; k >= 4; --k) {
    hi = static_cast<uint8_t>(hi << 2 | ((reg3 >> k) & 1) << 1 | ((reg2 >> k) & 1));
    lo = static_cast<uint8_t>(lo << 2 | ((reg3 >> (k - 4)) & 1) << 1 | ((reg2 >> (k - 4)) & 1));
  }
  *first = hi;
  *second = lo;
}

void SmartMediaEcc21(const uint8_t* data, uint8_t* e1, uint8_t* e2, uint8_t* e3) {
  uint8_t c6 = 0, reg3 = 0, reg2 = 0;
  for (int j = 0; j < 256; ++j) {
    const uint8_t t = kColumnTable[data[j]];
    c6 ^= t & 0x3F;
    if (t & 0x40) {
      reg3 ^= static_cast<uint8_t>(j);
      reg2 ^= static_cast<uint8_t>(255 - j);
    }
  }
  uint8_t first, second;
  trans_result(reg3, reg2, &first, &second);
  *e1 = static_cast<uint8_t>(~first);
  *e2 = static_cast<uint8_t>(~second);
  *e3 = static_cast<uint8_t>((~c6 & 0x3F) << 2 | 0x03);
}
