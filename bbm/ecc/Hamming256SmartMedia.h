// The 1-bit-correcting Hamming code of a 256-byte block in the small-page
// card format: 16 line parities and 6 column parities, inverted, in three
// bytes (an erased block gives FF FF FF), from the line/column-parity
// engine. "Skip ECC BL" stores them per 256 bytes in its boot pages' spare
// area; "Skip with Segger StorageLayer" codes its units read as 32-bit
// little-endian words; "Monahans with AtmelECC" codes each half of a
// 512-byte sector with its byte pairs exchanged.
#pragma once

#include <cstdint>

// e1 = LP15 .. LP8, e2 = LP7 .. LP0 (LP(2k+1) over the bytes whose index
// bit k is 1, LP(2k) over those where it is 0), both inverted; e3 = the
// inverted CP5 .. CP0 in bits 7..2, bits 1..0 set.
void SmartMediaEcc21(const uint8_t* data, uint8_t* e1, uint8_t* e2, uint8_t* e3);
// The same code of the block read as 64 little-endian 32-bit words: byte n
// of the data stands at place n XOR 3.
void SmartMediaEcc21Le32(const uint8_t* data, uint8_t* e1, uint8_t* e2, uint8_t* e3);

// The six bytes of a 512-byte sector: the code of bytes 0..255 and then of
// bytes 256..511, each half read with the two bytes of every pair exchanged
// (byte 2i with byte 2i + 1), whatever the bus width.
void ECC_Monahans_2_3BByte(const uint8_t* sector, uint8_t* e);

// Interleaves the line-parity registers: first = reg3 bit 7, reg2 bit 7,
// .., reg3 bit 4, reg2 bit 4 (bit 7 down); second the same over bits 3..0.
void trans_result(uint8_t reg3, uint8_t reg2, uint8_t* first, uint8_t* second);
