#include "bbm/ecc/ReedSolomon.h"

ReedSolomon::ReedSolomon(uint32_t m, uint32_t field_poly, uint32_t parity_symbols, uint32_t first_root)
    : m_dwOrder(0), m_dwParity(0) {
  if (m < 2 || m > 16 || (field_poly >> m) != 1 || parity_symbols == 0 || parity_symbols > MAX_PARITY_SYMBOLS) return;
  m_dwOrder = (1u << m) - 1;
  m_dwParity = parity_symbols;
  m_exp.assign(m_dwOrder, 0);
  m_log.assign(m_dwOrder + 1, 0);
  uint32_t v = 1;
  for (uint32_t e = 0; e < m_dwOrder; ++e) {
    m_exp[e] = static_cast<uint16_t>(v);
    m_log[v] = static_cast<uint16_t>(e);
    v <<= 1;
    if (v >> m) v ^= field_poly;
  }
  // g(x) = prod (x + a^(b+i)), built up one factor at a time.
  m_gen.assign(m_dwParity + 1, 0);
  m_gen[0] = 1;
  for (uint32_t i = 0; i < m_dwParity; ++i) {
    const uint32_t a = PowGet(static_cast<uint64_t>(first_root) + i);
    for (uint32_t j = i + 1; j >= 1; --j) m_gen[j] = static_cast<uint16_t>(m_gen[j - 1] ^ Mul(m_gen[j], a));
    m_gen[0] = static_cast<uint16_t>(Mul(m_gen[0], a));
  }
  m_feedback.assign((m_dwOrder + 1) * m_dwParity, 0);
  for (uint32_t f = 1; f <= m_dwOrder; ++f)
    for (uint32_t j = 0; j < m_dwParity; ++j)
      m_feedback[m_dwParity * f + j] = static_cast<uint16_t>(Mul(f, m_gen[m_dwParity - 1 - j]));
}

uint32_t ReedSolomon::Mul(uint32_t a, uint32_t b) const {
  if (a == 0 || b == 0 || a > m_dwOrder || b > m_dwOrder) return 0;
  const uint32_t e = m_log[a] + m_log[b];
  return m_exp[e >= m_dwOrder ? e - m_dwOrder : e];
}
