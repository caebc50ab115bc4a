/*
 * Computes the CRC with one look-up per byte from a table evaluated at compile time; an empty
 * buffer returns the initial value.
 */
#include "bbm/ecc/Crc16Mcrf4xx.h"

#include <array>

namespace {
constexpr std::array<uint16_t, 256> TableMake() {
  std::array<uint16_t, 256> t{};
  for (uint32_t v = 0; v < 256; ++v) {
    uint32_t c = v;
    // Entry 1 becomes 0x8408 at the first step and 0x1189 after the eighth.
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ 0x8408u : c >> 1;
    t[v] = static_cast<uint16_t>(c);
  }
  return t;
}
constexpr std::array<uint16_t, 256> kTable = TableMake();
}  // namespace

uint16_t Crc16Mcrf4xx(const uint8_t* data, size_t length) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < length; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ kTable[(crc ^ data[i]) & 0xFFu]);
  return crc;
}
