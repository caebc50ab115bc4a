/*
 * Builds the power and root tables, multiplies the generator out of its 240 roots in the BCH
 * constructor, and copies it into a BinaryBch engine that encodes whole bytes. The constructor
 * reads both static tables, so they must be initialised before the first BCH object. CalBootRomEcc
 * uses that engine and does not go through BCH::encode, which works on one int per coefficient.
 */
#include "bbm/ecc/Bch16Gf15BootRom.h"

#include <cstring>

#include "bbm/ecc/BinaryBch.h"

namespace {

constexpr std::array<int32_t, 32768> Exp2IntBuild() {
  std::array<int32_t, 32768> t{};
  int32_t v = 1;
  for (int e = 0; e < BCH::BCH_FIELD_ORDER; ++e) {
    t[e] = v;
    v <<= 1;
    // Example: alpha^14 = 0x4000 doubles to 0x8000, and the XOR with 0x8003 leaves alpha^15 = 3,
    // so v stays within 15 bits.
    if (v & 0x8000) v ^= 0x8003;  // x^15 = x + 1
  }
  t[BCH::BCH_ZERO] = 0;
  return t;
}

constexpr std::array<int32_t, BCH::BCH_PARITY_BITS> RootBuild() {
  std::array<int32_t, BCH::BCH_PARITY_BITS> t{};
  int n = 0;
  for (int32_t r = 1; r <= 31; r += 2) {
    int32_t e = r;
    // Doubling modulo 32767 walks one whole coset: 1, 2, 4, ..., 16384, and the next step is back
    // at 1. Sixteen odd starts of 15 entries fill the 240 places.
    for (int i = 0; i < 15; ++i) {
      t[n++] = e;
      e = static_cast<int32_t>((2 * e) % BCH::BCH_FIELD_ORDER);
    }
  }
  for (int i = 1; i < n; ++i)
    for (int j = i; j > 0 && t[j - 1] > t[j]; --j) {
      const int32_t x = t[j];
      t[j] = t[j - 1];
      t[j - 1] = x;
    }
  return t;
}

// The code object and the engine over its generator.
struct BootRomEcc {
  // Must stay declared before code: members are built in declaration order, and the initialiser of
  // code reads the generator of bch.
  BCH bch;
  BinaryBch code;

  static BinaryBch::Poly GeneratorOf(const BCH& b) {
    BinaryBch::Poly g{};
    for (int i = 0; i <= BCH::BCH_PARITY_BITS; ++i)
      if (b.GeneratorGet()[i]) g.w[i / 64] |= uint64_t{1} << (i % 64);
    g.degree = BCH::BCH_PARITY_BITS;
    return g;
  }
  BootRomEcc() : bch(), code(GeneratorOf(bch)) {}
};

}  // namespace

const std::array<int32_t, 32768> BCH::exp2IntConversionTable = Exp2IntBuild();
const std::array<int32_t, BCH::BCH_PARITY_BITS> BCH::root = RootBuild();
const std::array<int32_t, 16> BCH::pp = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1};

BCH::BCH() {
  for (int e = 0; e <= BCH_ZERO; ++e) m_int2exp[exp2IntConversionTable[e]] = e;

  int g[BCH_PARITY_BITS + 1];
  int next[BCH_PARITY_BITS + 1];
  g[0] = 0;  // 1 = alpha^0
  int degree = 0;
  for (int32_t r : root) {
    const int factor[2] = {r, 0};  // x + alpha^r
    // polyMult clears its output before it reads p, so the product needs a second buffer and is
    // copied back.
    polyMult(g, degree, factor, 1, next);
    ++degree;
    std::memcpy(g, next, sizeof(int) * static_cast<size_t>(degree + 1));
  }
  for (int i = 0; i <= BCH_PARITY_BITS; ++i) {
    // The roots form whole cosets, closed under squaring, so each coefficient lies in GF(2):
    // exponent 0 stands for 1 and BCH_ZERO for 0.
    if (g[i] == 0) {
      m_generator[i] = 1;
    } else if (g[i] == BCH_ZERO) {
      m_generator[i] = 0;
    } else {
      m_generator[i] = 0;  // cannot happen with the tables above
    }
  }
}

int BCH::multiply(int a, int b) const {
  // Without this test, zero times one would give (32767 + 0) % 32767 = 0, which is the exponent of
  // 1.
  if (a == BCH_ZERO || b == BCH_ZERO) return BCH_ZERO;
  return (a + b) % BCH_FIELD_ORDER;
}

int BCH::add(int a, int b) const { return m_int2exp[exp2IntConversionTable[a] ^ exp2IntConversionTable[b]]; }

void BCH::polyMult(const int* p, int dp, const int* q, int dq, int* out) const {
  for (int i = 0; i <= dp + dq; ++i) out[i] = BCH_ZERO;
  for (int i = 0; i <= dp; ++i)
    for (int j = 0; j <= dq; ++j) out[i + j] = add(out[i + j], multiply(p[i], q[j]));
}

void BCH::findRemainderGF2(const int* p, int dp, const int* q, int dq, int* rem) {
  // Horner's scheme from the highest coefficient: rem = rem x + p[i], then
  // q subtracted whenever the degree reaches dq.
  for (int j = 0; j < dq; ++j) rem[j] = 0;
  for (int i = dp; i >= 0; --i) {
    // Saved before the shift below overwrites it; it decides whether q is subtracted.
    const int top = dq > 0 ? rem[dq - 1] : 0;
    for (int j = dq - 1; j > 0; --j) rem[j] = rem[j - 1];
    if (dq > 0) rem[0] = p[i] & 1;
    if (top)
      for (int j = 0; j < dq; ++j) rem[j] ^= q[j] & 1;
  }
}

void BCH::encode(int* message, int* parity) const {
  for (int i = 0; i < BCH_PARITY_BITS; ++i) message[i] = 0;
  int generator[BCH_PARITY_BITS + 1];
  for (int i = 0; i <= BCH_PARITY_BITS; ++i) generator[i] = m_generator[i];
  findRemainderGF2(message, BCH_MESSAGE_COEFFS - 1, generator, BCH_PARITY_BITS, parity);
}

void CalBootRomEcc(const uint8_t* data, uint8_t* parity) {
  // Bit 0 of each byte is its highest-degree coefficient; parity byte j
  // holds x^(8j) .. x^(8j+7), the lowest in bit 7.
  static const BootRomEcc s_ecc;
  static const BinaryBch::Form kForm = {true, false, 0, 0, 0, BinaryBch::BYTES_MSB_FIRST};
  s_ecc.code.Encode(data, BCH::BCH_DATA_BYTES, BinaryBch::BYTES_LSB_FIRST, parity, BCH::BCH_PARITY_BYTES, kForm);
}
