/*
 * Runs a chunk's two buffers through one shared BinaryBch engine and exports that engine's
 * generator as a word array, so both results come from the same polynomial.
 */
#include "bbm/ecc/Bch12Gf14Chunk1033.h"

#include "bbm/ecc/BinaryBch.h"

namespace {
constexpr uint32_t kParityBits = 168;
constexpr uint32_t kDataBytes = 1024;
constexpr uint32_t kSpareBytes = 9;

const BinaryBch& Code() {
  static const BinaryBch code(BinaryBch::BchGenerator(14, 0x4443, 12));
  return code;
}

struct GeneratorWords {
  int32_t g[kParityBits + 1];
  GeneratorWords() : g() {
    for (uint32_t j = 0; j <= kParityBits; ++j) g[j] = Code().GeneratorGet().CoefficientGet(j) ? 1 : 0;
  }
};
}  // namespace

void Bch12Gf14Chunk1033(const uint8_t* data, const uint8_t* spare, uint8_t* parity) {
  const BinaryBch& code = Code();
  BinaryBch::Register r;
  BinaryBch::Clear(r);
  code.Update(r, data, kDataBytes, BinaryBch::BYTES_LSB_FIRST);
  // The register carries on from the data, so both buffers count as one message; swapping the two
  // calls would change the parity.
  code.Update(r, spare, kSpareBytes, BinaryBch::BYTES_LSB_FIRST);
  code.Store(r, parity, kParityBits / 8, {false, false, 0, 0, 0, BinaryBch::BYTES_LSB_FIRST});
}

const int32_t* Bch12Gf14GeneratorGet() {
  static const GeneratorWords words;
  return words.g;
}
