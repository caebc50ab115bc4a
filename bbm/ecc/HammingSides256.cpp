#include "bbm/ecc/HammingSides256.h"

#include "bbm/ecc/HammingParity.h"

namespace {
constexpr uint32_t kChunkBytes = 256;
constexpr uint32_t kPositionBits = 11;
}  // namespace

void HammingSides256(const uint8_t* chunk, uint8_t* out) {
  const HammingParities h = HammingBytesParities(chunk, kChunkBytes);
  uint32_t p = 0, q = 0;
  for (uint32_t k = 0; k < kPositionBits; ++k) {
    p |= h.SetSideGet(k) << k;
    q |= h.ClearSideGet(k) << k;
  }
  out[0] = static_cast<uint8_t>(p);
  out[1] = static_cast<uint8_t>(p >> 8);
  out[2] = static_cast<uint8_t>(q);
  out[3] = static_cast<uint8_t>(q >> 8);
}
