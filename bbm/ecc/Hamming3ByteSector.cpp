/*
 * Splits two 12-bit words from AddressParities over three code bytes.
 */
#include "bbm/ecc/Hamming3ByteSector.h"

#include "bbm/ecc/AddressParity.h"

void ECC_Hamming_3BYTE(const uint8_t* data, uint8_t* ecc, uint8_t word_bytes) {
  uint32_t high = 0;
  uint32_t low = 0;
  AddressParities(data, 512, word_bytes == 2 ? 1u : 0u, &high, &low);
  // With low 0xABC and high 0x123 the bytes are BC 23 1A.
  ecc[0] = static_cast<uint8_t>(low);
  ecc[1] = static_cast<uint8_t>(high);
  ecc[2] = static_cast<uint8_t>((low >> 8 & 0x0Fu) | (high >> 8 & 0x0Fu) << 4);
}
