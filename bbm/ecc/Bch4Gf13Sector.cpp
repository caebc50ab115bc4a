#include "bbm/ecc/Bch4Gf13Sector.h"

#include <array>

namespace {

constexpr int kParityBits = 52;
constexpr uint64_t kMask = (uint64_t{1} << kParityBits) - 1;
constexpr uint64_t kGenerator = 0x14523043AB86ABull & kMask;  // x^52 implicit

// Entry v = the register after shifting the eight bits of v in at the top
// of an empty register: the division a byte at a time.
constexpr std::array<uint64_t, 256> ByteStepMake() {
  std::array<uint64_t, 256> t{};
  for (uint32_t v = 0; v < 256; ++v) {
    uint64_t r = static_cast<uint64_t>(v) << (kParityBits - 8);
    for (int k = 0; k < 8; ++k) {
      const bool out = (r >> (kParityBits - 1)) & 1;
      r = (r << 1) & kMask;
      if (out) r ^= kGenerator;
    }
    t[v] = r;
  }
  return t;
}
constexpr std::array<uint64_t, 256> kByteStep = ByteStepMake();

}  // namespace

void Bch4Gf13SectorParity(const uint8_t* data, uint32_t length, uint8_t* parity) {
  uint64_t r = 0;
  for (uint32_t i = 0; i < length; ++i) {
    const uint32_t top = static_cast<uint32_t>(r >> (kParityBits - 8)) ^ data[i];
    r = ((r << 8) & kMask) ^ kByteStep[top & 0xFFu];
  }
  const uint64_t word = r << 4;  // r51 .. r0 then four zero bits: 56 bits
  for (uint32_t k = 0; k < BCH4_GF13_PARITY_BYTES; ++k)
    parity[k] = static_cast<uint8_t>(word >> (8 * (BCH4_GF13_PARITY_BYTES - 1 - k)));
}
