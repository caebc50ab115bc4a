// The BCH parity of one 512-byte sector over GF(2^13) (x^13 + x^4 + x^3 +
// x + 1) for 4, 8 or 12 correctable bit errors. The generator g_t is the
// product of the distinct minimal polynomials of a^1 .. a^2t, of degree 13t,
// built from that definition. Bit 7 of each byte first; the parity bytes
// are the remainder as a big-endian number. "Skip Orvesk" stores them in
// the spare area of its partition header pages.
#pragma once

#include <cstdint>

// Writes c parity bytes: r(x) = D(x) x^(8c) mod g_t(x) as an 8c-bit
// big-endian number, where bit 7 of data byte 0 is the coefficient of
// x^4095. Strengths other than 8 and 12 use the t = 4 generator. Returns 0,
// or -1 with nothing written when `length` is not (8c - 13t + 4096) / 8,
// when that is below the 512 bytes always encoded, or when c bytes cannot
// hold the generator's degree. Valid: t = 4, c = 7; t = 8, c = 13;
// t = 12, c = 20; all with 512 data bytes.
int bch_ecc(const uint8_t* data, int length, uint8_t* parity, int parityBytes, int strength);
