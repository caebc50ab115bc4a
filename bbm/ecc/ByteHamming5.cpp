#include "bbm/ecc/ByteHamming5.h"

#include <array>

namespace {

// The parity of each single data bit d0 .. d7, from the equations.
constexpr uint8_t kBitParity[8] = {0x1C, 0x16, 0x13, 0x19, 0x1A, 0x07, 0x15, 0x0E};

constexpr std::array<uint8_t, 256> TableMake() {
  std::array<uint8_t, 256> t{};
  for (uint32_t v = 0; v < 256; ++v)
    for (uint32_t b = 0; b < 8; ++b)
      if (v >> b & 1) t[v] = static_cast<uint8_t>(t[v] ^ kBitParity[b]);
  return t;
}
constexpr std::array<uint8_t, 256> kTable = TableMake();

}  // namespace

uint8_t ByteHamming5Parity(uint8_t data) { return kTable[data]; }
