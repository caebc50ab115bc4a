#include "bbm/ecc/Rs10ChunkEcc.h"

namespace {

// log a of g_1 .. g_6, the generator's coefficients of x^5 .. x^0
// (0x3F, 0x326, 0x3EE, 0x11, 0x1C7, 0x120).
constexpr int kGenLog[Rs10ChunkEcc::RS10_PARITY_SYMBOLS] = {966, 303, 603, 308, 976, 15};

// The byte's bits reversed into a 10-bit symbol: byte bit j is symbol bit 9 - j.
uint32_t SymbolOf(uint8_t b) {
  uint32_t s = 0;
  for (int j = 0; j < 8; ++j)
    if (b & (1u << j)) s |= 1u << (9 - j);
  return s;
}

}  // namespace

Rs10ChunkEcc::Rs10ChunkEcc() : m_dwGfPow{}, m_dwGfPowCopy{}, m_dwGfLog{} { init_gf_table(); }

void Rs10ChunkEcc::init_gf_table() {
  uint32_t v = 1;
  for (int i = 0; i < RS10_FIELD_ORDER; ++i) {
    m_dwGfPow[i] = m_dwGfPow[i + RS10_FIELD_ORDER] = v;
    m_dwGfPowCopy[i] = m_dwGfPowCopy[i + RS10_FIELD_ORDER] = v;
    m_dwGfLog[v] = static_cast<uint32_t>(i);
    v <<= 1;
    if (v & 0x400) v ^= 0x409;  // x^10 = x^3 + 1
  }
}

void Rs10ChunkEcc::ecc_gen_ecc(const uint8_t* in, uint8_t* out) const {
  for (int k = 0; k < RS10_DATA_BYTES; k += 4) {
    out[k] = in[k + 3];
    out[k + 1] = in[k + 2];
    out[k + 2] = in[k + 1];
    out[k + 3] = in[k];
  }

  uint32_t r[RS10_PARITY_SYMBOLS] = {};
  for (int i = 0; i < RS10_DATA_BYTES; ++i) {
    const uint32_t f = r[0] ^ SymbolOf(out[i]);
    for (int j = 0; j + 1 < RS10_PARITY_SYMBOLS; ++j) r[j] = r[j + 1];
    r[RS10_PARITY_SYMBOLS - 1] = 0;
    if (f != 0) {
      const int lf = static_cast<int>(m_dwGfLog[f]);
      for (int j = 0; j < RS10_PARITY_SYMBOLS; ++j) r[j] ^= m_dwGfPow[lf + kGenLog[j]];
    }
  }

  // 64 bits: four zeros, then R0 .. R5 with the least significant bit
  // first, into bytes 520..527 from their most significant bit down.
  uint64_t bits = 0;
  for (int j = 0; j < RS10_PARITY_SYMBOLS; ++j)
    for (int b = 0; b < 10; ++b) bits = bits << 1 | ((r[j] >> b) & 1);
  for (int i = 0; i < 8; ++i) out[RS10_DATA_BYTES + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
}

void Rs10ChunkEcc::shm_gen_ecc520(const uint8_t* in, uint8_t* out) {
  init_gf_table();
  ecc_gen_ecc(in, out);
}
