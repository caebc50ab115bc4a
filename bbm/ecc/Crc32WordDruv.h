// The word-wise CRC-32 of the DRUV block-head tables over 32-bit values w0,
// w1, ...: c = NOT w0; for every following word four steps c = T[c AND
// 0xFF] XOR (c >> 8), then c = c XOR w; the result is NOT c. T is the
// most-significant-bit-first table of 0x04C11DB7 indexed with the low byte
// while the register shifts right, so the result is none of the published
// CRC-32 forms. One word gives itself; 1, 2 gives 0xBDDDAD5E.
#pragma once

#include <cstdint>

// The CRC of `count` words; 0 for none.
uint32_t Crc32WordDruv(const uint32_t* words, uint32_t count);
