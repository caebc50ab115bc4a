// The XSR software page code: a 3-byte single-error-correcting Hamming code
// of a 512-byte sector that the target's XSR layer checks, from the
// line/column-parity engine.
//
// Bit j of byte k has the address A = 8k + j (A0..A11). H(m) is the parity
// of the bits whose address has bit m set, L(m) of those with it clear. R
// is twelve 2-bit fields H(m) L(m), most significant field first, m in the
// order of the bus width:
//   8-bit bus:  2, 1, 0, 11, 10, 9, 8, 7, 6, 5, 4, 3
//   16-bit bus: 3, 2, 1, 0, 11, 10, 9, 8, 7, 6, 5, 4
// (on a 16-bit bus the word w of bytes 2w (low) and 2w + 1 gives the same
// addresses; only the field order differs), every bit stored inverted.
//
// Hamming3ByteXsr512 (the XSR-with-ADI and ADI file-system schemes' GetECC
// and MakeECC, spare bytes 8..10): R rotated right by 4 bits within 24,
// least significant byte first: E0 = R11..4, E1 = R19..12, E2 = R3..0 in
// its upper and R23..20 in its lower nibble.
//
// ECC_GenM (the Samsung GBBM2 XSR scheme): R least significant byte first,
// no rotation, over the addresses of the sector read as 128 big-endian
// 32-bit words: byte k, bit j has A = 32 (k / 4) + 8 (3 - k % 4) + j.
// Every routine takes exactly 512 bytes.
#pragma once

#include <cstdint>

// E0 E1 E2 into ecc[0..2]; `bus16` selects the 16-bit field order.
void Hamming3ByteXsr512(const uint8_t* data, bool bus16, uint8_t* ecc);
// R into result[0..2], least significant byte first; the 8-bit field order
// when bus_bits is 8, the 16-bit order for any other value.
void ECC_GenM(uint8_t* result, const uint8_t* data, uint8_t bus_bits);
