// The spare checksum of the MediaTek image formats: the 16-bit sum of a
// spare area's little-endian words, stored little-endian in its last two
// bytes ("MTK File Trans format" and the other MediaTek schemes, after the
// spare-area Hamming codes of HammingMtkSpare).
#pragma once

#include <cstdint>

// The 16-bit sum of the first bytes / 2 - 1 little-endian words of a spare
// area, stored little-endian into its last two bytes.
void MtkSpareChecksumSet(uint8_t* spare, uint32_t bytes);
