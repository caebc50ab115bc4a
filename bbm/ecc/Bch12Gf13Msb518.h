// The BCH-12 code of the replacement-table page of "MP BBT with 12BitECC":
// BCH over GF(2^13) (x^13 + x^4 + x^3 + x + 1, 0x201B) correcting 12 bits,
// the generator gen_poly_12b the product of the distinct minimal
// polynomials of a^1 .. a^24 (degree 156), built from that definition. The
// message is a chunk's 518 bytes (512 table bytes and 6 marker or filler
// bytes), each byte from bit 7 down (bit 7 of byte 0 is the highest
// coefficient); the 20 parity bytes hold the remainder from x^155 down,
// each byte from bit 7 down, the low four bits of byte 19 zero. They follow
// the chunk, at chunk bytes 518..537.
#pragma once

#include <cstdint>

constexpr uint32_t BCH12_MESSAGE_BYTES = 518;
constexpr uint32_t BCH12_PARITY_BYTES = 20;

// parity[0..19] = the code of message[0..517].
void Bch12Parity(const uint8_t* message, uint8_t* parity);
