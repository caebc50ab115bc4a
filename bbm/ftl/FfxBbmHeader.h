// The bad-block-manager header of the FlashFX 3.3 and Tera pre-format
// schemes, written at the start of one header block per socket: 48 bytes of
// fields, then one 4-byte entry per reserve block counted down from the last
// block of the device. All fields little-endian:
//
//   0   "dBBM5.00"            24  first reserve block D - Rr
//   8   serial number         28  Rr
//   12  12                    32  1
//   16  pages per block       36  second header block, low 24 bits, then 0
//   18  page-size exponent    40  0
//   20  Rr (16 bits), 0       44  CRC-32 (IEEE 802.3) of the Hs bytes with
//                                 44..47 zero
//   44 + 4k, k = 1..Rr: block D - k: 0xFFFFFFFF unused, b & 0x0FFFFFFF when
//   it replaces (or is) bad block b, block | 0x10000000 for a header block.
//
// Hs = 48 + 4 Rr bytes; on a 16-bit bus the bytes of every pair are
// exchanged after the CRC is stored.
#pragma once

#include <cstdint>

#include "bbm/framework/BadBlockMgr.h"

class FfxBbmHeader {
 public:
  static constexpr uint32_t kFieldBytes = 48;
  static constexpr uint32_t kCrcOffset = 44;
  static constexpr uint32_t ENTRY_UNUSED = 0xFFFFFFFFu;
  static constexpr uint32_t ENTRY_HEADER_FLAG = 0x10000000u;
  static constexpr uint32_t ENTRY_BLOCK_MASK = 0x0FFFFFFFu;

  struct Params {
    uint32_t dev_blocks;   // D
    uint32_t reserve;      // Rr, the reserve the header describes
    uint32_t header_blk;   // H, the block the header is written to
    uint32_t header_next;  // Hn, the second header block
    uint32_t serial;
    uint32_t pages_per_blk;
    uint32_t main_bytes;  // M
  };

  static uint32_t SizeGet(uint32_t reserve) { return kFieldBytes + 4 * reserve; }
  // The smallest n >= 1 with 2^n >= main bytes.
  static uint8_t PageSizeExponentGet(uint32_t main_bytes);

  // Writes the SizeGet(p.reserve) bytes of the header into `out` in the
  // stream order (before any bus-width exchange): one entry per listed bad
  // block (its replacement in aux_word) in list order, then H, then Hn;
  // a later entry in the same slot replaces an earlier one, a block outside
  // the reserve has no slot.
  static void Build(uint8_t* out, const Params& p, const BadBlockMgr::BadBlkTable* list, uint32_t listed);
};
