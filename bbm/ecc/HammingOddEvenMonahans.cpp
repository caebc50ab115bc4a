#include "bbm/ecc/HammingOddEvenMonahans.h"

#include "bbm/ecc/HammingParity.h"

namespace {
constexpr uint32_t kWords = 256;
constexpr int kAddrBits = 11;
constexpr uint32_t kSectorBytes = 512;
constexpr int kCodeBytes = 6;
}  // namespace

void ECC_Monahans_6BYTE(const uint8_t* sector, uint8_t* ecc, uint8_t word_size) {
  // Half h holds the bits 2k + h of each word; its bit address (word << 3 |
  // k) is the word's bit address shifted down by one.
  uint64_t v = 0;
  for (uint32_t h = 0; h < 2; ++h) {
    const HammingParities p = HammingWordsParities(sector, kWords, word_size == 2, h ? 0xAAAA : 0x5555);
    for (int i = 0; i < kAddrBits; ++i) {
      v |= static_cast<uint64_t>(p.ClearSideGet(i + 1)) << (2 * i + h);
      v |= static_cast<uint64_t>(p.SetSideGet(i + 1)) << (2 * kAddrBits + 2 * i + h);
    }
  }
  for (int k = 0; k < kCodeBytes; ++k) ecc[k] = static_cast<uint8_t>(v >> (8 * k));
}

void MonahansEccPlace(uint8_t* page, uint32_t main_bytes, uint32_t spare_offset, uint8_t word_size) {
  for (uint32_t k = 0; k < main_bytes / kSectorBytes; ++k) {
    uint8_t ecc[kCodeBytes];
    ECC_Monahans_6BYTE(page + kSectorBytes * k, ecc, word_size);
    uint8_t* dst = page + main_bytes + spare_offset + kCodeBytes * k;
    for (int b = 0; b < kCodeBytes; ++b) dst[b] = word_size == 2 ? ecc[b ^ 1] : ecc[b];
  }
}
