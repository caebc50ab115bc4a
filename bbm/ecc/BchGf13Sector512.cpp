#include "bbm/ecc/BchGf13Sector512.h"

#include "bbm/ecc/BinaryBch.h"

namespace {

constexpr uint32_t kDataBytes = 512;
constexpr int kDataBits = 8 * kDataBytes;

const BinaryBch& Code(int t) {
  static const BinaryBch g4(BinaryBch::BchGenerator(13, 0x201B, 4));
  static const BinaryBch g8(BinaryBch::BchGenerator(13, 0x201B, 8));
  static const BinaryBch g12(BinaryBch::BchGenerator(13, 0x201B, 12));
  return t == 8 ? g8 : t == 12 ? g12 : g4;
}

}  // namespace

int bch_ecc(const uint8_t* data, int length, uint8_t* parity, int parityBytes, int strength) {
  const BinaryBch& code = Code(strength);
  const int64_t r = code.ParityBitsGet();
  const int64_t expected = (8 * int64_t{parityBytes} - 13 * int64_t{strength} + kDataBits) / 8;
  // The length rule alone would accept shorter data (and parity too small
  // for the remainder) for other combinations: 512 bytes are always read.
  if (length != expected || length < kDataBits / 8 || 8 * int64_t{parityBytes} < r) return -1;

  BinaryBch::Register reg;
  BinaryBch::Clear(reg);
  code.Update(reg, data, kDataBytes, BinaryBch::BYTES_MSB_FIRST);
  // The zero message bits between the data and the parity; they stand as
  // zeros above the remainder in the parity bytes.
  const uint64_t pad = static_cast<uint64_t>(8 * int64_t{parityBytes} - r);
  code.ZerosFeed(reg, pad);
  const uint32_t zeroBytes = static_cast<uint32_t>(pad / 8);
  for (uint32_t i = 0; i < zeroBytes; ++i) parity[i] = 0;
  const BinaryBch::Form form = {false, false, static_cast<uint32_t>(pad % 8), 0, 0, BinaryBch::BYTES_MSB_FIRST};
  code.Store(reg, parity + zeroBytes, static_cast<uint32_t>(parityBytes) - zeroBytes, form);
  return 0;
}
