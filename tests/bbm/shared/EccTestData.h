// Data blocks and a table-free field product for the tests of the codes in
// bbm/ecc/.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace ecctest {

template <size_t N>
std::array<uint8_t, N> Filled(uint8_t v) {
  std::array<uint8_t, N> b;
  b.fill(v);
  return b;
}

template <size_t N>
std::array<uint8_t, N> Random(uint32_t seed) {
  std::mt19937 rng(seed);
  std::array<uint8_t, N> b;
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

// a * b in GF(2^m) with the given field polynomial (x^m included), by
// shift and add: the reference the codes' own tables are checked against.
inline uint32_t GfMul(uint32_t a, uint32_t b, int m, uint32_t poly) {
  uint32_t p = 0;
  for (int i = 0; i < m; ++i) {
    if (b & (1u << i)) p ^= a;
    a <<= 1;
    if (a & (1u << m)) a ^= poly;
  }
  return p;
}

// The field of the codes' generator roots, with a = x.
struct Field {
  int m;
  uint32_t poly;

  uint32_t Mul(uint32_t a, uint32_t b) const { return GfMul(a, b, m, poly); }
  uint32_t Pow(int e) const {
    uint32_t v = 1;
    for (int i = 0; i < e; ++i) v = Mul(v, 2);
    return v;
  }
  // prod (x + a^i) for i = first .. first + count - 1; index = degree.
  std::vector<uint32_t> RootProduct(int first, int count) const {
    std::vector<uint32_t> g = {1};
    for (int i = first; i < first + count; ++i) {
      std::vector<uint32_t> n(g.size() + 1, 0);
      const uint32_t root = Pow(i);
      for (size_t d = 0; d < g.size(); ++d) {
        n[d + 1] ^= g[d];
        n[d] ^= Mul(g[d], root);
      }
      g = n;
    }
    return g;
  }
};

}  // namespace ecctest
