// The spare-area Hamming codes the MediaTek NAND drivers check: single-bit
// codes built from the line parities of a buffer, from the line/column-
// parity engine. "MTK File Trans format" and the other MediaTek schemes put
// them in each page's spare area beside the spare checksum (Sum16Checksum).
//
// Bit b of byte i has position 8i + b. P has bit k = parity of the data bits
// whose position has bit k set, P' bit k = parity of those with bit k clear.
// Callers preset the result bytes (0xFF); every result byte is written.
#pragma once

#include <cstdint>

// 1 for a byte with an odd number of set bits (the engine's table).
extern const uint8_t (&XORTable)[256];

// 512 bytes, 12 position bits, not inverted: P' then P as little-endian
// 16-bit words (ecc[0..3]).
void GetECCVal(const uint8_t* data, uint8_t* ecc);
// 256 bytes, 11 position bits, both inverted: the big-endian 24-bit number
// (~P' << 12) | ~P in ecc[0..2].
void make_ecc_256_ECC2(uint8_t* ecc, const uint8_t* data);
// 8 bytes over 7 position bits (the seventh P' is the parity of all 64
// bits): ecc[0] = ~P', ecc[1] = ~P, bit 7 of each 0.
void make_ecc_8_ECC2(uint8_t* ecc, const uint8_t* data);
