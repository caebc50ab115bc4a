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
// LPk / LPk' the set / clear side of index bit k, CPm / CPm' those of
// position bit m. Stream address bit i is engine address bit i + shift: 0
// for a stream of bytes, 1 for words masked to one half (a half's address
// is the word's shifted down by one).
void StreamCode(const HammingParities& h, uint32_t shift, uint32_t nib[kCodeBytes]) {
  auto lp = [&](uint32_t k) -> uint32_t { return h.SetSideGet(3 + k + shift); };
  auto lpn = [&](uint32_t k) -> uint32_t { return h.ClearSideGet(3 + k + shift); };
  auto cp = [&](uint32_t m) -> uint32_t { return h.SetSideGet(m + shift); };
  auto cpn = [&](uint32_t m) -> uint32_t { return h.ClearSideGet(m + shift); };
  nib[0] = lpn(4) << 3 | lpn(3) << 2 | lpn(2) << 1 | lpn(1);
  nib[1] = lpn(0) << 3 | cpn(2) << 2 | cpn(1) << 1 | cpn(0);
  nib[2] = lp(1) << 3 | lp(0) << 2 | cp(2) << 1 | cp(1);
  nib[3] = cp(0) << 3 | lpn(7) << 2 | lpn(6) << 1 | lpn(5);
  nib[4] = lp(7) << 1 | lp(6);
  nib[5] = lp(5) << 3 | lp(4) << 2 | lp(3) << 1 | lp(2);
}

// Eight 0xFF, the six code bytes (the odd stream in bits 7, 5, 3, 1, the
// even one lower), two 0xFF.
void CodeStore(const uint32_t oddNib[kCodeBytes], const uint32_t evenNib[kCodeBytes], uint8_t* out) {
  std::memset(out, 0xFF, 16);
  for (int i = 0; i < kCodeBytes; ++i) out[8 + i] = static_cast<uint8_t>(Spread(oddNib[i]) | Spread(evenNib[i]) >> 1);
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
  uint32_t oddNib[kCodeBytes];
  uint32_t evenNib[kCodeBytes];
  StreamCode(HammingBytesParities(odd, kWords), 0, oddNib);
  StreamCode(HammingBytesParities(even, kWords), 0, evenNib);
  CodeStore(oddNib, evenNib, out);
}

void EccGen_IMI6B(uint16_t* data, uint8_t* out) {
  // The two streams of stream_split straight from the words: the odd bits
  // are the words masked to 0xAAAA, the even ones to 0x5555.
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
  uint32_t oddNib[kCodeBytes];
  uint32_t evenNib[kCodeBytes];
  StreamCode(HammingWordsParities(bytes, kWords, false, 0xAAAA), 1, oddNib);
  StreamCode(HammingWordsParities(bytes, kWords, false, 0x5555), 1, evenNib);
  CodeStore(oddNib, evenNib, out);
}
