// Images of the UBI partition schemes: the partition header in page 0 of
// block 0 as the target's image tool writes it, and the UBI erase-counter
// header written from UBI's own layout, for checking the schemes' pages.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/byteorder.h"
#include "tests/bbm/shared/BbmFixture.h"

namespace ubitest {

struct Entry {
  uint32_t LStart, LSize, PStart, PSize;
  bool ubi;
};

constexpr size_t kBlockBytes = static_cast<size_t>(kPagesPerBlk) * kPageBytes;

// An image of `blocks` blocks of `fill` with the header of `entries`
// (count `count`, or the number of entries when 0) in page 0.
inline std::vector<uint8_t> HeaderImage(const std::vector<Entry>& entries, uint32_t blocks, uint8_t fill = 0x5A,
                                        uint32_t count = 0) {
  std::vector<uint8_t> img(blocks * kBlockBytes, fill);
  std::memset(img.data(), 0, kPageBytes);
  StoreLE32(&img[4], count ? count : static_cast<uint32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    uint8_t* at = &img[512 + 16 * i];
    StoreLE32(at, e.LStart);
    StoreLE32(at + 4, e.LSize);
    StoreLE32(at + 8, e.PStart);
    StoreLE32(at + 12, e.PSize);
    img[752 + i] = e.ubi ? 1 : 0;
  }
  return img;
}

inline uint8_t* PageAt(std::vector<uint8_t>& img, uint32_t block, uint32_t page) {
  return &img[block * kBlockBytes + static_cast<size_t>(page) * kPageBytes];
}

// Bit-serial reflected CRC-32 of 0xEDB88320 from `reg`, no final inversion.
inline uint32_t Crc32BitSerial(uint32_t reg, const uint8_t* data, size_t length) {
  for (size_t i = 0; i < length; ++i)
    for (int bit = 0; bit < 8; ++bit) {
      const bool in = (data[i] >> bit & 1) != ((reg & 1) != 0);
      reg >>= 1;
      if (in) reg ^= 0xEDB88320u;
    }
  return reg;
}

// struct ubi_ec_hdr: magic "UBI#", version 1, 3 padding bytes, the 64-bit
// erase counter, the VID header and data offsets, the image sequence
// number, 32 padding bytes and the CRC of the 60 bytes before it, all
// big-endian.
inline std::vector<uint8_t> EcHeader(uint64_t ec, uint32_t vidOffset, uint32_t dataOffset, uint32_t seq) {
  std::vector<uint8_t> h(64, 0);
  std::memcpy(h.data(), "UBI#", 4);
  h[4] = 1;
  StoreBE64(&h[8], ec);
  StoreBE32(&h[16], vidOffset);
  StoreBE32(&h[20], dataOffset);
  StoreBE32(&h[24], seq);
  StoreBE32(&h[60], Crc32BitSerial(0xFFFFFFFFu, h.data(), 60));
  return h;
}

// Every 4-byte group reversed: the controller's 32-bit little-endian words.
inline std::vector<uint8_t> WordsReversed(std::vector<uint8_t> v) {
  for (size_t i = 0; i + 4 <= v.size(); i += 4) {
    std::swap(v[i], v[i + 3]);
    std::swap(v[i + 1], v[i + 2]);
  }
  return v;
}

}  // namespace ubitest
