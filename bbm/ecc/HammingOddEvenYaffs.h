// The 6-byte Hamming code over 256 16-bit words: two 256-byte Hamming codes
// (the 3-byte line/column code of 256 bytes, from the line/column-parity
// engine), one over the odd bits and one over the even bits of the words,
// in a 16-byte spare layout for 16-bit devices. No registered scheme writes
// it yet.
#pragma once

#include <cstdint>

// 16 bytes at out: eight 0xFF, the six code bytes, two 0xFF. The words are
// taken little-endian from the 512 bytes at data.
void EccGen_IMI6B(uint16_t* data, uint8_t* out);
// odd[i] gets bits 15, 13, .., 1 of word i in bits 7 .. 0, even[i] bits
// 14, 12, .., 0. Returns 0.
int stream_split(uint16_t* data, uint8_t* odd, uint8_t* even);
// The 16 bytes of the two streams (256 bytes each): the odd stream's
// parities in bits 7, 5, 3, 1 of bytes 8..13, the even stream's one lower.
void yaffs_ECCCalculate(const uint8_t* odd, const uint8_t* even, uint8_t* out);
