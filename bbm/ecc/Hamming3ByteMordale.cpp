/*
 * Packs the address parity pairs of a sector into three inverted bytes, with one pair fewer for
 * the shorter length.
 */
#include "bbm/ecc/Hamming3ByteMordale.h"

#include "bbm/ecc/HammingParity.h"

void ECC_Mordale_3BYTE(const uint8_t* data, uint32_t length, uint8_t* code) {
  // Set before the length check so that a rejected length still leaves a defined result.
  code[0] = code[1] = code[2] = 0xFF;
  if (length != 512 && length != 256) return;
  const HammingParities h = HammingBytesParities(data, length);
  // Pair of address bit j, the set side in the higher bit unless swapped.
  auto pair = [&](uint32_t j, bool swapped) -> uint32_t {
    return swapped ? h.ClearSideGet(j) << 1 | h.SetSideGet(j) : h.SetSideGet(j) << 1 | h.ClearSideGet(j);
  };
  const uint32_t c0 = pair(10, false) << 6 | pair(9, false) << 4 | pair(8, false) << 2 | pair(7, false);
  const uint32_t c1 = pair(6, false) << 6 | pair(5, false) << 4 | pair(4, true) << 2 | pair(3, true);
  uint32_t c2 = pair(2, false) << 6 | pair(1, false) << 4 | pair(0, false) << 2;
  // 256 bytes hold 2048 bits, addresses 0..2047, so address bit 11 is never set and has no pair.
  if (length == 512) c2 |= pair(11, false);
  code[0] = static_cast<uint8_t>(~c0);
  code[1] = static_cast<uint8_t>(~c1);
  code[2] = static_cast<uint8_t>(length == 512 ? ~c2 : ~c2 | 0x03);
}
