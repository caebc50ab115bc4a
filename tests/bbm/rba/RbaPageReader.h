// A reader of the bad-block information pages of the reserved-area schemes,
// written from their layouts, and the checks a test runs on what it reads.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace rbapage {

struct Pair {
  uint32_t bad;
  uint32_t replace;
  bool operator==(const Pair& o) const { return bad == o.bad && replace == o.replace; }
};

struct Read {
  uint32_t signature = 0;
  uint32_t count = 0;
  uint32_t redirect = 0;  // forms A and C
  std::vector<Pair> pairs;
};

inline uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
inline uint32_t Le32(const uint8_t* p) {
  return p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Form A: big-endian words, pairs from byte 12 until a zero pair.
inline Read FormA(const std::vector<uint8_t>& page, uint32_t mainBytes = 2048) {
  Read r;
  r.signature = Be32(&page[0]);
  r.count = Be32(&page[4]);
  r.redirect = Be32(&page[8]);
  for (uint32_t at = 12; at + 8 <= mainBytes; at += 8) {
    const Pair p{Be32(&page[at]), Be32(&page[at + 4])};
    if (p.bad == 0 && p.replace == 0) break;
    r.pairs.push_back(p);
  }
  return r;
}

// Form B: bytes 81 7E, 16-bit little-endian count and pairs until FF FF FF FF.
inline Read FormB(const std::vector<uint8_t>& page, uint32_t mainBytes = 2048) {
  Read r;
  r.signature = uint32_t{page[0]} << 8 | page[1];
  r.count = page[2] | uint32_t{page[3]} << 8;
  for (uint32_t at = 4; at + 4 <= mainBytes; at += 4) {
    const Pair p{page[at] | uint32_t{page[at + 1]} << 8, page[at + 2] | uint32_t{page[at + 3]} << 8};
    if (p.bad == 0xFFFF && p.replace == 0xFFFF) break;
    r.pairs.push_back(p);
  }
  return r;
}

// The data parts of an interleaved page of 528-byte chunks.
inline std::vector<uint8_t> DataParts(const std::vector<uint8_t>& page, uint32_t chunks = 4) {
  std::vector<uint8_t> d;
  for (uint32_t i = 0; i < chunks; ++i) d.insert(d.end(), page.begin() + 528 * i, page.begin() + 528 * i + 512);
  return d;
}

// Form C: form A's fields little-endian in the data parts.
inline Read FormC(const std::vector<uint8_t>& page) {
  const std::vector<uint8_t> d = DataParts(page);
  Read r;
  r.signature = Le32(&d[0]);
  r.count = Le32(&d[4]);
  r.redirect = Le32(&d[8]);
  for (uint32_t at = 12; at + 8 <= d.size(); at += 8) {
    const Pair p{Le32(&d[at]), Le32(&d[at + 4])};
    if (p.bad == 0 && p.replace == 0) break;
    r.pairs.push_back(p);
  }
  return r;
}

// What every page must hold: each pair's block bad, each replacement good,
// inside [low, high] and used once, no pair repeated.
inline void PairsSound(const std::vector<Pair>& pairs, const std::vector<uint32_t>& bad, uint32_t low, uint32_t high) {
  const std::set<uint32_t> badSet(bad.begin(), bad.end());
  std::set<uint32_t> used;
  for (const Pair& p : pairs) {
    EXPECT_TRUE(badSet.count(p.bad)) << "pair of a good block " << p.bad;
    EXPECT_FALSE(badSet.count(p.replace)) << "replacement " << p.replace << " is bad";
    EXPECT_GE(p.replace, low) << p.bad;
    EXPECT_LE(p.replace, high) << p.bad;
    EXPECT_TRUE(used.insert(p.replace).second) << "replacement " << p.replace << " used twice";
  }
}

}  // namespace rbapage
