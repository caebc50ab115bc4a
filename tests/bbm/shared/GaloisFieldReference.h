// References for the code tests, built from the definitions: the field
// GF(2^m) of a primitive polynomial, the generator of a binary BCH code as
// the product of minimal polynomials, and a bit-serial division.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace gfref {

// GF(2^m) from the primitive polynomial `poly` (bit m set).
struct Field {
  Field(int m, uint32_t poly) : order((1u << m) - 1), alog(order), log(size_t{1} << m, 0) {
    uint32_t v = 1;
    for (uint32_t e = 0; e < order; ++e) {
      alog[e] = v;
      log[v] = e;
      v <<= 1;
      if (v >> m) v ^= poly;
    }
  }
  uint32_t Mul(uint32_t a, uint32_t b) const { return a && b ? alog[(log[a] + log[b]) % order] : 0u; }
  uint32_t Pow(uint64_t e) const { return alog[e % order]; }

  uint32_t order;
  std::vector<uint32_t> alog;
  std::vector<uint32_t> log;
};

// The product of the distinct minimal polynomials of a^r for the given r;
// bit i = coefficient of x^i (degree at most 63).
inline uint64_t BchGenerator(const Field& f, const std::vector<uint32_t>& roots) {
  uint64_t g = 1;
  std::vector<bool> used(f.order, false);
  for (uint32_t root : roots) {
    if (used[root % f.order]) continue;
    std::vector<uint32_t> m = {1};
    uint32_t e = root % f.order;
    do {
      used[e] = true;
      std::vector<uint32_t> next(m.size() + 1, 0);
      for (size_t i = 0; i < m.size(); ++i) {
        next[i + 1] ^= m[i];
        next[i] ^= f.Mul(m[i], f.alog[e]);
      }
      m = next;
      e = static_cast<uint32_t>((uint64_t{e} * 2) % f.order);
    } while (e != root % f.order);
    uint64_t mp = 0;
    for (size_t i = 0; i < m.size(); ++i) {
      EXPECT_LE(m[i], 1u) << "a minimal polynomial has binary coefficients";
      if (m[i]) mp |= uint64_t{1} << i;
    }
    uint64_t prod = 0;
    for (int i = 0; i < 64; ++i)
      if (mp >> i & 1) prod ^= g << i;
    g = prod;
  }
  return g;
}

// The generator from its listed exponents.
inline uint64_t Terms(const std::vector<int>& exponents) {
  uint64_t g = 0;
  for (int e : exponents) g |= uint64_t{1} << e;
  return g;
}

// The remainder of m(x) x^r by g (degree r), one message bit at a time,
// bit 7 of the first byte the highest; `zeroBits` zero coefficients follow
// the bytes.
inline uint64_t SerialRemainder(const std::vector<uint8_t>& message, uint64_t g, int r, int zeroBits = 0) {
  const uint64_t mask = (uint64_t{1} << r) - 1;
  uint64_t rem = 0;
  auto step = [&](int bit) {
    const bool feedback = ((rem >> (r - 1)) & 1) != static_cast<uint64_t>(bit);
    rem = (rem << 1) & mask;
    if (feedback) rem ^= g & mask;
  };
  for (uint8_t byte : message)
    for (int bit = 7; bit >= 0; --bit) step(byte >> bit & 1);
  for (int k = 0; k < zeroBits; ++k) step(0);
  return rem;
}

// `value` as a big-endian number of `bytes` bytes.
inline std::vector<uint8_t> BigEndian(uint64_t value, int bytes) {
  std::vector<uint8_t> out(static_cast<size_t>(bytes));
  for (int k = 0; k < bytes; ++k) out[k] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - k)));
  return out;
}

}  // namespace gfref
