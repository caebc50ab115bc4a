#include "bbm/ecc/Hamming16Chunk256.h"

#include "bbm/ecc/HammingParity.h"

namespace {
constexpr uint32_t kChunkBytes = 256;
}

uint16_t* NAND_m_Ecc1Calculate(const uint8_t* data, uint16_t* code, uint32_t length) {
  for (uint32_t base = 0; base + kChunkBytes <= length; base += kChunkBytes) {
    // The XOR of the indices of the one bits: bit i is the set side of
    // address bit i.
    const HammingParities h = HammingBytesParities(data + base, kChunkBytes);
    uint32_t c = 0;
    for (uint32_t i = 0; i < 11; ++i) c |= h.SetSideGet(i) << i;
    c |= h.ClearSideGet(0) << 12 | h.ClearSideGet(1) << 13;
    const uint32_t ones = h.total ^ kByteParity[c & 0xFF] ^ kByteParity[c >> 8];
    c |= ones << 15;
    *code++ = static_cast<uint16_t>(c);
  }
  return code;
}
