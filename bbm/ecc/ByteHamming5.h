// The 5-bit Hamming parity that protects a boot control block byte by byte
// (a single-error-correcting code of 13 bits a byte). Bit k of the parity
// is the exclusive-or of the data bits d0 .. d7 listed for it:
//   bit 0: d6 d5 d3 d2         bit 3: d7 d4 d3 d0
//   bit 1: d7 d5 d4 d2 d1      bit 4: d6 d4 d3 d2 d1 d0
//   bit 2: d7 d6 d5 d1 d0
// Bits 5..7 are 0. The code is linear: the parity of a byte is the XOR of
// the parities of its set bits (0x01 -> 0x1C, ..., 0x80 -> 0x0E).
#pragma once

#include <cstdint>

uint8_t ByteHamming5Parity(uint8_t data);
