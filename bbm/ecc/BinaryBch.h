// The binary BCH engine: systematic parity of a cyclic code over GF(2),
// the remainder of the message polynomial times x^r divided by a generator
// of degree r (1 .. 512), computed a byte at a time through a 256-entry
// remainder table built once by the constructor.
//
// Every BCH code of the system is one of these with its own generator and
// its own bit orders; the named entry points (one file per code) say which.
// Generators come from the code's definition (BchGenerator: the product of
// the distinct minimal polynomials of a^1 .. a^2t over GF(2^m), optionally
// times x + 1) or from stored coefficients (a text, a list of terms, packed
// bytes), as each code's description gives them.
//
// Message bits: a Stream says how bytes become bits. Bytes are taken in
// groups of 1, 2 or 4, the last byte of a group first (2 = 16-bit
// little-endian words, 4 = 32-bit little-endian words), each byte from bit 7
// down or from bit 0 up, optionally every bit complemented. The first bit is
// the message's highest-degree coefficient.
//
// Parity bits: a Form says how the r remainder bits become bytes: a run of
// fill bits, the parity from x^(r-1) down (or from x^0 up), optionally
// complemented, then fill bits to the end, the whole string written back
// through a Stream (a stream in 16-bit words is stored in 16-bit words).
#pragma once

#include <cstdint>
#include <vector>

class BinaryBch {
 public:
  static constexpr uint32_t MAX_PARITY_BITS = 512;
  static constexpr uint32_t MAX_WORDS = MAX_PARITY_BITS / 64;
  // Output bytes a Form may fill: the parity and up to 64 bits of fill each side.
  static constexpr uint32_t MAX_OUT_BYTES = (MAX_PARITY_BITS + 128) / 8;

  // A polynomial over GF(2): bit i of the words is the coefficient of x^i.
  struct Poly {
    uint64_t w[MAX_WORDS + 1];
    uint32_t degree;  // 0 for the constants

    bool CoefficientGet(uint32_t i) const { return i <= MAX_PARITY_BITS && ((w[i / 64] >> (i % 64)) & 1u); }
    bool operator==(const Poly& o) const;
    bool operator!=(const Poly& o) const { return !(*this == o); }
  };

  // The generator of the narrow-sense binary BCH code over GF(2^m) (field
  // polynomial with its x^m term, m 2..16) that corrects t bit errors: the
  // product of the distinct minimal polynomials of a^1 .. a^2t, a = x; times
  // x + 1 when `times_x_plus_1`. A degree of 0 means no such code within
  // MAX_PARITY_BITS (or a field polynomial without its top term).
  static Poly BchGenerator(uint32_t m, uint32_t field_poly, uint32_t t, bool times_x_plus_1 = false);
  // Character i is the coefficient of x^i ('0' or '1'); degree 0 unless the
  // text is all '0'/'1', at least two characters, and ends in '1'.
  static Poly FromText(const char* text);
  // The terms x^e of the list (the generator's own degree included).
  static Poly FromTerms(const uint16_t* exponents, uint32_t count);
  // `degree` coefficients packed most significant first (bit 7 of byte 0 =
  // x^(degree-1)), the x^degree term implicit.
  static Poly FromBytesMsbFirst(const uint8_t* bytes, uint32_t degree);

  struct Stream {
    uint8_t group;   // 1, 2 or 4 bytes, the last of each group first
    bool lsb_first;  // each byte from bit 0 up
    bool invert;     // every bit complemented
  };
  static constexpr Stream BYTES_MSB_FIRST = {1, false, false};
  static constexpr Stream BYTES_LSB_FIRST = {1, true, false};

  struct Form {
    bool low_first;     // parity from x^0 up
    bool invert;        // parity bits complemented
    uint32_t lead_bits;  // fill before the parity (at most 64)
    uint64_t lead;       // its bits, the highest first
    uint64_t tail;       // the fill after the parity up to the end, the highest bit first
    Stream packing;      // how the bit string becomes bytes (`invert` ignored)
  };
  // The parity alone, from x^(r-1) down, bit 7 first, zero bits after it.
  static constexpr Form MSB_FIRST_HIGH_FIRST = {false, false, 0, 0, 0, BYTES_MSB_FIRST};

  // The remainder so far: the coefficient of x^(r-1) in bit 63 of w[0],
  // then down; the bits below x^0 stay 0.
  struct Register {
    uint64_t w[MAX_WORDS];
  };

  // A generator of degree 1 .. MAX_PARITY_BITS; any other gives a code of
  // no parity bits (Store then writes the fill alone).
  explicit BinaryBch(const Poly& generator);

  uint32_t ParityBitsGet() const { return m_dwParityBits; }
  const Poly& GeneratorGet() const { return m_generator; }

  static void Clear(Register& r);
  // Divides `bytes` more bytes into the register (a multiple of the group).
  void Update(Register& r, const uint8_t* data, uint32_t bytes, const Stream& in) const;
  // Divides the first `bits` bits of the stream at data into the register:
  // the whole groups as Update does, then the leading bits of the next
  // group in stream order (for codes whose message ends inside a byte).
  void UpdateBits(Register& r, const uint8_t* data, uint64_t bits, const Stream& in) const;
  // Divides `bits` zero bits into the register: the parity of a message
  // shifted up by r + bits.
  void ZerosFeed(Register& r, uint64_t bits) const;
  bool CoefficientGet(const Register& r, uint32_t i) const;
  // Writes out_bytes bytes (at most MAX_OUT_BYTES, at least enough for the
  // lead and the parity; nothing is written otherwise) and returns whether
  // it did.
  bool Store(const Register& r, uint8_t* out, uint32_t out_bytes, const Form& form) const;

  // Clear, Update over the whole buffer, Store.
  bool Encode(const uint8_t* data, uint32_t bytes, const Stream& in, uint8_t* out, uint32_t out_bytes,
              const Form& form) const;

  // Entry v of the remainder table (v(x) x^r mod g(x)), for v = 0..255,
  // `entry_bytes` bytes each, x^(r-1) in bit 7 of an entry's first byte.
  void TablePack(uint8_t* out, uint32_t entry_bytes) const;

 private:
  void BitStep(Register& r, uint32_t bit) const;

  Poly m_generator;
  uint32_t m_dwParityBits;
  uint32_t m_dwWords;
  uint64_t m_qwTaps[MAX_WORDS];  // the generator below x^r, aligned like a Register
  std::vector<uint64_t> m_qwStep;  // 256 entries of m_dwWords words
};
