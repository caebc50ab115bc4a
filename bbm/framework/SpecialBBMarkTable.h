// Special bad-block-mark code tables: one 16-bit code per bus word of the
// spare area, read in order from spare word 0 and ended by BBMK_END. A
// scheme whose target marks bad blocks in more than one spare word returns
// such a table from GetSpecialBBmark; the algorithm judges the marks on the
// devices and in image pages by it.
//
// The builders take the table's memory from the host; it is returned with
// the host's MemFree. They raise 553 for a bus width other than 8 or 16
// bits, for a marker offset that does not lie inside the table, and when
// the host has no memory for the table.
#pragma once

#include <cstdint>

#include "SW/SRC/include/ProgAPI.h"

enum SpecialBBMarkCode : uint16_t {
  BBMK_SKIP = 0,       // read and ignored (so is any code not listed)
  BBMK_WORD_ALL = 1,   // whole word; combined by AND
  BBMK_WORD_ANY = 2,   // whole word; combined by OR
  BBMK_LOW_ALL = 3,    // low byte; AND
  BBMK_LOW_ANY = 4,    // low byte; OR
  BBMK_HIGH_ALL = 5,   // high byte; AND
  BBMK_HIGH_ANY = 6,   // high byte; OR
  BBMK_END = 15,       // end of the table
};

// Codes 1 to 6 compare a word or a byte of it; the rest are read and ignored.
inline bool SpecialBBMarkIsCompare(uint16_t code) { return code >= BBMK_WORD_ALL && code <= BBMK_HIGH_ANY; }
// AND codes are odd; the end code counts as one.
inline bool SpecialBBMarkIsAnd(uint16_t code) { return (code & 1) != 0; }
// Gang compare mask of a code: set bits are not compared.
uint16_t SpecialBBMarkCompareMask(uint16_t code);

// A table of `entries` (at least 1) codes from the host's memory, all
// BBMK_SKIP but the last, BBMK_END; raises 553 when the host has none.
uint16_t* SpecialBBMarkTableTake(FlashProgAPI* api, uint32_t entries);
// False after raising 553 for a bus width other than 1 or 2 bytes.
bool SpecialBBMarkWidthCheck(FlashProgAPI* api, uint32_t word_size);

// The table of the skip scheme with special marks: 32 entries, entries 0, 5
// and the marker offset carry the mark (a low byte on an 8-bit bus; on a
// 16-bit bus the whole word, the low or the high byte for masks 0, 1 or 2,
// and nothing for any other masks value).
constexpr uint32_t kSkipBBMarkTableEntries = 32;
uint16_t* SpecialBBMarkTableSkipBuild(FlashProgAPI* api, uint32_t word_size, uint32_t offset, uint32_t masks);

// The job's special-mark settings as the multi-partition schemes read them,
// each 0 when absent.
struct SpecialBBMarkSettings {
  uint32_t valid;   // "Special BB Mark Valid"
  uint32_t offset;  // "Bad Block Marker Offset"
  uint32_t masks;   // "Bad Block Mark Masks"
};
SpecialBBMarkSettings SpecialBBMarkSettingsGet(FlashProgAPI* api);

// Main-area sizes the multi-partition table knows: 512, 2048, 4096 or 8192
// bytes; any other raises 553 "Page Size is not supported".
void SpecialBBMarkPageSizeCheck(FlashProgAPI* api, uint32_t page_size, uint32_t word_size);

// The table of the multi-partition schemes: one entry per spare-area byte
// (spare_sz x word_size), the last one the end code; entry 0 carries the
// mark, entry 5 too on a small page, and the marker offset when valid.
uint16_t* SpecialBBMarkTableMPFBuild(FlashProgAPI* api, uint32_t page_size, uint32_t spare_sz, uint32_t word_size,
                                     const SpecialBBMarkSettings& settings);
// The same codes in a table of `entries` entries whatever the spare size.
uint16_t* SpecialBBMarkTableMPFBuildSized(FlashProgAPI* api, uint32_t page_size, uint32_t entries,
                                          uint32_t word_size, const SpecialBBMarkSettings& settings);
