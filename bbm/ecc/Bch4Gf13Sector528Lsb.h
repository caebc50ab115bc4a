// The 4-bit-correcting code of the MediaTek controller's 528-byte sector
// (512 data bytes and 16 spare bytes) in the V310 images: binary BCH over
// GF(2^13) with x^13 + x^4 + x^3 + x + 1 (0x201B), generator the product of
// the minimal polynomials of a, a^3, a^5 and a^7, degree 52
// (0x14523043AB86AB, bit i = x^i).
//
// The message is bytes 0..519 of the sector (the data and the first 8 spare
// bytes), each byte least significant bit first, byte 0's bit 0 the highest
// coefficient. The parity r(x) = m(x) x^52 mod g(x) goes the same way
// round into bytes 520..526: x^51 in bit 0 of byte 520 down to x^0 in bit 3
// of byte 526, whose bits 4..7 and byte 527 keep their value. Nothing is
// inverted. Used by "MTK QPD/RW7/TJ3 Style V310" for every page it builds.
#pragma once

#include <cstdint>

constexpr uint32_t BCH4_V31_SECTOR_BYTES = 528;
constexpr uint32_t BCH4_V31_MESSAGE_BYTES = 520;

// Writes the parity of sector[0..519] into sector[520..526].
void make_ecc_512_4bit_v31(uint8_t* sector);
