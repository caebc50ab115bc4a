// Reed-Solomon codes written from their definitions, as references for the
// codes in bbm/ecc/ and for readers of the table pages that carry them:
// the field by shift and add, the generator as the product of its roots,
// the parity by schoolbook long division.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/bbm/shared/EccTestData.h"

namespace rsref {

// M(x) x^n mod g(x), g = prod (x + a^i) for i = first .. first + n - 1, over
// the field; m[0] is the highest-degree coefficient. r[i] = the coefficient
// of x^i.
inline std::vector<uint32_t> Remainder(const ecctest::Field& f, const std::vector<uint32_t>& m, int first, int n) {
  const std::vector<uint32_t> g = f.RootProduct(first, n);  // index = degree
  std::vector<uint32_t> p(m);
  p.resize(m.size() + n, 0);
  for (size_t i = 0; i < m.size(); ++i)
    if (const uint32_t q = p[i])
      for (int d = n; d >= 0; --d) p[i + n - d] ^= f.Mul(q, g[d]);
  std::vector<uint32_t> r(n);
  for (int j = 0; j < n; ++j) r[n - 1 - j] = p[m.size() + j];
  return r;
}

// Symbols of `bits` bits each, in the given order, as one bit stream
// (each symbol least significant bit first) cut into bytes least
// significant bit first.
inline std::vector<uint8_t> Packed(const std::vector<uint32_t>& symbols, int bits, size_t bytes) {
  std::vector<uint8_t> out(bytes, 0);
  for (size_t i = 0; i < symbols.size(); ++i)
    for (int b = 0; b < bits; ++b) {
      const size_t at = i * bits + b;
      if (at < 8 * bytes && (symbols[i] >> b & 1)) out[at / 8] = static_cast<uint8_t>(out[at / 8] | 1u << (at % 8));
    }
  return out;
}

constexpr ecctest::Field kGf9{9, 0x211};
constexpr ecctest::Field kGf10{10, 0x409};

// The 462 message symbols of the NAND flash controller's sector code: the
// 519 bytes inverted, as a bit stream from bit 0, cut into 9-bit symbols
// from their lowest bit; highest degree first.
inline std::vector<uint32_t> NfcMessage(const uint8_t* d) {
  std::vector<uint32_t> m;
  uint32_t acc = 0;
  int have = 0;
  for (int i = 0; i < 519; ++i)
    for (int k = 0; k < 8; ++k) {
      acc |= static_cast<uint32_t>((~d[i] >> k) & 1) << have;
      if (++have == 9) {
        m.push_back(acc);
        acc = 0;
        have = 0;
      }
    }
  if (have) m.push_back(acc);
  return m;
}

// The controller's nine code bytes of 519 bytes: r_7 .. r_0 packed and
// inverted.
inline std::array<uint8_t, 9> NfcSectorCode(const uint8_t* d) {
  const std::vector<uint32_t> r = Remainder(kGf9, NfcMessage(d), 1, 8);
  const std::vector<uint8_t> p = Packed({r[7], r[6], r[5], r[4], r[3], r[2], r[1], r[0]}, 9, 9);
  std::array<uint8_t, 9> out{};
  for (int i = 0; i < 9; ++i) out[i] = static_cast<uint8_t>(~p[i]);
  return out;
}

// The 4-bit GF(2^10) sector code, a byte a symbol: r_0 .. r_7 packed.
inline std::array<uint8_t, 10> Rs10Plain(const uint8_t* d, size_t n) {
  const std::vector<uint32_t> r = Remainder(kGf10, std::vector<uint32_t>(d, d + n), 1, 8);
  const std::vector<uint8_t> p = Packed(r, 10, 10);
  std::array<uint8_t, 10> out{};
  for (int i = 0; i < 10; ++i) out[i] = p[i];
  return out;
}

// The same code of the complemented bytes, r_7 .. r_0 packed, complemented.
inline std::array<uint8_t, 10> Rs10Complemented(const uint8_t* d, size_t n) {
  std::vector<uint32_t> m;
  for (size_t i = 0; i < n; ++i) m.push_back(static_cast<uint8_t>(~d[i]));
  const std::vector<uint32_t> r = Remainder(kGf10, m, 1, 8);
  const std::vector<uint8_t> p = Packed({r[7], r[6], r[5], r[4], r[3], r[2], r[1], r[0]}, 10, 10);
  std::array<uint8_t, 10> out{};
  for (int i = 0; i < 10; ++i) out[i] = static_cast<uint8_t>(~p[i]);
  return out;
}

}  // namespace rsref
