// The table-page sector code of "Skip in Partitions with Table": BCH over
// GF(2^13) (x^13 + x^4 + x^3 + x + 1) correcting 8 bits, the generator of
// degree 104 from its stored bytes 15 F9 14 E0 7B 0C 13 87 41 C5 C4 FB 23
// (x^103 .. x^0, most significant first; the same generator as the BCH-8
// record encoder). 13 parity bytes of 515 data bytes: a sector's 512 bytes
// and the first 3 bytes of its 16-byte spare chunk; the scheme writes the
// parity to bytes 3 to 15 of that chunk.
//
// Bit stream: the first 512 bytes (fewer when the data are shorter, an even
// count) in pairs, the second byte of each pair first, then the rest from
// the last byte back; each byte from bit 0 up. Parity byte k holds the
// coefficients of x^(8k) .. x^(8k+7), bit j that of x^(8k+j).
#pragma once

#include <cstdint>

// parity (13 bytes) = the code of data[0 .. length-1]; the data are not changed.
void Bch8Gf13PairsLsb515(const uint8_t* data, uint8_t* parity, uint32_t length);
