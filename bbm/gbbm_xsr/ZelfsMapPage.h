// The Zelfs map page both Zelfs schemes write (512 bytes, little-endian):
//
//   0    4  magic 0E C7 B3 5D
//   4    8  header (the scheme's: a version byte, or a sequence number and
//           the page index)
//   12 + 4j entry j: the state of reserved block j of the page: FF FF FF 00
//           free, FC FF FF 00 map block, F9 FF FF 00 bad block, else the
//           24-bit number of the block whose data it holds and 00; FF FF FF
//           FF past the reserved area
//   492  16 zero
//   508   4 the sum, modulo 2^32, of the 127 words at bytes 0..507
//
// 120 entries fill bytes 12..491. A reserved area of 121 or 122 entries on
// one page keeps its last entries in bytes 492..499, the zero field
// shrinking behind them.
#pragma once

#include <cstdint>

class ZelfsMapPage {
 public:
  static constexpr uint32_t PAGE_BYTES = 512;
  static constexpr uint32_t ENTRIES = 120;
  static constexpr uint32_t ENTRIES_MAX = 122;  // all the page holds before its checksum and two zero words
  static constexpr uint32_t ENTRY_AT = 12;
  static constexpr uint32_t ZERO_AT = 492;
  static constexpr uint32_t CHECKSUM_AT = 508;

  // Entry values (the fourth byte 00).
  static constexpr uint32_t ENTRY_FREE = 0x00FFFFFFu;
  static constexpr uint32_t ENTRY_MAP = 0x00FFFFFCu;
  static constexpr uint32_t ENTRY_BAD = 0x00FFFFF9u;
  static constexpr uint32_t ENTRY_NONE = 0xFFFFFFFFu;

  // The page into page[0..511]: the magic, the 8-byte header, `count`
  // entries (at most ENTRIES_MAX), ENTRY_NONE up to ENTRIES, zeros up to the
  // checksum, the checksum.
  static void Write(uint8_t* page, const uint8_t* header, const uint32_t* entries, uint32_t count);
};
