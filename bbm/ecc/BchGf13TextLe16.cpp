#include "bbm/ecc/BchGf13TextLe16.h"

#include <cstring>

#include "bbm/ecc/BinaryBch.h"

const char* const kBchGeneratorT4 = "11010101011000011101010111000010000011000100101000101";
const char* const kBchGeneratorT8 =
    "110001001101111100100011101000111000001011100001110010000011000011011110000001110010100010011111101010001";

namespace {

constexpr uint32_t kMaxParityBits = 256;
// 16-bit little-endian words, bit 15 first, every bit inverted.
constexpr BinaryBch::Stream kWords = {2, false, true};

const BinaryBch& T4() {
  static const BinaryBch code(BinaryBch::FromText(kBchGeneratorT4));
  return code;
}
const BinaryBch& T8() {
  static const BinaryBch code(BinaryBch::FromText(kBchGeneratorT8));
  return code;
}

}  // namespace

bool BinaryBchTextEncode(const char* generator, const uint8_t* data, uint32_t data_bytes, uint32_t fill,
                         uint32_t fill_bits, uint8_t* out, uint32_t out_bytes) {
  if (!generator || !data || !out || data_bytes % 2 || fill_bits > 32) return false;
  const size_t len = std::strlen(generator);
  if (len < 2 || len - 1 > kMaxParityBits || generator[len - 1] != '1') return false;
  const uint32_t r = static_cast<uint32_t>(len - 1);
  if (static_cast<uint64_t>(fill_bits) + r != 8ull * out_bytes || out_bytes % 2) return false;
  const BinaryBch::Poly g = BinaryBch::FromText(generator);
  if (g.degree != r) return false;  // a character other than '0' and '1'

  // Read back as 16-bit words like the data: NOT R[r-1] .. NOT R[0], then
  // the fill from its bit fill_bits - 1 down.
  const BinaryBch::Form form = {false, true, 0, 0, fill, {2, false, false}};
  // The two texts of the system have their engines; any other is built for
  // the call.
  if (generator == kBchGeneratorT4) return T4().Encode(data, data_bytes, kWords, out, out_bytes, form);
  if (generator == kBchGeneratorT8) return T8().Encode(data, data_bytes, kWords, out, out_bytes, form);
  return BinaryBch(g).Encode(data, data_bytes, kWords, out, out_bytes, form);
}

void ECC_Skip_iMX51_8BYTE(const uint8_t* data, uint8_t* out) {
  BinaryBchTextEncode(kBchGeneratorT4, data, 520, 0xFFF, 12, out, 8);
}

void ECC_Skip_MX51_14BYTE(const uint8_t* data, uint8_t* out) {
  BinaryBchTextEncode(kBchGeneratorT8, data, 524, 0xFF0000, 24, out, 16);
}
