// IM files of the V310 scheme as the MediaTek image tool lays them out: the
// 48-byte header, the boot and image tables and the control list in the
// main areas of block 0's pages 1..3, and the blocks that the layout reads
// (the CBR's normal block count, an FDM region's header and table).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/byteorder.h"
#include "tests/bbm/shared/BbmFixture.h"
#include "tests/bbm/shared/BinaryBchReference.h"

namespace imtest {

using Bytes = std::vector<uint8_t>;

struct Entry {
  uint32_t start, size, flags, maximum;
};

struct Region {
  uint32_t block, HB, groups, data, reserve, mts;
  std::vector<uint32_t> table;  // (block << 8) | group
};

struct Im {
  uint16_t pageSize = 2048, blockKiB = 128;
  uint8_t io = 8;
  uint32_t ext = 0;
  uint16_t fdm = 0x500, feature = 3;
  uint32_t ecc = 1;
  std::vector<Entry> boot = {{1, 1, 0, 0}, {2, 1, 0, 2}};
  // The CBR (given size 4, its normal count 1), a code image with a block
  // table, the file-system image of one region.
  std::vector<Entry> images = {{4, 4, 0, 0}, {6, 2, 0x01, 0}, {8, 4, 0x04, 0}};
  std::vector<uint32_t> ctrl = std::vector<uint32_t>(20);
  uint32_t normalCbr = 1;
  std::vector<Region> regions = {{8, 1, 1, 2, 2, 64, {50u << 8, 51u << 8, 52u << 8, 53u << 8, 60u << 8, 61u << 8}}};
  Im() {
    for (uint32_t i = 0; i < ctrl.size(); ++i) ctrl[i] = i;
  }
};

constexpr size_t kBlockBytes = static_cast<size_t>(kPagesPerBlk) * kPageBytes;

inline uint8_t* Main(Bytes& img, uint32_t block, uint32_t page) {
  return &img[block * kBlockBytes + static_cast<size_t>(page) * kPageBytes];
}

// The image of `blocks` blocks, every main byte patterned, spare areas
// erased.
inline Bytes ImageOf(const Im& im, uint32_t blocks = 16) {
  Bytes img(blocks * kBlockBytes, 0xFF);
  for (size_t i = 0; i < img.size(); ++i)
    if (i % kPageBytes < 2048) img[i] = static_cast<uint8_t>(i * 3 + i / kPageBytes);
  uint8_t* h = Main(img, 0, 0);
  std::memset(h, 0, 48);
  StoreLE16(h, im.pageSize);
  StoreLE16(h + 2, im.blockKiB);
  h[8] = im.io;
  h[9] = static_cast<uint8_t>(im.ext), h[10] = static_cast<uint8_t>(im.ext >> 8), h[11] = static_cast<uint8_t>(im.ext >> 16);
  StoreLE16(h + 12, im.fdm);
  StoreLE16(h + 14, im.feature);
  StoreLE32(h + 16, im.ecc);
  StoreLE32(h + 32, 1 * kPageBytes);
  StoreLE32(h + 36, 2 * kPageBytes);
  StoreLE32(h + 40, 3 * kPageBytes);
  StoreLE16(h + 44, static_cast<uint16_t>(im.boot.size()));
  StoreLE16(h + 46, static_cast<uint16_t>(im.images.size()));
  auto table = [&](uint8_t* at, const std::vector<Entry>& t) {
    for (size_t i = 0; i < t.size(); ++i) {
      StoreLE32(at + 16 * i, t[i].start);
      StoreLE32(at + 16 * i + 4, t[i].size);
      StoreLE32(at + 16 * i + 8, t[i].flags);
      StoreLE32(at + 16 * i + 12, t[i].maximum);
    }
  };
  table(Main(img, 0, 1), im.boot);
  table(Main(img, 0, 2), im.images);
  uint8_t* c = Main(img, 0, 3);
  StoreLE32(c, static_cast<uint32_t>(im.ctrl.size()));
  for (size_t i = 0; i < im.ctrl.size(); ++i) StoreLE32(c + 4 + 4 * i, im.ctrl[i]);
  if (!im.images.empty()) StoreLE32(Main(img, im.images[0].start, 0) + 20, im.normalCbr);
  for (const Region& r : im.regions) {
    uint8_t* rh = Main(img, r.block, 0);
    const uint32_t w[8] = {r.HB, r.groups, static_cast<uint32_t>(r.table.size()), r.data, 0, r.reserve, 0, r.mts};
    for (int k = 0; k < 8; ++k) StoreLE32(rh + 4 * k, w[k]);
    for (size_t e = 0; e < r.table.size(); ++e) StoreLE32(rh + 48 + 4 * e, r.table[e]);
  }
  return img;
}

// The controller's page back in the image's layout: sector k's 512 data
// bytes and its 16 spare bytes.
inline Bytes Deinterleaved(const Bytes& dev) {
  Bytes img(kPageBytes);
  for (int k = 0; k < 4; ++k) {
    std::memcpy(&img[512 * k], &dev[528 * k], 512);
    std::memcpy(&img[2048 + 16 * k], &dev[528 * k + 512], 16);
  }
  return img;
}
inline Bytes Interleaved(const Bytes& img) {
  Bytes dev(kPageBytes);
  for (int k = 0; k < 4; ++k) {
    std::memcpy(&dev[528 * k], &img[512 * k], 512);
    std::memcpy(&dev[528 * k + 512], &img[2048 + 16 * k], 16);
  }
  return dev;
}

// A page the scheme builds as the controller gets it: interleaved, each
// sector's parity by long division by the 4-bit code's generator, its 520
// bytes taken from bit 0 of byte 0 on, x^k at byte 520 + (51 - k) / 8, bit
// (51 - k) % 8; the high nibble of byte 526 and byte 527 kept.
inline Bytes DevicePage(const Bytes& imagePage) {
  const uint64_t generator = 0x14523043AB86ABull;
  bchref::Bits g(53);
  for (int i = 0; i < 53; ++i) g[i] = static_cast<uint8_t>(generator >> i & 1);
  Bytes dev = Interleaved(imagePage);
  for (int q = 0; q < 4; ++q) {
    uint8_t* sector = &dev[528 * q];
    const bchref::Bits r = bchref::Remainder(bchref::BitsOf(Bytes(sector, sector + 520), false), g);
    for (int i = 520; i < 526; ++i) sector[i] = 0;
    sector[526] &= 0xF0;
    for (int k = 0; k < 52; ++k)
      if (r[k]) sector[520 + (51 - k) / 8] |= static_cast<uint8_t>(1u << ((51 - k) % 8));
  }
  return dev;
}

}  // namespace imtest
