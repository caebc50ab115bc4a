// The SmartMedia-kind 1-bit-correcting Hamming code of a buffer of bytes as
// one 32-bit word, from the line/column-parity engine (the target driver
// computes it with a 256-entry column-parity table and a nibble-interleave
// table; the bits are the same). Everything inverted:
//   bits 0..5        NOT column parities 0..5: CP0 = bits 0, 2, 4, 6 of all
//                    bytes, CP1 = bits 1, 3, 5, 7, CP2 = 0, 1, 4, 5,
//                    CP3 = 2, 3, 6, 7, CP4 = 0..3, CP5 = 4..7
//   bit 6 + 2k       NOT parity of the bytes whose index has bit k clear
//   bit 7 + 2k       NOT parity of the bytes whose index has bit k set
// for k = 0..12. An empty buffer gives 0xFFFFFFFF.
//
// "Datalight FlashFX Pro 4.1" stores bits 14..21, 6..13 and the columns
// (shifted up by 2 over two set bits) in the spare area of its block-map
// pages: for a 256-byte block these are the three bytes of SmartMediaEcc21.
#pragma once

#include <cstdint>

uint32_t DclEccGenerate(const uint8_t* data, uint32_t count);
// The three bytes of a 512-byte sector's code as the 4.1 scheme stores them:
// (e >> 14) & 0xFF, (e >> 6) & 0xFF, ((e << 2) | 3) & 0xFF.
void DclEccStore(uint32_t code, uint8_t* out);
