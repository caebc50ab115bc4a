#include "bbm/ecc/HammingNfc512.h"

namespace {

// The code of `count` bytes: `lines` line-parity pairs over index bits
// 1.. (pair k over index bit k + 1), the three column pairs, then the pair
// over index bit 0, each pair 0-side first.
uint32_t NfcCode(const uint8_t* data, uint32_t count, uint32_t lines) {
  uint32_t parity = ~0u;  // every parity starts at 1: stored inverted
  uint32_t bits[9];
  const uint32_t column = 2 * lines;
  const uint32_t last = column + 6;
  for (uint32_t i = 0; i < count; ++i) {
    parity_code(data[i], bits);
    const uint32_t p = bits[8];
    for (uint32_t k = 0; k < lines; ++k) parity ^= p << (2 * k + ((i >> (k + 1)) & 1u));
    parity ^= p << (last + (i & 1u));
    for (uint32_t j = 0; j < 8; ++j)
      for (uint32_t b = 0; b < 3; ++b) parity ^= bits[j] << (column + 2 * b + ((j >> b) & 1u));
  }
  return parity & ((1u << (last + 2)) - 1u);
}

}  // namespace

void parity_code(uint8_t byte, uint32_t* bits) {
  uint32_t all = 0;
  for (uint32_t j = 0; j < 8; ++j) {
    bits[j] = (byte >> j) & 1u;
    all ^= bits[j];
  }
  bits[8] = all;
}

uint32_t make_ecc_512byte(const uint8_t* data) { return NfcCode(data, 512, 8); }

uint32_t make_ecc_3byte(const uint8_t* data) { return NfcCode(data, 3, 1); }
