// The line/column-parity engine behind every single-bit-correcting Hamming
// code of the system: over a block of units (bytes, or 16-bit words),
// every data bit has an address (unit index << 3 | bit for bytes, << 4 for
// words), and a code is some arrangement of the parities of the bits whose
// address has bit i set ("set side", LP/CP(2k+1) in the usual names) and of
// those with it clear ("clear side", LP/CP(2k)).
//
// All of them follow from three values gathered in one pass: the XOR of all
// units (the column parities), the XOR of the indexes of the units of odd
// parity (the set-side line parities) and the parity of the whole block
// (set side XOR clear side). The entry points (one file per code) only
// arrange these bits and say whether they are stored inverted.
#pragma once

#include <cstdint>

// 1 for a byte with an odd number of set bits.
extern const uint8_t kByteParity[256];

struct HammingParities {
  uint32_t columns;        // XOR of all units (only the bits of the mask for masked words)
  uint32_t odd_index_xor;  // XOR of the indexes of the units of odd parity
  uint32_t total;          // parity of all bits, 0 or 1
  uint32_t unit_bits_log2;  // 3 for bytes, 4 for 16-bit words

  // The parity of the bits whose address has bit i set / clear.
  uint32_t SetSideGet(uint32_t i) const;
  uint32_t ClearSideGet(uint32_t i) const { return SetSideGet(i) ^ total; }
};

// Units are the `count` bytes at data.
HammingParities HammingBytesParities(const uint8_t* data, uint32_t count);
// Units are `words` 16-bit words at data, low byte first unless
// `big_endian`; only the bits of `mask` are data bits (the others count as 0).
HammingParities HammingWordsParities(const uint8_t* data, uint32_t words, bool big_endian, uint16_t mask = 0xFFFF);
