/*
 * Joins the Hamming parities and a CRC byte of one sector.
 */
#include "bbm/ecc/HammingCrcDunvaris512.h"

#include "bbm/ecc/Crc.h"
#include "bbm/ecc/HammingParity.h"

void GenerateECCandCRC_512(const uint8_t* data, uint32_t* ecc, uint8_t* crc) {
  // Bytes are coded in the order passed, so any reversal of 4-byte groups is up to the caller.
  const HammingParities p = HammingBytesParities(data, 512);
  uint32_t high = 0;
  uint32_t low = 0;
  for (uint32_t m = 0; m < 12; ++m) {
    high |= p.SetSideGet(m) << m;
    low |= p.ClearSideGet(m) << m;
  }
  *ecc = low << 16 | high;
  *crc = static_cast<uint8_t>(Crc16Mcrf4xx(data, 512));
}
