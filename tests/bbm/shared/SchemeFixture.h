// The scheme world of BbmFixture with the steps a scheme test repeats:
// translation as the algorithm asks for it, a power-up's bad-block report,
// the event log, and releasing a scheme before the next is built.
#pragma once

#include <string>
#include <vector>

#include "tests/bbm/shared/BbmFixture.h"
#include "tests/bbm/shared/SchemeJob.h"

class SchemeFixture : public BbmFixture {
 protected:
  // The scheme's own two-argument form, as the algorithm calls it: all four
  // pre-filled with the logical block.
  std::vector<uint32_t> Translate(BadBlockMgr& s, uint32_t logical) {
    uint32_t phys[4] = {logical, logical, logical, logical};
    EXPECT_TRUE(Host().Run([&] { s.BlockNumTranslate(logical, phys); })) << "logical " << logical << ": " << LastText();
    return std::vector<uint32_t>(phys, phys + 4);
  }
  // Power-up as the algorithm runs it after detection; the result of
  // BadBlocksReadNotify.
  int PowerUp(BadBlockMgr& s, const std::vector<std::vector<uint32_t>>& bad) {
    int result = -1;
    EXPECT_TRUE(Host().Run([&] {
      Report(s, bad);
      s.PostBadBlockInfo();
      result = s.BadBlocksReadNotify();
    })) << LastText();
    return result;
  }
  // Page `page` of logical `block` per socket from a window of that block
  // whose bytes are `fill` (empty where the scheme gives none); the mode in
  // `mode`.
  std::vector<std::vector<uint8_t>> Pages(BadBlockMgr& s, uint32_t block, uint32_t page, BadBlockMgr::DATA_MODE_E& mode,
                                          uint8_t fill = 0x5A) {
    ImageWindow w(block, 1, fill);
    uint8_t* data[4] = {};
    EXPECT_TRUE(Host().Run([&] { s.PageDataGet(block, page, mode, data, w.Info()); })) << LastText();
    std::vector<std::vector<uint8_t>> out;
    for (uint8_t* p : data) out.push_back(p ? std::vector<uint8_t>(p, p + kPageBytes) : std::vector<uint8_t>());
    return out;
  }
  bool InEventLog(const std::string& line) {
    for (const std::string& l : Host().EventLog())
      if (l == line) return true;
    return false;
  }
  // A window of two blocks of a patterned image starting at `block`: the
  // scheme's page `page` of `block` and of the next block must be the
  // image's bytes, main and spare area, on every socket.
  void ExpectImagePages(BadBlockMgr& s, uint32_t block, uint32_t page) {
    std::vector<uint8_t> image(2 * kPagesPerBlk * kPageBytes);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + i / kPageBytes);
    ImagePageInfo w{};
    w.beg_data_p = image.data();
    w.end_data_p = image.data() + image.size() - 1;
    w.beg_offset = block * kPagesPerBlk * kPageBytes;
    for (uint32_t b : {block, block + 1}) {
      uint8_t* data[4] = {};
      BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SCHEME;
      ASSERT_TRUE(Host().Run([&] { s.PageDataGet(b, page, mode, data, w); })) << LastText();
      EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_IMAGE);
      const uint8_t* expect = image.data() + ((b - block) * kPagesPerBlk + page) * kPageBytes;
      for (int k = 0; k < 4; ++k) {
        ASSERT_NE(data[k], nullptr);
        EXPECT_EQ(std::vector<uint8_t>(data[k], data[k] + kPageBytes),
                  std::vector<uint8_t>(expect, expect + kPageBytes))
            << "block " << b << " page " << page << " socket index " << k;
      }
    }
    EXPECT_EQ(s.NumWordsProgPerPageGet(block, page), kMainWords + kSpareWords);
  }
  // Releases the most recently built scheme; what its destructors wrote
  // to the debug console.
  std::string Released(BadBlockMgr* s) {
    ose::DebugClear();
    Drop(s);
    return ose::DebugText();
  }
  // Releases the most recently built scheme, so that the pool has room for
  // the next.
  void Drop(BadBlockMgr* s) {
    ASSERT_FALSE(m_built.empty());
    ASSERT_EQ(m_built.back(), s);
    m_built.pop_back();
    s->DeleteObj();
  }
};
