// The systematic encoder of the binary BCH codes whose generator has a
// degree of 8 to 64: the parity of a message is the remainder of m(x) x^r
// divided by g(x) (r the generator's degree), the message's bits taken from
// bit 7 of its first byte down, that bit the highest coefficient. A
// byte-wide remainder table, built once per generator, steps eight message
// bits at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

class BinaryBchEncoder {
 public:
  // g(x) = x^degree plus the terms of `low` (bit i = coefficient of x^i).
  BinaryBchEncoder(uint64_t low, int degree);

  // The remainder (degree bits, bit i = coefficient of x^i) of `bytes`
  // message bytes followed by `zero_bits` zero coefficients.
  uint64_t Remainder(const uint8_t* message, size_t bytes, uint32_t zero_bits = 0) const;
  int DegreeGet() const { return m_iDegree; }

 private:
  uint64_t m_qwLow;
  uint64_t m_qwMask;
  int m_iDegree;
  std::array<uint64_t, 256> m_aStep;  // entry v = v(x) x^degree mod g(x)
};

// The generator terms below the leading one, from their exponents.
constexpr uint64_t BchTerms(std::initializer_list<int> exponents) {
  uint64_t g = 0;
  for (int e : exponents) g |= uint64_t{1} << e;
  return g;
}

// `remainder` as a big-endian number of `bytes` bytes (at most 8): the
// lowest coefficient in bit 0 of the last byte.
void BchRemainderStoreBE(uint64_t remainder, uint8_t* out, uint32_t bytes);
