// The sector code of a target's NAND flash controller: Reed-Solomon over
// GF(2^9) (x^9 + x^4 + 1, a = 2) with eight 9-bit parity symbols (nine
// bytes) over a 519-byte block, the sector's 512 main bytes and the first
// seven bytes of its 16-byte spare chunk. Generator g(x) = (x + a^1) ...
// (x + a^8). Encoder only; the ReedSolomon engine over the same field
// divides. "Multiple Partition Uboot" stores the nine bytes at spare bytes
// 7..15 of each sector's 16-byte spare chunk.
#pragma once

#include <array>
#include <cstdint>

// dec2gf[k] = a^k for k = 0..510 and dec2gf[511] = 1.
extern const std::array<uint32_t, 512> dec2gf;
// gf2dec[v] = log v for v = 2..511; gf2dec[1] = 511 and gf2dec[0] = 0 (the
// zero element), so exponent 0 never stands for a non-zero value.
extern const std::array<uint32_t, 512> gf2dec;

// The nine parity bytes of the 519 bytes at data, inverted (erased data
// gives all 0xFF), into out[7..15]; out[0..6] are left alone. Reads exactly
// 519 bytes. Returns 0.
int calc_ecc(const uint8_t* data, uint8_t* out);

// Packs the 2 * count symbols parity[2 * count - 1] down to parity[0], each
// least significant bit first, into one bit stream cut into (count * 9) / 4
// bytes, least significant bit first. Mode 0 writes those bytes inverted to
// buf[519] onward; any other mode, or a count outside 1..8 (more than 16
// symbols), writes nothing. Returns 0.
int calc_spare(char mode, int count, const uint32_t* parity, uint8_t* buf);
