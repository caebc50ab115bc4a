// The scheme world of BbmFixture with the steps a scheme test repeats:
// translation as the algorithm asks for it, a power-up's bad-block report,
// the event log, and releasing a scheme before the next is built.
#pragma once

#include <string>
#include <vector>

#include "tests/bbm/BbmFixture.h"

class SchemeFixture : public BbmFixture {
 protected:
  // The scheme's own two-argument form, as the algorithm calls it: all four
  // pre-filled with the logical block.
  std::vector<uint32_t> Translate(BadBlockMgr& s, uint32_t logical) {
    uint32_t phys[4] = {logical, logical, logical, logical};
    EXPECT_TRUE(Host().Run([&] { s.BlockNumTranslate(logical, phys); })) << "logical " << logical << ": "
                                                                        << LastText();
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
  bool InEventLog(const std::string& line) {
    for (const std::string& l : Host().EventLog())
      if (l == line) return true;
    return false;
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
