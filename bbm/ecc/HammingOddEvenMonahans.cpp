#include "bbm/ecc/HammingOddEvenMonahans.h"

namespace {
constexpr uint32_t kWords = 256;
constexpr int kAddrBits = 11;
constexpr uint32_t kSectorBytes = 512;
constexpr int kCodeBytes = 6;
}  // namespace

void ECC_Monahans_6BYTE(const uint8_t* sector, uint8_t* ecc, uint8_t word_size) {
  // xorAddr[h]: exclusive-or of the addresses of the set bits of half h;
  // total[h]: their parity. The set-bit parity of address bit i is bit i of
  // xorAddr, the clear-bit parity that exclusive-or total.
  uint32_t xorAddr[2] = {0, 0};
  uint32_t total[2] = {0, 0};
  for (uint32_t w = 0; w < kWords; ++w) {
    const uint32_t first = sector[2 * w];
    const uint32_t second = sector[2 * w + 1];
    const uint32_t word = word_size == 2 ? (first << 8 | second) : (second << 8 | first);
    for (uint32_t bit = 0; bit < 16; ++bit) {
      if (!(word >> bit & 1)) continue;
      const uint32_t h = bit & 1;
      xorAddr[h] ^= w << 3 | bit >> 1;
      total[h] ^= 1;
    }
  }
  uint64_t v = 0;
  for (int i = 0; i < kAddrBits; ++i)
    for (uint32_t h = 0; h < 2; ++h) {
      const uint64_t set = xorAddr[h] >> i & 1;
      const uint64_t clear = set ^ total[h];
      v |= clear << (2 * i + h);
      v |= set << (2 * kAddrBits + 2 * i + h);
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
