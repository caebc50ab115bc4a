#include "bbm/framework/SpecialBBMarkTable.h"

#include "bbm/framework/SpecialBBMarkParams.h"

namespace {

const char kWidthText[] = "device data width specified niether 16 nor 8!?";
const char kOffsetText[] = "Invalid setting for \"BB Marker Offset\"";
const char kNoMemoryText[] = "No enough memory for the special bad block mark table";

}  // namespace

uint16_t* SpecialBBMarkTableTake(FlashProgAPI* api, uint32_t entries) {
  auto* table = static_cast<uint16_t*>(api->MemAlloc(entries * sizeof(uint16_t)));
  if (!table) {
    api->ExceptionThrow(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
    return nullptr;
  }
  for (uint32_t i = 0; i + 1 < entries; ++i) table[i] = BBMK_SKIP;
  table[entries - 1] = BBMK_END;
  return table;
}

namespace {

// The marker offset's entry, refused when it would overwrite the end code
// or lie past the table (an all-ones offset must not wrap to entry 0).
bool OffsetEntrySet(FlashProgAPI* api, uint16_t* table, uint32_t entries, uint32_t offset, uint16_t code) {
  if (entries == 0 || offset >= entries - 1) {
    api->MemFree(table);
    api->ExceptionThrow(ERR_ALG, __LINE__, __FILE__, kOffsetText);
    return false;
  }
  table[offset] = code;
  return true;
}

}  // namespace

bool SpecialBBMarkWidthCheck(FlashProgAPI* api, uint32_t word_size) {
  if (word_size == 1 || word_size == 2) return true;
  api->ExceptionThrow(ERR_ALG, __LINE__, __FILE__, kWidthText);
  return false;
}

uint16_t SpecialBBMarkCompareMask(uint16_t code) {
  if (code == BBMK_LOW_ALL || code == BBMK_LOW_ANY) return 0xFF00;
  if (code == BBMK_HIGH_ALL || code == BBMK_HIGH_ANY) return 0x00FF;
  return 0x0000;
}

uint16_t* SpecialBBMarkTableSkipBuild(FlashProgAPI* api, uint32_t word_size, uint32_t offset, uint32_t masks) {
  if (!SpecialBBMarkWidthCheck(api, word_size)) return nullptr;
  uint16_t* table = SpecialBBMarkTableTake(api, kSkipBBMarkTableEntries);
  if (!table) return nullptr;
  uint16_t code = BBMK_LOW_ALL;
  if (word_size == 2) {
    static const uint16_t kByMasks[3] = {BBMK_WORD_ALL, BBMK_LOW_ALL, BBMK_HIGH_ALL};
    if (masks > 2) return table;  // only the end code
    code = kByMasks[masks];
  }
  table[0] = code;
  table[5] = code;
  if (!OffsetEntrySet(api, table, kSkipBBMarkTableEntries, offset, code)) return nullptr;
  return table;
}

SpecialBBMarkSettings SpecialBBMarkSettingsGet(FlashProgAPI* api) {
  SpecialBBMarkSettings s = {0, 0, 0};
  api->SFValueGet(kSpecialBBMarkValidParam, &s.valid);
  api->SFValueGet(kBBMarkerOffsetParam, &s.offset);
  api->SFValueGet(kBBMarkMasksParam, &s.masks);
  return s;
}

void SpecialBBMarkPageSizeCheck(FlashProgAPI* api, uint32_t page_size, uint32_t word_size) {
  const uint32_t bytes = page_size * word_size;
  if (bytes != 512 && bytes != 2048 && bytes != 4096 && bytes != 8192)
    api->ExceptionThrow(ERR_ALG, __LINE__, __FILE__, "Page Size is not supported");
}

uint16_t* SpecialBBMarkTableMPFBuild(FlashProgAPI* api, uint32_t page_size, uint32_t spare_sz, uint32_t word_size,
                                     const SpecialBBMarkSettings& settings) {
  return SpecialBBMarkTableMPFBuildSized(api, page_size, spare_sz * word_size, word_size, settings);
}

uint16_t* SpecialBBMarkTableMPFBuildSized(FlashProgAPI* api, uint32_t page_size, uint32_t entries,
                                          uint32_t word_size, const SpecialBBMarkSettings& settings) {
  if (!SpecialBBMarkWidthCheck(api, word_size)) return nullptr;
  if (entries < 2) {
    api->ExceptionThrow(ERR_ALG, __LINE__, __FILE__, "Page Size is not supported");
    return nullptr;
  }
  uint16_t* table = SpecialBBMarkTableTake(api, entries);
  if (!table) return nullptr;
  // A small page carries a second mark in entry 5.
  const bool smallPage = page_size == (word_size == 1 ? 512u : 256u);
  const bool second = smallPage && 5 + 1 < entries;
  if (word_size == 1) {
    table[0] = BBMK_LOW_ALL;
    if (second) table[5] = BBMK_LOW_ALL;
    if (settings.valid && !OffsetEntrySet(api, table, entries, settings.offset, BBMK_LOW_ALL)) return nullptr;
    return table;
  }
  table[0] = BBMK_WORD_ALL;
  if (second) table[5] = BBMK_WORD_ALL;
  if (!settings.valid) return table;
  if (!OffsetEntrySet(api, table, entries, settings.offset, BBMK_WORD_ALL)) return nullptr;
  if (settings.masks == 1 || settings.masks == 2) {
    const uint16_t code = settings.masks == 1 ? BBMK_LOW_ALL : BBMK_HIGH_ALL;
    table[0] = code;
    table[settings.offset] = code;
    if (second) table[5] = code;
  }
  return table;
}
