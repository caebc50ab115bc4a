#include "bbm/rba/NrRelocationTable.h"

#include <cstring>

#include "platform/byteorder.h"
#include "platform/ose.h"

const NrRelocationTable::ReserveTexts NrRelocationTable::MON_RESERVE = {
    "MON: Number of Reserved blocks", "Missed Special Feature 'MON: Number of Reserved blocks'",
    "the value of 'MON: Number of Reserved blocks' is over range!"};
const NrRelocationTable::ReserveTexts NrRelocationTable::RBA_RESERVE = {
    "RBA area: Number of blocks", "Missed Special Feature 'RBA area: Number of blocks'",
    "the value of 'RBA area: Number of blocks' is over range!"};

uint32_t NrRelocationTable::ReservedCountRead(FlashProgAPI* api, const ReserveTexts& texts, uint32_t dev_blocks,
                                              uint32_t main_bytes, const char* file, uint16_t line) {
  uint32_t reserved = 0;
  if (!api->SFValueGet(texts.name, &reserved)) api->ExceptionThrow(ERR_ALG, line, file, texts.missing);
  if (reserved > dev_blocks) api->ExceptionThrow(ERR_ALG, line, file, texts.over);
  if (TableBytesGet(reserved) >= main_bytes)
    api->ExceptionThrow(ERR_ALG, line, file, "No Enough space for the BB table\n");
  dbgprintf("Number of Reserved blocks=#%d\n", static_cast<int>(reserved));
  return reserved;
}

uint64_t NrRelocationTable::TableBytesGet(uint32_t reserved) { return 4 + 4 * static_cast<uint64_t>(reserved); }

void NrRelocationTable::ReplaceBlocksAssign(const BadBlockMgr::BadBlkTable* list, uint32_t n, uint32_t reserve_end,
                                            uint32_t* replace) {
  for (uint32_t j = 0; j < n; ++j) {
    int64_t rank = 0;
    for (uint32_t k = 0; k < n; ++k)
      if (list[k].bad_blk <= list[j].bad_blk) ++rank;
    // Signed: with fewer good blocks below the end than ranks the walk
    // goes below block 0 instead of wrapping round. The sequence only
    // falls, by at most n, so it ends.
    int64_t r = static_cast<int64_t>(reserve_end) - rank;
    for (;;) {
      int64_t q = 0;
      for (uint32_t k = 0; k < n; ++k)
        if (r <= static_cast<int64_t>(list[k].bad_blk) && list[k].bad_blk < reserve_end) ++q;
      const int64_t next = static_cast<int64_t>(reserve_end) - rank - q;
      if (next == r) break;
      r = next;
    }
    replace[j] = r < 0 ? REPLACE_NONE : static_cast<uint32_t>(r);
  }
}

void NrRelocationTable::ReplaceBlocksAssignUp(const BadBlockMgr::BadBlkTable* list, uint32_t n, uint32_t start,
                                              uint32_t* replace) {
  for (uint32_t j = 0; j < n; ++j) {
    uint64_t rank = 0;
    for (uint32_t k = 0; k < n; ++k)
      if (list[k].bad_blk <= list[j].bad_blk) ++rank;
    // In 64 bits: a start near the top must not wrap. The sequence only
    // rises, by at most n, so it ends.
    uint64_t r = start + rank - 1;
    for (;;) {
      uint64_t q = 0;
      for (uint32_t k = 0; k < n; ++k)
        if (start <= list[k].bad_blk && list[k].bad_blk <= r) ++q;
      const uint64_t next = start + rank - 1 + q;
      if (next == r) break;
      r = next;
    }
    replace[j] = r > UINT32_MAX - 1 ? REPLACE_NONE : static_cast<uint32_t>(r);
  }
}

namespace {
void Word16Store(uint8_t* p, uint32_t value, uint32_t word_size) {
  if (word_size == 2)
    StoreBE16(p, static_cast<uint16_t>(value));
  else
    StoreLE16(p, static_cast<uint16_t>(value));
}
}  // namespace

bool NrRelocationTable::TablePageBuild(uint8_t* page, uint32_t page_bytes, const BadBlockMgr::BadBlkTable* list,
                                       uint32_t n, const uint32_t* replace, uint32_t reserved, uint32_t reserve_end,
                                       uint32_t word_size) {
  std::memset(page, 0xFF, page_bytes);
  if (word_size != 1 && word_size != 2) return false;
  if (TableBytesGet(n) > page_bytes) return false;
  Word16Store(page, SIGNATURE, word_size);
  Word16Store(page + 2, n, word_size);
  const uint32_t reserveStart = reserve_end - reserved;
  for (uint32_t j = 0; j < n; ++j) {
    uint8_t* e = page + 4 + 4 * j;
    Word16Store(e, list[j].bad_blk, word_size);
    // Below the reserved area (compared without wrapping when R > E).
    const bool inReserve = reserved > reserve_end || list[j].bad_blk >= reserveStart;
    Word16Store(e + 2, inReserve ? NO_REPLACEMENT : replace[j], word_size);
  }
  return true;
}
