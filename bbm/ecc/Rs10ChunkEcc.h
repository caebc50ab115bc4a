// The Reed-Solomon chunk code of a target file system: six 10-bit parity
// symbols over GF(2^10) (x^10 + x^3 + 1) for the 520 data bytes of a
// 528-byte chunk, the data stored as little-endian 32-bit words. Generator
// g(x) = (x - a^0)(x - a^1) ... (x - a^5); corrects 3 symbol errors.
//
// "Mirelkor Bad Block Management" holds one object for the 32 chunks of its
// system block image: the field tables live in it and are built once by the
// constructor (rebuilding them per chunk would give the same bytes). The
// division runs on the ReedSolomon engine over the same field.
#pragma once

#include <cstdint>

class Rs10ChunkEcc {
 public:
  static constexpr int RS10_FIELD_ORDER = 1023;  // non-zero elements
  static constexpr int RS10_PARITY_SYMBOLS = 6;
  static constexpr int RS10_DATA_BYTES = 520;
  static constexpr int RS10_CHUNK_BYTES = 528;

  Rs10ChunkEcc();

  // Fills the power tables (a^0 .. a^1022, twice over) and the logarithms.
  void init_gf_table();
  // out (528 bytes) = the 520 bytes of in word-reversed, then the 8 parity
  // bytes. Reads in[0..519] only; in and out are separate buffers.
  void ecc_gen_ecc(const uint8_t* in, uint8_t* out) const;
  // The whole chunk step: the encoder over the tables built by the
  // constructor.
  void shm_gen_ecc520(const uint8_t* in, uint8_t* out);

  // a^e for 0 <= e < 2046, and log a of a non-zero 10-bit value.
  uint32_t PowGet(int e) const { return m_dwGfPow[e]; }
  uint32_t LogGet(uint32_t v) const { return m_dwGfLog[v]; }

 private:
  uint32_t m_dwGfPow[2 * RS10_FIELD_ORDER];
  uint32_t m_dwGfPowCopy[2 * RS10_FIELD_ORDER];
  uint32_t m_dwGfLog[RS10_FIELD_ORDER + 1];  // entry 0 unused
};
