// The BCH-8 code of the block-0 table pages and of the MTD-style table
// pages with 512-byte sectors: BCH over GF(2^13) (x^13 + x^4 + x^3 + x + 1,
// 0x201B) correcting 8 bits, the generator the product of the distinct
// minimal polynomials of a^1 .. a^16 (degree 104), built from that
// definition. The message bytes are taken in order, each from bit 0 up
// (bit 0 of byte 0 is the highest coefficient); the 13 parity bytes hold
// the remainder from x^103 down, each byte from bit 0 up (x^103 in bit 0 of
// byte 0, x^0 in bit 7 of byte 12). Not inverted.
//
// "Skip With Block0 BBT" codes a 524-byte first sector (12 header bytes and
// 512 data) and three 512-byte sectors of each table page, the parity
// after each sector; "ZOLP_TR48B" codes the four 512-byte sectors of its
// table pages into the first 13 bytes of the page's four 16-byte spare
// slots.
//
// The same family with other strengths: t = 2, 4, .., 40 over GF(2^13) or
// GF(2^14) (x^14 + x^5 + x^3 + x + 1), m t parity bits, as far as the
// engine's 512 parity bits reach.
#pragma once

#include <cstdint>

// The parity of bits / 8 data bytes (bits a multiple of 32) for strength t
// over GF(2^13) (field 0) or GF(2^14) (field 1): ceil(m t / 8) bytes in
// out, packed as above. False, nothing written, for a strength or field
// the family does not hold, or a length that is no whole 32-bit words.
bool CalcBCH8m3ECC(uint32_t t, uint32_t bits, uint32_t field, const uint8_t* data, uint8_t* out);
// out[0..12] = the t = 8 parity of sector[0..511]; nothing when either
// pointer is NULL.
void Ecc_bch_512In_Out16Byte(const uint8_t* sector, uint8_t* out);
