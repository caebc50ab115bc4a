// Plain table-driven encoders written from the codes' definitions, the
// yardstick of the engines in bbm/ecc/: a byte-table LFSR of fixed size for
// BCH (reflected when the code takes each byte from bit 0, so that the bit
// order costs nothing), a symbol-feedback table for Reed-Solomon, a
// byte-parity table for the Hamming codes and a byte table for CRCs.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace eccref {

inline uint8_t Reversed8(uint32_t v) {
  uint32_t r = 0;
  for (int k = 0; k < 8; ++k) r |= ((v >> k) & 1u) << (7 - k);
  return static_cast<uint8_t>(r);
}

inline uint64_t Reversed64(uint64_t v) {
  uint64_t r = 0;
  for (int k = 0; k < 64; ++k) r |= ((v >> k) & 1u) << (63 - k);
  return r;
}

// GF(2^m) by log tables, a = x.
struct Field {
  uint32_t m, order;
  std::vector<uint32_t> exp, log;
  Field(uint32_t m_, uint32_t poly) : m(m_), order((1u << m_) - 1), exp(2 * order), log(order + 1) {
    uint32_t v = 1;
    for (uint32_t e = 0; e < order; ++e) {
      exp[e] = exp[e + order] = v;
      log[v] = e;
      v <<= 1;
      if (v & (1u << m)) v ^= poly;
    }
  }
  uint32_t Mul(uint32_t a, uint32_t b) const { return a && b ? exp[log[a] + log[b]] : 0; }
};

// The BCH generator as the product over GF(2) of the minimal polynomials of
// the cosets of a^1 .. a^2t (each the product of x + a^j over its coset);
// coefficient of x^i at index i.
inline std::vector<uint8_t> BchGenerator(uint32_t m, uint32_t poly, uint32_t t) {
  const Field f(m, poly);
  std::vector<bool> used(f.order, false);
  std::vector<uint8_t> g = {1};
  for (uint32_t i = 1; i <= 2 * t; ++i) {
    if (used[i]) continue;
    std::vector<uint32_t> minimal = {1};
    for (uint32_t j = i; !used[j]; j = 2 * j % f.order) {
      used[j] = true;
      std::vector<uint32_t> next(minimal.size() + 1, 0);
      for (size_t d = 0; d < minimal.size(); ++d) {
        next[d + 1] ^= minimal[d];
        next[d] ^= f.Mul(minimal[d], f.exp[j]);
      }
      minimal = next;
    }
    std::vector<uint8_t> product(g.size() + minimal.size() - 1, 0);
    for (size_t a = 0; a < g.size(); ++a)
      for (size_t b = 0; b < minimal.size(); ++b) product[a + b] ^= static_cast<uint8_t>(g[a] & minimal[b]);
    g = product;
  }
  return g;
}

inline std::vector<uint8_t> FromText(const char* text) {
  std::vector<uint8_t> g;
  for (const char* c = text; *c; ++c) g.push_back(*c == '1');
  return g;
}

// A byte-at-a-time division by a generator of degree R. The normal form
// keeps x^(R-1) in bit 63 of word 0 and takes each byte from bit 7; the
// reflected form keeps the same bit string reversed (x^(R-1) in bit 0) and
// takes each byte from bit 0. `invert` complements every message bit.
template <uint32_t R, bool kReflected>
class BchLfsr {
 public:
  static constexpr uint32_t W = (R + 63) / 64;
  using Reg = std::array<uint64_t, W>;

  BchLfsr(const std::vector<uint8_t>& g, bool invert = false) : m_t() {
    Reg taps{};
    for (uint32_t i = 0; i < R; ++i)
      if (g[i]) taps[(R - 1 - i) / 64] |= uint64_t{1} << (63 - (R - 1 - i) % 64);
    for (uint32_t v = 0; v < 256; ++v) {
      const uint32_t in = (kReflected ? Reversed8(v) : v) ^ (invert ? 0xFF : 0);
      Reg r{};
      for (int k = 7; k >= 0; --k) {
        const bool fb = ((r[0] >> 63) ^ (in >> k)) & 1u;
        for (uint32_t j = 0; j + 1 < W; ++j) r[j] = r[j] << 1 | r[j + 1] >> 63;
        r[W - 1] <<= 1;
        if (fb)
          for (uint32_t j = 0; j < W; ++j) r[j] ^= taps[j];
      }
      for (uint32_t j = 0; j < W; ++j) m_t[v][j] = kReflected ? Reversed64(r[j]) : r[j];
    }
  }

  void Byte(Reg& r, uint8_t b) const {
    if (kReflected) {
      const Reg& t = m_t[(r[0] & 0xFF) ^ b];
      for (uint32_t j = 0; j + 1 < W; ++j) r[j] = (r[j] >> 8 | r[j + 1] << 56) ^ t[j];
      r[W - 1] = (r[W - 1] >> 8) ^ t[W - 1];
    } else {
      const Reg& t = m_t[(r[0] >> 56) ^ b];
      for (uint32_t j = 0; j + 1 < W; ++j) r[j] = (r[j] << 8 | r[j + 1] >> 56) ^ t[j];
      r[W - 1] = (r[W - 1] << 8) ^ t[W - 1];
    }
  }
  void Bytes(Reg& r, const uint8_t* d, size_t n) const {
    for (size_t i = 0; i < n; ++i) Byte(r, d[i]);
  }
  // Byte k of the bit string from x^(R-1) down: bit 7 first (normal) or
  // bit 0 first (reflected).
  static uint8_t StringByte(const Reg& r, uint32_t k) {
    return static_cast<uint8_t>(kReflected ? r[k / 8] >> (8 * (k % 8)) : r[k / 8] >> (56 - 8 * (k % 8)));
  }

 private:
  std::array<Reg, 256> m_t;
};

// Reed-Solomon by a feedback table: row f = f times g_(N-1) .. g_0.
template <uint32_t N>
class RsLfsr {
 public:
  RsLfsr(uint32_t m, uint32_t poly, uint32_t first) : m_f(m, poly), m_t(m_f.order + 1) {
    std::vector<uint32_t> g = {1};
    for (uint32_t i = 0; i < N; ++i) {
      std::vector<uint32_t> next(g.size() + 1, 0);
      for (size_t d = 0; d < g.size(); ++d) {
        next[d + 1] ^= g[d];
        next[d] ^= m_f.Mul(g[d], m_f.exp[(first + i) % m_f.order]);
      }
      g = next;
    }
    for (uint32_t f = 0; f <= m_f.order; ++f)
      for (uint32_t j = 0; j < N; ++j) m_t[f][j] = static_cast<uint16_t>(m_f.Mul(f, g[N - 1 - j]));
  }
  void Symbol(std::array<uint16_t, N>& r, uint32_t s) const {
    const auto& t = m_t[r[0] ^ s];
    for (uint32_t j = 0; j + 1 < N; ++j) r[j] = static_cast<uint16_t>(r[j + 1] ^ t[j]);
    r[N - 1] = t[N - 1];
  }

 private:
  Field m_f;
  std::vector<std::array<uint16_t, N>> m_t;
};

// Line/column parities of bytes by a byte-parity table.
struct Parities {
  uint32_t odd_index_xor = 0, total = 0, columns = 0;
};

inline const std::array<uint8_t, 256>& ParityTable() {
  static const std::array<uint8_t, 256> t = [] {
    std::array<uint8_t, 256> p{};
    for (uint32_t v = 0; v < 256; ++v) p[v] = static_cast<uint8_t>(__builtin_popcount(v) & 1);
    return p;
  }();
  return t;
}

inline Parities BytesGather(const uint8_t* d, uint32_t n) {
  const auto& par = ParityTable();
  Parities p;
  uint32_t columns = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t odd = par[d[i]];
    columns ^= d[i];
    p.odd_index_xor ^= i & (0u - odd);
    p.total ^= odd;
  }
  p.columns = columns;
  return p;
}

inline Parities WordsGather(const uint8_t* d, uint32_t words, bool bigEndian, uint32_t mask) {
  const auto& par = ParityTable();
  Parities p;
  for (uint32_t i = 0; i < words; ++i) {
    const uint32_t w = (bigEndian ? (d[2 * i] << 8 | d[2 * i + 1]) : (d[2 * i] | d[2 * i + 1] << 8)) & mask;
    const uint32_t odd = par[w & 0xFF] ^ par[w >> 8];
    p.columns ^= w;
    p.odd_index_xor ^= i & (0u - odd);
    p.total ^= odd;
  }
  return p;
}

// Set side of address bit i (unit address << log2 bits | bit position).
inline uint32_t SetSide(const Parities& p, uint32_t unitLog2, uint32_t i) {
  if (i >= unitLog2) return (p.odd_index_xor >> (i - unitLog2)) & 1u;
  uint32_t c = 0;
  for (uint32_t b = 0; b < 16; ++b)
    if ((b >> i) & 1u) c ^= (p.columns >> b) & 1u;
  return c;
}
inline uint32_t ClearSide(const Parities& p, uint32_t unitLog2, uint32_t i) {
  return SetSide(p, unitLog2, i) ^ p.total;
}

// CRC by a byte table.
class CrcTable {
 public:
  CrcTable(uint32_t width, uint32_t poly, bool reflected) : m_w(width), m_refl(reflected) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = reflected ? i : i << (width - 8);
      for (int k = 0; k < 8; ++k)
        r = reflected ? (r & 1u ? r >> 1 ^ poly : r >> 1) : (r >> (width - 1) & 1u ? r << 1 ^ poly : r << 1);
      m_t[i] = width == 32 ? r : r & ((1u << width) - 1);
    }
  }
  uint32_t Run(uint32_t crc, const uint8_t* d, size_t n) const {
    if (m_refl) {
      for (size_t i = 0; i < n; ++i) crc = m_t[(crc ^ d[i]) & 0xFF] ^ crc >> 8;
      return crc;
    }
    const uint32_t mask = m_w == 32 ? 0xFFFFFFFFu : (1u << m_w) - 1;
    for (size_t i = 0; i < n; ++i) crc = (m_t[(crc >> (m_w - 8) ^ d[i]) & 0xFF] ^ crc << 8) & mask;
    return crc;
  }
  uint32_t RegisterRun(uint32_t reg, const uint8_t* d, size_t n) const {
    for (size_t i = 0; i < n; ++i) reg = m_t[reg >> 24] ^ (reg << 8 | d[i]);
    return reg;
  }

 private:
  uint32_t m_w;
  bool m_refl;
  uint32_t m_t[256];
};

}  // namespace eccref
