// The systematic encoder of the Reed-Solomon codes over GF(2^m), m from 2 to
// 16: the parity of a message of symbols is the remainder of m(x) x^r
// divided by the code's monic generator of degree r, the first symbol the
// highest coefficient. The field's power and logarithm tables are built once,
// by the constructor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ReedSolomonEncoder {
 public:
  // The field of the primitive polynomial `poly` (bit m set), and the
  // generator's r + 1 coefficients from x^0 up, the last one 1.
  ReedSolomonEncoder(int m, uint32_t poly, const uint16_t* generator, int r);

  // parity[0..r-1] = the remainder's coefficients, highest power first.
  void Encode(const uint16_t* symbols, size_t count, uint16_t* parity) const;

  uint32_t Multiply(uint32_t a, uint32_t b) const;
  int ParitySymbolsGet() const { return m_iParity; }

 private:
  int m_iOrder;                    // 2^m - 1
  int m_iParity;                   // r
  std::vector<uint16_t> m_vPow;    // a^e for 0 <= e < 2 (2^m - 1)
  std::vector<int32_t> m_vLog;     // log a of a non-zero element
  std::vector<int32_t> m_vGenLog;  // log a of the generator's x^(r-1-i) coefficient, -1 for 0
};
