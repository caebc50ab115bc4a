#include "bbm/ecc/HammingParity.h"

namespace {

constexpr uint8_t ParityOf(uint32_t v) {
  uint8_t p = 0;
  for (; v; v >>= 1) p ^= static_cast<uint8_t>(v & 1u);
  return p;
}

struct ParityTable {
  uint8_t v[256];
  constexpr ParityTable() : v() {
    for (uint32_t i = 0; i < 256; ++i) v[i] = ParityOf(i);
  }
};
constexpr ParityTable kTable;

// Eight bytes as one word, byte k in bits 8k .. 8k + 7 whatever the host's order.
inline uint64_t Lanes(const uint8_t* p) {
  return static_cast<uint64_t>(p[0]) | static_cast<uint64_t>(p[1]) << 8 | static_cast<uint64_t>(p[2]) << 16 |
         static_cast<uint64_t>(p[3]) << 24 | static_cast<uint64_t>(p[4]) << 32 | static_cast<uint64_t>(p[5]) << 40 |
         static_cast<uint64_t>(p[6]) << 48 | static_cast<uint64_t>(p[7]) << 56;
}

// Per 8-bit mask of lanes: the XOR of the numbers of its lanes.
struct LaneIndexTable {
  uint8_t v[256];
  constexpr LaneIndexTable() : v() {
    for (uint32_t q = 0; q < 256; ++q)
      for (uint32_t j = 0; j < 8; ++j)
        if ((q >> j) & 1u) v[q] = static_cast<uint8_t>(v[q] ^ j);
  }
};
constexpr LaneIndexTable kLaneIndex;

// The parity of each lane of v, gathered into bit j for lane j.
template <uint32_t kLaneBits>
inline uint32_t LaneParities(uint64_t v) {
  if (kLaneBits == 16) v ^= v >> 8;
  v ^= v >> 4;
  v ^= v >> 2;
  v ^= v >> 1;
  if (kLaneBits == 16) return static_cast<uint32_t>(((v & 0x0001000100010001ull) * 0x0001000200040008ull) >> 48) & 0xF;
  return static_cast<uint32_t>(((v & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56);
}

// 64 bits of units at a time: the lanes of odd parity give the total and,
// with the lane numbers, the index XOR; the lanes' XOR gives the columns.
template <uint32_t kLaneBits>
void WordsGather(const uint8_t* data, uint32_t units, uint64_t mask, HammingParities& h, uint64_t& columns,
                 uint32_t& done) {
  constexpr uint32_t kLanes = 64 / kLaneBits;
  uint32_t index = 0, total = 0;
  uint64_t cols = 0;
  uint32_t u = 0;
  for (; u + kLanes <= units; u += kLanes) {
    const uint64_t v = Lanes(data + u * (kLaneBits / 8)) & mask;
    cols ^= v;
    const uint32_t q = LaneParities<kLaneBits>(v);
    const uint32_t odd = kTable.v[q];
    total ^= odd;
    index ^= (u & (0u - odd)) ^ kLaneIndex.v[q];
  }
  h.odd_index_xor ^= index;
  h.total ^= total;
  columns ^= cols;
  done = u;
}

}  // namespace

const uint8_t kByteParity[256] = {
#define HP_P2(n) kTable.v[n], kTable.v[n + 1]
#define HP_P4(n) HP_P2(n), HP_P2(n + 2)
#define HP_P16(n) HP_P4(n), HP_P4(n + 4), HP_P4(n + 8), HP_P4(n + 12)
#define HP_P64(n) HP_P16(n), HP_P16(n + 16), HP_P16(n + 32), HP_P16(n + 48)
    HP_P64(0), HP_P64(64), HP_P64(128), HP_P64(192)
#undef HP_P64
#undef HP_P16
#undef HP_P4
#undef HP_P2
};

uint32_t HammingParities::SetSideGet(uint32_t i) const {
  if (i >= unit_bits_log2) return (odd_index_xor >> (i - unit_bits_log2)) & 1u;
  // Bit positions with bit i set: 0xAA.., 0xCC.., 0xF0.., 0xFF00.
  static const uint32_t kSetColumns[4] = {0xAAAA, 0xCCCC, 0xF0F0, 0xFF00};
  const uint32_t c = columns & kSetColumns[i];
  return kByteParity[c & 0xFF] ^ kByteParity[c >> 8];
}

HammingParities HammingBytesParities(const uint8_t* data, uint32_t count) {
  HammingParities h{0, 0, 0, 3};
  uint64_t columns = 0;
  uint32_t u = 0;
  WordsGather<8>(data, count, ~uint64_t{0}, h, columns, u);
  columns ^= columns >> 32;
  columns ^= columns >> 16;
  columns ^= columns >> 8;
  uint32_t c = static_cast<uint32_t>(columns & 0xFF);
  for (; u < count; ++u) {
    c ^= data[u];
    if (kByteParity[data[u]]) {
      h.odd_index_xor ^= u;
      h.total ^= 1;
    }
  }
  h.columns = c;
  return h;
}

HammingParities HammingWordsParities(const uint8_t* data, uint32_t words, bool big_endian, uint16_t mask) {
  HammingParities h{0, 0, 0, 4};
  // Lanes are taken low byte first: a big-endian word's mask and columns
  // have their bytes exchanged.
  const uint32_t laneMask = big_endian ? static_cast<uint32_t>((mask & 0xFF) << 8 | mask >> 8) : mask;
  const uint64_t mask64 = laneMask * 0x0001000100010001ull;
  uint64_t columns = 0;
  uint32_t u = 0;
  WordsGather<16>(data, words, mask64, h, columns, u);
  columns ^= columns >> 32;
  columns ^= columns >> 16;
  uint32_t c = static_cast<uint32_t>(columns & 0xFFFF);
  for (; u < words; ++u) {
    const uint32_t w = (data[2 * u] | static_cast<uint32_t>(data[2 * u + 1]) << 8) & laneMask;
    c ^= w;
    if (kByteParity[w & 0xFF] ^ kByteParity[w >> 8]) {
      h.odd_index_xor ^= u;
      h.total ^= 1;
    }
  }
  h.columns = big_endian ? ((c & 0xFF) << 8 | c >> 8) : c;
  return h;
}
