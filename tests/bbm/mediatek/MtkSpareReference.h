// The MediaTek spare-area codes from their line parities, and the spare
// areas of built pages as the layouts place them, for checking pages without
// the scheme's own code writers: a control page (marker 0) and a pattern or
// mapping-table page (marker 1) whose four-sector page codes `sectors`
// sectors (the file-transfer schemes two, the QPD schemes four).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/byteorder.h"
#include "tests/bbm/shared/HammingReference.h"

namespace mtkref {

using Bytes = std::vector<uint8_t>;

// 512 bytes: P' then P, 12 bits each, little-endian, not inverted.
inline Bytes Code512(const uint8_t* d) {
  const hammingref::Parities p = hammingref::Plain(d, 512, 12);
  return {static_cast<uint8_t>(p.L), static_cast<uint8_t>(p.L >> 8), static_cast<uint8_t>(p.H),
          static_cast<uint8_t>(p.H >> 8)};
}
// 256 bytes: (NOT P' << 12 | NOT P) over 11 bits, big-endian in 3 bytes.
inline Bytes Code256(const uint8_t* d) {
  const hammingref::Parities p = hammingref::Plain(d, 256, 11);
  const uint32_t v = (~p.L & 0x7FF) << 12 | (~p.H & 0x7FF);
  return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}
// 8 bytes: NOT P', NOT P over 7 bits (the seventh covers all 64 bits).
inline Bytes Code8(const uint8_t* d) {
  const hammingref::Parities p = hammingref::Plain(d, 8, 7);
  return {static_cast<uint8_t>(~p.L & 0x7F), static_cast<uint8_t>(~p.H & 0x7F)};
}

inline void Put(Bytes& spare, size_t at, const Bytes& code) {
  for (size_t i = 0; i < code.size(); ++i) spare[at + i] = code[i];
}

// The spare of a four-sector page from `imageSpare` (64 bytes) and the
// page's main bytes, version 1 or 2.
// Control page: version 1 sector i's code at 44 + 4i and the 16-bit sum of
// the first 31 little-endian words in the last two; version 2 the two
// 256-byte codes at 16i + 8 and 16i + 11, no sum.
inline Bytes SpareControl(const Bytes& page, const Bytes& imageSpare, int version) {
  Bytes sp = imageSpare;
  for (int i = 0; i < 4; ++i) {
    const uint8_t* sector = page.data() + 512 * i;
    if (version == 2) {
      Put(sp, 16 * i + 8, Code256(sector));
      Put(sp, 16 * i + 11, Code256(sector + 256));
    } else {
      Put(sp, 44 + 4 * i, Code512(sector));
    }
  }
  if (version == 2) return sp;
  uint32_t sum = 0;
  for (int k = 0; k < 31; ++k) sum += LoadLE16(&sp[2 * k]);
  StoreLE16(&sp[62], static_cast<uint16_t>(sum));
  return sp;
}
// Marker page: sectors 0 .. sectors - 1; version 1 the code at 16i + 8 and,
// with `value`, *value at byte 4; version 2 the two 256-byte codes at
// 16i + 8 and 16i + 11 and the code of spare bytes 16i .. 16i + 7 at 16i + 14.
inline Bytes SpareMarked(const Bytes& page, const Bytes& imageSpare, int version, int sectors,
                         const uint32_t* value = nullptr) {
  Bytes sp = imageSpare;
  for (int i = 0; i < sectors; ++i) {
    const uint8_t* sector = page.data() + 512 * i;
    if (version == 2) {
      Put(sp, 16 * i + 8, Code256(sector));
      Put(sp, 16 * i + 11, Code256(sector + 256));
      Put(sp, 16 * i + 14, Code8(&sp[16 * i]));
    } else {
      Put(sp, 16 * i + 8, Code512(sector));
    }
  }
  if (version != 2 && value) StoreLE32(&sp[4], *value);
  return sp;
}

}  // namespace mtkref
