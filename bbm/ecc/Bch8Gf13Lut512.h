// The shortened BCH code of 4200 bits over GF(2^13) (x^13 + x^4 + x^3 + x
// + 1) correcting 8 bit errors: 13 parity bytes per 512-byte sector, a byte
// at a time through a 256-entry remainder table. The generator is the
// product of the distinct minimal polynomials of a^1 .. a^16 (degree 104),
// the same polynomial bch_ecc uses at strength 8, here from its stored
// bytes 15 F9 .. 23. Bit 7 first both ways. "Skip MPF QRVN" puts the 13
// bytes of main sector k of its block-0 pages at spare offset 4 + 14k.
#pragma once

#include <cstdint>

// The code's parameters, filled by initialize_BCH. The decoder words are
// kept for the decoder's use and never read by the encoder.
struct codeparams {
  uint32_t field_degree;    // m = 13
  uint32_t dec_word0;       // 16
  uint32_t parity_bits;     // 104, the generator's degree
  uint32_t dec_word1;       // 17
  uint32_t t;               // 8 bit errors per sector
  uint32_t data_bits;       // 4096
  uint32_t code_bits;       // 4200
  uint32_t dec_word2;       // 1
  uint32_t code_bytes;      // 525
  uint32_t data_bytes;      // 512
  uint32_t parity_bytes;    // 13
  uint32_t enc_code_bytes;  // 525
  uint32_t enc_data_bytes;  // 512
  // x^103 in bit 7 of byte 0 .. x^0 in bit 0 of byte 12 (x^104 implicit),
  // then three fill bytes.
  uint8_t genpoly[16];
  uint32_t lut_entries;      // 256
  uint32_t lut_entry_bytes;  // 13
  uint32_t lut_step_bits;    // 8
  const uint8_t* lut;        // entry v = v(x) x^104 mod g(x), packed like genpoly
  uint32_t field_order;      // 8191
};

// The decoder's state; the encoder leaves it alone.
struct decparams {
  uint32_t reserved[4];
};

// Fills every field of `cp` and points it at the table; `dp` is left as it
// is. Returns 0.
int initialize_BCH(codeparams* cp, decparams* dp);

// parity (13 bytes, overwritten) = D(x) x^104 mod g(x), D(x) the sector
// with bit 7 of data[0] as the coefficient of x^4095, packed like the
// generator.
void bch_compute_checks(const codeparams* cp, const uint8_t* data, uint8_t* parity);
