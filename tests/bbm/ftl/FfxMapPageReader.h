// The FlashFX block-map page read back as the target's driver reads it:
// signature, the parity-protected counts (parity checked), the copy marker,
// the page-size code and the entries, each entry k describing block D-1-k.
#pragma once

#include <cstdint>
#include <vector>

namespace ffxmap {

inline uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
inline uint32_t Le16(const uint8_t* p) { return p[0] | p[1] << 8; }
inline bool OddParity(uint32_t v) { return __builtin_popcount(v) % 2 == 1; }

struct Page {
  bool signature = false, parity_ok = false, copies_agree = false;
  uint32_t data_blocks = 0;  // N with its parity bit taken off
  uint32_t block_size = 0;   // the 16-bit field as stored
  uint32_t copy = 0, page_code = 0;
  uint32_t reserve = 0;      // R without its parity bit
  std::vector<uint32_t> entries;
};

// `stream` is the page in the byte order of the stream (16-bit units
// already exchanged back on a 16-bit bus).
inline Page Read(const std::vector<uint8_t>& stream, uint32_t mainBytes) {
  const uint8_t sig[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
  const uint8_t* p = stream.data();
  Page pg;
  pg.signature = std::equal(sig, sig + 8, p);
  const uint32_t n = Le32(p + 8), bs = Le16(p + 12), r = Le16(p + 26);
  pg.copies_agree = n == Le32(p + 16) && bs == Le16(p + 20) && r == Le16(p + 28) && Le16(p + 24) == 0xFFFF &&
                    Le16(p + 30) == 0xFFFF;
  pg.parity_ok = OddParity(n) && OddParity(r);
  pg.data_blocks = n & 0x7FFFFFFF;
  pg.block_size = bs;
  pg.copy = Le16(p + 14);
  pg.page_code = Le16(p + 22);
  pg.reserve = r & 0x7FFF;
  for (uint32_t at = 32; at + 4 <= mainBytes; at += 4) pg.entries.push_back(Le32(p + at));
  return pg;
}

}  // namespace ffxmap
