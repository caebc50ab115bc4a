// The boot-ROM BCH code: a binary BCH code over GF(2^15) (primitive
// polynomial x^15 + x + 1) correcting 16 bit errors, with a generator of
// degree 240, the product of the minimal polynomials of alpha^1, alpha^3,
// ..., alpha^31. The code is systematic: the parity of a unit is the
// remainder of the data polynomial, shifted up by 240, divided by the
// generator. CalBootRomEcc turns 2080 data bytes into the 30 parity bytes
// the boot ROM expects (the boot-ROM page layouts of the Monahans family
// place them); it runs the BinaryBch engine with the generator of a BCH
// object.
//
// Field elements appear in two forms: as 15-bit integers (bit i = the
// coefficient of alpha^i) and as exponents (alpha^e written e, 0 <= e <
// 32767; BCH_ZERO stands for the zero element).
#pragma once

#include <array>
#include <cstdint>

class BCH {
 public:
  static constexpr int BCH_FIELD_ORDER = 32767;  // non-zero elements of GF(2^15)
  static constexpr int BCH_ZERO = 32767;         // the exponent form of 0
  static constexpr int BCH_PARITY_BITS = 240;    // generator degree
  static constexpr int BCH_DATA_BYTES = 2080;
  static constexpr int BCH_PARITY_BYTES = BCH_PARITY_BITS / 8;
  static constexpr int BCH_MESSAGE_COEFFS = BCH_DATA_BYTES * 8 + BCH_PARITY_BITS;  // 16880

  // Entry e = alpha^e as an integer; entry 32767 = 0.
  static const std::array<int32_t, 32768> exp2IntConversionTable;
  // The 240 exponents r of the generator's roots alpha^r, ascending: the
  // cyclotomic cosets of 1, 3, ..., 31.
  static const std::array<int32_t, BCH_PARITY_BITS> root;
  // x^15 + x + 1, highest degree first (kept with the code, not used).
  static const std::array<int32_t, 16> pp;

  // Fills the exponent table and the generator.
  BCH();
  BCH(const BCH&) = delete;
  BCH& operator=(const BCH&) = delete;

  // Products and sums of elements in exponent form.
  int multiply(int a, int b) const;
  int add(int a, int b) const;
  // out (dp + dq + 1 entries) = p x q, coefficients in exponent form,
  // index = degree.
  void polyMult(const int* p, int dp, const int* q, int dq, int* out) const;
  // rem (dq entries) = p mod q over GF(2): one 0/1 coefficient per entry,
  // index = degree; q of degree dq with its top coefficient 1.
  static void findRemainderGF2(const int* p, int dp, const int* q, int dq, int* rem);
  // Clears message entries 0..239 and puts the remainder of the message
  // (BCH_MESSAGE_COEFFS coefficients, index = degree) by the generator
  // into parity (240 entries).
  void encode(int* message, int* parity) const;

  // The generator's 241 coefficients, 0 or 1, index = degree.
  const int32_t* GeneratorGet() const { return m_generator; }

 private:
  int32_t m_int2exp[32768];  // exponent of each integer; 0 maps to BCH_ZERO
  int32_t m_generator[BCH_PARITY_BITS + 1];
};

// The 30 parity bytes of 2080 data bytes: bit k of data byte j is the
// coefficient of x^(16879 - 8j - k); parity byte j holds the remainder's
// coefficients of x^(8j) .. x^(8j + 7), the lowest in bit 7. Keeps its code
// object in static storage from the first call on; not reentrant.
void CalBootRomEcc(const uint8_t* data, uint8_t* parity);
