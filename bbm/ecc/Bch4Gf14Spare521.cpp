/*
 * Assembles a 521-byte message for each sector in a local buffer and passes it, with the sizes
 * derived in the header, to the encoder, whose engine is built once from a term list. The page
 * function checks that the spare area has room; the encoder checks only the parity size.
 */
#include "bbm/ecc/Bch4Gf14Spare521.h"

#include <cstring>

#include "bbm/ecc/BinaryBch.h"

namespace {

constexpr int kSpareCovered = 9;  // spare bytes of a sector inside the message

const BinaryBch& Code() {
  // x^56 + x^55 + x^53 + ... + x^2 + 1, 31 terms.
  static const uint16_t kTerms[] = {56, 55, 53, 52, 51, 48, 47, 43, 41, 40, 37, 36, 35, 33, 26, 25,
                                    21, 20, 18, 17, 16, 14, 12, 11, 9,  8,  6,  5,  4,  2,  0};
  static const BinaryBch code(BinaryBch::FromTerms(kTerms, sizeof kTerms / sizeof kTerms[0]));
  return code;
}

}  // namespace

void nand_calculate_ecc_BRCM_bch(const uint8_t* message, uint8_t* parity, int /*field_order*/, int /*n*/, int k,
                                 int /*level*/, int message_bytes, int parity_bytes) {
  // A mismatch returns silently with parity untouched, so the caller gets no sign of it.
  if (parity_bytes != BrcmBchParityBytes()) return;
  const uint32_t bytes = message_bytes > 0 ? static_cast<uint32_t>(message_bytes) : 0u;
  // For k = 4168, 521 bytes leave nothing missing, while 512 bytes leave 4168 - 4096 = 72 zero
  // bits to feed.
  const int64_t missing = static_cast<int64_t>(k) - 8 * static_cast<int64_t>(bytes);
  const BinaryBch& code = Code();
  BinaryBch::Register r;
  BinaryBch::Clear(r);
  code.Update(r, message, bytes, BinaryBch::BYTES_MSB_FIRST);
  if (missing > 0) code.ZerosFeed(r, static_cast<uint64_t>(missing));
  code.Store(r, parity, static_cast<uint32_t>(parity_bytes), BinaryBch::MSB_FIRST_HIGH_FIRST);
}

void BrcmBch4PageSpareSet(const uint8_t* main, uint32_t main_bytes, uint8_t* spare, uint32_t spare_bytes,
                          bool own_spare) {
  const uint32_t sectors = (main_bytes + p_partial_page_size - 1) / p_partial_page_size;
  uint8_t message[BrcmBchMessageBytes()];
  for (uint32_t i = 0; i < sectors; ++i) {
    if (static_cast<uint64_t>(i + 1) * p_oob_size > spare_bytes) return;
    const uint32_t at = i * p_partial_page_size;
    const uint32_t have =
        main_bytes - at < static_cast<uint32_t>(p_partial_page_size) ? main_bytes - at : p_partial_page_size;
    // Has to come before both copies: the 0xFF left over pads a short last sector and stands in
    // for the spare bytes when own_spare is false.
    std::memset(message, 0xFF, sizeof message);
    std::memcpy(message, main + at, have);
    uint8_t* sectorSpare = spare + i * p_oob_size;
    if (own_spare) std::memcpy(message + p_partial_page_size, sectorSpare, kSpareCovered);
    nand_calculate_ecc_BRCM_bch(message, sectorSpare + kSpareCovered, p_field_order, BrcmBchCodeBits(),
                                BrcmBchMessageBits(), p_bch_level, BrcmBchMessageBytes(), BrcmBchParityBytes());
  }
}
