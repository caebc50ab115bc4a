// Readers of the GBBM line's control pages as a target's driver reads them,
// written from their layout: the PCB page (signature, 01 00, the named
// block, eight zeros), the map-table page (FE FC 01 00, then pairs of bad
// block and replacement - RBA start until 0xFFFF) and the partition-table
// page (signature, version, count, 16-byte entries), all little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gbbmread {

inline uint32_t Le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

struct Pcb {
  std::string signature;
  uint32_t one = 0;  // the 16-bit word after the signature
  uint32_t block = 0;
  bool zeros = false;  // bytes 12..19
  bool erasedAfter = false;  // bytes 20..end of the sector 0xFF
};
inline Pcb PcbRead(const uint8_t* sector, uint32_t sectorBytes = 512) {
  Pcb p;
  p.signature.assign(reinterpret_cast<const char*>(sector), 8);
  p.one = Le16(sector + 8);
  p.block = Le16(sector + 10);
  p.zeros = true;
  for (int i = 12; i < 20; ++i) p.zeros = p.zeros && sector[i] == 0;
  p.erasedAfter = true;
  for (uint32_t i = 20; i < sectorBytes; ++i) p.erasedAfter = p.erasedAfter && sector[i] == 0xFF;
  return p;
}

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;
struct Map {
  uint32_t header = 0;  // bytes 0..3 as a little-endian word
  Pairs pairs;          // (bad block, replacement - RBA start)
  bool erasedAfter = false;  // every byte after the last pair 0xFF
};
// A 512-byte map sector: pairs until a bad block of 0xFFFF (or 127 pairs).
inline Map MapRead(const uint8_t* sector) {
  Map m;
  m.header = Le32(sector);
  uint32_t at = 4;
  for (; at + 4 <= 512; at += 4) {
    if (Le16(sector + at) == 0xFFFF) break;
    m.pairs.push_back({Le16(sector + at), Le16(sector + at + 2)});
  }
  m.erasedAfter = true;
  for (uint32_t i = at; i < 512; ++i) m.erasedAfter = m.erasedAfter && sector[i] == 0xFF;
  return m;
}

struct Partition {
  uint32_t id, attribute, first, blocks;
  bool operator==(const Partition& o) const {
    return id == o.id && attribute == o.attribute && first == o.first && blocks == o.blocks;
  }
};
struct PartitionTable {
  std::string signature;
  uint32_t version = 0;
  std::vector<Partition> entries;
  // The byte after the last entry up to `end`, when all alike; -1 otherwise.
  int fill = -1;
};
inline PartitionTable PartitionTableRead(const uint8_t* page, uint32_t end = 512) {
  PartitionTable t;
  t.signature.assign(reinterpret_cast<const char*>(page), 8);
  t.version = Le32(page + 8);
  const uint32_t n = Le32(page + 12);
  for (uint32_t i = 0; i < n && 16 + 16 * (i + 1) <= end; ++i) {
    const uint8_t* e = page + 16 + 16 * i;
    t.entries.push_back({Le32(e), Le32(e + 4), Le32(e + 8), Le32(e + 12)});
  }
  const uint32_t from = 16 + 16 * static_cast<uint32_t>(t.entries.size());
  if (from < end) {
    t.fill = page[from];
    for (uint32_t i = from; i < end; ++i)
      if (page[i] != t.fill) t.fill = -1;
  }
  return t;
}

// The four job parameters of partition n (1-based) through `set` (a
// host's or a world configuration's ParamSet).
template <class Setter>
void PartitionParamsSet(Setter set, uint32_t n, const Partition& p) {
  const std::string k = "Partition " + std::to_string(n) + " ";
  set(k + "ID", p.id);
  set(k + "Attribute", p.attribute);
  set(k + "Start", p.first);
  set(k + "Length", p.blocks);
}

}  // namespace gbbmread
