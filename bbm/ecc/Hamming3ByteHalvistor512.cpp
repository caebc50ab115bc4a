#include "bbm/ecc/Hamming3ByteHalvistor512.h"

#include "bbm/ecc/HammingParity.h"

void ECC_Hamming_3BYTE(const uint8_t* data, uint8_t* ecc, uint8_t word_bytes) {
  // Big-endian 16-bit words give bit j of byte k the address 8 (k XOR 1) + j.
  const HammingParities p = word_bytes == 2 ? HammingWordsParities(data, 256, true) : HammingBytesParities(data, 512);
  uint32_t high = 0;
  uint32_t low = 0;
  for (uint32_t m = 0; m < 12; ++m) {
    high |= p.SetSideGet(m) << m;
    low |= p.ClearSideGet(m) << m;
  }
  ecc[0] = static_cast<uint8_t>(low);
  ecc[1] = static_cast<uint8_t>(high);
  ecc[2] = static_cast<uint8_t>((low >> 8 & 0x0Fu) | (high >> 8 & 0x0Fu) << 4);
}
