#include "bbm/ecc/BchGf13TextLe16.h"

#include <cstring>

const char* const kBchGeneratorT4 = "11010101011000011101010111000010000011000100101000101";
const char* const kBchGeneratorT8 =
    "110001001101111100100011101000111000001011100001110010000011000011011110000001110010100010011111101010001";

namespace {

constexpr uint32_t kMaxParityBits = 256;
constexpr uint32_t kWords = kMaxParityBits / 64;

// An r-bit register, bit i in word i / 64.
struct Register {
  uint64_t w[kWords];
};

inline bool BitGet(const Register& r, uint32_t i) { return (r.w[i / 64] >> (i % 64)) & 1u; }

}  // namespace

bool BinaryBchTextEncode(const char* generator, const uint8_t* data, uint32_t data_bytes, uint32_t fill,
                         uint32_t fill_bits, uint8_t* out, uint32_t out_bytes) {
  if (!generator || !data || !out || data_bytes % 2 || fill_bits > 32) return false;
  const size_t len = std::strlen(generator);
  if (len < 2 || len - 1 > kMaxParityBits || generator[len - 1] != '1') return false;
  const uint32_t r = static_cast<uint32_t>(len - 1);
  if (static_cast<uint64_t>(fill_bits) + r != 8ull * out_bytes || out_bytes % 2) return false;

  // g_0 .. g_{r-1}; x^r is the implied feedback.
  Register g{};
  for (uint32_t i = 0; i < r; ++i) {
    if (generator[i] == '1')
      g.w[i / 64] |= uint64_t{1} << (i % 64);
    else if (generator[i] != '0')
      return false;
  }
  const uint32_t used = (r + 63) / 64;
  const uint64_t topMask = r % 64 ? (uint64_t{1} << (r % 64)) - 1 : ~uint64_t{0};

  Register reg{};
  for (uint32_t j = 0; j < data_bytes; j += 2) {
    // Bit 15 of the little-endian word first: the high byte, then the low.
    const uint32_t word = static_cast<uint32_t>(data[j + 1]) << 8 | data[j];
    for (int b = 15; b >= 0; --b) {
      const bool d = !((word >> b) & 1u);
      const bool f = d != BitGet(reg, r - 1);
      for (uint32_t k = used - 1; k > 0; --k) reg.w[k] = reg.w[k] << 1 | reg.w[k - 1] >> 63;
      reg.w[0] <<= 1;
      reg.w[used - 1] &= topMask;
      if (f)
        for (uint32_t k = 0; k < used; ++k) reg.w[k] ^= g.w[k];
    }
  }

  // V bit p sits in 16-bit word p / 16; word m counted from the top is the
  // k-th pair of output bytes, low byte first.
  std::memset(out, 0, out_bytes);
  const uint32_t topWord = out_bytes / 2 - 1;
  for (uint32_t p = 0; p < 8 * out_bytes; ++p) {
    const bool v = p < fill_bits ? (fill >> p) & 1u : !BitGet(reg, p - fill_bits);
    if (!v) continue;
    const uint32_t q = p % 16;
    const uint32_t at = 2 * (topWord - p / 16) + q / 8;
    out[at] = static_cast<uint8_t>(out[at] | 1u << (q % 8));
  }
  return true;
}

void ECC_Skip_iMX51_8BYTE(const uint8_t* data, uint8_t* out) {
  BinaryBchTextEncode(kBchGeneratorT4, data, 520, 0xFFF, 12, out, 8);
}

void ECC_Skip_MX51_14BYTE(const uint8_t* data, uint8_t* out) {
  BinaryBchTextEncode(kBchGeneratorT8, data, 524, 0xFF0000, 24, out, 16);
}
