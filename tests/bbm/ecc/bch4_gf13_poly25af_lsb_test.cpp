// The ICERA 4-bit BCH fragment code over GF(2^13) with 0x25AF: its
// generator rebuilt from the field, the listed parities, and the parity
// against the right-shifting bit-serial division of its definition.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bbm/ecc/Bch4Gf13Poly25AfLsb.h"
#include "tests/bbm/shared/BinaryBchReference.h"
#include "tests/bbm/shared/IceraReference.h"

namespace {

using Bytes = std::vector<uint8_t>;
const ecctest::Field kField{13, 0x25AF};

Bytes Parity(const Bytes& data, size_t length) {
  Bytes p(BCH4_GF13_25AF_PARITY_BYTES, 0xEE);
  CalculateParity(data.data(), static_cast<uint32_t>(length), p.data());
  return p;
}

uint64_t SerialRegister(const Bytes& data, size_t length) { return iceraref::BchRegister(data.data(), length); }
Bytes LittleEndian(uint64_t r) { return iceraref::LittleEndian64(r); }

TEST(Bch4Gf13Poly25AfLsb, GeneratorIsTheProductOfTheMinimalPolynomials) {
  const bchref::Bits g = bchref::Generator(kField, 4);
  ASSERT_EQ(g.size(), 53u);
  EXPECT_EQ(bchref::Packed(g), 0x1000061B19E2E9ull);
  // The register constant is the generator below x^52 in reversed order.
  uint64_t reversed = 0;
  for (int i = 0; i < 52; ++i)
    if (g[i]) reversed |= uint64_t{1} << (51 - i);
  EXPECT_EQ(reversed, 0x974798D860000ull);
}

TEST(Bch4Gf13Poly25AfLsb, GivesTheListedParities) {
  EXPECT_EQ(Parity(Bytes(528, 0), 528), Bytes(8, 0));
  const Bytes abc = {'a', 'b', 'c'};
  EXPECT_EQ(Parity(abc, 3), LittleEndian(0xF7E426F340621ull));
  EXPECT_EQ(SerialRegister(abc, 3), 0xF7E426F340621ull);
  // An erased page: the full fragments, then the last 520 bytes with the
  // three parities stored in them, as the scheme codes a page.
  Bytes page(2112, 0xFF);
  const Bytes full = Parity(Bytes(528, 0xFF), 528);
  EXPECT_EQ(full, (Bytes{0xF8, 0x1F, 0x48, 0x9E, 0xF8, 0x77, 0x0C, 0x00}));
  for (int f = 0; f < 3; ++f) std::copy(full.begin(), full.end(), page.begin() + 2056 + 16 * f);
  EXPECT_EQ(Parity(Bytes(page.begin() + 1584, page.end()), 520),
            (Bytes{0xD0, 0x02, 0x91, 0x37, 0x15, 0x20, 0x08, 0x00}));
}

TEST(Bch4Gf13Poly25AfLsb, MatchesTheSerialDivisionAndTakesAtMostTheCodesDataBits) {
  std::mt19937 rng(5);
  Bytes data(1100);
  for (uint8_t& v : data) v = static_cast<uint8_t>(rng());
  // Up to 1017 bytes every bit counts; from there on the stream ends at bit
  // 8139, three bits into byte 1017.
  for (size_t length : {0u, 1u, 4u, 520u, 528u, 1016u, 1017u, 1018u, 1100u})
    EXPECT_EQ(Parity(data, length), LittleEndian(SerialRegister(data, length))) << length;
  Bytes other = data;
  other[1017] ^= 0xF8;  // bits 3..7 of byte 1017 and all later bytes are past the code
  other[1050] ^= 0xFF;
  EXPECT_EQ(Parity(other, 1100), Parity(data, 1100));
  other[1017] ^= 0x04;
  EXPECT_NE(Parity(other, 1100), Parity(data, 1100));
  // The parity bits of x^52 M(x) mod g(x) by long division, stored reversed.
  const bchref::Bits g = bchref::Generator(kField, 4);
  const Bytes sector(data.begin(), data.begin() + 528);
  const bchref::Bits rem = bchref::Remainder(bchref::BitsOf(sector, false), g);
  uint64_t r = 0;
  for (int i = 0; i < 52; ++i)
    if (rem[i]) r |= uint64_t{1} << (51 - i);
  EXPECT_EQ(Parity(data, 528), LittleEndian(r));
}

}  // namespace
