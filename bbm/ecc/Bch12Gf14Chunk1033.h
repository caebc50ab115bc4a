// The serial-number-area chunk code of "Skip QLN": BCH over GF(2^14)
// (x^14 + x^10 + x^6 + x + 1, 0x4443) correcting 12 bits, the generator
// G14_12 the product of the distinct minimal polynomials of a^1 .. a^24
// (degree 168), built from that definition. The message is a chunk's 1024
// data bytes and the first 9 of its 32 spare bytes (1033 bytes), each byte
// from bit 0 up; the 21 parity bytes, at spare bytes 9..29, hold the
// remainder from x^167 down, each byte from bit 0 up.
#pragma once

#include <cstdint>

// parity[0..20] = the code of data[0..1023] followed by spare[0..8].
void Bch12Gf14Chunk1033(const uint8_t* data, const uint8_t* spare, uint8_t* parity);
// The generator: 169 words of 0 or 1, word j = coefficient of x^j.
const int32_t* Bch12Gf14GeneratorGet();
