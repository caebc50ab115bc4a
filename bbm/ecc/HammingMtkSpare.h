// The spare-area codes the MediaTek NAND drivers check: single-bit Hamming
// codes built from the line parities of a buffer, and the spare checksum.
//
// Bit b of byte i has position 8i + b. P has bit k = parity of the data bits
// whose position has bit k set, P' bit k = parity of those with bit k clear.
// Callers preset the result bytes (0xFF); every result byte is written.
#pragma once

#include <cstdint>

// 1 for a byte with an odd number of set bits.
extern const uint8_t XORTable[256];

// 512 bytes, 12 position bits, not inverted: P' then P as little-endian
// 16-bit words (ecc[0..3]).
void GetECCVal(const uint8_t* data, uint8_t* ecc);
// 256 bytes, 11 position bits, both inverted: the big-endian 24-bit number
// (~P' << 12) | ~P in ecc[0..2].
void make_ecc_256_ECC2(uint8_t* ecc, const uint8_t* data);
// 8 bytes over 7 position bits (the seventh P' is the parity of all 64
// bits): ecc[0] = ~P', ecc[1] = ~P, bit 7 of each 0.
void make_ecc_8_ECC2(uint8_t* ecc, const uint8_t* data);
// The 16-bit sum of the first bytes / 2 - 1 little-endian words of a spare
// area, stored little-endian into its last two bytes.
void MtkSpareChecksumSet(uint8_t* spare, uint32_t bytes);
