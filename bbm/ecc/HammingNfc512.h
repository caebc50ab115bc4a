// The software Hamming codes of a NAND flash controller that stores a page
// as sectors of 512 data bytes and 16 spare bytes: a 1-bit-correcting code
// over the 512 data bytes and a short one over the first three spare bytes.
// Bit j of a byte is (byte >> j) & 1; every parity is stored inverted, so
// all-zero and all-0xFF data both give all-ones codes.
//
// make_ecc_512byte, 24 bits:
//   bits 2k / 2k+1 (k = 0..7)  bytes whose index bit k+1 is 0 / 1
//   bits 16+2j / 17+2j (j = 0..2)  bit positions whose bit j is 0 / 1
//   bits 22 / 23  bytes whose index bit 0 is 0 / 1
// make_ecc_3byte, 10 bits:
//   bits 0 / 1  bytes whose index bit 1 is 0 / 1
//   bits 2+2j / 3+2j  bit positions whose bit j is 0 / 1
//   bits 8 / 9  bytes whose index bit 0 is 0 / 1
//
// In a 528-byte sector the schemes ("Skip_MX31", "Generic MPF NFC_IMX_ECC &
// BBT") store the first code low byte first at sector bytes 518..520 and
// the second, over spare bytes 512..514, at 521..522; the other spare bytes
// are the target's own. Both come from the line/column-parity engine.
#pragma once

#include <cstdint>

// The 24-bit code of data[0..511].
uint32_t make_ecc_512byte(const uint8_t* data);
// The 10-bit code of data[0..2].
uint32_t make_ecc_3byte(const uint8_t* data);
// bits[0..7] = bits 0..7 of the byte, bits[8] = their exclusive-or.
void parity_code(uint8_t byte, uint32_t* bits);
