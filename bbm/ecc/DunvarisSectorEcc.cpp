/*
 * Packs two address parity values of a 512-byte sector into one word and keeps only the low byte
 * of its CRC.
 */
#include "bbm/ecc/DunvarisSectorEcc.h"

#include "bbm/ecc/AddressParity.h"
#include "bbm/ecc/Crc16Mcrf4xx.h"

void GenerateECCandCRC_512(const uint8_t* data, uint32_t* ecc, uint8_t* crc) {
  uint32_t high = 0;
  uint32_t low = 0;
  AddressParities(data, 512, 0, &high, &low);
  *ecc = low << 16 | high;
  *crc = static_cast<uint8_t>(Crc16Mcrf4xx(data, 512));
}
