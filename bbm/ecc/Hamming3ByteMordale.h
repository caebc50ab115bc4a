// The 3-byte inverted Hamming code of the NewWRD table sectors, from the
// line/column-parity engine. Data bit b of byte i has the address 8i + b;
// P_j / P'_j is the parity of the bits whose address has bit j set / clear.
// Each code bit is the complement of the parity named, bit 7 first:
//   code[0]: P10 P'10 P9 P'9 P8 P'8 P7 P'7
//   code[1]: P6  P'6  P5 P'5 P'4 P4 P'3 P3
//   code[2]: P2  P'2  P1 P'1 P0 P'0 P11 P'11
// (in code[1] the pairs of address bits 3 and 4 stand the other way round).
// Defined for 512 and 256 bytes; for 256, bits 1 and 0 of code[2] are 1.
// The scheme codes each sector with every group of four bytes reversed.
#pragma once

#include <cstdint>

// 512 or 256 bytes; any other length writes FF FF FF.
void ECC_Mordale_3BYTE(const uint8_t* data, uint32_t length, uint8_t* code);
