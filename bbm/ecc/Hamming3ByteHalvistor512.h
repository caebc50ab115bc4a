// The 3-byte Hamming code of a 512-byte sector that the Halvistor platform's
// flash driver checks: the address parities of the sector's bits (bit j of
// byte k at 8k + j on an 8-bit bus, at 8 (k XOR 1) + j on a 16-bit bus,
// whose words the page holds most significant byte first), packed as
//   E0 = L(7) .. L(0), E1 = H(7) .. H(0), E2 = H(11) .. H(8) L(11) .. L(8)
// (bit 7 first). Not inverted: all 0x00 and all 0xFF both give 00 00 00.
// Used by "Halvistor NAND" on its table pages.
#pragma once

#include <cstdint>

// `word_bytes` 1 or 2.
void ECC_Hamming_3BYTE(const uint8_t* data, uint8_t* ecc, uint8_t word_bytes);
