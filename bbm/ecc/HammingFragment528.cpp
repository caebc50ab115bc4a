#include "bbm/ecc/HammingFragment528.h"

#include "bbm/ecc/HammingParity.h"

namespace {
// Bit k of the byte exclusive-or: the check bits it enters.
constexpr uint8_t kColumn[8] = {0xD, 0x7, 0xC, 0xA, 0x6, 0x9, 0x5, 0x3};
}  // namespace

uint16_t mphalnand_ECCCalculate(const uint8_t* data, uint32_t length) {
  const HammingParities h = HammingBytesParities(data, length / 4 * 4);
  uint32_t check = 0;
  for (uint32_t k = 0; k < 8; ++k)
    if (h.columns >> k & 1u) check ^= kColumn[k];
  return static_cast<uint16_t>(check | h.odd_index_xor << 4);
}
