/*
 * Builds the 3-byte Hamming code of a 512-byte sector in several stored forms. SectorParities
 * packs the engine's parities uninverted, and the public routines then complement, extend or
 * reorder them. EccGen3 and make_ecc_512 share ecc_gen, so a call to either replaces the code left
 * by the other.
 */
#include "bbm/ecc/Hamming3Byte512.h"

#include "bbm/ecc/HammingParity.h"

uint8_t ecc_gen[3];

namespace {

constexpr uint32_t kSectorBytes = 512;

// Three bytes of parities, not inverted. Pair k: bit 1 = LP(2k+1) (index
// bit k set, address bit 3 + k), bit 0 = LP(2k).
void SectorParities(const uint8_t* d, uint8_t code[3]) {
  const HammingParities h = HammingBytesParities(d, kSectorBytes);
  auto pair = [&](uint32_t k) -> uint32_t { return h.SetSideGet(3 + k) << 1 | h.ClearSideGet(3 + k); };
  code[0] = static_cast<uint8_t>(pair(0) | pair(1) << 2 | pair(2) << 4 | pair(3) << 6);
  code[1] = static_cast<uint8_t>(pair(4) | pair(5) << 2 | pair(6) << 4 | pair(7) << 6);
  code[2] = static_cast<uint8_t>(pair(8) | h.ClearSideGet(0) << 2 | h.SetSideGet(0) << 3 | h.ClearSideGet(1) << 4 |
                                 h.SetSideGet(1) << 5 | h.ClearSideGet(2) << 6 | h.SetSideGet(2) << 7);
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

void EccGen3WithParity(const uint8_t* data, uint8_t* out) {
  // SectorParities does not hand back the overall parity, so the engine also runs here to get
  // h.total.
  const HammingParities h = HammingBytesParities(data, kSectorBytes);
  SectorParities(data, out);
  for (int i = 0; i < 3; ++i) out[i] = static_cast<uint8_t>(~out[i]);
  out[3] = h.total ? 0xA0 : 0xF0;
}

void make_ecc_512(uint8_t* data) {
  SectorParities(data, ecc_gen);
  const uint8_t b = ecc_gen[0];
  // Exchanges the two bits inside each of the low pairs and keeps the high nibble: 0x06 becomes
  // 0x09.
  ecc_gen[0] = static_cast<uint8_t>((b & 0xF0) | (b & 0x08) >> 1 | (b & 0x04) << 1 | (b & 0x02) >> 1 | (b & 0x01) << 1);
}
