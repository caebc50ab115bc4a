// The 32-bit checksum of the "BBM ICERA" header page (bytes 0..3, little-
// endian, over bytes 4..59): per whole group of four bytes b0 b1 b2 b3 the
// sum gains b1 x 65536 + b0 x 256 + b2 (b3 is not used); the sum's upper
// half is then OR-folded into the lower one until it fits in 16 bits, and
// the result is its complement ("abcd" gives 0xFFFF9E9C, zero bytes
// 0xFFFFFFFF).
#pragma once

#include <cstdint>

uint32_t CalculateChecksumI4(const uint8_t* data, uint32_t length);
