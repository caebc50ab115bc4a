// The chunk code of an interleaved page (each 512-byte data part followed
// by its 16 spare bytes): Reed-Solomon over GF(2^10) with x^10 + x^3 + 1,
// generator (x - a)(x - a^2) ... (x - a^8), correcting 4 symbol errors. The
// message is the 512 data bytes and spare bytes 0..5 (518 bytes b0..b517),
// one byte per symbol, taken in pairs with the two bytes exchanged (b1, b0,
// b3, b2, ...), the first symbol the highest coefficient. The 8 parity
// symbols p7..p0, highest power first, written one after another most
// significant bit first, make 80 bits; cut into five 16-bit words, each
// stored low byte first, they fill spare bytes 6..15. Nothing is inverted.
// Used by "RBAZKT14" on its information and blank pages.
#pragma once

#include <cstdint>

// The generator's coefficients from x^0 up, as the code's description
// gives them (the engine builds the same from the roots).
extern const uint16_t gx[9];

// Reads data[0..511] and spare[0..5], writes spare[6..15].
void Rs10Zkt14ChunkParity(const uint8_t* data, uint8_t* spare);
