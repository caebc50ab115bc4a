#include "bbm/ecc/Hamming3ByteXsr512.h"

#include "bbm/ecc/HammingParity.h"

namespace {

constexpr uint32_t kSectorBytes = 512;
constexpr uint8_t kOrder8[12] = {2, 1, 0, 11, 10, 9, 8, 7, 6, 5, 4, 3};
constexpr uint8_t kOrder16[12] = {3, 2, 1, 0, 11, 10, 9, 8, 7, 6, 5, 4};

// The inverted 24-bit R. Reading the bytes at addresses of index k XOR
// `index_xor` turns the parities of the index bits in the mask around: the
// set side of an address bit flipped is the clear side of the unflipped one.
uint32_t InvertedR(const uint8_t* data, bool bus16, uint32_t index_xor) {
  const HammingParities h = HammingBytesParities(data, kSectorBytes);
  const uint32_t flipped = index_xor << 3;
  const uint8_t* order = bus16 ? kOrder16 : kOrder8;
  uint32_t r = 0;
  for (uint32_t f = 0; f < 12; ++f) {
    const uint32_t m = order[f];
    uint32_t hi = h.SetSideGet(m), lo = h.ClearSideGet(m);
    if (flipped >> m & 1u) {
      const uint32_t t = hi;
      hi = lo;
      lo = t;
    }
    r = r << 2 | hi << 1 | lo;
  }
  return ~r & 0xFFFFFFu;
}

}  // namespace

void Hamming3ByteXsr512(const uint8_t* data, bool bus16, uint8_t* ecc) {
  const uint32_t r = InvertedR(data, bus16, 0);
  ecc[0] = static_cast<uint8_t>(r >> 4);
  ecc[1] = static_cast<uint8_t>(r >> 12);
  ecc[2] = static_cast<uint8_t>((r & 0xFu) << 4 | r >> 20);
}

void ECC_GenM(uint8_t* result, const uint8_t* data, uint8_t bus_bits) {
  // Big-endian words: byte k sits at index k XOR 3 of the address order.
  const uint32_t r = InvertedR(data, bus_bits != 8, 3);
  result[0] = static_cast<uint8_t>(r);
  result[1] = static_cast<uint8_t>(r >> 8);
  result[2] = static_cast<uint8_t>(r >> 16);
}
