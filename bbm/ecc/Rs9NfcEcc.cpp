#include "bbm/ecc/Rs9NfcEcc.h"

namespace {

constexpr int kFieldOrder = 511;
constexpr int kBlockBytes = 519;
constexpr int kSymbols = (kBlockBytes * 8 + 8) / 9;  // 461 full and one of 3 bits
constexpr int kMaxCount = 8;

constexpr std::array<uint32_t, 512> Dec2GfBuild() {
  std::array<uint32_t, 512> t{};
  uint32_t v = 1;
  for (int k = 0; k < kFieldOrder; ++k) {
    t[k] = v;
    v <<= 1;
    if (v & 0x200) v ^= 0x211;  // x^9 = x^4 + 1
  }
  t[kFieldOrder] = 1;
  return t;
}

constexpr std::array<uint32_t, 512> Gf2DecBuild() {
  const std::array<uint32_t, 512> exp = Dec2GfBuild();
  std::array<uint32_t, 512> t{};
  for (int k = 1; k < kFieldOrder; ++k) t[exp[k]] = static_cast<uint32_t>(k);
  t[1] = kFieldOrder;
  return t;
}

// The generator's coefficients g7 .. g0 as powers of a.
constexpr uint32_t kGenLog[8] = {400, 209, 121, 112, 130, 227, 427, 36};

}  // namespace

const std::array<uint32_t, 512> dec2gf = Dec2GfBuild();
const std::array<uint32_t, 512> gf2dec = Gf2DecBuild();

int calc_ecc(const uint8_t* data, uint8_t* out) {
  uint32_t p[8] = {};  // p[i] = the coefficient of x^i
  int bit = 0;         // position in the inverted data's bit stream
  for (int k = 0; k < kSymbols; ++k) {
    uint32_t s = 0;
    for (int b = 0; b < 9 && bit < kBlockBytes * 8; ++b, ++bit)
      s |= static_cast<uint32_t>(((~data[bit / 8]) >> (bit % 8)) & 1) << b;
    const uint32_t f = s ^ p[7];
    for (int i = 7; i > 0; --i) p[i] = p[i - 1];
    p[0] = 0;
    if (f != 0) {
      const uint32_t e = gf2dec[f];
      for (int i = 0; i < 8; ++i) p[i] ^= dec2gf[(e + kGenLog[7 - i]) % kFieldOrder];
    }
  }
  uint8_t block[kBlockBytes + 9 * kMaxCount / 4];
  calc_spare(0, 4, p, block);
  for (int i = 0; i < 9; ++i) out[7 + i] = block[kBlockBytes + i];
  return 0;
}

int calc_spare(char mode, int count, const uint32_t* parity, uint8_t* buf) {
  if (mode != 0 || count < 1 || count > kMaxCount) return 0;
  const int bytes = count * 9 / 4;
  const int symbols = 2 * count;
  for (int i = 0; i < bytes; ++i) {
    uint32_t v = 0;
    for (int m = 0; m < 8; ++m) {
      const int s = (8 * i + m) / 9;  // s-th symbol of the stream: parity[symbols - 1 - s]
      v |= ((parity[symbols - 1 - s] >> ((8 * i + m) % 9)) & 1) << m;
    }
    buf[kBlockBytes + i] = static_cast<uint8_t>(~v);
  }
  return 0;
}
