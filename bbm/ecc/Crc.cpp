/*
 * Computes CRCs of 8 to 32 bits through one table-driven class. The constructor fills the table
 * for its bit order, and the update methods advance a register the caller holds, so a buffer can
 * be fed in pieces. The named functions supply start values, inversions and byte swaps over static
 * engines that are built on first use and constant afterwards.
 */
#include "bbm/ecc/Crc.h"

#include "platform/byteorder.h"

// The width is clamped because a table index needs eight register bits. The mask reads the clamped
// member, which must stay declared before it.
Crc::Crc(uint32_t width, uint32_t poly, bool reflected)
    : m_dwWidth(width < 8 ? 8 : width > 32 ? 32 : width),
      m_dwMask(m_dwWidth == 32 ? 0xFFFFFFFFu : (1u << m_dwWidth) - 1),
      m_bReflected(reflected),
      m_dwTable() {
  const uint32_t top = 1u << (m_dwWidth - 1);
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = reflected ? i : i << (m_dwWidth - 8);
    for (int k = 0; k < 8; ++k) {
      if (reflected)
        r = (r & 1u) ? (r >> 1) ^ poly : r >> 1;
      else
        r = (r & top) ? (r << 1) ^ poly : r << 1;
    }
    // Bits shifted out above the width are left in r during the steps and cut off here.
    m_dwTable[i] = r & m_dwMask;
  }
}

uint32_t Crc::ByteUpdate(uint32_t crc, uint8_t byte) const {
  // A right shift cannot leave the width, so the reflected form needs no mask.
  if (m_bReflected) return m_dwTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return (m_dwTable[((crc >> (m_dwWidth - 8)) ^ byte) & 0xFF] ^ (crc << 8)) & m_dwMask;
}

uint32_t Crc::Update(uint32_t crc, const uint8_t* data, uint32_t length) const {
  if (m_bReflected) {
    for (uint32_t i = 0; i < length; ++i) crc = m_dwTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
  }
  // At width 32, crc >> 24 is already a single byte and the mask would be all ones, so both AND
  // operations drop out.
  if (m_dwWidth == 32) {
    for (uint32_t i = 0; i < length; ++i) crc = m_dwTable[(crc >> 24) ^ data[i]] ^ (crc << 8);
    return crc;
  }
  const uint32_t shift = m_dwWidth - 8;
  for (uint32_t i = 0; i < length; ++i) crc = (m_dwTable[((crc >> shift) ^ data[i]) & 0xFF] ^ (crc << 8)) & m_dwMask;
  return crc;
}

uint32_t Crc::RegisterFormUpdate(uint32_t reg, const uint8_t* data, uint32_t length) const {
  if (m_dwWidth == 32) {
    // The index comes from the old register alone; the new byte only enters the low end and
    // reaches the table four bytes later.
    for (uint32_t i = 0; i < length; ++i) reg = m_dwTable[reg >> 24] ^ (reg << 8 | data[i]);
    return reg;
  }
  const uint32_t shift = m_dwWidth - 8;
  for (uint32_t i = 0; i < length; ++i) reg = (m_dwTable[(reg >> shift) & 0xFF] ^ (reg << 8 | data[i])) & m_dwMask;
  return reg;
}

namespace {
const Crc& Crc32MsbFirst() {
  static const Crc crc(32, 0x04C11DB7u, false);
  return crc;
}
const Crc& Crc32Hcc() {
  static const Crc crc(32, 0x84088000u, true);
  return crc;
}
const Crc& Crc16Qrvn() {
  static const Crc crc(16, 0x8005u, false);
  return crc;
}
}  // namespace

uint32_t Crc32RegisterForm(const uint8_t* data, uint32_t length) {
  if (length < 4) return 0;  // the register form needs four bytes to start
  // With exactly four bytes the loop does nothing and the two inversions cancel: 12 34 56 78 gives
  // 0x12345678.
  return ~Crc32MsbFirst().RegisterFormUpdate(~LoadBE32(data), data + 4, length - 4);
}

const uint32_t* Crc32MsbFirstTableGet() { return Crc32MsbFirst().TableGet(); }

uint32_t Crc32Reflected84088000(const uint8_t* data, uint32_t length) { return Crc32Hcc().Update(1, data, length); }

uint32_t Crc32Reflected84088000Byte(uint32_t crc, uint8_t byte) { return Crc32Hcc().ByteUpdate(crc, byte); }

uint16_t CalcCRC(const uint8_t* data, uint32_t length) {
  const uint32_t crc = Crc16Qrvn().Update(0x4F4E, data, length);
  // A CRC of 0x1234 is returned as 0x3412.
  return static_cast<uint16_t>((crc & 0xFF) << 8 | crc >> 8);
}

uint16_t Crc16Mcrf4xx(const uint8_t* data, uint32_t length) {
  static const Crc crc(16, 0x8408, true);
  return static_cast<uint16_t>(crc.Update(0xFFFF, data, length));
}

uint32_t UbiCrc32(uint32_t initial, const uint8_t* data, uint32_t length) {
  static const Crc crc(32, 0xEDB88320u, true);
  return crc.Update(initial, data, length);
}
