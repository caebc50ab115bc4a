// Binary BCH codes from their definition, for tests: the field GF(2^m)
// with a = x, the generator as the product of the distinct minimal
// polynomials of a^1 .. a^2t, the parity by bit-serial long division, and
// the syndromes of a codeword. Independent of the engine the codes run on.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

namespace bchref {

// One coefficient per entry (0 or 1), entry i = coefficient of x^i.
using Poly = std::vector<uint8_t>;
// Message or codeword bits in stream order: the first is the highest power.
using Bits = std::vector<uint8_t>;

class Field {
 public:
  Field(int m, uint32_t poly) : m_m(m), m_order((1 << m) - 1), m_exp(2 * m_order), m_log(m_order + 1, 0) {
    uint32_t v = 1;
    for (int i = 0; i < m_order; ++i) {
      m_exp[i] = m_exp[i + m_order] = v;
      m_log[v] = i;
      v <<= 1;
      if (v >> m) v ^= poly;
    }
  }
  int Order() const { return m_order; }
  uint32_t Exp(int i) const { return m_exp[i % m_order]; }
  uint32_t Mul(uint32_t a, uint32_t b) const { return a && b ? m_exp[m_log[a] + m_log[b]] : 0; }

  // prod over the distinct conjugacy classes met by a^1 .. a^2t of
  // prod (x + a^j), j in the class; false in *binary when a minimal
  // polynomial had a coefficient other than 0 or 1.
  Poly Generator(uint32_t t, bool* binary = nullptr) const {
    Poly g = {1};
    std::set<int> done;
    if (binary) *binary = true;
    for (int i = 1; i <= static_cast<int>(2 * t); ++i) {
      if (done.count(i % m_order)) continue;
      std::vector<uint32_t> mp = {1};
      for (int j = i % m_order; !done.count(j); j = 2 * j % m_order) {
        done.insert(j);
        std::vector<uint32_t> n(mp.size() + 1, 0);
        for (size_t k = 0; k < mp.size(); ++k) {
          n[k + 1] ^= mp[k];
          n[k] ^= Mul(mp[k], Exp(j));
        }
        mp = n;
      }
      Poly prod(g.size() + mp.size() - 1, 0);
      for (size_t a = 0; a < g.size(); ++a)
        for (size_t b = 0; b < mp.size(); ++b) {
          if (mp[b] > 1 && binary) *binary = false;
          prod[a + b] ^= g[a] & static_cast<uint8_t>(mp[b]);
        }
      g = prod;
    }
    return g;
  }

  // The value at a^j of the polynomial whose coefficients are `word`,
  // highest power first.
  uint32_t Evaluate(const Bits& word, int j) const {
    const uint32_t x = Exp(j);
    uint32_t acc = 0;
    for (uint8_t b : word) acc = Mul(acc, x) ^ b;
    return acc;
  }

 private:
  int m_m;
  int m_order;
  std::vector<uint32_t> m_exp;
  std::vector<int> m_log;
};

// The remainder of message(x) x^r divided by g (degree r): r bits, the
// coefficient of x^(r-1) first.
inline Bits Remainder(const Bits& message, const Poly& g) {
  const size_t r = g.size() - 1;
  Bits reg(r, 0);  // reg[0] = x^(r-1)
  for (uint8_t bit : message) {
    const uint8_t f = bit ^ reg[0];
    for (size_t i = 0; i + 1 < r; ++i) reg[i] = reg[i + 1] ^ (f & g[r - 1 - i]);
    reg[r - 1] = f & g[0];
  }
  return reg;
}

// The bits of `bytes` in stream order, each byte from bit 0 up or from
// bit 7 down.
inline Bits BitsOf(const std::vector<uint8_t>& bytes, bool lsbFirst) {
  Bits out;
  for (uint8_t v : bytes)
    for (int j = 0; j < 8; ++j) out.push_back(static_cast<uint8_t>(v >> (lsbFirst ? j : 7 - j) & 1));
  return out;
}

// `bits` packed into bytes, each byte from bit 0 up or from bit 7 down,
// zero bits to fill the last byte.
inline std::vector<uint8_t> BytesOf(const Bits& bits, bool lsbFirst) {
  std::vector<uint8_t> out((bits.size() + 7) / 8, 0);
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i]) out[i / 8] = static_cast<uint8_t>(out[i / 8] | 1u << (lsbFirst ? i % 8 : 7 - i % 8));
  return out;
}

}  // namespace bchref
