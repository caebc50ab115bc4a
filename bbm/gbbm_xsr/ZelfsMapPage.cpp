#include "bbm/gbbm_xsr/ZelfsMapPage.h"

#include <cstring>

#include "bbm/ecc/WordSum.h"
#include "platform/byteorder.h"

namespace {
const uint8_t kMagic[4] = {0x0E, 0xC7, 0xB3, 0x5D};
}

void ZelfsMapPage::Write(uint8_t* page, const uint8_t* header, const uint32_t* entries, uint32_t count) {
  if (count > ENTRIES_MAX) count = ENTRIES_MAX;
  std::memcpy(page, kMagic, sizeof kMagic);
  std::memcpy(page + 4, header, 8);
  for (uint32_t j = 0; j < ENTRIES || j < count; ++j)
    StoreLE32(page + ENTRY_AT + 4 * j, j < count ? entries[j] : ENTRY_NONE);
  const uint32_t zeros = count > ENTRIES ? ENTRY_AT + 4 * count : ZERO_AT;
  std::memset(page + zeros, 0, CHECKSUM_AT - zeros);
  StoreLE32(page + CHECKSUM_AT, ZelfsMapChecksum(page));
}
