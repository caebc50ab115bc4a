// The position code "Skip HCC EFFS" stores little-endian at spare bytes 4..7
// of its bad-block page: the bits of the main area numbered from 0 (bit b
// of byte i is bit 8i + b), the XOR over every bit that is 1 of the weight
// 0xFFFF x (bit number + 1) modulo 2^32. Not linear in the bits' addresses,
// so no Hamming engine: one pass over the set bits.
#pragma once

#include <cstdint>

// The code of data[0 .. length-1], taken as 32-bit little-endian words
// (a tail of fewer than four bytes is left out).
uint32_t BitPositionXorCode(const uint8_t* data, uint32_t length);
