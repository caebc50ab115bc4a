// The 4-bit-correcting binary BCH code over GF(2^13) that some controllers
// keep with every sector of up to 520 bytes: field polynomial x^13 + x^4 +
// x^3 + x + 1 (0x201B), generator g(x) = lcm of the minimal polynomials of
// alpha, alpha^3, alpha^5, alpha^7, degree 52 (0x14523043AB86AB, bit i =
// coefficient of x^i).
//
// Bit order: data[0] first, each byte from its most significant bit; the
// first bit is the highest coefficient of m(x). The parity r(x) = m(x) x^52
// mod g(x) is stored r51 .. r0 from bit 7 of parity[0] on, so the low four
// bits of parity[6] are always 0. No padding, no inversion: zero data of
// any length gives seven zero bytes.
#pragma once

#include <cstdint>

constexpr uint32_t BCH4_GF13_PARITY_BYTES = 7;

// The 7 parity bytes of data[0 .. length - 1]; any length (the callers bound
// theirs).
void Bch4Gf13SectorParity(const uint8_t* data, uint32_t length, uint8_t* parity);
