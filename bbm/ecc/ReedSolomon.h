// The Reed-Solomon engine: GF(2^m) (m 2..16, a = x a root of the field
// polynomial) and the systematic parity of n symbols, the remainder of the
// message polynomial times x^n divided by g(x) = (x - a^b)(x - a^(b+1)) ..
// (x - a^(b+n-1)). The constructor builds the power and logarithm tables and
// the feedback table (every feedback value times the generator), once; a
// symbol then costs one row of that table.
//
// How a code turns its bytes into symbols and its parity symbols into bytes
// is the business of its entry point (one file per code); the engine works
// on symbols only, the first symbol pushed being the highest-degree one.
#pragma once

#include <cstdint>
#include <vector>

class ReedSolomon {
 public:
  static constexpr uint32_t MAX_PARITY_SYMBOLS = 16;

  // A field polynomial without its x^m term, m outside 2..16, or n outside
  // 1..MAX_PARITY_SYMBOLS gives an engine of no parity symbols.
  ReedSolomon(uint32_t m, uint32_t field_poly, uint32_t parity_symbols, uint32_t first_root);

  uint32_t ParitySymbolsGet() const { return m_dwParity; }
  uint32_t FieldOrderGet() const { return m_dwOrder; }  // 2^m - 1
  uint32_t PowGet(uint64_t e) const { return m_dwOrder ? m_exp[e % m_dwOrder] : 0; }
  // log a of a non-zero element (0 for 0).
  uint32_t LogGet(uint32_t v) const { return v <= m_dwOrder ? m_log[v] : 0; }
  uint32_t Mul(uint32_t a, uint32_t b) const;
  // The coefficient of x^i of g(x), i = 0..n (the coefficient of x^n is 1).
  uint32_t GeneratorGet(uint32_t i) const { return i <= m_dwParity ? m_gen[i] : 0; }

  // The division register of N = n symbols: r[0] the coefficient of
  // x^(n-1), r[N-1] that of x^0. A register of another size is left alone.
  template <uint32_t N>
  void SymbolPush(uint16_t (&r)[N], uint32_t s) const {
    if (N != m_dwParity) return;
    const uint16_t* t = &m_feedback[N * ((r[0] ^ s) & m_dwOrder)];
    for (uint32_t j = 0; j + 1 < N; ++j) r[j] = static_cast<uint16_t>(r[j + 1] ^ t[j]);
    r[N - 1] = t[N - 1];
  }

 private:
  uint32_t m_dwOrder;
  uint32_t m_dwParity;
  std::vector<uint16_t> m_exp;       // a^e, e = 0 .. order - 1
  std::vector<uint16_t> m_log;       // log a, entry 0 unused
  std::vector<uint16_t> m_gen;       // g(x), index = degree
  std::vector<uint16_t> m_feedback;  // row f: f g_(n-1), .., f g_0
};
