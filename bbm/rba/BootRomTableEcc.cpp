#include "bbm/rba/BootRomTableEcc.h"

#include "bbm/ecc/Bch16Gf15BootRom.h"

namespace {
constexpr uint32_t kParityAt = 32;
constexpr uint32_t kParityBytes = 30;
}  // namespace

void BootRomTableEccPlace(uint8_t* page, const uint8_t* input, uint32_t main_bytes, uint32_t word_size) {
  uint8_t p[kParityBytes];
  CalBootRomEcc(input, p);
  uint8_t* spare = page + main_bytes + kParityAt;
  for (uint32_t i = 0; i < kParityBytes; ++i) spare[i] = p[kParityBytes - 1 - i];
  if (word_size != 2) return;
  for (uint32_t i = 0; i + 1 < kParityBytes; i += 2) {
    const uint8_t t = spare[i];
    spare[i] = spare[i + 1];
    spare[i + 1] = t;
  }
}
