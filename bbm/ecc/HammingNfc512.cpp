#include "bbm/ecc/HammingNfc512.h"

#include "bbm/ecc/HammingParity.h"

namespace {

// The code of `count` bytes: `lines` line-parity pairs over index bits
// 1.. (pair k over index bit k + 1, address bit k + 4), the three column
// pairs, then the pair over index bit 0 (address bit 3), each pair 0-side
// first, every parity inverted.
uint32_t NfcCode(const uint8_t* data, uint32_t count, uint32_t lines) {
  const HammingParities h = HammingBytesParities(data, count);
  auto pair = [&](uint32_t address_bit) -> uint32_t {
    return h.ClearSideGet(address_bit) | h.SetSideGet(address_bit) << 1;
  };
  uint32_t code = 0;
  for (uint32_t k = 0; k < lines; ++k) code |= pair(k + 4) << (2 * k);
  for (uint32_t j = 0; j < 3; ++j) code |= pair(j) << (2 * lines + 2 * j);
  code |= pair(3) << (2 * lines + 6);
  return ~code & ((1u << (2 * lines + 8)) - 1u);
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
