// The long BCH code of the page-level table schemes' 1 KiB sectors: BCH
// over GF(2^14) (x^14 + x^5 + x^3 + x + 1, 0x402B) correcting 18 bits, the
// generator g_1 the product of the distinct minimal polynomials of a^1 ..
// a^36 (degree 252), built from that definition. The message is the
// sector's 1024 bytes, each byte from bit 0 up (bit 0 of byte 0 is the
// coefficient of x^8191); the 32 parity bytes hold the remainder from
// x^251 down, each byte from bit 0 up, the four bits above x^0 (bits 4..7
// of byte 31) zero.
//
// "Skip VXQ BBT MPF V2" and its two-page variant, "Skip BBT MPF BCH18 STM"
// and "ST Skip Bad Blocks" place two sectors in a 2112-byte table page:
// data 0..1023, its parity at 1024..1055, data 1024..2047 at 1056..2079,
// its parity at 2080..2111.
#pragma once

#include <cstdint>

// parity[0..31] = the code of sector[0..1023]; the sector is not changed.
void Ecc_bch_1kIn_Out32Byte(const uint8_t* sector, uint8_t* parity);
