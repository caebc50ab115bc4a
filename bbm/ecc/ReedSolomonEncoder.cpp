#include "bbm/ecc/ReedSolomonEncoder.h"

ReedSolomonEncoder::ReedSolomonEncoder(int m, uint32_t poly, const uint16_t* generator, int r)
    : m_iOrder((1 << m) - 1),
      m_iParity(r),
      m_vPow(2 * static_cast<size_t>((1 << m) - 1)),
      m_vLog(static_cast<size_t>(1) << m, -1),
      m_vGenLog(static_cast<size_t>(r), -1) {
  uint32_t v = 1;
  for (int e = 0; e < m_iOrder; ++e) {
    m_vPow[e] = m_vPow[e + m_iOrder] = static_cast<uint16_t>(v);
    m_vLog[v] = e;
    v <<= 1;
    if (v >> m) v ^= poly;
  }
  for (int i = 0; i < r; ++i) {
    const uint16_t c = generator[r - 1 - i];
    m_vGenLog[i] = c ? m_vLog[c] : -1;
  }
}

uint32_t ReedSolomonEncoder::Multiply(uint32_t a, uint32_t b) const {
  if (!a || !b) return 0;
  return m_vPow[m_vLog[a] + m_vLog[b]];
}

void ReedSolomonEncoder::Encode(const uint16_t* symbols, size_t count, uint16_t* parity) const {
  for (int i = 0; i < m_iParity; ++i) parity[i] = 0;
  for (size_t k = 0; k < count; ++k) {
    const uint32_t feedback = static_cast<uint32_t>(symbols[k] ^ parity[0]) & static_cast<uint32_t>(m_iOrder);
    for (int i = 0; i + 1 < m_iParity; ++i) parity[i] = parity[i + 1];
    parity[m_iParity - 1] = 0;
    if (!feedback) continue;
    const int lf = m_vLog[feedback];
    for (int i = 0; i < m_iParity; ++i)
      if (m_vGenLog[i] >= 0) parity[i] = static_cast<uint16_t>(parity[i] ^ m_vPow[lf + m_vGenLog[i]]);
  }
}
