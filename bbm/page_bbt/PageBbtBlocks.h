// What the page-level table schemes share about where their tables sit and
// how a table page carries the long BCH code.
//
// Table blocks: the main copy in the socket's highest good block, the
// second copy in the next good block below it. Logical block D - 1 names
// the main copy, D - 2 the second (D = device blocks); the walk from the
// top skips every listed bad block on the way down.
//
// Long-BCH page: the 2048 bytes built for a 2112-byte page become data
// 0..1023, its 32 parity bytes, data 1024..2047, its 32 parity bytes.
#pragma once

#include <cstdint>

#include "bbm/framework/BadBlockMgr.h"

constexpr uint32_t PAGE_BBT_NO_BLOCK = 0xFFFFFFFFu;
constexpr uint32_t LONG_BCH_PAGE_BYTES = 2112;

// The physical block of table copy `logical` (D - 1 or D - 2, or lower for
// further copies): the (D - logical)th good block counted down from D - 1.
// PAGE_BBT_NO_BLOCK when the socket has no such block.
uint32_t TableBlockTopDown(const BadBlockMgr::BadBlkTable* list, uint32_t listed, uint32_t logical,
                           uint32_t dev_blocks);

// Rearranges page[0..2111] in place: bytes 0..1023 stay, their parity at
// 1024..1055, bytes 1024..2047 move to 1056..2079, their parity at
// 2080..2111.
void LongBchPageCode(uint8_t* page);

// Byte j of the map that LongBchPageCode spread over a coded page: bytes
// 0..1023 in place, the rest behind the first parity block.
inline uint32_t LongBchPageMapOffset(uint32_t j) { return j < 1024 ? j : j + 32; }
