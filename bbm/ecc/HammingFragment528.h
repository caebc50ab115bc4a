// The 2-byte code "BBM ICERA" keeps for every 528-byte fragment of its
// header and bitmap pages (at main + 8 + 16f, low byte first), from the
// line/column-parity engine: bits 4 and up are the exclusive-or of the
// indexes of the bytes with an odd number of one bits, bits 0..3 four check
// bits of the exclusive-or a0..a7 of all bytes:
//   c0 = a0^a1^a5^a6^a7   c1 = a1^a3^a4^a7   c2 = a0^a1^a2^a4^a6   c3 = a0^a2^a3^a5
// so a single flipped bit k of byte i changes the code by i << 4 plus the
// column 0xD, 0x7, 0xC, 0xA, 0x6, 0x9, 0x5, 0x3 of k = 0..7.
#pragma once

#include <cstdint>

// The code of the length / 4 whole groups of four bytes at data (a
// fragment: all 528 bytes).
uint16_t mphalnand_ECCCalculate(const uint8_t* data, uint32_t length);
