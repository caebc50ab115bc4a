// The PocketMory spare code from its definition: the 4-error BCH generator
// of GF(2^13) (x^13 + x^4 + x^3 + x + 1) times x + 1, and the parity of a
// message by long division, most significant bit first.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/bbm/shared/BinaryBchReference.h"

namespace pocketref {

inline bchref::Bits Generator() {
  const bchref::Bits g = bchref::Generator(ecctest::Field{13, 0x201B}, 4);
  bchref::Bits x1(g.size() + 1, 0);  // times (x + 1)
  for (size_t i = 0; i < g.size(); ++i) {
    x1[i] ^= g[i];
    x1[i + 1] ^= g[i];
  }
  return x1;
}

// The 7 code bytes: the 53 parity bits from the highest power down, three
// zero bits to fill the last byte.
inline std::vector<uint8_t> Code(const std::vector<uint8_t>& message) {
  static const bchref::Bits g = Generator();
  return bchref::BytesOf(bchref::HighFirst(bchref::Remainder(bchref::BitsOf(message, true), g)), true);
}

}  // namespace pocketref
