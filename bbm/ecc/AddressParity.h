// The parities behind the 1-bit-correcting Hamming codes of a data block:
// every data bit has an address, A = 8 x (byte index XOR a mask) + bit
// number (bit 0 the least significant), and for every address bit m
// H(m) = the XOR of the data bits whose address has bit m set and L(m) =
// the XOR of those with bit m clear. The codes differ only in the mask (how
// the bus orders the bytes) and in how they pack, invert and place H and L.
#pragma once

#include <cstdint>

// H and L (bit m = H(m), L(m)) of a block of `bytes` bytes, a power of two
// from 1 to 2^28: 3 + log2(bytes) address bits. `mask` is below `bytes`.
void AddressParities(const uint8_t* data, uint32_t bytes, uint32_t mask, uint32_t* high, uint32_t* low);
