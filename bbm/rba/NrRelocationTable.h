// The relocation table a PXA3xx boot loader reads from the last page of
// block 0: each bad block of the socket paired with the block of the
// reserved area that replaces it, as 16-bit little-endian device words.
//
//   bytes 0..1    'N' 'R' (0x524E)
//   bytes 2..3    entry count n
//   bytes 4+4j..  bad block j (low 16 bits), its replacement (0xFFFF for a
//                 bad block inside the reserved area)
//   up to 4+4R-1  0xFF
#pragma once

#include <cstdint>

#include "bbm/framework/BadBlockMgr.h"

class NrRelocationTable {
 public:
  // The job parameter that gives the reserved count R, and its error texts.
  struct ReserveTexts {
    const char* name;
    const char* missing;  // the parameter is not defined
    const char* over;     // R above the device's blocks
  };
  static const ReserveTexts MON_RESERVE;  // "MON: Number of Reserved blocks"
  static const ReserveTexts RBA_RESERVE;  // "RBA area: Number of blocks"
  static constexpr uint16_t SIGNATURE = 0x524E;
  static constexpr uint16_t NO_REPLACEMENT = 0xFFFF;
  // A replacement no device holds: there is no good block left below the
  // end of the reserved area for the entry.
  static constexpr uint32_t REPLACE_NONE = 0xFFFFFFFFu;

  // R from its job parameter: required, at most the device's blocks, and
  // with a table shorter than the main area ("No Enough space for the BB
  // table\n"); each fault raises 553 at the caller's file and line. Writes
  // the debug line of R.
  static uint32_t ReservedCountRead(FlashProgAPI* api, const ReserveTexts& texts, uint32_t dev_blocks,
                                    uint32_t main_bytes, const char* file, uint16_t line);

  // The bytes the table takes for a reserved area of `reserved` blocks.
  static uint64_t TableBytesGet(uint32_t reserved);

  // replace[j] = the block that takes the place of list[j]: its rank among
  // the listed blocks (counting itself) gives how many blocks down from
  // reserve_end - 1 it lies, bad blocks not counted.
  static void ReplaceBlocksAssign(const BadBlockMgr::BadBlkTable* list, uint32_t n, uint32_t reserve_end,
                                  uint32_t* replace);

  // replace[j] = the rank-th block counting up from `start` that is not in
  // the list (rank as above).
  static void ReplaceBlocksAssignUp(const BadBlockMgr::BadBlkTable* list, uint32_t n, uint32_t start,
                                    uint32_t* replace);

  // The whole page at page (page_bytes) 0xFF, then the table in the order a
  // bus of word_size bytes carries it (1: low byte first, 2: high byte
  // first, so the device holds the same little-endian words). False, and
  // only the 0xFF fill, for another word size.
  static bool TablePageBuild(uint8_t* page, uint32_t page_bytes, const BadBlockMgr::BadBlkTable* list, uint32_t n,
                             const uint32_t* replace, uint32_t reserved, uint32_t reserve_end, uint32_t word_size);
};
