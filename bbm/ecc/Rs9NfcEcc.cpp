#include "bbm/ecc/Rs9NfcEcc.h"

#include "bbm/ecc/ReedSolomon.h"

namespace {

constexpr int kFieldOrder = 511;
constexpr int kBlockBytes = 519;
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

const ReedSolomon& Code() {
  static const ReedSolomon rs(9, 0x211, 8, 1);
  return rs;
}

}  // namespace

const std::array<uint32_t, 512> dec2gf = Dec2GfBuild();
const std::array<uint32_t, 512> gf2dec = Gf2DecBuild();

int calc_ecc(const uint8_t* data, uint8_t* out) {
  // The inverted data as one bit stream, bit 0 of each byte first, cut into
  // 9-bit symbols, the first bit the lowest of its symbol; the last symbol
  // holds the three bits left.
  const ReedSolomon& rs = Code();
  uint16_t r[8] = {};  // r[0] = the coefficient of x^7
  uint32_t acc = 0, bits = 0;
  for (int i = 0; i < kBlockBytes; ++i) {
    acc |= static_cast<uint32_t>(static_cast<uint8_t>(~data[i])) << bits;
    bits += 8;
    if (bits >= 9) {
      rs.SymbolPush(r, acc & 0x1FF);
      acc >>= 9;
      bits -= 9;
    }
  }
  if (bits) rs.SymbolPush(r, acc);
  uint32_t p[8];  // p[i] = the coefficient of x^i
  for (int i = 0; i < 8; ++i) p[i] = r[7 - i];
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
