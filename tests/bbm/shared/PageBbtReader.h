// Readers of the page-level tables as a target reads them, written from
// their layouts for the tests: the long-BCH page (two 1 KiB sectors, each
// followed by its 32 parity bytes, checked against the code's definition),
// the MTD-style map by the Linux bad-block-table rules (two bits a block,
// 11 good, anything else bad; pattern and version), and the BCH-8 slots.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/bbm/shared/BinaryBchReference.h"

namespace pagebbt {

using Bytes = std::vector<uint8_t>;

inline Bytes Slice(const Bytes& b, size_t at, size_t n) { return Bytes(b.begin() + at, b.begin() + at + n); }

// The parity a code gives `data`, from its definition: the remainder of
// the message times x^r by the generator of the minimal polynomials.
inline Bytes ReferenceParity(const Bytes& data, int m, uint32_t poly, uint32_t t, bool lsbFirst, size_t bytes) {
  static std::vector<std::pair<uint64_t, bchref::Bits>> generators;
  const uint64_t key = uint64_t(m) << 40 | uint64_t(poly) << 8 | t;
  const bchref::Bits* g = nullptr;
  for (auto& e : generators)
    if (e.first == key) g = &e.second;
  if (!g) {
    generators.push_back({key, bchref::Generator(ecctest::Field{m, poly}, static_cast<int>(t))});
    g = &generators.back().second;
  }
  Bytes out =
      bchref::BytesOf(bchref::HighFirst(bchref::Remainder(bchref::BitsOf(data, !lsbFirst), *g)), !lsbFirst);
  out.resize(bytes, 0);
  return out;
}

inline Bytes LongBchParity(const Bytes& sector) { return ReferenceParity(sector, 14, 0x402B, 18, true, 32); }
inline Bytes Bch8Parity(const Bytes& sector) { return ReferenceParity(sector, 13, 0x201B, 8, true, 13); }

// A long-BCH coded 2112-byte page: its 2048 data bytes, and whether both
// sectors' parity bytes are the code of their data.
struct Coded {
  Bytes data;
  bool parityOk;
};
inline Coded LongBchRead(const Bytes& page) {
  Coded c;
  c.data = Slice(page, 0, 1024);
  const Bytes second = Slice(page, 1056, 1024);
  c.data.insert(c.data.end(), second.begin(), second.end());
  c.parityOk =
      Slice(page, 1024, 32) == LongBchParity(Slice(page, 0, 1024)) && Slice(page, 2080, 32) == LongBchParity(second);
  return c;
}
// The coded page a target expects for 2048 data bytes (spare bytes past
// the codes 0xFF is not part of the layout: the page is exactly 2112).
inline Bytes LongBchWrite(const Bytes& data) {
  Bytes page = Slice(data, 0, 1024);
  const Bytes p0 = LongBchParity(Slice(data, 0, 1024));
  const Bytes p1 = LongBchParity(Slice(data, 1024, 1024));
  page.insert(page.end(), p0.begin(), p0.end());
  page.insert(page.end(), data.begin() + 1024, data.begin() + 2048);
  page.insert(page.end(), p1.begin(), p1.end());
  return page;
}

// The blocks an MTD-style map of `blocks` entries calls bad: block 4j + k
// in bits 2k, 2k + 1 of byte j, 11 good, any other value bad.
inline std::vector<uint32_t> MapBad(const uint8_t* map, uint32_t blocks) {
  std::vector<uint32_t> bad;
  for (uint32_t b = 0; b < blocks; ++b)
    if ((map[b / 4] >> (2 * (b % 4)) & 3) != 3) bad.push_back(b);
  return bad;
}
// Whether the pattern of a main ("Bbt0") or mirror ("1tbB") copy and the
// version byte after it stand at `at`.
inline bool PatternAt(const Bytes& page, size_t at, bool main, uint8_t version = 0x01) {
  const char* pattern = main ? "Bbt0" : "1tbB";
  return std::memcmp(page.data() + at, pattern, 4) == 0 && page[at + 4] == version;
}
// A map with the given blocks bad (00), for writing tables in tests.
inline Bytes MapOf(const std::vector<uint32_t>& bad, size_t bytes) {
  Bytes map(bytes, 0xFF);
  for (uint32_t b : bad) map[b / 4] = static_cast<uint8_t>(map[b / 4] & ~(3u << (2 * (b % 4))));
  return map;
}

// A device page as the core hands it to a table analysis: one 16-bit
// element per byte.
inline std::vector<uint16_t> Words(const Bytes& page) { return std::vector<uint16_t>(page.begin(), page.end()); }

}  // namespace pagebbt
