#include "bbm/ecc/BchGf13Sector512.h"

namespace {

constexpr int kFieldOrder = 8191;  // 2^13 - 1, a prime: every coset has 13 members
constexpr int kDataBits = 4096;
constexpr int kWords = 3;  // a register of up to 192 bits, bit i = coefficient of x^i

struct Poly {
  uint64_t w[kWords];
  int degree;
};

// Carry-less product reduced by x^13 + x^4 + x^3 + x + 1.
uint32_t GfMul(uint32_t a, uint32_t b) {
  uint32_t p = 0;
  for (int i = 12; i >= 0; --i) {
    p <<= 1;
    if (p & 0x2000) p ^= 0x201B;
    if (b & (1u << i)) p ^= a;
  }
  return p;
}

uint32_t GfPow(int e) {
  uint32_t v = 1, a = 2;
  for (; e; e >>= 1, a = GfMul(a, a))
    if (e & 1) v = GfMul(v, a);
  return v;
}

// prod (x + a^r) over the union of the cosets {i 2^k} of i = 1 .. 2t,
// computed with field coefficients; every coefficient comes out 0 or 1.
Poly Build(int t) {
  int roots[13 * 12];
  int n = 0;
  for (int i = 1; i <= 2 * t; ++i)
    for (int r = i, k = 0; k < 13; ++k, r = (2 * r) % kFieldOrder) {
      bool seen = false;
      for (int j = 0; j < n && !seen; ++j) seen = roots[j] == r;
      if (!seen) roots[n++] = r;
    }
  uint32_t g[13 * 12 + 1] = {1};
  for (int m = 0; m < n; ++m) {
    const uint32_t a = GfPow(roots[m]);
    for (int d = m + 1; d >= 0; --d) g[d] = (d > 0 ? g[d - 1] : 0) ^ (d <= m ? GfMul(g[d], a) : 0);
  }
  Poly p{};
  p.degree = n;
  for (int d = 0; d < n; ++d)
    if (g[d]) p.w[d / 64] |= uint64_t{1} << (d % 64);
  return p;
}

struct Generators {
  Poly g4 = Build(4), g8 = Build(8), g12 = Build(12);
};

// Shifts one coefficient into the division register of g.
void Step(uint64_t* r, const Poly& g, int bit) {
  const int top = g.degree - 1;
  const int feedback = static_cast<int>((r[top / 64] >> (top % 64)) & 1) ^ bit;
  for (int i = kWords - 1; i > 0; --i) r[i] = r[i] << 1 | r[i - 1] >> 63;
  r[0] <<= 1;
  if (top / 64 + 1 < kWords) r[top / 64 + 1] = 0;
  if ((top + 1) % 64) r[top / 64] &= (uint64_t{1} << ((top + 1) % 64)) - 1;
  if (feedback)
    for (int i = 0; i < kWords; ++i) r[i] ^= g.w[i];
}

}  // namespace

int bch_ecc(const uint8_t* data, int length, uint8_t* parity, int parityBytes, int strength) {
  static const Generators gens;
  const Poly& g = strength == 8 ? gens.g8 : strength == 12 ? gens.g12 : gens.g4;
  const int64_t expected = (8 * int64_t{parityBytes} - 13 * int64_t{strength} + kDataBits) / 8;
  // The length rule alone would accept shorter data (and parity too small
  // for the remainder) for other combinations: 512 bytes are always read.
  if (length != expected || length < kDataBits / 8 || 8 * int64_t{parityBytes} < g.degree) return -1;

  uint64_t r[kWords] = {};
  for (int j = 0; j < kDataBits / 8; ++j)
    for (int k = 7; k >= 0; --k) Step(r, g, (data[j] >> k) & 1);
  // The zero message bits between the data and the parity.
  for (int k = g.degree; k < 8 * parityBytes; ++k) Step(r, g, 0);

  for (int i = 0; i < parityBytes; ++i) {
    uint8_t b = 0;
    for (int m = 0; m < 8; ++m) {
      const int d = 8 * (parityBytes - 1 - i) + m;  // coefficient of x^d
      if (d < g.degree && ((r[d / 64] >> (d % 64)) & 1)) b |= static_cast<uint8_t>(1u << m);
    }
    parity[i] = b;
  }
  return 0;
}
