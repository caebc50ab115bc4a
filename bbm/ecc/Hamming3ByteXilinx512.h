// The 3-byte Hamming code of a 512-byte sector in the format of the Xilinx
// NAND controller, from the line/column-parity engine. Data bit k of byte i
// has the address 8i + k; P_j / P'_j is the parity of the bits whose
// address has bit j set / clear (j = 0..11: bits 0..2 the bit in the byte,
// 3..11 the byte). V = P' << 12 | P, stored inverted, low byte first:
//   byte 0: ~P7 .. ~P0 (bit 7 down)
//   byte 1: ~P'3 .. ~P'0 in the high nibble, ~P11 .. ~P8 in the low one
//   byte 2: ~P'11 .. ~P'4
// An all-zero or erased sector gives FF FF FF. The spare record table of
// "Generic MPF NFC BBT ECC" (0x121) carries it for each sector.
#pragma once

#include <cstdint>

void Hamming3ByteXilinx512(const uint8_t* data, uint8_t* ecc);
