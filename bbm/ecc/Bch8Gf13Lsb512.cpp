/*
 * Checks the parameters, takes the engine for the field and strength from a cache filled on
 * demand, and encodes with it. The fixed 512-byte function is the case t = 8 in field 0.
 */
#include "bbm/ecc/Bch8Gf13Lsb512.h"

#include <memory>

#include "bbm/ecc/BinaryBch.h"

namespace {
constexpr uint32_t kStrengths = 20;  // t = 2, 4, .., 40
constexpr uint32_t kFieldPoly[2] = {0x201B, 0x402B};
constexpr uint32_t kFieldBits[2] = {13, 14};

// Each strength's engine, built on first use; NULL where the generator
// passes the engine's reach.
const BinaryBch* Code(uint32_t field, uint32_t t) {
  static std::unique_ptr<BinaryBch> codes[2][kStrengths];
  static bool tried[2][kStrengths];
  // t = 2 gives index 0 and t = 40 gives 19; nothing is checked here, so CalcBCH8m3ECC must reject
  // other values first.
  const uint32_t i = t / 2 - 1;
  // The separate flag keeps a strength without an engine from having its generator computed again
  // on each call.
  if (!tried[field][i]) {
    tried[field][i] = true;
    const BinaryBch::Poly g = BinaryBch::BchGenerator(kFieldBits[field], kFieldPoly[field], t);
    if (g.degree != 0) codes[field][i] = std::make_unique<BinaryBch>(g);
  }
  return codes[field][i].get();
}
}  // namespace

bool CalcBCH8m3ECC(uint32_t t, uint32_t bits, uint32_t field, const uint8_t* data, uint8_t* out) {
  if (field > 1 || t < 2 || t > 2 * kStrengths || t % 2 || bits % 32 || !data || !out) return false;
  const BinaryBch* code = Code(field, t);
  if (!code) return false;
  const uint32_t bytes = (code->ParityBitsGet() + 7) / 8;
  return code->Encode(data, bits / 8, BinaryBch::BYTES_LSB_FIRST, out, bytes,
                      {false, false, 0, 0, 0, BinaryBch::BYTES_LSB_FIRST});
}

void Ecc_bch_512In_Out16Byte(const uint8_t* sector, uint8_t* out) {
  if (sector && out) CalcBCH8m3ECC(8, 512 * 8, 0, sector, out);
}
