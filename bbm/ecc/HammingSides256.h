// The bit-position parity code of the "YUQ NAND Training" table pages
// (UpdateECCLargeBlk), from the line/column-parity engine: per 256-byte
// chunk, bit i of byte j has the position q = 8j + i; P is the XOR of the
// positions of the one bits (11 bits: bit k the parity of the bits whose
// position has bit k set) and P' the same over the clear sides (P XOR 0x7FF
// for a chunk of odd parity). Four bytes P low, P high, P' low, P' high,
// not inverted: an all-0xFF chunk gives 00 00 00 00. The scheme puts the
// codes of chunks 2k and 2k + 1 in bytes 8..15 of spare slot k.
#pragma once

#include <cstdint>

// The four bytes of the 256 bytes at chunk into out[0..3].
void HammingSides256(const uint8_t* chunk, uint8_t* out);
