/*
 * Rearranges the engine's parities into pairs, the clear side in the even bit and the set side in
 * the odd one.
 */
#include "bbm/ecc/Hamming22Tools128.h"

#include "bbm/ecc/HammingParity.h"

namespace {
constexpr uint32_t kShortBytes = 4;
constexpr uint32_t kLineBitsShort = 2;
constexpr uint32_t kLineBits = 7;
constexpr uint32_t kColumnShift = 16;
}  // namespace

uint32_t tools_calculate_ecc(const uint8_t* data, uint32_t length) {
  if (length > TOOLS_ECC_MAX_BYTES) length = TOOLS_ECC_MAX_BYTES;
  const HammingParities h = HammingBytesParities(data, length);
  // Four bytes have only index bits 0 and 1; for higher bits the clear side would just repeat the
  // total parity.
  const uint32_t lines = length <= kShortBytes ? kLineBitsShort : kLineBits;
  uint32_t code = 0;
  for (uint32_t k = 0; k < lines; ++k) code |= h.ClearSideGet(3 + k) << (2 * k) | h.SetSideGet(3 + k) << (2 * k + 1);
  for (uint32_t k = 0; k < 3; ++k)
    code |= (h.ClearSideGet(k) << (2 * k) | h.SetSideGet(k) << (2 * k + 1)) << kColumnShift;
  return code;
}
