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

// Schemes that build each socket's two table blocks whole in the host's
// work space keep socket s's at 2 s blocks: the block of logical D - 1,
// then that of D - 2. Page `page` of socket s's block `mirror` (0 for
// D - 1, 1 for D - 2); NULL without a work space.
inline uint8_t* TableImagePageGet(uint8_t* work_space, uint32_t block_bytes, uint32_t page_bytes, int s,
                                  uint32_t mirror, uint32_t page) {
  if (!work_space) return nullptr;
  return work_space + (2ull * s + mirror) * block_bytes + static_cast<uint64_t>(page) * page_bytes;
}
// For a page of logical D - 1 or D - 2, each socket's page of its image in
// data[] and true; false (data untouched) for any other page.
bool TableImagesServe(uint8_t* work_space, uint32_t block_bytes, uint32_t page_bytes, uint32_t dev_blocks,
                      uint32_t pages_per_blk, uint32_t block, uint32_t page, uint8_t* data[4]);

// Whether every logical block below `logical_blocks` the job programs lands, on each active
// socket, on a block of the device no other programmed logical block
// takes. NULL when it does; else the fault's text: "Image blocks reach the
// bad block table blocks." for a block without a block, past the device or
// on a table block (logical D - 2 and D - 1 when `with_tables`), "Image
// blocks share a physical block." for two data blocks on one. With
// `zero_is_none` a map entry 0 for a logical block other than 0 means no
// block and nothing programmed.
const char* PageBbtMappingFault(FlashProgAPI* api, uint32_t* const maps[4], uint32_t dev_blocks,
                                uint32_t logical_blocks, bool with_tables, bool zero_is_none);

// Rearranges page[0..2111] in place: bytes 0..1023 stay, their parity at
// 1024..1055, bytes 1024..2047 move to 1056..2079, their parity at
// 2080..2111.
void LongBchPageCode(uint8_t* page);

// Byte j of the map that LongBchPageCode spread over a coded page: bytes
// 0..1023 in place, the rest behind the first parity block.
inline uint32_t LongBchPageMapOffset(uint32_t j) { return j < 1024 ? j : j + 32; }
