// The ST-style 3-byte Hamming code of a unit of 128, 256 or 512 bytes (k =
// 7, 8 or 9 byte-address bits), not inverted, from the line/column-parity
// engine. LP(2j) / LP(2j+1) is the parity of the bytes whose index has bit
// j clear / set (j < k); CP0..CP5 those of the bit positions 0,2,4,6 /
// 1,3,5,7 / 0,1,4,5 / 2,3,6,7 / 0..3 / 4..7 over all bytes.
//   ecc[0]: LP7 .. LP0 (bit 7 down)
//   ecc[1]: LP15 .. LP8 (bits 7 and 6 are 0 for 128 bytes)
//   ecc[2]: CP5 .. CP0 in bits 7..2, LP17 and LP16 in bits 1 and 0 (0 below
//           512 bytes)
// Any other size gives 00 00 00. The inverted 512-byte form is EccGen_S.
#pragma once

#include <cstdint>

void HammingStmUnit(const uint8_t* unit, uint32_t size, uint8_t* ecc);
