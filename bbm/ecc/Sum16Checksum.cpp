#include "bbm/ecc/Sum16Checksum.h"

#include "bbm/ecc/WordSum.h"
#include "platform/byteorder.h"

void MtkSpareChecksumSet(uint8_t* spare, uint32_t bytes) {
  if (bytes < 2) return;
  StoreLE16(spare + bytes - 2, static_cast<uint16_t>(WordSumLE(spare, bytes / 2 - 1, 2)));
}
