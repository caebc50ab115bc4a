// What the table-reading schemes share when they take a device's own
// bad-block table instead of its factory marks: the read words turned into
// the page's bytes, and the hand-over of the merged information.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "SW/SRC/include/ProgAPI.h"
#include "algorithm/LM_Phapi.h"

// The words the algorithm reads back from a page, one 16-bit value per bus
// word (an 8-bit device's byte in the low half), as the page's bytes: bits
// 16 the two bytes of each word, most significant first (the bus order);
// bits 8 the low byte of each word. False, nothing written, for any other
// width.
inline bool TableReadWordsToBytes(uint8_t* dst, const uint16_t* src, uint32_t count, uint32_t bits) {
  if (bits == 16) {
    for (uint32_t k = 0; k < count; ++k) {
      dst[2 * k] = static_cast<uint8_t>(src[k] >> 8);
      dst[2 * k + 1] = static_cast<uint8_t>(src[k]);
    }
    return true;
  }
  if (bits != 8) return false;
  for (uint32_t k = 0; k < count; ++k) dst[k] = static_cast<uint8_t>(src[k]);
  return true;
}

// Every active socket whose found[s] is 0 showed no table while others did:
// the line that line(s, text, size) formats and the socket's failure report
// (READ, 0x4242, 1), the host's answer not used. Then the merged
// information (one byte per block) into info.
template <class LineFn>
void TableMixedSocketsReport(FlashProgAPI* api, const uint32_t* found, const uint8_t* merged, uint32_t blocks,
                             uint8_t* info, LineFn line) {
  const uint16_t active = theLM_Phapi.ActiveDUTMaskGet();
  for (int s = 0; s < 4; ++s) {
    if (!(active >> s & 1) || found[s] != 0) continue;
    char text[100];
    line(s, text, sizeof text);
    api->EvtLogPost(text);
    api->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0x4242, 1);
  }
  std::memcpy(info, merged, blocks);
}

// The blocks a two-bit-per-block map (MtdStyleBbt: 00 = bad, the other
// three values good) of map_bytes bytes calls bad, below dev_blocks, into
// bit s of info[block]; a bad field on block `own` (the table's own block)
// goes to own_bad(own) instead.
template <class OwnFn>
void TableMapMerge(const uint8_t* map, uint32_t map_bytes, uint32_t dev_blocks, uint8_t* info, int s, uint32_t own,
                   OwnFn own_bad) {
  for (uint32_t j = 0; j < map_bytes && 4 * uint64_t{j} < dev_blocks; ++j) {
    if (map[j] == 0xFF) continue;
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t b = 4 * j + k;
      if (b >= dev_blocks || (map[j] >> (2 * k) & 3) != 0) continue;
      if (b == own)
        own_bad(b);
      else
        info[b] |= static_cast<uint8_t>(1u << s);
    }
  }
}

// A table that marks its own block bad, by debug level: 0 nothing; 1
// "BBmark found: ... Disabling Erase & Program for BBTABLE block." and
// `range_block` out of the erase and program ranges; 2 and more the
// "Enabling" line and the block put in. An `offset` of 0 or more adds
// " ofst:<hex>" (where the table page's map byte of the block lies beyond
// its place in the map) to the line.
inline void TableOwnBlockRange(FlashProgAPI* api, uint32_t debug, int dut, uint32_t block, int index,
                               uint32_t range_block, int offset = -1) {
  if (debug == 0) return;
  const uint32_t on = debug > 1 ? 1 : 0;
  char ofst[16] = "";
  if (offset >= 0) std::snprintf(ofst, sizeof ofst, " ofst:%x", static_cast<unsigned>(offset));
  char text[100];
  std::snprintf(text, sizeof text, "BBmark found: s:%d b:%d i:%d%s, %s Erase & Program for BBTABLE block.", dut,
                static_cast<int>(block), index, ofst, on ? "Enabling" : "Disabling");
  api->EvtLogPost(text);
  api->RangeUnitSelect(RANGE_ERASE, range_block, on);
  api->RangeUnitSelect(RANGE_PROGRAM, range_block, on);
  api->RangeUnitCommit();
}
