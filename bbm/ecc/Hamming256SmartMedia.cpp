#include "bbm/ecc/Hamming256SmartMedia.h"

#include "bbm/ecc/HammingParity.h"

namespace {

constexpr uint32_t kBlockBytes = 256;

// reg3 = the set sides of the index bits (the XOR of the indexes of the odd
// bytes), reg2 the clear sides; CP(2m) / CP(2m+1) the clear / set side of
// position bit m.
void CodeOf(const HammingParities& h, uint8_t* e1, uint8_t* e2, uint8_t* e3) {
  uint8_t reg3 = 0, reg2 = 0, c6 = 0;
  for (uint32_t k = 0; k < 8; ++k) {
    reg3 = static_cast<uint8_t>(reg3 | h.SetSideGet(3 + k) << k);
    reg2 = static_cast<uint8_t>(reg2 | h.ClearSideGet(3 + k) << k);
  }
  for (uint32_t m = 0; m < 3; ++m) c6 = static_cast<uint8_t>(c6 | h.ClearSideGet(m) << (2 * m) | h.SetSideGet(m) << (2 * m + 1));
  uint8_t first, second;
  trans_result(reg3, reg2, &first, &second);
  *e1 = static_cast<uint8_t>(~first);
  *e2 = static_cast<uint8_t>(~second);
  *e3 = static_cast<uint8_t>((~c6 & 0x3F) << 2 | 0x03);
}

}  // namespace

void trans_result(uint8_t reg3, uint8_t reg2, uint8_t* first, uint8_t* second) {
  uint8_t hi = 0, lo = 0;
  for (int k = 7; k >= 4; --k) {
    hi = static_cast<uint8_t>(hi << 2 | ((reg3 >> k) & 1) << 1 | ((reg2 >> k) & 1));
    lo = static_cast<uint8_t>(lo << 2 | ((reg3 >> (k - 4)) & 1) << 1 | ((reg2 >> (k - 4)) & 1));
  }
  *first = hi;
  *second = lo;
}

void SmartMediaEcc21(const uint8_t* data, uint8_t* e1, uint8_t* e2, uint8_t* e3) {
  CodeOf(HammingBytesParities(data, kBlockBytes), e1, e2, e3);
}

void SmartMediaEcc21Le32(const uint8_t* data, uint8_t* e1, uint8_t* e2, uint8_t* e3) {
  // Byte n at index n ^ 3: the XOR of the indexes of an odd number of odd
  // bytes moves by 3.
  HammingParities h = HammingBytesParities(data, kBlockBytes);
  if (h.total) h.odd_index_xor ^= 3;
  CodeOf(h, e1, e2, e3);
}

void ECC_Monahans_2_3BByte(const uint8_t* sector, uint8_t* e) {
  uint8_t half[256];
  for (uint32_t h = 0; h < 2; ++h) {
    for (uint32_t i = 0; i < 256; ++i) half[i] = sector[256 * h + (i ^ 1u)];
    SmartMediaEcc21(half, e + 3 * h, e + 3 * h + 1, e + 3 * h + 2);
  }
}
