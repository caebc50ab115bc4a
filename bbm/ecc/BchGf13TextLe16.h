// Systematic binary BCH parity in the sector layout of the i.MX51 NAND
// flash controller, from a generator held as a text of '0' and '1'
// (character i = the coefficient of x^i, the last one that of x^r). The
// parity is the remainder of D(x) x^r modulo g(x).
//
// Bit stream: the data as 16-bit little-endian words, bit 15 first, every
// bit inverted. Output vector V, bit 0 least significant: the low fill,
// then NOT R[i] for i = 0..r-1. V is stored as 16-bit words, most
// significant word first, each word low byte first, so that read as the
// data are read the output is the codeword's parity followed by the fill.
// An erased sector (all 0xFF) is a codeword: its parity bytes are 0xFF.
// "Skip_iMX51_2Kpage" and "Skip_MX51" put the output after each sector's
// free spare bytes; both run the BinaryBch engine over the texts.
#pragma once

#include <cstdint>

// Narrow-sense BCH of length 8191 over GF(2^13), p(x) = x^13 + x^4 + x^3 +
// x + 1: t = 4 (53 characters) and t = 8 (105 characters).
extern const char* const kBchGeneratorT4;
extern const char* const kBchGeneratorT8;

// 4-bit correction: 520 data bytes, 8 output bytes, 12 one bits of fill
// (byte 6 is always 0xFF, the low nibble of byte 7 always 0xF).
void ECC_Skip_iMX51_8BYTE(const uint8_t* data, uint8_t* out);
// 8-bit correction: 524 data bytes, 16 output bytes of which the first 14
// carry the code; fill 16 zero bits, then 8 one bits (bytes 14 and 15 are
// always 0x00, byte 12 always 0xFF).
void ECC_Skip_MX51_14BYTE(const uint8_t* data, uint8_t* out);

// The routine behind both: fill_bits low bits of `fill` (bit 0 first) below
// the r inverted parity bits, out_bytes in all. False, and nothing
// written, unless the generator is a text of '0'/'1' ending in '1' with r
// at most 256, the data length is even and fill_bits + r = 8 x out_bytes
// (fill_bits at most 32).
bool BinaryBchTextEncode(const char* generator, const uint8_t* data, uint32_t data_bytes, uint32_t fill,
                         uint32_t fill_bits, uint8_t* out, uint32_t out_bytes);
