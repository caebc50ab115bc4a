// The on-device bad-block table for targets that read a flash-based table
// instead of scanning the bad-block marks: two bits per block, a pattern
// and a version byte, a main copy and a mirror copy near the top of the
// chip. This fixes the format; each writer places the map, the record and
// its own ECC in its pages.
//
// Map: block 4j+k occupies bits 2k..2k+1 of byte j (bit 0 least
// significant); 11 = good, 00 = bad. ceil(blocks / 4) bytes; positions
// beyond the last block stay 11.
// Record (8 bytes): the pattern, "Bbt0" in the main copy and "1tbB" in the
// mirror, the version byte, then FF FF FF.
#pragma once

#include <cstdint>

#include "bbm/framework/BadBlockMgr.h"

class MtdStyleBbt {
 public:
  enum BBT_COPY_E : int {
    BBT_NONE = 0,    // no pattern recognised
    BBT_MAIN = 1,    // "Bbt0"
    BBT_MIRROR = 2,  // "1tbB"
  };

  static constexpr uint32_t BBT_RECORD_BYTES = 8;
  static constexpr uint32_t BBT_PATTERN_BYTES = 4;
  static constexpr uint8_t BBT_VERSION = 0x01;  // as this system writes it

  static const uint8_t m_main_pattern[BBT_PATTERN_BYTES];
  static const uint8_t m_mirror_pattern[BBT_PATTERN_BYTES];
  // ANDed into byte b / 4 to mark block b bad, by b mod 4.
  static const uint8_t m_clear_mask[4];

  // Map bytes for a device: ceil(blocks / 4).
  static uint32_t MapBytesGet(uint32_t dev_blocks);
  // Byte index and clear mask of a block.
  static void BlockPosGet(uint32_t block, uint32_t* byte_index, uint8_t* clear_mask);

  // Fills map_bytes bytes with 0xFF, then marks every listed block that is
  // below dev_blocks and whose byte lies within map_bytes. A writer whose
  // page carries fewer map bytes than the device needs passes its room.
  static void MapBuild(uint8_t* map, uint32_t map_bytes, uint32_t dev_blocks, const uint32_t* bad,
                       uint32_t count);
  static void MapBuild(uint8_t* map, uint32_t map_bytes, uint32_t dev_blocks, const BadBlockMgr::BadBlkTable* bad,
                       uint32_t count);
  // Marks one block bad; a block whose byte lies beyond map_bytes is left out.
  static void BlockBadSet(uint8_t* map, uint32_t map_bytes, uint32_t block);
  // Bad only when both bits are 0; the other three values read as good.
  static bool BlockBadGet(const uint8_t* map, uint32_t block);

  // The 8-byte record of a copy at rec (BBT_NONE writes nothing).
  static void RecordWrite(uint8_t* rec, BBT_COPY_E copy, uint8_t version = BBT_VERSION);
  // Which copy the four pattern bytes at rec announce; either is accepted.
  static BBT_COPY_E CopyRecognise(const uint8_t* rec);

  // For every block below dev_blocks that the map calls bad, sets bit
  // `socket` of info[block] (the one-byte-per-block bad-block info array).
  // The number of such blocks.
  static uint32_t BadInfoMerge(const uint8_t* map, uint32_t dev_blocks, uint8_t* info, int socket);

  // A whole table page: page_bytes of 0xFF, the map of the listed blocks
  // at byte 0 (map_bytes of room, at most the page), the record of `copy`
  // at record_offset when it fits the page. The writer's ECC comes after.
  static void PageBuild(uint8_t* page, uint32_t page_bytes, uint32_t map_bytes, uint32_t dev_blocks,
                        const uint32_t* bad, uint32_t count, uint32_t record_offset, BBT_COPY_E copy,
                        uint8_t version = BBT_VERSION);
  static void PageBuild(uint8_t* page, uint32_t page_bytes, uint32_t map_bytes, uint32_t dev_blocks,
                        const BadBlockMgr::BadBlkTable* bad, uint32_t count, uint32_t record_offset,
                        BBT_COPY_E copy, uint8_t version = BBT_VERSION);
};
