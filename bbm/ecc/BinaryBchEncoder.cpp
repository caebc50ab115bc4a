/*
 * Divides messages by the generator in a right-aligned 64-bit register. The constructor
 * precomputes what eight single shifts do to every possible top byte, and the remainder loop then
 * spends one look-up per message byte.
 */
#include "bbm/ecc/BinaryBchEncoder.h"

// Shifting by 64 is undefined, so degree 64 takes the all-ones mask directly; degree 13 gives
// 0x1FFF.
BinaryBchEncoder::BinaryBchEncoder(uint64_t low, int degree)
    : m_qwLow(low), m_qwMask(degree >= 64 ? ~uint64_t{0} : (uint64_t{1} << degree) - 1), m_iDegree(degree), m_aStep{} {
  const uint64_t top = uint64_t{1} << (degree - 1);
  for (uint32_t v = 0; v < 256; ++v) {
    // The byte starts in the register's top eight bits, so a degree below 8 would make this shift
    // negative.
    uint64_t r = static_cast<uint64_t>(v) << (degree - 8);
    for (int k = 0; k < 8; ++k) r = (r & top) ? ((r << 1) & m_qwMask) ^ m_qwLow : (r << 1) & m_qwMask;
    m_aStep[v] = r;
  }
}

uint64_t BinaryBchEncoder::Remainder(const uint8_t* message, size_t bytes, uint32_t zero_bits) const {
  uint64_t r = 0;
  for (size_t i = 0; i < bytes; ++i) {
    const uint32_t index = (static_cast<uint32_t>(r >> (m_iDegree - 8)) ^ message[i]) & 0xFFu;
    r = ((r << 8) & m_qwMask) ^ m_aStep[index];
  }
  const uint64_t top = uint64_t{1} << (m_iDegree - 1);
  // Whole zero bytes go through the table and the rest bit by bit: 13 zero bits cost one look-up
  // and five shifts.
  for (; zero_bits >= 8; zero_bits -= 8) {
    const uint32_t index = static_cast<uint32_t>(r >> (m_iDegree - 8)) & 0xFFu;
    r = ((r << 8) & m_qwMask) ^ m_aStep[index];
  }
  for (; zero_bits > 0; --zero_bits) r = (r & top) ? ((r << 1) & m_qwMask) ^ m_qwLow : (r << 1) & m_qwMask;
  return r;
}

void BchRemainderStoreBE(uint64_t remainder, uint8_t* out, uint32_t bytes) {
  for (uint32_t k = 0; k < bytes && k < 8; ++k) out[k] = static_cast<uint8_t>(remainder >> (8 * (bytes - 1 - k)));
}
