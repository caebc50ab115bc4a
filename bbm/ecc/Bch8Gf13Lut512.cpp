#include "bbm/ecc/Bch8Gf13Lut512.h"

#include <cstring>

#include "bbm/ecc/BinaryBch.h"
#include "platform/byteorder.h"

namespace {

constexpr uint32_t kParityBytes = 13;
constexpr uint32_t kEntries = 256;

constexpr uint8_t _bgenpoly_data[kParityBytes] = {0x15, 0xF9, 0x14, 0xE0, 0x7B, 0x0C, 0x13,
                                                  0x87, 0x41, 0xC5, 0xC4, 0xFB, 0x23};

// Entry v: the remainder of v(x) x^104, from the engine's own table.
struct Lut {
  uint8_t bytes[kEntries * kParityBytes];
  Lut() : bytes() { BinaryBch(BinaryBch::FromBytesMsbFirst(_bgenpoly_data, 104)).TablePack(bytes, kParityBytes); }
};

const uint8_t* _encode_LUT_data() {
  static const Lut lut;
  return lut.bytes;
}

// The n parity bytes as one register: bytes 0..7 in hi, 8..12 at the top
// of lo. Each step moves them one byte towards the front and XORs in the
// table entry, eight bytes at a time. All 13 bytes need no masks: the
// entries' bytes 8..12 land at the top of lo and zeros come in below.
template <bool kAll>
void Checks(const uint8_t* lut, uint32_t n, const uint8_t* data, uint32_t bytes, uint8_t* parity) {
  const uint64_t hiMask = kAll || n >= 8 ? ~uint64_t{0} : ~uint64_t{0} << (64 - 8 * n);
  const uint64_t loMask = kAll ? ~uint64_t{0} : n > 8 ? ~uint64_t{0} << (64 - 8 * (n - 8)) : 0;
  uint64_t hi = 0, lo = 0;
  for (uint32_t i = 0; i < bytes; ++i) {
    const uint8_t* entry = lut + static_cast<uint32_t>((hi >> 56) ^ data[i]) * kParityBytes;
    hi = ((hi << 8 | lo >> 56) ^ LoadBE64(entry)) & hiMask;
    lo = ((lo << 8) ^ (LoadBE64(entry + 5) << 24)) & loMask;
  }
  uint8_t out[16];
  StoreBE64(out, hi);
  StoreBE64(out + 8, lo);
  std::memcpy(parity, out, n);
}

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
  cp->lut = _encode_LUT_data();
  cp->field_order = 8191;
  return 0;
}

void bch_compute_checks(const codeparams* cp, const uint8_t* data, uint8_t* parity) {
  // The table's entries are 13 bytes; a record asking for more is held to them.
  const uint32_t n = cp->parity_bytes < kParityBytes ? cp->parity_bytes : kParityBytes;
  if (n == 0 || !cp->lut) return;
  if (n == kParityBytes)
    Checks<true>(cp->lut, n, data, cp->data_bits / 8, parity);
  else
    Checks<false>(cp->lut, n, data, cp->data_bits / 8, parity);
}
