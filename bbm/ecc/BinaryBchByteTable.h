// The encoder shared by the binary BCH codes: systematic parity r(x) =
// m(x) x^r mod g(x), the division done a byte at a time through a 256-entry
// table of remainders built once (at compile time for a constant code).
//
// The register is C bytes wide and holds the remainder left-aligned: a
// generator of degree r <= 8C is given as g(x) x^(8C - r) without its top
// term, most significant byte first (byte 0 bit 7 = the coefficient of
// x^(8C - 1)). The result then is r(x) x^(8C - r) as a big-endian number of
// C bytes: the remainder's highest coefficient in bit 7 of byte 0, the fill
// bits below the lowest one 0.
//
// Message bits enter highest coefficient first: from data[0], each byte
// from bit 7, or from bit 0 for codes whose controller shifts each byte in
// least significant bit first.
#pragma once

#include <array>
#include <cstdint>

template <uint32_t C>
class BinaryBchByteTable {
 public:
  constexpr explicit BinaryBchByteTable(const std::array<uint8_t, C>& generator) : m_step{}, m_reflect{} {
    for (uint32_t v = 0; v < 256; ++v) {
      std::array<uint8_t, C> r{};
      r[0] = static_cast<uint8_t>(v);
      for (int k = 0; k < 8; ++k) {
        const bool out = (r[0] & 0x80) != 0;
        for (uint32_t i = 0; i < C; ++i)
          r[i] = static_cast<uint8_t>(r[i] << 1 | (i + 1 < C ? r[i + 1] >> 7 : 0));
        if (out)
          for (uint32_t i = 0; i < C; ++i) r[i] = static_cast<uint8_t>(r[i] ^ generator[i]);
      }
      m_step[v] = r;
      uint8_t rev = 0;
      for (int b = 0; b < 8; ++b)
        if (v >> b & 1) rev = static_cast<uint8_t>(rev | 0x80u >> b);
      m_reflect[v] = rev;
    }
  }

  // parity[0 .. C-1] = the remainder of data[0 .. length-1].
  void Encode(const uint8_t* data, uint32_t length, bool lsbFirst, uint8_t* parity) const {
    std::array<uint8_t, C> r{};
    for (uint32_t n = 0; n < length; ++n) {
      const uint8_t in = lsbFirst ? m_reflect[data[n]] : data[n];
      const std::array<uint8_t, C>& t = m_step[static_cast<uint8_t>(r[0] ^ in)];
      for (uint32_t i = 0; i + 1 < C; ++i) r[i] = static_cast<uint8_t>(r[i + 1] ^ t[i]);
      r[C - 1] = t[C - 1];
    }
    for (uint32_t i = 0; i < C; ++i) parity[i] = r[i];
  }

  // The byte with its bits in the other order.
  constexpr uint8_t Reflect(uint8_t v) const { return m_reflect[v]; }

 private:
  std::array<std::array<uint8_t, C>, 256> m_step;  // entry v: v's 8 bits shifted through an empty register
  std::array<uint8_t, 256> m_reflect;
};
