// The 8-bit-correcting binary BCH code the i.MX28 NAND controller keeps
// for every 512-byte unit of a page: field GF(2^13) with x^13 + x^4 + x^3
// + x + 1, generator the lcm of the minimal polynomials of alpha^1 ..
// alpha^16, degree 104 (0x115F914E07B0C138741C5C4FB23, bit i = x^i).
//
// The controller shifts every byte in from bit 0: message bits are taken
// from data[0], each byte least significant bit first, the first bit the
// highest coefficient of m(x). The parity r(x) = m(x) x^104 mod g(x) fills
// 13 bytes the same way round: byte q holds x^(103 - 8q) in bit 0 down to
// x^(96 - 8q) in bit 7. So the message bytes followed by the parity bytes,
// read bit 0 first, are a codeword. The page's first unit is coded
// together with the 10 metadata bytes in front of it (522 bytes).
//
// The same code guards the pages "Trelvon QX3315E Ubi Style" builds: each
// 512-byte sector alone (no spare byte covered), its 13 parity bytes packed
// behind 12 free spare bytes, sector i at spare bytes 12 + 13i .. 24 + 13i.
#pragma once

#include <cstdint>

constexpr uint32_t BCH8_IMX28_PARITY_BYTES = 13;

// The 13 parity bytes of data[0 .. length - 1].
void Bch8Imx28UnitParity(const uint8_t* data, uint32_t length, uint8_t* parity);

// The QX3315E spare layout: the parity of every 512 main bytes (a last
// partial sector taken as filled with 0xFF) at spare bytes 12 + 13i; spare
// bytes 0..11, and sectors whose parity would pass `spare_bytes`, are left.
void Bch8Qx3315eSpareSet(const uint8_t* main, uint32_t main_bytes, uint8_t* spare, uint32_t spare_bytes);
