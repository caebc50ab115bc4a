#include "bbm/ecc/Rs10ChunkEcc.h"

#include "bbm/ecc/ReedSolomon.h"

namespace {

// The byte's bits reversed into a 10-bit symbol: byte bit j is symbol bit 9 - j.
struct Symbols {
  uint16_t of[256];
  constexpr Symbols() : of() {
    for (uint32_t b = 0; b < 256; ++b)
      for (int j = 0; j < 8; ++j)
        if (b & (1u << j)) of[b] = static_cast<uint16_t>(of[b] | 1u << (9 - j));
  }
};
constexpr Symbols kSymbols;

// g(x) = (x - a^0) .. (x - a^5) over x^10 + x^3 + 1.
const ReedSolomon& Code() {
  static const ReedSolomon rs(10, 0x409, Rs10ChunkEcc::RS10_PARITY_SYMBOLS, 0);
  return rs;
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

  const ReedSolomon& rs = Code();
  uint16_t r[RS10_PARITY_SYMBOLS] = {};  // r[0] = R0, the coefficient of x^5
  for (int i = 0; i < RS10_DATA_BYTES; ++i) rs.SymbolPush(r, kSymbols.of[out[i]]);

  // 64 bits: four zeros, then R0 .. R5 with the least significant bit
  // first, into bytes 520..527 from their most significant bit down.
  uint64_t bits = 0;
  for (int j = 0; j < RS10_PARITY_SYMBOLS; ++j)
    for (int b = 0; b < 10; ++b) bits = bits << 1 | ((r[j] >> b) & 1);
  for (int i = 0; i < 8; ++i) out[RS10_DATA_BYTES + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
}

void Rs10ChunkEcc::shm_gen_ecc520(const uint8_t* in, uint8_t* out) { ecc_gen_ecc(in, out); }
