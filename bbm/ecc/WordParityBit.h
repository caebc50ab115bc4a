// The parity bits of the flash-translation-layer block-map header
// (FfxBlockMapPage, "Datalight FlashFX Pro 3.0"): one bit of a 16- or
// 32-bit count chosen so that the whole value has odd or even parity.
#pragma once

#include <cstdint>

// Clears the bit at `position`, then sets it when needed for odd parity
// (`odd`) or even parity over the whole value. False, and the value left
// alone, for a position outside the value.
bool ParityBitInsert(uint16_t& value, bool odd, int position);
bool ParityBitInsert(uint32_t& value, bool odd, int position);
