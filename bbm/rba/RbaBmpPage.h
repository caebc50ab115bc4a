// The bad-block information page of the reserved-block-area schemes: a
// header and the (bad block, replacement) pairs of a socket, in one of three
// forms.
//
// Form A: 32-bit big-endian numbers, 0x00 fill.
//   0 signature, 4 bad-block count, 8 next reserved block (counting down),
//   12 + 8i pair i; the slots of the listed blocks without a pair 0.
// Form B: 16-bit little-endian numbers, 0xFF fill.
//   0 signature bytes 81 7E, 2 count (low 16 bits), 4 + 4i pair i; slots
//   without a pair FF FF FF FF. No next-block field.
// Form C: form A's fields as 32-bit little-endian numbers laid into the
//   512-byte data parts of an interleaved page (each data part followed by
//   its 16 spare bytes), the rest of each data part 0x00, the spare bytes
//   0xFF; the scheme adds the chunk codes.
// The spare area (forms A and B) is 0xFF; the scheme adds its codes.
#pragma once

#include <cstdint>

#include "bbm/framework/BadBlockMgr.h"

class RbaBmpPage {
 public:
  enum FORM_E : uint8_t { FORM_A, FORM_B, FORM_C };
  static constexpr uint32_t SIGNATURE_A = 0x8192A5A7u;
  static constexpr uint32_t SIGNATURE_C = 0x8192A5A6u;
  static constexpr uint16_t SIGNATURE_B = 0x817E;
  static constexpr uint32_t CHUNK_DATA = 512;
  static constexpr uint32_t CHUNK_SPARE = 16;
  static constexpr uint32_t CHUNK_BYTES = CHUNK_DATA + CHUNK_SPARE;

  struct Header {
    uint32_t dwSignature;
    uint32_t dwBadBlkCnt;
    uint32_t dwReDirectBlkIdx;
  };
  // The slots a page of `main_bytes` main bytes holds in the form.
  static uint32_t SlotsMaxGet(FORM_E form, uint32_t main_bytes);

  // The whole page (main_bytes + spare_bytes) in the form: the header, one
  // slot per list entry, the pairs {bad block, aux word} of the entries
  // below `pair_limit` packed from the first slot in list order, the other
  // slots unpaired, then the fill and a 0xFF spare area. Entries beyond
  // what the page holds are left out.
  static void Build(FORM_E form, uint8_t* page, uint32_t main_bytes, uint32_t spare_bytes, const Header& header,
                    const BadBlockMgr::BadBlkTable* list, uint32_t count, uint32_t pair_limit);

  // An interleaved page of whole chunks: `content` laid into the data parts
  // in order, the rest of each data part 0x00, every spare part 0xFF.
  static void InterleavedBuild(uint8_t* page, uint32_t chunks, const uint8_t* content, uint32_t length);
};
