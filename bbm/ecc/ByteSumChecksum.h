// Checksums that add the bytes of a block as unsigned values, modulo 2^32.
#pragma once

#include <cstdint>

// The sum of data[0 .. count - 1]; 0 for no bytes ("abc" gives 0x126).
uint32_t ByteSum32(const uint8_t* data, uint32_t count);
// The boot control blocks' checksum: the bitwise inverse of the byte sum
// (508 zero bytes give 0xFFFFFFFF).
inline uint32_t ByteSum32Inverted(const uint8_t* data, uint32_t count) { return ~ByteSum32(data, count); }
