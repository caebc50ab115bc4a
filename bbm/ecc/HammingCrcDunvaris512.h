// The sector code of the Dunvaris remap table: over 512 bytes (the sector
// with each 4-byte group reversed, as the target's controller reads it) the
// 12 + 12 Hamming parities of the plain bit addresses, ecc = L x 65536 + H,
// not inverted (all 0x00 and all 0xFF both give 0), and crc = the low byte
// of CRC-16/MCRF4XX over the same 512 bytes. Used by "Dunvaris RBA style"
// in the spare slots of block 0.
#pragma once

#include <cstdint>

void GenerateECCandCRC_512(const uint8_t* data, uint32_t* ecc, uint8_t* crc);
