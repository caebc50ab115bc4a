// The CRC engine and the system's CRC forms.
//
// A Crc is a width (8..32), a polynomial and a bit order: most significant
// bit first (the polynomial in its normal form, without the x^width term,
// 0x04C11DB7 for the common CRC-32) or reflected (each byte from bit 0, the
// polynomial reversed, 0xEDB88320 for the common CRC-32). The 256-entry
// table is built once by the constructor; a byte costs one look-up.
//
// The forms (initial value, final XOR, byte order of the stored result,
// register variants) are the named entry points below, each with its own
// check values in the tests.
#pragma once

#include <cstdint>

class Crc {
 public:
  Crc(uint32_t width, uint32_t poly, bool reflected);

  // The division of `length` more bytes into `crc` (no initial value, no
  // final XOR: the caller's form gives them).
  uint32_t Update(uint32_t crc, const uint8_t* data, uint32_t length) const;
  uint32_t ByteUpdate(uint32_t crc, uint8_t byte) const;
  // Most significant bit first only: the register form that shifts each byte
  // in at the low end and divides by what leaves the top, without the
  // trailing zero bytes that would make it the CRC.
  uint32_t RegisterFormUpdate(uint32_t reg, const uint8_t* data, uint32_t length) const;
  // Entry i: i through eight steps of the division.
  const uint32_t* TableGet() const { return m_dwTable; }

 private:
  uint32_t m_dwWidth;
  uint32_t m_dwMask;
  bool m_bReflected;
  uint32_t m_dwTable[256];
};

// MSB-first CRC-32 of 0x04C11DB7 in the register form, the first four bytes
// loaded inverted (big-endian) and the result inverted; 0 for fewer than
// four bytes. The table-page CRC of "Skip Quostel".
uint32_t Crc32RegisterForm(const uint8_t* data, uint32_t length);
// The 0x04C11DB7 table (entry i = i x 2^24 through eight MSB-first steps).
const uint32_t* Crc32MsbFirstTableGet();

// Reflected CRC-32 of 0x84088000 (reversed form), initial value 1, no final
// XOR ("123456789" gives 0x04FC6C0A), and its one-byte step. The bad-block
// page CRC of "Skip HCC EFFS".
uint32_t Crc32Reflected84088000(const uint8_t* data, uint32_t length);
uint32_t Crc32Reflected84088000Byte(uint32_t crc, uint8_t byte);

// CRC-16, polynomial 0x8005, initial value 0x4F4E, most significant bit of
// each byte first, no reflection and no final XOR. Answers the CRC with its
// two bytes exchanged: stored high byte first, the CRC lies low byte first.
// The block-0 table CRC of "Skip MPF QRVN".
uint16_t CalcCRC(const uint8_t* data, uint32_t length);

// Reflected CRC-32 of 0xEDB88320 (IEEE 802.3) from the caller's initial
// value, no final XOR: the UBI header CRC (UBI starts it at 0xFFFFFFFF;
// "123456789" from there gives 0x340BC6D9). The erase-counter headers of
// "Trelvon UBI Style" and "Trelvon QX3315E Ubi Style".
uint32_t UbiCrc32(uint32_t initial, const uint8_t* data, uint32_t length);

// CRC-16/MCRF4XX: polynomial 0x1021 processed least significant bit first
// (0x8408 reflected), initial value 0xFFFF, no final XOR ("123456789" gives
// 0x6F91). The sector-slot CRC of "Dunvaris RBA style".
uint16_t Crc16Mcrf4xx(const uint8_t* data, uint32_t length);
