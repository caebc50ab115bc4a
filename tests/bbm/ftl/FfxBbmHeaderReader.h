// The FlashFX 3.3 bad-block-manager header read back as the target's driver
// reads it: the fields at their offsets, the CRC checked by a bit-serial
// division over the header with its CRC field zeroed, and the reserve slots
// as (block, entry) pairs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ffxhdr {

inline uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
inline uint32_t Le16(const uint8_t* p) { return p[0] | p[1] << 8; }

inline uint32_t SerialCrc32(const std::vector<uint8_t>& d) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t byte : d) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

struct Header {
  bool signature = false, crc_ok = false;
  uint32_t serial = 0, fields = 0, pages = 0, exponent = 0, reserve16 = 0, first = 0, reserve = 0, one = 0,
           next = 0, zero = 0;
  std::map<uint32_t, uint32_t> slots;  // block D - k -> entry, unused slots left out
};

// `page` holds the header from byte 0 (stream order); D = device blocks.
inline Header Read(const std::vector<uint8_t>& page, uint32_t devBlocks) {
  Header h;
  const uint8_t* p = page.data();
  h.signature = std::string(p, p + 8) == "dBBM5.00";
  h.serial = Le32(p + 8);
  h.fields = Le32(p + 12);
  h.pages = Le16(p + 16);
  h.exponent = p[18] | p[19] << 8;
  h.reserve16 = Le32(p + 20);
  h.first = Le32(p + 24);
  h.reserve = Le32(p + 28);
  h.one = Le32(p + 32);
  h.next = Le32(p + 36);
  h.zero = Le32(p + 40);
  const size_t size = 48 + 4 * static_cast<size_t>(h.reserve);
  if (size > page.size()) return h;
  std::vector<uint8_t> body(page.begin(), page.begin() + static_cast<long>(size));
  for (int i = 44; i < 48; ++i) body[i] = 0;
  h.crc_ok = SerialCrc32(body) == Le32(p + 44);
  for (uint32_t k = 1; k <= h.reserve; ++k) {
    const uint32_t e = Le32(p + 44 + 4 * k);
    if (e != 0xFFFFFFFFu) h.slots[devBlocks - k] = e;
  }
  return h;
}

}  // namespace ffxhdr
