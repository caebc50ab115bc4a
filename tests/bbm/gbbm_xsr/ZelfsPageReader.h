// A reader of the Zelfs map page written from its layout: the magic, the
// 8-byte header, 4-byte entries from byte 12, the zero field and the
// checksum (the sum of the 127 little-endian words before it).
#pragma once

#include <cstdint>
#include <vector>

namespace zelfsread {

inline uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

struct MapPage {
  bool magic = false;
  uint32_t header[2] = {};        // bytes 4..7 and 8..11
  std::vector<uint32_t> entries;  // the `count` entries asked for
  bool noneAfter = false;         // FF FF FF FF from the entry after them up to byte 491
  bool zeros = false;             // zero from max(492, after the entries) up to byte 507
  bool checksumOk = false;
};

// The page's first `count` entries (up to 122, the last two in the field
// after byte 491 when there are more than 120).
inline MapPage MapPageRead(const uint8_t* p, uint32_t count) {
  MapPage m;
  m.magic = p[0] == 0x0E && p[1] == 0xC7 && p[2] == 0xB3 && p[3] == 0x5D;
  m.header[0] = Le32(p + 4);
  m.header[1] = Le32(p + 8);
  for (uint32_t j = 0; j < count; ++j) m.entries.push_back(Le32(p + 12 + 4 * j));
  m.noneAfter = true;
  for (uint32_t j = count; j < 120; ++j) m.noneAfter = m.noneAfter && Le32(p + 12 + 4 * j) == 0xFFFFFFFFu;
  m.zeros = true;
  for (uint32_t at = count > 120 ? 12 + 4 * count : 492; at < 508; ++at) m.zeros = m.zeros && p[at] == 0;
  uint32_t sum = 0;
  for (uint32_t at = 0; at < 508; at += 4) sum += Le32(p + at);
  m.checksumOk = sum == Le32(p + 508);
  return m;
}

}  // namespace zelfsread
