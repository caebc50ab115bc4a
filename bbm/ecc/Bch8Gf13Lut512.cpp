#include "bbm/ecc/Bch8Gf13Lut512.h"

#include <array>
#include <cstring>

namespace {

constexpr uint32_t kParityBytes = 13;
constexpr uint32_t kEntries = 256;

constexpr uint8_t _bgenpoly_data[kParityBytes] = {0x15, 0xF9, 0x14, 0xE0, 0x7B, 0x0C, 0x13,
                                              0x87, 0x41, 0xC5, 0xC4, 0xFB, 0x23};

using Lut = std::array<std::array<uint8_t, kParityBytes>, kEntries>;

// Entry v: v's bits, most significant first, through the division register.
constexpr Lut LutMake() {
  Lut lut{};
  for (uint32_t v = 0; v < kEntries; ++v) {
    std::array<uint8_t, kParityBytes> r{};
    for (int b = 7; b >= 0; --b) {
      const bool feedback = ((r[0] >> 7) ^ (v >> b)) & 1;
      for (uint32_t k = 0; k < kParityBytes; ++k)
        r[k] = static_cast<uint8_t>(r[k] << 1 | (k + 1 < kParityBytes ? r[k + 1] >> 7 : 0));
      if (feedback)
        for (uint32_t k = 0; k < kParityBytes; ++k) r[k] ^= _bgenpoly_data[k];
    }
    lut[v] = r;
  }
  return lut;
}

constexpr Lut _encode_LUT_data = LutMake();

}  // namespace

int initialize_BCH(codeparams* cp, decparams*) {
  cp->field_degree = 13;
  cp->dec_word0 = 16;
  cp->parity_bits = 104;
  cp->dec_word1 = 17;
  cp->t = 8;
  cp->data_bits = 4096;
  cp->code_bits = 4200;
  cp->dec_word2 = 1;
  cp->code_bytes = 525;
  cp->data_bytes = 512;
  cp->parity_bytes = kParityBytes;
  cp->enc_code_bytes = 525;
  cp->enc_data_bytes = 512;
  std::memset(cp->genpoly, 0, sizeof cp->genpoly);
  std::memcpy(cp->genpoly, _bgenpoly_data, kParityBytes);
  cp->lut_entries = kEntries;
  cp->lut_entry_bytes = kParityBytes;
  cp->lut_step_bits = 8;
  cp->lut = _encode_LUT_data[0].data();
  cp->field_order = 8191;
  return 0;
}

void bch_compute_checks(const codeparams* cp, const uint8_t* data, uint8_t* parity) {
  // The table's entries are 13 bytes; a record asking for more is held to them.
  const uint32_t n = cp->parity_bytes < kParityBytes ? cp->parity_bytes : kParityBytes;
  if (n == 0 || !cp->lut) return;
  std::memset(parity, 0, n);
  const uint32_t bytes = cp->data_bits / 8;
  for (uint32_t i = 0; i < bytes; ++i) {
    const uint8_t* entry = cp->lut + static_cast<uint32_t>(parity[0] ^ data[i]) * kParityBytes;
    std::memmove(parity, parity + 1, n - 1);
    parity[n - 1] = 0;
    for (uint32_t k = 0; k < n; ++k) parity[k] ^= entry[k];
  }
}
