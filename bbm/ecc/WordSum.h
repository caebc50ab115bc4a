// The sum engine of the checksums: the sum, modulo 2^32, of little-endian
// words of 1, 2 or 4 bytes. Entry points: the 16-bit spare checksum of the
// MediaTek formats (Sum16Checksum) and the 32-bit checksum of the Zelfs map
// page (bytes 508..511 of the 512-byte page: the sum of the 127 words
// before it; "MTK_MTD_MP" 0xD6 and "ADI With Zelfs System").
#pragma once

#include <cstdint>

// The sum of `words` little-endian words of `word_bytes` bytes (1, 2 or 4).
uint32_t WordSumLE(const uint8_t* data, uint32_t words, uint32_t word_bytes);
// The Zelfs map page's checksum: the sum of its first 127 32-bit words.
uint32_t ZelfsMapChecksum(const uint8_t* page);
