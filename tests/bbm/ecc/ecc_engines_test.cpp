// The code engines of bbm/ecc/ against their definitions: BCH generators as
// products of minimal polynomials (and the stored forms the codes give),
// BCH parity against bit-serial long division with every bit order, Reed-
// Solomon fields, generators and codewords vanishing at the roots, the
// Hamming parities bit by bit, and the CRC engine against catalogue check
// values.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bbm/ecc/BinaryBch.h"
#include "bbm/ecc/Crc.h"
#include "bbm/ecc/HammingParity.h"
#include "bbm/ecc/ReedSolomon.h"
#include "tests/bbm/shared/EccTestData.h"

namespace {

using Poly = BinaryBch::Poly;

// The seed alone fixes the bytes: the C++ standard specifies the output sequence of std::mt19937,
// so a seed named in a failure message reproduces the same data on another platform. Only the low
// eight bits of each 32-bit draw are kept.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// g(a^i) over the field, from the coefficients alone.
uint32_t EvaluateAt(const Poly& g, const ecctest::Field& f, int i) {
  uint32_t v = 0;
  const uint32_t root = f.Pow(i);
  uint32_t power = 1;
  // In a field of characteristic 2 addition is XOR, so the value is the XOR of root^j over the set
  // coefficients. power is stepped after each j and therefore equals root^j in the body. The bound
  // is inclusive because a polynomial of degree d has d + 1 coefficients.
  for (uint32_t j = 0; j <= g.degree; ++j, power = f.Mul(power, root))
    if (g.CoefficientGet(j)) v ^= power;
  return v;
}

TEST(BinaryBchGenerator, MatchesTheStoredGeneratorsOfTheCodes) {
  // i.MX51 texts, the BCH-8 record's bytes, the boot-loader BCH-4 terms and
  // the V6200 constant, each as its code's description gives it.
  const Poly t4 = BinaryBch::BchGenerator(13, 0x201B, 4);
  // The text lists the coefficients from x^0 upwards. It starts 1101 0101, which read lowest bit
  // first is 0xAB, the low byte of the 64-bit constant compared below. The 53 characters give
  // degree 52.
  EXPECT_EQ(t4, BinaryBch::FromText("11010101011000011101010111000010000011000100101000101"));
  uint64_t v6200 = 0;
  // Coefficient j becomes bit j. The cast comes before the shift because j runs to 52, past the
  // width of a 32-bit operand.
  for (uint32_t j = 0; j <= 52; ++j) v6200 |= static_cast<uint64_t>(t4.CoefficientGet(j)) << j;
  EXPECT_EQ(v6200, 0x14523043AB86ABull);

  const Poly t8 = BinaryBch::BchGenerator(13, 0x201B, 8);
  EXPECT_EQ(t8, BinaryBch::FromText("11000100110111110010001110100011100000101110000111001000001100001101111000000"
                                    "1110010100010011111101010001"));
  // Here the order is reversed against the text form: the first byte holds x^103 to x^96 and the
  // last one x^7 to x^0. The 104 bits leave out the leading x^104, which FromBytesMsbFirst has to
  // supply for the comparison to hold.
  const uint8_t bytes[13] = {0x15, 0xF9, 0x14, 0xE0, 0x7B, 0x0C, 0x13, 0x87, 0x41, 0xC5, 0xC4, 0xFB, 0x23};
  EXPECT_EQ(t8, BinaryBch::FromBytesMsbFirst(bytes, 104));

  const uint16_t terms[] = {52, 49, 48, 47, 40, 39, 37, 32, 27, 25, 24, 23, 22, 20, 19, 17, 13, 11, 10, 8, 7, 3, 2, 1, 0};
  EXPECT_EQ(BinaryBch::BchGenerator(13, 0x2E91, 4), BinaryBch::FromTerms(terms, sizeof terms / sizeof terms[0]));
}

// A generator with 2t consecutive powers of a as roots has minimum distance of at least 2t + 1,
// which is what correcting t errors needs. The test checks those roots by evaluation, so it does
// not depend on how BchGenerator multiplies its factors.
TEST(BinaryBchGenerator, VanishesAtTheRootsWithTheDegreeOfTheCode) {
  // The expected degree is m * t in these rows, for example 14 * 30 = 420, since a^i and a^2i
  // share a minimal polynomial and t factors cover 2t roots. The extended form has the extra
  // factor x + 1, hence 13 * 4 + 1 = 53.
  struct Row {
    uint32_t m, poly, t;
    bool extended;
    uint32_t degree;
  } rows[] = {
      {13, 0x201B, 4, false, 52},   {13, 0x201B, 8, false, 104}, {13, 0x201B, 12, false, 156},
      {13, 0x2E91, 4, false, 52},   {14, 0x4443, 12, false, 168}, {14, 0x402B, 18, false, 252},
      {14, 0x402B, 30, false, 420}, {14, 0x5803, 4, false, 56},   {15, 0x8003, 16, false, 240},
      {13, 0x201B, 4, true, 53},    {4, 0x13, 2, false, 8},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "m " << r.m << " poly " << r.poly << " t " << r.t);
    const Poly g = BinaryBch::BchGenerator(r.m, r.poly, r.t, r.extended);
    // A wrong degree ends the test here, before the coefficient and root checks that would mean
    // little for a polynomial of another size.
    ASSERT_EQ(g.degree, r.degree);
    EXPECT_TRUE(g.CoefficientGet(0));
    EXPECT_TRUE(g.CoefficientGet(g.degree));
    const ecctest::Field f{static_cast<int>(r.m), r.poly};
    for (int i = 1; i <= static_cast<int>(2 * r.t); ++i) EXPECT_EQ(EvaluateAt(g, f, i), 0u) << "a^" << i;
    if (r.extended) {
      EXPECT_EQ(EvaluateAt(g, f, 0), 0u) << "x + 1 divides it";
    }
  }
}

// Refusal is signalled by a result of degree 0, not by an exception, so a caller has to look at
// the degree before using the polynomial.
TEST(BinaryBchGenerator, RefusesWhatIsNoCode) {
  EXPECT_EQ(BinaryBch::BchGenerator(1, 0x3, 1).degree, 0u);
  EXPECT_EQ(BinaryBch::BchGenerator(13, 0x001B, 4).degree, 0u) << "no x^13 term";
  EXPECT_EQ(BinaryBch::BchGenerator(13, 0x201B, 0).degree, 0u);
  // The degree would be 16 * 40 = 640.
  EXPECT_EQ(BinaryBch::BchGenerator(16, 0x1100B, 40).degree, 0u) << "more than 512 parity bits";
  EXPECT_EQ(BinaryBch::FromText("1").degree, 0u);
  // With x^0 first, the last character is the leading coefficient. In "110" it is 0, so the stated
  // length and the real degree disagree.
  EXPECT_EQ(BinaryBch::FromText("110").degree, 0u);
  EXPECT_EQ(BinaryBch::FromText("1x1").degree, 0u);
  EXPECT_EQ(BinaryBch::FromText(nullptr).degree, 0u);
}

// The message bits as a Stream defines them, then the remainder by long
// division, then the output string as a Form defines it, all bit by bit.
std::vector<uint8_t> StreamBits(const std::vector<uint8_t>& data, const BinaryBch::Stream& s) {
  // A group is read from its last byte to its first, that is, as a little-endian word with the
  // high byte leading. With a group of 2 and bytes 34 12 (hex), most significant bit first, the
  // stream is 0x12 and then 0x34. lsb_first turns round the bits within a byte but leaves the byte
  // order alone. Bytes after the last whole group are not read.
  std::vector<uint8_t> bits;
  for (size_t i = 0; i + s.group <= data.size(); i += s.group)
    for (size_t k = s.group; k-- > 0;)
      for (int b = 0; b < 8; ++b) {
        const int bit = s.lsb_first ? b : 7 - b;
        bits.push_back(static_cast<uint8_t>(((data[i + k] >> bit) & 1u) ^ (s.invert ? 1u : 0u)));
      }
  return bits;
}

// rem[i] = coefficient of x^i of (bits, then `zeros` 0s, then r 0s) mod g.
std::vector<uint8_t> LongDivision(std::vector<uint8_t> bits, uint32_t zeros, const Poly& g) {
  const uint32_t r = g.degree;
  // The appended zeros multiply the message by x^(zeros + r), which makes room for the remainder.
  // bits is a by-value copy, so the division can work in place.
  bits.insert(bits.end(), zeros + r, 0);
  for (size_t i = 0; i + r < bits.size(); ++i)
    if (bits[i])
      for (uint32_t j = 0; j <= r; ++j) bits[i + j] ^= g.CoefficientGet(r - j) ? 1 : 0;
  std::vector<uint8_t> rem(r);
  // The division has cleared everything but the last r bits, whose final one is x^0. Example with
  // g = x^3 + x + 1 and the message bit 1: 1000 XOR 1011 leaves 0011, so rem[0] = rem[1] = 1,
  // which is x + 1. An empty message skips the loop and gives all zeros.
  for (uint32_t i = 0; i < r; ++i) rem[i] = bits[bits.size() - 1 - i];
  return rem;
}

// The output is first built as one bit string: lead bits, parity, then tail bits up to the byte
// count. f.invert touches the parity alone. The caller must provide outBytes with room for lead
// and parity, or the unsigned tail length wraps, and outBytes must be a multiple of the packing
// group, or the byte swap at the end indexes past out.
std::vector<uint8_t> FormBytes(const std::vector<uint8_t>& rem, const BinaryBch::Form& f, uint32_t outBytes) {
  std::vector<uint8_t> s;
  for (uint32_t k = f.lead_bits; k-- > 0;) s.push_back(static_cast<uint8_t>((f.lead >> k) & 1u));
  const uint32_t r = static_cast<uint32_t>(rem.size());
  for (uint32_t k = 0; k < r; ++k)
    s.push_back(static_cast<uint8_t>(rem[f.low_first ? k : r - 1 - k] ^ (f.invert ? 1u : 0u)));
  const uint32_t tail = 8 * outBytes - static_cast<uint32_t>(s.size());
  // The tail is right-aligned: its lowest bit lands in the last position. The test on k avoids a
  // shift by 64 or more, which is undefined for a 64-bit value.
  for (uint32_t k = tail; k-- > 0;) s.push_back(static_cast<uint8_t>(k < 64 ? (f.tail >> k) & 1u : 0u));
  std::vector<uint8_t> out(outBytes, 0);
  const uint32_t g = f.packing.group;
  for (uint32_t b = 0; b < outBytes; ++b) {
    uint8_t v = 0;
    for (int j = 0; j < 8; ++j) v = static_cast<uint8_t>(v | s[8 * b + j] << (f.packing.lsb_first ? j : 7 - j));
    // The index mirrors each byte within its group. With a group of 4, byte 0 goes to out[3] and
    // byte 5 to out[6]; with a group of 1 the index is just b.
    out[b - b % g + (g - 1 - b % g)] = v;
  }
  return out;
}

TEST(BinaryBchEncode, MatchesLongDivisionInEveryBitOrder) {
  const BinaryBch::Stream msb = {1, false, false}, lsb = {1, true, false}, le16inv = {2, false, true},
                          pairsLsb = {2, true, false}, le32 = {4, false, false}, le32inv = {4, true, true};
  const BinaryBch::Form plain = BinaryBch::MSB_FIRST_HIGH_FIRST;
  const BinaryBch::Form lowMsb = {true, false, 0, 0, 0, msb};
  const BinaryBch::Form highLsb = {false, false, 0, 0, 0, lsb};
  const BinaryBch::Form le16Fill = {false, true, 0, 0, 0xFF0000, {2, false, false}};
  const BinaryBch::Form leadZeros = {false, false, 12, 0, 0, msb};
  // In the extended t4 row this gives 5 lead bits, 53 parity bits and 6 tail bits, exactly the 64
  // bits of its 8 output bytes.
  const BinaryBch::Form both = {true, true, 5, 0x15, 0x3, {4, true, false}};
  // Each row must satisfy lead bits + degree <= 8 * outBytes, and dataBytes must be a multiple of
  // the input group. Several rows leave spare bits so that the tail fill is checked as well, such
  // as 3 parity bits and 13 fill bits in two bytes.
  struct Row {
    const char* what;
    Poly g;
    BinaryBch::Stream in;
    BinaryBch::Form form;
    uint32_t dataBytes, zeros, outBytes;
  } rows[] = {
      {"t4 plain", BinaryBch::BchGenerator(13, 0x201B, 4), msb, plain, 512, 0, 7},
      {"t8 16-bit words inverted, fill", BinaryBch::BchGenerator(13, 0x201B, 8), le16inv, le16Fill, 524, 0, 16},
      {"t8 pairs lsb, low first", BinaryBch::BchGenerator(13, 0x201B, 8), pairsLsb, lowMsb, 512, 0, 13},
      {"t12 padded, lead zeros", BinaryBch::BchGenerator(13, 0x201B, 12), msb, leadZeros, 512, 12, 21},
      {"gf14 t12 lsb in, lsb out", BinaryBch::BchGenerator(14, 0x4443, 12), lsb, highLsb, 1033, 0, 21},
      {"gf15 t16 lsb in, low first", BinaryBch::BchGenerator(15, 0x8003, 16), lsb, lowMsb, 2080, 0, 30},
      {"gf14 t18", BinaryBch::BchGenerator(14, 0x402B, 18), lsb, highLsb, 1024, 0, 32},
      {"gf14 t30, 32-bit words", BinaryBch::BchGenerator(14, 0x402B, 30), le32, plain, 1024, 3, 53},
      {"extended t4, all options", BinaryBch::BchGenerator(13, 0x201B, 4, true), le32inv, both, 64, 0, 8},
      {"degree 3", BinaryBch::FromText("1101"), msb, {false, true, 0, 0, 0x1FFF, msb}, 2, 0, 2},
      {"degree 8", BinaryBch::BchGenerator(4, 0x13, 2), lsb, plain, 33, 5, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const BinaryBch code(row.g);
    ASSERT_EQ(code.ParityBitsGet(), row.g.degree);
    for (uint32_t seed = 1; seed <= 4; ++seed) {
      std::vector<uint8_t> data = RandomBytes(row.dataBytes, seed);
      if (seed == 2) std::fill(data.begin(), data.end(), 0xFF);
      BinaryBch::Register reg;
      BinaryBch::Clear(reg);
      // In two pieces, as callers with a message in two places feed it.
      const uint32_t first = row.dataBytes / 2 - row.dataBytes / 2 % row.in.group;
      // The split point is rounded down to a multiple of the group, because a group divided
      // between two calls would lose its byte order. The register carries the remainder from one
      // call to the next.
      code.Update(reg, data.data(), first, row.in);
      code.Update(reg, data.data() + first, row.dataBytes - first, row.in);
      // The zero bits belong after the message and before the store, the same place LongDivision
      // puts them. Counts such as 3 and 5 show that they need not fill a byte.
      code.ZerosFeed(reg, row.zeros);
      const std::vector<uint8_t> rem = LongDivision(StreamBits(data, row.in), row.zeros, row.g);
      // Comparing coefficients before the stored bytes tells a wrong division from a wrong output
      // layout.
      for (uint32_t i = 0; i < row.g.degree; ++i) ASSERT_EQ(code.CoefficientGet(reg, i), rem[i] != 0) << i;
      // The 0xA5 prefill makes an output byte that Store leaves unwritten show up in the
      // comparison.
      std::vector<uint8_t> out(row.outBytes, 0xA5);
      ASSERT_TRUE(code.Store(reg, out.data(), row.outBytes, row.form));
      EXPECT_EQ(out, FormBytes(rem, row.form, row.outBytes)) << "seed " << seed;
    }
  }
}

TEST(BinaryBchEncode, UpdateBitsDividesAMessageThatEndsInsideAGroup) {
  // Every stream form, cut at every bit of its last group and beyond.
  const BinaryBch code(BinaryBch::BchGenerator(13, 0x25AF, 4));
  const BinaryBch::Stream streams[] = {{1, false, false}, {1, true, false}, {2, false, true}, {4, true, false}};
  const std::vector<uint8_t> data = RandomBytes(40, 7);
  for (const BinaryBch::Stream& in : streams) {
    const std::vector<uint8_t> all = StreamBits(data, in);
    // The lengths cover an empty message, whole bytes, whole groups and cuts inside a byte. With a
    // group of 4, 11 bits are the eight of byte 3 and then three of byte 2. 320 is the limit, as
    // the 40 data bytes hold no more bits.
    for (uint32_t bits : {0u, 1u, 7u, 8u, 11u, 17u, 31u, 32u, 200u, 203u, 320u}) {
      BinaryBch::Register reg;
      BinaryBch::Clear(reg);
      code.UpdateBits(reg, data.data(), bits, in);
      const std::vector<uint8_t> rem =
          LongDivision(std::vector<uint8_t>(all.begin(), all.begin() + bits), 0, code.GeneratorGet());
      for (uint32_t i = 0; i < 52; ++i)
        ASSERT_EQ(code.CoefficientGet(reg, i), rem[i] != 0) << "group " << int(in.group) << " bits " << bits;
    }
  }
}

TEST(BinaryBchEncode, StoreRefusesAnOutputTooSmallAndTheTableStartsWithTheGenerator) {
  const BinaryBch code(BinaryBch::BchGenerator(13, 0x201B, 8));
  BinaryBch::Register reg;
  BinaryBch::Clear(reg);
  std::vector<uint8_t> out(20, 0xA5);
  // Twelve bytes hold 96 bits, fewer than the 104 of the parity. In the next call 13 bytes would
  // be exact, but the one lead bit makes 105.
  EXPECT_FALSE(code.Store(reg, out.data(), 12, BinaryBch::MSB_FIRST_HIGH_FIRST));
  EXPECT_FALSE(code.Store(reg, out.data(), 13, {false, false, 1, 0, 0, BinaryBch::BYTES_MSB_FIRST}));
  EXPECT_EQ(out, std::vector<uint8_t>(20, 0xA5)) << "nothing written";

  std::vector<uint8_t> table(256 * 13);
  // The table has 256 entries of 13 bytes, indexed by a byte value. Entry 0 is zero, and entry 1
  // is the generator without its leading term, because x^104 is congruent to the rest of g.
  code.TablePack(table.data(), 13);
  EXPECT_EQ(std::vector<uint8_t>(table.begin(), table.begin() + 13), std::vector<uint8_t>(13, 0));
  const std::vector<uint8_t> g = {0x15, 0xF9, 0x14, 0xE0, 0x7B, 0x0C, 0x13, 0x87, 0x41, 0xC5, 0xC4, 0xFB, 0x23};
  EXPECT_EQ(std::vector<uint8_t>(table.begin() + 13, table.begin() + 26), g) << "x^104 mod g";

  // A code without parity bits is still usable: Encode succeeds, and the output consists of the 16
  // tail bits alone.
  const BinaryBch none(BinaryBch::FromText("0"));
  EXPECT_EQ(none.ParityBitsGet(), 0u);
  uint8_t fill[2] = {0, 0};
  EXPECT_TRUE(none.Encode(out.data(), 4, BinaryBch::BYTES_MSB_FIRST, fill, 2, {false, false, 0, 0, 0xABCD, {1, false, false}}));
  EXPECT_EQ(fill[0], 0xAB);
  EXPECT_EQ(fill[1], 0xCD);
}

// Reed-Solomon: m(x) x^n + r(x) evaluated at each root, by the test's field.
uint32_t CodewordAt(const std::vector<uint32_t>& msg, const uint16_t* parity, uint32_t n, const ecctest::Field& f,
                    int e) {
  const uint32_t a = f.Pow(e);
  uint32_t v = 0;
  // Horner's rule, with the first message symbol as the highest coefficient. The parity continues
  // the same run, so parity[0] belongs to x^(n-1) and parity[n-1] to x^0. A valid codeword is a
  // multiple of the generator and gives 0 at each of its roots.
  for (uint32_t s : msg) v = f.Mul(v, a) ^ s;
  for (uint32_t j = 0; j < n; ++j) v = f.Mul(v, a) ^ parity[j];
  return v;
}

TEST(ReedSolomonEngine, FieldGeneratorsAndCodewords) {
  const ReedSolomon rs10(10, 0x409, 6, 0);
  const ecctest::Field f10{10, 0x409};
  EXPECT_EQ(rs10.PowGet(77), 3u);
  // The field has 1023 nonzero elements. Getting e back from the logarithm for each exponent 0 to
  // 1022 also shows that the powers are all different, so a generates the whole multiplicative
  // group.
  for (uint32_t e = 0; e < 1023; ++e) {
    ASSERT_EQ(rs10.PowGet(e), f10.Pow(static_cast<int>(e))) << e;
    ASSERT_EQ(rs10.LogGet(rs10.PowGet(e)), e);
  }
  EXPECT_EQ(rs10.Mul(0x3F, 0x326), f10.Mul(0x3F, 0x326));
  EXPECT_EQ(rs10.Mul(0, 5), 0u);
  // The constant term is the product of the roots a^0 to a^5, which is a^15. With a^10 = a^3 + 1
  // that is a^8 + a^5, or 0x120. For the roots a^1 to a^8 below, the product is a^36 = 0x344.
  const uint32_t g10[7] = {0x120, 0x1C7, 0x11, 0x3EE, 0x326, 0x3F, 1};  // index = degree
  for (uint32_t i = 0; i <= 6; ++i) EXPECT_EQ(rs10.GeneratorGet(i), g10[i]) << i;

  const ReedSolomon rs10e(10, 0x409, 8, 1);
  const uint32_t g10e[9] = {0x344, 0x24B, 0x03A, 0x3A0, 0x297, 0x143, 0x033, 0x1FE, 1};
  for (uint32_t i = 0; i <= 8; ++i) EXPECT_EQ(rs10e.GeneratorGet(i), g10e[i]) << i;

  const ReedSolomon rs9(9, 0x211, 8, 1);
  // The first logarithm is 1 + 2 + ... + 8 = 36, again the product of the roots. The leading
  // coefficient 1 is not listed.
  const uint32_t g9Log[8] = {36, 427, 227, 130, 112, 121, 209, 400};  // log a of g_0 .. g_7
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(rs9.GeneratorGet(i), rs9.PowGet(g9Log[i])) << i;

  struct Row {
    const ReedSolomon* rs;
    ecctest::Field f;
    int first;
  } rows[] = {{&rs10, f10, 0}, {&rs10e, f10, 1}, {&rs9, {9, 0x211}, 1}};
  std::mt19937 rng(5);
  for (const Row& row : rows) {
    const uint32_t n = row.rs->ParitySymbolsGet();
    for (int round = 0; round < 3; ++round) {
      std::vector<uint32_t> msg(300);
      for (auto& s : msg) s = rng() & row.rs->FieldOrderGet();
      // The register has one cell per parity symbol and must start at zero for a new message. Both
      // sizes are declared because SymbolPush is to be given an array that matches the code.
      uint16_t r6[6] = {}, r8[8] = {};
      for (uint32_t s : msg) n == 6 ? row.rs->SymbolPush(r6, s) : row.rs->SymbolPush(r8, s);
      const uint16_t* parity = n == 6 ? r6 : r8;
      for (uint32_t k = 0; k < n; ++k)
        EXPECT_EQ(CodewordAt(msg, parity, n, row.f, row.first + static_cast<int>(k)), 0u) << "root " << k;
    }
  }
  uint16_t wrong[6] = {1, 2, 3, 4, 5, 6};
  rs10e.SymbolPush(wrong, 7);
  EXPECT_EQ(wrong[0], 1) << "a register of another size is left alone";
  // An unusable code reports zero parity symbols: 0x009 has no x^10 term, and 17 parity symbols
  // are refused too.
  EXPECT_EQ(ReedSolomon(10, 0x009, 6, 0).ParitySymbolsGet(), 0u);
  EXPECT_EQ(ReedSolomon(10, 0x409, 17, 0).ParitySymbolsGet(), 0u);
}

// The 4-bit Reed-Solomon sector code over GF(2^10) (roots a^1 .. a^8, bytes
// as symbols, the parity r_0 .. r_7 as an 80-bit little-endian bit stream)
// from its description's check values: the engine gives those bytes.
TEST(ReedSolomonEngine, GivesTheCheckValuesOfTheTenByteSectorCode) {
  const ReedSolomon rs(10, 0x409, 8, 1);
  auto code = [&](const std::vector<uint8_t>& d) {
    uint16_t r[8] = {};
    for (uint8_t b : d) rs.SymbolPush(r, b);
    // Eight symbols of 10 bits fill the 10 bytes exactly. Bit b of r_i goes to stream bit 10 * i +
    // b, so bit 0 of r_1 is bit 2 of byte 1.
    std::vector<uint8_t> out(10, 0);
    for (uint32_t i = 0; i < 8; ++i)  // r_i is register cell 7 - i
      for (uint32_t b = 0; b < 10; ++b)
        if ((r[7 - i] >> b) & 1u) out[(10 * i + b) / 8] |= static_cast<uint8_t>(1u << ((10 * i + b) % 8));
    return out;
  };
  std::vector<uint8_t> d(512, 0xFF);
  EXPECT_EQ(code(d), (std::vector<uint8_t>{0x3F, 0x27, 0x56, 0xF5, 0x29, 0xD8, 0x61, 0xD9, 0x9D, 0x14}));
  d.assign(512, 0);
  d[0] = 1;
  EXPECT_EQ(code(d), (std::vector<uint8_t>{0x5C, 0x5C, 0xD9, 0x72, 0xC7, 0x93, 0x07, 0xA1, 0xBD, 0x73}));
  d[0] = 0;
  // A lone 1 as the last symbol leaves x^8 mod g, the low coefficients of the generator. The bytes
  // 44 2F give r_0 = 0x44 + 0x300 = 0x344, equal to the first coefficient listed for this code in
  // the test above.
  d[511] = 1;
  EXPECT_EQ(code(d), (std::vector<uint8_t>{0x44, 0x2F, 0xA9, 0x03, 0xE8, 0x97, 0x0E, 0x35, 0x83, 0x7F}));
  for (int i = 0; i < 512; ++i) d[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(code(d), (std::vector<uint8_t>{0xAC, 0x00, 0xF4, 0x5E, 0x75, 0x52, 0x52, 0xB5, 0xBC, 0x78}));
}

// Set and clear side of every address bit, counted bit by bit.
void ExpectParities(const HammingParities& h, const std::vector<uint8_t>& d, uint32_t units, uint32_t unitBits,
                    bool bigEndian, uint32_t mask) {
  // This rounds the bit count up to a power of two: 3 bytes are 24 bits and need 5 address bits.
  // Positions past the data add nothing to either side, as if they were zero.
  uint32_t addressBits = 0;
  while ((1u << addressBits) < units * unitBits) ++addressBits;
  for (uint32_t i = 0; i < addressBits; ++i) {
    uint32_t set = 0, clear = 0;
    for (uint32_t u = 0; u < units; ++u) {
      uint32_t v = unitBits == 8 ? d[u] : bigEndian ? (d[2 * u] << 8 | d[2 * u + 1]) : (d[2 * u] | d[2 * u + 1] << 8);
      // The mask is applied to the assembled word, so it selects the same bit numbers in either
      // byte order.
      v &= mask;
      for (uint32_t b = 0; b < unitBits; ++b) {
        // The bit-in-unit number forms the low address bits and the unit index the high ones. For
        // each address bit a data bit counts on exactly one side, so the two sides XOR to the
        // parity of all the masked data.
        const uint32_t address = u * unitBits + b;
        ((address >> i) & 1u ? set : clear) ^= (v >> b) & 1u;
      }
    }
    EXPECT_EQ(h.SetSideGet(i), set) << "address bit " << i;
    EXPECT_EQ(h.ClearSideGet(i), clear) << "address bit " << i;
  }
}

TEST(HammingParityEngine, EveryLineAndColumnParityBitByBit) {
  for (uint32_t count : {3u, 8u, 13u, 256u, 512u}) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(::testing::Message() << count << " bytes, seed " << seed);
      std::vector<uint8_t> d = RandomBytes(count, seed);
      // From a byte of 0xFF either side gets 0, 4 or 8 ones, so all the expected parities are 0
      // whatever the length.
      if (seed == 3) std::fill(d.begin(), d.end(), 0xFF);
      ExpectParities(HammingBytesParities(d.data(), count), d, count, 8, false, 0xFF);
    }
  }
  // With mask 0x5555 only even bit numbers remain, so the set side of address bit 0 must be 0;
  // with 0xAAAA the clear side must be. The lengths 7 and 9 are not powers of two.
  struct Row {
    uint32_t words;
    bool bigEndian;
    uint16_t mask;
  } rows[] = {{256, false, 0xFFFF}, {256, true, 0xFFFF}, {7, true, 0xFFFF}, {256, false, 0x5555}, {256, true, 0xAAAA}, {9, true, 0x5555}};
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.words << " words, big endian " << r.bigEndian << ", mask " << r.mask);
    const std::vector<uint8_t> d = RandomBytes(2 * r.words, r.words + r.mask);
    ExpectParities(HammingWordsParities(d.data(), r.words, r.bigEndian, r.mask), d, r.words, 16, r.bigEndian, r.mask);
  }
  for (uint32_t v = 0; v < 256; ++v) EXPECT_EQ(kByteParity[v], __builtin_popcount(v) & 1) << v;
}

TEST(CrcEngine, CatalogueCheckValues) {
  const uint8_t* check = reinterpret_cast<const uint8_t*>("123456789");
  // For reflected rows the polynomial is given bit-reversed: 0xEDB88320 is 0x04C11DB7 turned
  // round, and 0xA001 is 0x8005. The engine takes the start value as an argument and leaves the
  // final XOR to the caller.
  struct Row {
    const char* what;
    uint32_t width, poly;
    bool reflected;
    uint32_t init, xorout, expect;
  } rows[] = {
      {"CRC-32", 32, 0xEDB88320u, true, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xCBF43926u},
      {"CRC-32/BZIP2", 32, 0x04C11DB7u, false, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFC891918u},
      {"CRC-32/MPEG-2", 32, 0x04C11DB7u, false, 0xFFFFFFFFu, 0, 0x0376E6E7u},
      {"CRC-16/UMTS", 16, 0x8005, false, 0, 0, 0xFEE8},
      {"CRC-16/IBM-3740", 16, 0x1021, false, 0xFFFF, 0, 0x29B1},
      {"CRC-16/ARC", 16, 0xA001, true, 0, 0, 0xBB3D},
      {"CRC-8/SMBUS", 8, 0x07, false, 0, 0, 0xF4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const Crc crc(r.width, r.poly, r.reflected);
    EXPECT_EQ(crc.Update(r.init, check, 9) ^ r.xorout, r.expect);
    // The same message goes in byte by byte. The returned value is the complete state, so a long
    // message can be cut at any byte, with the final XOR applied once at the end.
    uint32_t c = r.init;
    for (int i = 0; i < 9; ++i) c = crc.ByteUpdate(c, check[i]);
    EXPECT_EQ(c ^ r.xorout, r.expect);
  }
}

TEST(CrcEngine, TheRegisterFormIsTheCrcOfTheMessageWithoutItsZeroBytes) {
  const Crc crc(32, 0x04C11DB7u, false);
  std::vector<uint8_t> d = RandomBytes(100, 9);
  const uint32_t direct = crc.Update(0, d.data(), 100);
  // The register form takes the message as it stands, without the implied factor x^32. Four zero
  // bytes supply those 32 bits, after which both forms agree for a start value of 0.
  d.insert(d.end(), 4, 0);
  EXPECT_EQ(crc.RegisterFormUpdate(0, d.data(), 104), direct);
  // Entry 1 is x^32 mod p, the polynomial without its leading term.
  EXPECT_EQ(crc.TableGet()[1], 0x04C11DB7u);
  EXPECT_EQ(Crc32MsbFirstTableGet()[128], 0x690CE0EEu) << "x^31 x^8 mod p";
}

}  // namespace
