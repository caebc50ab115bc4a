// The 4-bit-correcting binary BCH code over GF(2^13) that "BBM ICERA 4bit
// ECC" keeps for every fragment of its header and bitmap pages: field
// polynomial x^13 + x^10 + x^8 + x^7 + x^5 + x^3 + x^2 + x + 1 (0x25AF),
// generator g(x) = lcm of the minimal polynomials of alpha .. alpha^8,
// degree 52 (0x1000061B19E2E9, bit i = coefficient of x^i).
//
// Bit order: the fragment as a stream of bytes, each from bit 0 to bit 7
// (32-bit little-endian words, least significant bit first); the first bit
// is the highest coefficient of M(x), and at most 8139 bits (the code's
// data length) are taken. R = x^52 M(x) mod g(x) is kept reversed, bit 0 =
// coefficient of x^51 (the register of a right-shifting division by the
// constant 0x974798D860000), and stored as 8 bytes little-endian: the low
// 32 bits, then the next 20; the top 12 bits of the 8 bytes are 0. Zero
// data gives zero parity.
#pragma once

#include <cstdint>

constexpr uint32_t BCH4_GF13_25AF_PARITY_BYTES = 8;
// The most message bits: 2^13 - 1 less the 52 parity bits.
constexpr uint32_t BCH4_GF13_25AF_DATA_BITS = 8139;

// The parity of data[0 .. length - 1] (only the first 8139 bits of a longer
// stream) into parity[0 .. 7].
void CalculateParity(const uint8_t* data, uint32_t length, uint8_t* parity);
