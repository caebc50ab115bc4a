// Binary BCH codes from their definition, for checking the encoders: the
// generator as the least common multiple of the minimal polynomials of
// a^1 .. a^2t in GF(2^m), built from the field itself, and the parity by
// long division of the message bit by bit.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "tests/bbm/shared/EccTestData.h"

namespace bchref {

using Bits = std::vector<uint8_t>;  // one coefficient (0/1) an entry

// g(x), entry i = coefficient of x^i: the product of the minimal
// polynomials of the distinct cyclotomic cosets of 1 .. 2t.
inline Bits Generator(const ecctest::Field& f, int t) {
  const int order = (1 << f.m) - 1;
  std::set<int> taken;
  Bits g = {1};
  for (int i = 1; i <= 2 * t; ++i) {
    if (taken.count(i)) continue;
    std::vector<uint32_t> mp = {1};  // over GF(2^m), x^0 first
    int e = i;
    do {
      taken.insert(e);
      std::vector<uint32_t> n(mp.size() + 1, 0);
      const uint32_t root = f.Pow(e);
      for (size_t k = 0; k < mp.size(); ++k) {
        n[k + 1] ^= mp[k];
        n[k] ^= f.Mul(mp[k], root);
      }
      mp = n;
      e = 2 * e % order;
    } while (e != i);
    Bits prod(g.size() + mp.size() - 1, 0);
    for (size_t a = 0; a < g.size(); ++a)
      for (size_t b = 0; b < mp.size(); ++b) {
        EXPECT_LE(mp[b], 1u) << "a minimal polynomial has binary coefficients";
        prod[a + b] ^= static_cast<uint8_t>(g[a] & mp[b]);
      }
    g = prod;
  }
  return g;
}

// The coefficients of g as a number, bit i = x^i (degree below 64).
inline uint64_t Packed(const Bits& g) {
  uint64_t v = 0;
  for (size_t i = 0; i < g.size() && i < 64; ++i)
    if (g[i]) v |= uint64_t{1} << i;
  return v;
}

// r(x) = m(x) x^r mod g(x), r = deg g; message[0] the highest coefficient
// of m. Entry i of the result = coefficient of x^i.
inline Bits Remainder(const Bits& message, const Bits& g) {
  const size_t r = g.size() - 1;
  Bits msg = message;
  msg.resize(msg.size() + r, 0);
  for (size_t i = 0; i + r < msg.size(); ++i)
    if (msg[i])
      for (size_t k = 0; k <= r; ++k) msg[i + k] ^= g[r - k];
  Bits rem(r);
  for (size_t i = 0; i < r; ++i) rem[i] = msg[msg.size() - 1 - i];
  return rem;
}

// Message bits of bytes, each byte from bit 7 (msbFirst) or from bit 0.
inline Bits BitsOf(const std::vector<uint8_t>& bytes, bool msbFirst) {
  Bits b;
  for (uint8_t v : bytes)
    for (int k = 0; k < 8; ++k) b.push_back(static_cast<uint8_t>(v >> (msbFirst ? 7 - k : k) & 1));
  return b;
}

// Bits packed into bytes, each byte from bit 7 (msbFirst) or from bit 0,
// zero bits to fill the last byte.
inline std::vector<uint8_t> BytesOf(const Bits& bits, bool msbFirst) {
  std::vector<uint8_t> out((bits.size() + 7) / 8, 0);
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i]) out[i / 8] = static_cast<uint8_t>(out[i / 8] | 1u << (msbFirst ? 7 - i % 8 : i % 8));
  return out;
}

// The parity bits as a code stores them, from x^(r-1) down.
inline Bits HighFirst(Bits remainder) { return Bits(remainder.rbegin(), remainder.rend()); }

// The value at a^j of the polynomial whose coefficients are `word`, the
// highest power first: 0 for every j = 1 .. 2t when `word` is a codeword.
inline uint32_t Syndrome(const ecctest::Field& f, const Bits& word, int j) {
  const uint32_t x = f.Pow(j);
  uint32_t acc = 0;
  for (uint8_t b : word) acc = f.Mul(acc, x) ^ b;
  return acc;
}

}  // namespace bchref
