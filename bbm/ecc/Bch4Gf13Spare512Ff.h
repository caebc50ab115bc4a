// The 4-bit-correcting spare code of the BCM reserved-area layout: binary
// BCH over GF(2^13) with the primitive polynomial x^13 + x^4 + x^3 + x + 1
// (0x201B), generator of degree 52 (the product of the minimal polynomials
// of a, a^3, a^5 and a^7), code length 4224 bits. The message of a sector is
// its 512 main bytes, nine bytes 0xFF (the sector's spare bytes are not
// read) and four zero bits, bit 7 of the first byte the highest; the 52-bit
// remainder of m(x) x^52 is written as a 56-bit big-endian number (its
// high four bits 0) into spare bytes 16i + 9 .. 16i + 15. Not inverted. The
// generator is the code's stored list of terms. Used by "BCM Rererved Style"
// on its information pages.
#pragma once

#include <cstdint>

// Seven parity bytes of one 512-byte sector.
void Bcm4Bch13SectorParity(const uint8_t* sector, uint8_t* parity);

// The parity of every 512-byte sector of the main area (a last partial
// sector taken as filled with 0xFF) at spare bytes 16i + 9 .. 16i + 15;
// spare bytes 16i .. 16i + 8 are left as they are, and sectors whose 16
// spare bytes lie beyond `spare_bytes` get no parity.
void Bcm4Bch13PageSpareSet(const uint8_t* main, uint32_t main_bytes, uint8_t* spare, uint32_t spare_bytes);
