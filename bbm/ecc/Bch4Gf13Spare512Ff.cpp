/*
 * Computes sector parity from the main bytes plus constant filler, and applies that to a page
 * sector by sector. Each sector is first copied into a local buffer, so a short last one is padded
 * without reading past the main area.
 */
#include "bbm/ecc/Bch4Gf13Spare512Ff.h"

#include <cstring>

#include "bbm/ecc/BinaryBch.h"

namespace {

constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kSpareSlot = 16;
constexpr uint32_t kParityAt = 9;
constexpr uint32_t kParityBytes = 7;
constexpr uint32_t kFillBytes = 9;
// 521 bytes are 4168 bits; these 4 and the 52 parity bits bring the total to 4224.
constexpr uint32_t kZeroBits = 4;

const BinaryBch& Code() {
  static const uint16_t kTerms[] = {52, 50, 46, 44, 41, 37, 36, 30, 25, 24, 23, 21,
                                    19, 17, 16, 15, 10, 9,  7,  5,  3,  1,  0};
  static const BinaryBch code(BinaryBch::FromTerms(kTerms, sizeof kTerms / sizeof kTerms[0]));
  return code;
}

// The 52 bits as a 56-bit big-endian number: four zero bits lead.
constexpr BinaryBch::Form kForm = {false, false, 4, 0, 0, BinaryBch::BYTES_MSB_FIRST};

}  // namespace

void Bcm4Bch13SectorParity(const uint8_t* sector, uint8_t* parity) {
  static const uint8_t kFill[kFillBytes] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const BinaryBch& code = Code();
  BinaryBch::Register r;
  BinaryBch::Clear(r);
  code.Update(r, sector, kSectorBytes, BinaryBch::BYTES_MSB_FIRST);
  code.Update(r, kFill, kFillBytes, BinaryBch::BYTES_MSB_FIRST);
  // The zeros belong to the message, so they are fed after the filler and before the remainder is
  // stored.
  code.ZerosFeed(r, kZeroBits);
  code.Store(r, parity, kParityBytes, kForm);
}

void Bcm4Bch13PageSpareSet(const uint8_t* main, uint32_t main_bytes, uint8_t* spare, uint32_t spare_bytes) {
  const uint32_t sectors = (main_bytes + kSectorBytes - 1) / kSectorBytes;
  uint8_t sector[kSectorBytes];
  for (uint32_t i = 0; i < sectors; ++i) {
    // With 64 spare bytes, i = 3 still fits (4 x 16 = 64) and i = 4 would end the loop.
    if (static_cast<uint64_t>(i + 1) * kSpareSlot > spare_bytes) return;
    const uint32_t at = i * kSectorBytes;
    const uint32_t have = main_bytes - at < kSectorBytes ? main_bytes - at : kSectorBytes;
    std::memset(sector, 0xFF, sizeof sector);
    std::memcpy(sector, main + at, have);
    Bcm4Bch13SectorParity(sector, spare + i * kSpareSlot + kParityAt);
  }
}
