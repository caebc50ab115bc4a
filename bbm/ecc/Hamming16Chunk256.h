// The 16-bit code "Skip_VXQ_BBT" stores per 256 main bytes in the spare
// area of its table pages (spare bytes 2k, 2k+1, low byte first, when the
// controller does not code them), from the line/column-parity engine.
#pragma once

#include <cstdint>

// 16-bit codes of each 256-byte chunk of data[0..length-1] into code[];
// the slot after the last one written. Bit n of a chunk is bit n mod 8 of
// byte n / 8: bits 0..10 of a code are the exclusive-or of the indices of
// its one bits, bit 12 / 13 the parity of the bits whose index has bit 0 /
// bit 1 clear, bit 15 makes data and code even.
uint16_t* NAND_m_Ecc1Calculate(const uint8_t* data, uint16_t* code, uint32_t length);
