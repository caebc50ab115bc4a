// The 4-bit-correcting BCH code over GF(2^13) (primitive polynomial x^13 +
// x^11 + x^10 + x^9 + x^7 + x^4 + 1, 0x2E91) some boot loaders check their
// pages with: a generator of degree 52, the product of the minimal
// polynomials of alpha^1, alpha^3, alpha^5 and alpha^7, kept as its list of
// terms. The parity is the remainder of the data polynomial, shifted up by
// 52, divided by the generator; bit 7 of the first data byte is the highest
// data coefficient. "Multi bad block scheme multi partition style" puts it
// into the spare area of its table pages.
#pragma once

#include <cstdint>

// The parity of `data_len` data bytes: the 52 remainder bits, highest
// first, fill parity bytes 0-5 and the high nibble of byte 6; the rest of
// the `parity_len` bytes (at most 8 are written) are 0.
void BCH_4bits_m13(const uint8_t* data, uint8_t* parity, uint32_t data_len, uint32_t parity_len);
