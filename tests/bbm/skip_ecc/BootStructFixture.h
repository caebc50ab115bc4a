// What the boot-structure skip scheme tests share: a small device whose last
// four blocks are the boot blocks (so that the image reaches them), an image
// with the boot structure at the start of block device blocks - 4, the
// placement by its definition (upward skip below the reserve, the boot
// blocks on the highest good blocks), the patching every scheme does to a
// socket's copy, and the check of translations and boot pages against them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/byteorder.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace boottest {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kDev = 32;
constexpr uint32_t kMax = 6;
constexpr uint32_t kUpward = kDev - kMax;  // 26: logical blocks below skip upward
constexpr uint32_t kBoot = kDev - 4;       // 28
constexpr uint32_t kAllOnes = 0xFFFFFFFFu;

struct Record {
  uint32_t flag, block;
};

// The page frame: `gap` bytes follow the first sector's 512 data bytes.
struct Layout {
  uint32_t pageBytes;
  uint32_t structPages;
  uint32_t gap;
  // Page byte of structure offset x.
  uint32_t At(uint32_t x) const { return x < 512 ? x : x + gap; }
  uint32_t StructBytes() const { return structPages * pageBytes; }
};

// kDev blocks in a counting pattern; at block kBoot the signature, the
// `words` (structure offset, value) and the 16 records.
inline Bytes ImageMake(const Layout& l, const std::vector<std::pair<uint32_t, uint32_t>>& words,
                       const std::vector<Record>& records) {
  Bytes image(static_cast<size_t>(kDev) * kPagesPerBlk * l.pageBytes);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 13 + i / l.pageBytes);
  uint8_t* s = image.data() + static_cast<size_t>(kBoot) * kPagesPerBlk * l.pageBytes;
  const uint8_t sig[4] = {0xB1, 0xB1, 0x0D, 0x40};
  std::copy(sig, sig + 4, s);
  for (const auto& w : words) StoreLE32(s + l.At(w.first), w.second);
  for (uint32_t j = 0; j < 16 && j < records.size(); ++j) {
    StoreLE32(s + l.At(100 + 48 * j), records[j].flag);
    StoreLE32(s + l.At(104 + 48 * j), records[j].block);
  }
  return image;
}

// Upward: the logical block's good block; the boot blocks: the i-th good
// block from the top; the reserve: not mapped.
inline uint32_t MapReference(const std::vector<uint32_t>& bad, uint32_t l) {
  auto isBad = [&](uint32_t b) { return std::find(bad.begin(), bad.end(), b) != bad.end(); };
  if (l < kUpward) {
    uint32_t seen = 0;
    for (uint32_t b = 0;; ++b)
      if (!isBad(b) && seen++ == l) return b;
  }
  if (l < kBoot || l >= kDev) return kAllOnes;
  uint32_t fromTop = kDev - 1 - l;
  for (uint32_t b = kDev - 1;; --b)
    if (!isBad(b) && fromTop-- == 0) return b;
}

// The structure pages of a socket with `bad` listed: word 52 the physical
// block of the first reserve block's lower neighbour, word 68 the count,
// the block of every record in use mapped (all ones past the device).
inline Bytes CopyPatched(const Layout& l, const uint8_t* structPages, const std::vector<Record>& records,
                         const std::vector<uint32_t>& bad) {
  Bytes c(structPages, structPages + l.StructBytes());
  StoreLE32(c.data() + 52, MapReference(bad, kDev - kMax - 4));
  StoreLE32(c.data() + 68, static_cast<uint32_t>(bad.size()));
  for (uint32_t j = 0; j < 16 && j < records.size(); ++j)
    if (records[j].flag != 255) {
      const uint32_t b = records[j].block;
      StoreLE32(c.data() + l.At(104 + 48 * j), b < kDev ? MapReference(bad, b) : kAllOnes);
    }
  return c;
}

class BootStructFixture : public SchemeJob {
 protected:
  // The image for the host, and a work space just large enough.
  void Install(const Layout& l, Bytes image) {
    m_layout = l;
    m_image = std::move(image);
    Host().ImageSet(m_image);
    Host().WorkSpaceSet(5 * l.StructBytes());
  }
  // The structure pages as the image holds them.
  const uint8_t* StructPages() const {
    return m_image.data() + static_cast<size_t>(kBoot) * kPagesPerBlk * m_layout.pageBytes;
  }

  // After each round's detection: every logical block's translation, and
  // each structure page of the four boot blocks of every socket as
  // `expected` gives that socket's copy.
  void PlacementCheck(BadBlockMgr& s, const Layout& l, const std::vector<std::vector<uint32_t>>& bad,
                      const std::function<Bytes(const std::vector<uint32_t>&)>& expected, ImageWindow& w) {
    ASSERT_EQ(PowerUp(s, bad), 0);
    for (uint32_t b = 0; b < kDev; ++b) {
      const std::vector<uint32_t> got = Translate(s, b);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(got[k], MapReference(bad[k], b)) << "logical " << b << " socket " << k;
    }
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      const Bytes expect = expected(bad[k]);
      for (uint32_t b = kBoot; b < kDev; ++b)
        for (uint32_t p = 0; p < l.structPages; ++p) {
          PageAnswer a = PageGet(s, b, p, w.Info());
          ASSERT_TRUE(a.ran) << LastText();
          ASSERT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
          ASSERT_EQ(Bytes(a.data[k], a.data[k] + l.pageBytes),
                    Bytes(expect.begin() + p * l.pageBytes, expect.begin() + (p + 1) * l.pageBytes))
              << "block " << b << " page " << p;
        }
    }
  }

  struct PageAt {
    uint32_t block, page;
  };
  // Pages the scheme leaves to the image, after a detection with block 3
  // bad on the first socket; a block past the device is refused.
  void ImagePagesCheck(BadBlockMgr& s, ImageWindow& w, const std::vector<PageAt>& pages) {
    ASSERT_EQ(PowerUp(s, {{3}, {}, {}, {}}), 0);
    for (const PageAt& c : pages) {
      PageAnswer a = PageGet(s, c.block, c.page, w.Info());
      ASSERT_TRUE(a.ran) << LastText();
      EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE) << c.block << "/" << c.page;
      for (int k = 0; k < 4; ++k) EXPECT_EQ(a.data[k], w.Page(c.block, c.page));
    }
    uint32_t phys[4] = {kDev, kDev, kDev, kDev};
    EXPECT_EQ(RunCode([&] { s.BlockNumTranslate(kDev, phys); }), 40u);
  }

  // A work space one byte short of the pages as read and a copy per
  // socket, and the host's memory failing at each of `memFails`, are
  // refused; then `make` succeeds.
  void WorkSpaceAndMemoryRefusalsCheck(const std::function<BadBlockMgr*()>& make, const Layout& l,
                                       const std::vector<uint32_t>& memFails) {
    Host().WorkSpaceSet(5 * l.StructBytes() - 1);
    EXPECT_EQ(make(), nullptr);
    EXPECT_EQ(Host().LastError()->Code(), 545u);
    EXPECT_EQ(LastText(), "Work Space not large enough, check Database !!!");

    Host().WorkSpaceSet(5 * l.StructBytes());
    for (uint32_t after : memFails) {
      SCOPED_TRACE(after);
      Host().MemFailSet(after);
      EXPECT_EQ(make(), nullptr);
      EXPECT_EQ(Host().LastError()->Code(), 553u);
      EXPECT_EQ(LastText(), "No Enough memory allocated\n");
    }
    Host().MemFailSet(UINT32_MAX);
    EXPECT_NE(make(), nullptr) << LastText();
  }

  Layout m_layout{};
  Bytes m_image;
};

}  // namespace boottest
