// The 24-bit Hamming code "Skip with KVT" recomputes for each 528-byte
// sector of its boot pages (stored low byte first at sector bytes
// 518..520): a 512-byte sector read as 256 little-endian 16-bit words, from
// the line/column-parity engine. Bits 2k / 2k+1 the parities of the words
// whose index bit k is 0 / 1 (k = 0..7), bits 16+2j / 17+2j those of the
// bit positions whose bit j is 0 / 1 (j = 0..3); every parity inverted.
#pragma once

#include <cstdint>

uint32_t Hamming3ByteLe16Words512(const uint8_t* sector);
