#include "bbm/ecc/Hamming3Byte512.h"

#include "bbm/ecc/BitParity.h"

uint8_t ecc_gen[3];

namespace {

constexpr uint32_t kSectorBytes = 512;

using bitparity::kByteParity;

// Three bytes of parities, not inverted. A byte of odd parity flips every
// line parity on its side of each index bit, so the exclusive-or of the
// indexes of those bytes gives the odd-side line parities and the total
// parity the even sides; the exclusive-or of all bytes gives the columns.
void SectorParities(const uint8_t* d, uint8_t code[3]) {
  uint32_t oddIndexes = 0;
  uint32_t total = 0;
  uint8_t columns = 0;
  for (uint32_t i = 0; i < kSectorBytes; ++i) {
    const uint8_t b = d[i];
    columns ^= b;
    if (kByteParity[b]) {
      oddIndexes ^= i;
      total ^= 1;
    }
  }
  // Pair k: bit 1 = LP(2k+1), bit 0 = LP(2k).
  auto pair = [&](int k) -> uint32_t {
    const uint32_t odd = (oddIndexes >> k) & 1u;
    return (odd << 1) | (odd ^ total);
  };
  code[0] = static_cast<uint8_t>(pair(0) | pair(1) << 2 | pair(2) << 4 | pair(3) << 6);
  code[1] = static_cast<uint8_t>(pair(4) | pair(5) << 2 | pair(6) << 4 | pair(7) << 6);
  const uint32_t cp0 = kByteParity[columns & 0x55], cp1 = kByteParity[columns & 0xAA];
  const uint32_t cp2 = kByteParity[columns & 0x33], cp3 = kByteParity[columns & 0xCC];
  const uint32_t cp4 = kByteParity[columns & 0x0F], cp5 = kByteParity[columns & 0xF0];
  code[2] = static_cast<uint8_t>(pair(8) | cp0 << 2 | cp1 << 3 | cp2 << 4 | cp3 << 5 | cp4 << 6 | cp5 << 7);
}

}  // namespace

void EccGen3(const uint8_t* data, bool invert) {
  SectorParities(data, ecc_gen);
  if (invert)
    for (uint8_t& b : ecc_gen) b = static_cast<uint8_t>(~b);
}

void EccGen_S(uint8_t* data, uint8_t* out) {
  SectorParities(data, out);
  for (int i = 0; i < 3; ++i) out[i] = static_cast<uint8_t>(~out[i]);
}

void make_ecc_512(uint8_t* data) {
  SectorParities(data, ecc_gen);
  const uint8_t b = ecc_gen[0];
  ecc_gen[0] = static_cast<uint8_t>((b & 0xF0) | (b & 0x08) >> 1 | (b & 0x04) << 1 | (b & 0x02) >> 1 | (b & 0x01) << 1);
}
