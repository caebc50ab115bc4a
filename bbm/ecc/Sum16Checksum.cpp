#include "bbm/ecc/Sum16Checksum.h"

#include "platform/byteorder.h"

void MtkSpareChecksumSet(uint8_t* spare, uint32_t bytes) {
  if (bytes < 2) return;
  const uint32_t words = bytes / 2 - 1;
  uint32_t sum = 0;
  for (uint32_t j = 0; j < words; ++j) sum += LoadLE16(spare + 2 * j);
  StoreLE16(spare + bytes - 2, static_cast<uint16_t>(sum));
}
