#include "bbm/ecc/HammingOddEvenYaffs.h"

#include <array>
#include <cstring>

#include "bbm/ecc/HammingParity.h"

namespace {

constexpr uint32_t kWords = 256;
constexpr int kCodeBytes = 6;

// The odd bits (7, 5, 3, 1) and the even bits (6, 4, 2, 0) of a byte, each
// packed into four bits.
constexpr std::array<uint8_t, 256> NibbleTableMake(int shift) {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    int n = 0;
    for (int k = 3; k >= 0; --k) n = n << 1 | ((b >> (2 * k + shift)) & 1);
    t[b] = static_cast<uint8_t>(n);
  }
  return t;
}
constexpr std::array<uint8_t, 256> kOddBits = NibbleTableMake(1);
constexpr std::array<uint8_t, 256> kEvenBits = NibbleTableMake(0);

// Spreads four bits b3..b0 to bits 7, 5, 3, 1.
constexpr uint8_t Spread(uint32_t nibble) {
  return static_cast<uint8_t>((nibble & 8) << 4 | (nibble & 4) << 3 | (nibble & 2) << 2 | (nibble & 1) << 1);
}

// One stream's six code nibbles, the first parity of each row in bit 3:
// LPk / LPk' the set / clear side of index bit k (address bit 3 + k), CPm /
// CPm' those of position bit m.
void StreamCode(const uint8_t* s, uint32_t nib[kCodeBytes]) {
  const HammingParities h = HammingBytesParities(s, kWords);
  auto lp = [&](uint32_t k) -> uint32_t { return h.SetSideGet(3 + k); };
  auto lpn = [&](uint32_t k) -> uint32_t { return h.ClearSideGet(3 + k); };
  const uint32_t cp0 = h.SetSideGet(0), cp0n = h.ClearSideGet(0);
  const uint32_t cp1 = h.SetSideGet(1), cp1n = h.ClearSideGet(1);
  const uint32_t cp2 = h.SetSideGet(2), cp2n = h.ClearSideGet(2);
  nib[0] = lpn(4) << 3 | lpn(3) << 2 | lpn(2) << 1 | lpn(1);
  nib[1] = lpn(0) << 3 | cp2n << 2 | cp1n << 1 | cp0n;
  nib[2] = lp(1) << 3 | lp(0) << 2 | cp2 << 1 | cp1;
  nib[3] = cp0 << 3 | lpn(7) << 2 | lpn(6) << 1 | lpn(5);
  nib[4] = lp(7) << 1 | lp(6);
  nib[5] = lp(5) << 3 | lp(4) << 2 | lp(3) << 1 | lp(2);
}

}  // namespace

int stream_split(uint16_t* data, uint8_t* odd, uint8_t* even) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
  for (uint32_t i = 0; i < kWords; ++i) {
    // Little-endian word: the second byte holds bits 15..8.
    const uint8_t lo = bytes[2 * i];
    const uint8_t hi = bytes[2 * i + 1];
    odd[i] = static_cast<uint8_t>(kOddBits[hi] << 4 | kOddBits[lo]);
    even[i] = static_cast<uint8_t>(kEvenBits[hi] << 4 | kEvenBits[lo]);
  }
  return 0;
}

void yaffs_ECCCalculate(const uint8_t* odd, const uint8_t* even, uint8_t* out) {
  std::memset(out, 0xFF, 16);
  uint32_t oddNib[kCodeBytes];
  uint32_t evenNib[kCodeBytes];
  StreamCode(odd, oddNib);
  StreamCode(even, evenNib);
  for (int i = 0; i < kCodeBytes; ++i) out[8 + i] = static_cast<uint8_t>(Spread(oddNib[i]) | Spread(evenNib[i]) >> 1);
}

void EccGen_IMI6B(uint16_t* data, uint8_t* out) {
  uint8_t odd[kWords];
  uint8_t even[kWords];
  stream_split(data, odd, even);
  yaffs_ECCCalculate(odd, even, out);
}
