// The management-page code of the "Tarvelino2" fixed-layout schemes: a
// line-and-column parity code of up to 128 bytes, not inverted, from the
// line/column-parity engine.
//   bits 0..13   LP: bit 2k + 1 = parity of the bytes of odd parity whose
//                index has bit k set, bit 2k = ... whose index has it clear,
//                k = 0..6 (only k = 0..1 for four bytes or fewer)
//   bits 16..21  CP: bit 16 + 2k + 1 = parity of the bits at positions with
//                bit k set (k = 0..2) in the XOR of all bytes, 16 + 2k clear
// Bits 14, 15 and 22..31 are 0; an all-0xFF or all-0x00 buffer gives 0.
// The schemes store it as a 32-bit big-endian value, over 128 bytes of the
// management page and over each rewritten 4-byte flash address.
#pragma once

#include <cstdint>

constexpr uint32_t TOOLS_ECC_MAX_BYTES = 128;

// The code of data[0 .. length - 1]; a length above 128 codes the first 128.
uint32_t tools_calculate_ecc(const uint8_t* data, uint32_t length);
