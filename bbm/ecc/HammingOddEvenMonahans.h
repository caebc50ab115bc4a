// The 6-byte code the NAND controller of the PXA3xx boot path keeps per
// 512-byte sector: the sector as 256 16-bit device words, the even and the
// odd bit positions coded separately, each by 11 pairs of line/column
// parities (a bit's address is word index << 3 | bit pair), from the
// line/column-parity engine over the words masked to one half. "Monahans
// BBM" puts it into the spare area of its table page (MonahansEccPlace).
#pragma once

#include <cstdint>

// Six code bytes at ecc from the 512 bytes at sector. word_size 1 takes the
// words low byte first (8-bit bus), 2 high byte first (the core's 16-bit
// words). Linear and not inverted: all 0x00 or all 0xFF give six zeros.
void ECC_Monahans_6BYTE(const uint8_t* sector, uint8_t* ecc, uint8_t word_size);

// The codes of every 512-byte sector of a main area of main_bytes, stored
// at spare bytes spare_offset + 6k of the page at page; on a 16-bit bus
// each pair of code bytes is exchanged so the device holds them in order.
void MonahansEccPlace(uint8_t* page, uint32_t main_bytes, uint32_t spare_offset, uint8_t word_size);
