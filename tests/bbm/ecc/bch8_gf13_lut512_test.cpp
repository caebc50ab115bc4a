// The table-driven BCH-8 encoder against known parities, against bch_ecc at
// strength 8, against a bit-serial division by the generator, and against
// the code's definition (the codeword vanishes at a^1 .. a^16).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bbm/ecc/Bch8Gf13Lut512.h"
#include "bbm/ecc/BchGf13Sector512.h"
#include "tests/bbm/shared/EccTestData.h"

namespace {

using Sector = std::array<uint8_t, 512>;
using Parity = std::array<uint8_t, 13>;

const Parity kGenerator = {0x15, 0xF9, 0x14, 0xE0, 0x7B, 0x0C, 0x13, 0x87, 0x41, 0xC5, 0xC4, 0xFB, 0x23};

codeparams Params() {
  codeparams cp;
  std::memset(&cp, 0xA5, sizeof cp);
  decparams dp{};
  EXPECT_EQ(initialize_BCH(&cp, &dp), 0);
  return cp;
}

Parity Encode(const codeparams& cp, const uint8_t* data, uint8_t fill = 0xEE) {
  Parity p;
  p.fill(fill);
  bch_compute_checks(&cp, data, p.data());
  return p;
}

// The remainder by g(x) of the polynomial of the first `bits` bits of
// `data` (the first bit the highest power), by long division one bit at a
// time.
Parity BitSerial(const uint8_t* data, uint32_t bits) {
  Parity r{};
  for (uint32_t i = 0; i < bits; ++i) {
    const int in = data[i / 8] >> (7 - i % 8) & 1;
    const int out = r[0] >> 7;
    for (int k = 0; k < 13; ++k) r[k] = static_cast<uint8_t>(r[k] << 1 | (k < 12 ? r[k + 1] >> 7 : in));
    if (out)
      for (int k = 0; k < 13; ++k) r[k] ^= kGenerator[k];
  }
  return r;
}

// The 4200-bit codeword as a polynomial (first bit the highest power) at a^i.
uint32_t CodewordAt(const Sector& d, const Parity& p, int i) {
  const ecctest::Field f{13, 0x201B};
  const uint32_t root = f.Pow(i);
  uint32_t v = 0;
  auto bitIn = [&](int bit) { v = f.Mul(v, root) ^ static_cast<uint32_t>(bit); };
  for (uint8_t b : d)
    for (int k = 7; k >= 0; --k) bitIn(b >> k & 1);
  for (uint8_t b : p)
    for (int k = 7; k >= 0; --k) bitIn(b >> k & 1);
  return v;
}

TEST(Bch8LutEncoder, TheRecordHoldsTheCodesParametersAndLeavesTheDecoderAlone) {
  codeparams cp;
  std::memset(&cp, 0xA5, sizeof cp);
  decparams dp;
  std::memset(&dp, 0x3C, sizeof dp);
  EXPECT_EQ(initialize_BCH(&cp, &dp), 0);
  const uint32_t words[] = {cp.field_degree, cp.dec_word0,    cp.parity_bits,    cp.dec_word1,      cp.t,
                            cp.data_bits,    cp.code_bits,    cp.dec_word2,      cp.code_bytes,     cp.data_bytes,
                            cp.parity_bytes, cp.enc_code_bytes, cp.enc_data_bytes, cp.lut_entries, cp.lut_entry_bytes,
                            cp.lut_step_bits, cp.field_order};
  const uint32_t expect[] = {13, 16, 104, 17, 8, 4096, 4200, 1, 525, 512, 13, 525, 512, 256, 13, 8, 8191};
  for (size_t i = 0; i < std::size(expect); ++i) EXPECT_EQ(words[i], expect[i]) << "field " << i;
  EXPECT_EQ(std::vector<uint8_t>(cp.genpoly, cp.genpoly + 13), std::vector<uint8_t>(kGenerator.begin(), kGenerator.end()));
  EXPECT_EQ(std::vector<uint8_t>(cp.genpoly + 13, cp.genpoly + 16), std::vector<uint8_t>(3, 0));
  decparams untouched;
  std::memset(&untouched, 0x3C, sizeof untouched);
  EXPECT_EQ(std::memcmp(&dp, &untouched, sizeof dp), 0);
  ASSERT_NE(cp.lut, nullptr);
  // Entry 0 is zero, entry 1 the generator (x^104 mod g), every entry the
  // bit-serial remainder of v x^104.
  for (uint32_t v = 0; v < 256; ++v) {
    std::array<uint8_t, 14> shifted{};
    shifted[0] = static_cast<uint8_t>(v);
    const Parity ref = BitSerial(shifted.data(), 8 + 104);
    EXPECT_EQ(std::memcmp(cp.lut + 13 * v, ref.data(), 13), 0) << "entry " << v;
  }
  EXPECT_EQ(std::memcmp(cp.lut + 13, kGenerator.data(), 13), 0);
  EXPECT_EQ(BitSerial(std::array<uint8_t, 14>{0}.data(), 112), Parity{});
}

TEST(Bch8LutEncoder, ParitiesMatchTheDefinitionAndTheSectorEncoder) {
  struct Row {
    const char* what;
    Sector data;
    std::vector<uint8_t> known;  // empty: no published bytes
  } rows[] = {
      {"all 0x00", ecctest::Filled<512>(0x00), std::vector<uint8_t>(13, 0x00)},
      {"all 0xFF", ecctest::Filled<512>(0xFF),
       {0x10, 0xAE, 0xD1, 0xF6, 0x12, 0x6C, 0x65, 0x3D, 0x68, 0x86, 0x1A, 0xDB, 0x4A}},
      {"first bit only", ecctest::Filled<512>(0x00), {}},
      {"last bit only", ecctest::Filled<512>(0x00), {}},
      {"random 1", ecctest::Random<512>(1), {}},
      {"random 2", ecctest::Random<512>(0xBC48), {}},
  };
  rows[2].data[0] = 0x80;
  rows[3].data[511] = 0x01;
  const codeparams cp = Params();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const Parity p = Encode(cp, r.data.data());
    if (!r.known.empty()) {
      EXPECT_EQ(std::vector<uint8_t>(p.begin(), p.end()), r.known);
    }
    // D(x) x^104 mod g: the sector followed by 104 zero bits, bit by bit.
    std::vector<uint8_t> padded(r.data.begin(), r.data.end());
    padded.resize(512 + 13, 0);
    EXPECT_EQ(p, BitSerial(padded.data(), 4200));
    Parity other;
    other.fill(0x11);
    ASSERT_EQ(bch_ecc(r.data.data(), 512, other.data(), 13, 8), 0);
    EXPECT_EQ(p, other);
    for (int i = 1; i <= 16; ++i) EXPECT_EQ(CodewordAt(r.data, p, i), 0u) << "root a^" << i;
  }
}

TEST(Bch8LutEncoder, TheParityBuffersEarlierContentsNeverMatter) {
  const codeparams cp = Params();
  const Sector d = ecctest::Random<512>(77);
  const Parity first = Encode(cp, d.data(), 0x00);
  for (uint8_t fill : {0xFF, 0x5A, 0x00}) EXPECT_EQ(Encode(cp, d.data(), fill), first) << int(fill);
  // Only the 13 bytes are written.
  std::array<uint8_t, 16> buf;
  buf.fill(0xC3);
  bch_compute_checks(&cp, d.data(), buf.data());
  EXPECT_EQ(std::memcmp(buf.data(), first.data(), 13), 0);
  EXPECT_EQ(buf[13], 0xC3);
  EXPECT_EQ(buf[15], 0xC3);
}

}  // namespace
