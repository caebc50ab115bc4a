// The spare-area code of a Broadcom-style NAND controller that corrects 4
// bit errors per 512-byte sector: binary BCH over GF(2^14) with the
// primitive polynomial x^14 + x^12 + x^11 + x + 1 (0x5803), designed
// distance 9, generator the product of the minimal polynomials of a, a^3,
// a^5 and a^7 (degree 56), shortened to 4224 bits.
//
// Every sector owns 16 spare bytes. Its 512 data bytes and the first 9 of
// those spare bytes form the 521-byte message, bit 7 of the first byte the
// highest coefficient; the 7 parity bytes, the remainder of m(x) x^56 by the
// generator written as a 56-bit big-endian number, fill spare bytes 9..15.
// Nothing is inverted: a message of zeros has zero parity. The generator is
// the code's stored list of terms.
//
// Used by "RBAZKT25" and "RBAZKT22" (every page they build) and by the UBI
// erase-counter pages of "Trelvon UBI Style".
#pragma once

#include <cstdint>

// The code's constants; the message and parity sizes follow from them.
inline constexpr int p_field_order = 14;
inline constexpr int p_bch_level = 4;
inline constexpr int p_oob_size = 16;
inline constexpr int p_partial_page_size = 512;
inline constexpr int p_page_size = 2048;

inline constexpr int BrcmBchCodeBits() { return (p_oob_size + p_partial_page_size) * 8; }      // n = 4224
inline constexpr int BrcmBchParityBits() { return p_field_order * p_bch_level; }               // r = 56
inline constexpr int BrcmBchMessageBits() { return BrcmBchCodeBits() - BrcmBchParityBits(); }  // k = 4168
inline constexpr int BrcmBchMessageBytes() { return BrcmBchMessageBits() / 8; }                // 521
inline constexpr int BrcmBchParityBytes() { return p_oob_size + p_partial_page_size - BrcmBchMessageBytes(); }  // 7
static_assert(BrcmBchParityBytes() <= p_oob_size, "bit_errors: Number of spare bytes must be at least the parity");

// The parity of one message, with the sizes passed as derived above (14,
// 4224, 4168, 4, 521, 7): reads `message_bytes` bytes, taking any further
// coefficients of the k-bit message as 0, and writes the `parity_bytes`
// bytes, which must be the 7 of the 56-bit remainder (a parity longer than
// a sector's spare bytes, or of another size, is never written).
void nand_calculate_ecc_BRCM_bch(const uint8_t* message, uint8_t* parity, int field_order, int n, int k, int level,
                                 int message_bytes, int parity_bytes);

// The code over a page: one message per 512 main bytes (a last partial
// sector taken as filled with 0xFF), its parity at spare bytes 16i + 9 ..
// 16i + 15. The message's spare part is the sector's spare bytes 16i ..
// 16i + 8 as they stand when `own_spare`, otherwise nine bytes 0xFF. Spare
// bytes 16i .. 16i + 8 are not changed; sectors whose 16 spare bytes lie
// beyond `spare_bytes` get no parity.
void BrcmBch4PageSpareSet(const uint8_t* main, uint32_t main_bytes, uint8_t* spare, uint32_t spare_bytes,
                          bool own_spare);
