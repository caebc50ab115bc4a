// The software page code of the flash-translation-layer pre-format schemes
// of the 3.3 and Tera lines: the 1-bit-correcting Hamming code of a 512-byte
// sector as one 24-bit value, from the line/column-parity engine. Bits 0..11
// are the set-side parities P1, P2, P4 (bit-in-byte address bits 0..2) and
// P8 .. P2048 (byte index bits 0..8), bits 12..23 the clear-side parities in
// the same order; not inverted, so an erased or a zero sector gives 0.
// Byte indexes count modulo 512: a longer buffer folds onto one sector.
//
// The schemes store the complement low byte first, three bytes per sector,
// in the spare area of their header pages ("FlashFX Pro 3.3 with BCM5892",
// "Datalight FlashFX Tera").
#pragma once

#include <cstdint>

// The code in bits 0..23 (bits 24..31 are 0).
uint32_t NANDCalcSwEcc(const uint8_t* data, uint32_t length);
// The three bytes as stored: NOT bits 0..7, NOT bits 8..15, NOT bits 16..23.
void NANDCalcSwEccStore(uint32_t code, uint8_t* out);
