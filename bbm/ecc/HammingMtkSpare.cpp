#include "bbm/ecc/HammingMtkSpare.h"

namespace {

constexpr uint8_t ParityOf(uint32_t v) {
  uint8_t p = 0;
  for (; v; v >>= 1) p ^= static_cast<uint8_t>(v & 1);
  return p;
}

struct ParityTable {
  uint8_t v[256];
  constexpr ParityTable() : v() {
    for (uint32_t i = 0; i < 256; ++i) v[i] = ParityOf(i);
  }
};
constexpr ParityTable kParity;

// P and P' over `bits` position bits of `count` bytes in one pass: the XOR of
// the indexes of the odd bytes gives the byte-index part of P, the XOR of all
// bytes the column part; P' = total parity ^ P, bit for bit.
void LineParities(const uint8_t* data, uint32_t count, uint32_t bits, uint32_t& p, uint32_t& pp) {
  uint32_t oddIndexes = 0;
  uint8_t column = 0;
  for (uint32_t i = 0; i < count; ++i) {
    column ^= data[i];
    if (XORTable[data[i]]) oddIndexes ^= i;
  }
  const uint32_t total = XORTable[column];
  uint32_t colPart = 0;
  for (uint32_t k = 0; k < 3; ++k) {
    uint8_t sel = 0;
    for (uint32_t b = 0; b < 8; ++b)
      if (b >> k & 1) sel |= static_cast<uint8_t>(1u << b);
    colPart |= static_cast<uint32_t>(XORTable[column & sel]) << k;
  }
  const uint32_t mask = (1u << bits) - 1;
  p = (colPart | oddIndexes << 3) & mask;
  pp = (total ? ~p : p) & mask;
}

}  // namespace

const uint8_t XORTable[256] = {
#define MTK_P2(n) kParity.v[n], kParity.v[n + 1]
#define MTK_P4(n) MTK_P2(n), MTK_P2(n + 2)
#define MTK_P16(n) MTK_P4(n), MTK_P4(n + 4), MTK_P4(n + 8), MTK_P4(n + 12)
#define MTK_P64(n) MTK_P16(n), MTK_P16(n + 16), MTK_P16(n + 32), MTK_P16(n + 48)
    MTK_P64(0), MTK_P64(64), MTK_P64(128), MTK_P64(192)
#undef MTK_P64
#undef MTK_P16
#undef MTK_P4
#undef MTK_P2
};

void GetECCVal(const uint8_t* data, uint8_t* ecc) {
  uint32_t p = 0, pp = 0;
  LineParities(data, 512, 12, p, pp);
  ecc[0] = static_cast<uint8_t>(pp);
  ecc[1] = static_cast<uint8_t>(pp >> 8);
  ecc[2] = static_cast<uint8_t>(p);
  ecc[3] = static_cast<uint8_t>(p >> 8);
}

void make_ecc_256_ECC2(uint8_t* ecc, const uint8_t* data) {
  uint32_t p = 0, pp = 0;
  LineParities(data, 256, 11, p, pp);
  const uint32_t v = (~pp & 0x7FFu) << 12 | (~p & 0x7FFu);
  ecc[0] = static_cast<uint8_t>(v >> 16);
  ecc[1] = static_cast<uint8_t>(v >> 8);
  ecc[2] = static_cast<uint8_t>(v);
}

void make_ecc_8_ECC2(uint8_t* ecc, const uint8_t* data) {
  uint32_t p = 0, pp = 0;
  LineParities(data, 8, 7, p, pp);
  ecc[0] = static_cast<uint8_t>(~pp & 0x7Fu);
  ecc[1] = static_cast<uint8_t>(~p & 0x7Fu);
}

void MtkSpareChecksumSet(uint8_t* spare, uint32_t bytes) {
  if (bytes < 2) return;
  const uint32_t words = bytes / 2 - 1;
  uint32_t sum = 0;
  for (uint32_t j = 0; j < words; ++j) sum += spare[2 * j] | static_cast<uint32_t>(spare[2 * j + 1]) << 8;
  spare[bytes - 2] = static_cast<uint8_t>(sum);
  spare[bytes - 1] = static_cast<uint8_t>(sum >> 8);
}
