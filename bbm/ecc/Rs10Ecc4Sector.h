// The 4-bit Reed-Solomon sector code over GF(2^10): x^10 + x^3 + 1, a = x,
// generator g(x) = (x - a^1)(x - a^2) ... (x - a^8) = x^8 + 0x1FE x^7 +
// 0x033 x^6 + 0x143 x^5 + 0x297 x^4 + 0x3A0 x^3 + 0x03A x^2 + 0x24B x +
// 0x344; eight 10-bit parity symbols, up to four symbol errors corrected.
// Each message byte is one symbol (its two upper bits 0), the first byte the
// highest-degree coefficient; the parity r_7 x^7 + .. + r_0 is the message
// times x^8 modulo g(x). The division runs on the ReedSolomon engine.
//
// Two layouts of the same code, ten bytes each:
// - Rs10Ecc4Parity: nothing inverted; the symbols r_0, r_1, .., r_7 as one
//   80-bit little-endian bit stream (r_i at bits 10i .. 10i + 9, byte k =
//   bits 8k .. 8k + 7). "MPF DavinCi with Bbt" stores it at spare bytes
//   6..15 of each 16-byte group of its table pages, "Mixed style Multiple
//   Partition" at spare bytes 6..15 of each 528-byte unit of its map pages.
// - PemdarRsEcc: every data byte complemented before the division, the
//   symbols in the order r_7, r_6, .., r_0 in the same bit stream, every
//   output byte complemented (erased data gives ten 0xFF bytes).
//   "Pemdar Multiple Partition style" codes each 512-byte bitmap chunk and
//   the 8-byte record of its table pages with it.
#pragma once

#include <cstdint>

constexpr uint32_t RS10_ECC4_BYTES = 10;

// The parity of data[0 .. length - 1] into ecc[0..9].
void Rs10Ecc4Parity(const uint8_t* data, uint32_t length, uint8_t* ecc);
void PemdarRsEcc(const uint8_t* data, uint32_t length, uint8_t* ecc);
