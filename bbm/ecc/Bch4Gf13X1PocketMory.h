// The spare-area code of "Samsung PocketMory Filesystem": the 4-bit
// correcting binary BCH code over GF(2^13), field polynomial x^13 + x^4 +
// x^3 + x + 1 (0x201B), extended by an overall parity factor: generator
// g(x) = (x + 1) m1(x) m3(x) m5(x) m7(x), degree 53, 32 terms
// (0x3CF650C4FC8BFD, bit i = coefficient of x^i).
//
// Bit order: message bytes in order, each from its most significant bit;
// the first bit is the highest coefficient. The parity, the remainder of
// M(x) x^53 by g(x), is stored from x^52 down from bit 7 of byte 0 on in
// seven bytes, the low three bits of byte 6 being 0. No inversion: zero
// bytes of any length give seven zero bytes.
#pragma once

#include <cstdint>

constexpr uint32_t POCKETMORY_BCH_BYTES = 7;

// The code of data[0 .. length - 1] into code[0..6].
void enc_reg(uint32_t length, const uint8_t* data, uint8_t* code);
// One byte step: the seven bytes that feedback byte f adds into the shifted
// register (the code of the single byte f).
void enc_mult(uint8_t f, uint8_t* step);
