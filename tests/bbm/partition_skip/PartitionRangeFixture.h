// What the tests of the partition-range skip schemes share: the program
// range as the host starts it and the blocks a scheme takes out of it, the
// 64-code mark table, a refused initialisation, the failure a partition
// short of good blocks reports, the assertion of an end on the device's
// size, and a whole job of two partitions around a bad block.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/NumberedImage.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace rangetest {

constexpr uint32_t kMarkCodes = 64;

// Blocks first .. last, descending when first > last.
inline std::vector<uint32_t> Blocks(uint32_t first, uint32_t last) {
  std::vector<uint32_t> v;
  if (first <= last)
    for (uint32_t b = first; b <= last; ++b) v.push_back(b);
  else
    for (uint32_t b = first + 1; b-- > last;) v.push_back(b);
  return v;
}
inline std::vector<uint32_t> Cat(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A table with the end code and `set` (position, code), every other code 0.
inline std::vector<uint16_t> Codes(const std::vector<std::pair<uint32_t, uint16_t>>& set) {
  std::vector<uint16_t> v(kMarkCodes, 0);
  v[kMarkCodes - 1] = 15;
  for (auto& c : set) v[c.first] = c.second;
  return v;
}

class PartitionRangeFixture : public SchemeJob {
 protected:
  // Every block in the program range, and the host's records cleared.
  void ProgramRangeFull() {
    Host().Ranges().Clear(RANGE_PROGRAM);
    Host().Ranges().SelectRange(RANGE_PROGRAM, 0, kDevBlocks, true);
    Host().Ranges().Commit();
    Host().RecordsClear();
  }
  // Blocks removed from (`selected` 0) or added to (1) the program range,
  // in call order.
  std::vector<uint32_t> Selected(unsigned selected) {
    std::vector<uint32_t> out;
    for (const std::string& c : Host().Calls()) {
      unsigned kind = 0, unit = 0, on = 0;
      if (std::sscanf(c.c_str(), "RangeUnitSelect(%u,%u,%u)", &kind, &unit, &on) == 3 && kind == RANGE_PROGRAM &&
          on == selected)
        out.push_back(unit);
    }
    return out;
  }
  std::vector<uint32_t> Removed() { return Selected(0); }
  // The removals in order, and the committed range without them.
  void RemovedCheck(const std::vector<uint32_t>& removed) {
    EXPECT_EQ(Removed(), removed);
    std::vector<bool> kept(kDevBlocks, true);
    for (uint32_t b : removed) kept[b] = false;
    for (uint32_t b = 0; b < kDevBlocks; ++b)
      ASSERT_EQ(Host().Ranges().Committed(RANGE_PROGRAM, b), kept[b]) << "block " << b;
  }
  std::vector<uint16_t> Marks(BadBlockMgr& s) {
    EXPECT_TRUE(s.HasSpecialBBmark());
    const uint16_t* t = s.GetSpecialBBmark();
    if (!t) return {};
    return std::vector<uint16_t>(t, t + kMarkCodes);
  }
  // Scheme `id` built with `params`, its Initialize refused with `code` and
  // `text`.
  void InitializeRefused(uint32_t id, BadBlockMgr::BB_SCHEME_PARAMS params, uint32_t code, const std::string& text) {
    m_params = params;
    Host().ParamSet("Bad block handling type", id);
    BadBlockMgr* s = nullptr;
    ASSERT_TRUE(Host().Run([&] { s = BadBlockMgr::Construct(&m_params, nullptr); }));
    Keep(s);
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), code);
    EXPECT_EQ(LastText(), text);
    Released(s);
  }
  // The one failure report of a partition short of good blocks on the
  // sockets of `mask`.
  void ShortPartitionReported(uint8_t mask) {
    const auto f = Host().FailuresGet();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].eOp, AlgorithmTypes::READ);
    EXPECT_EQ(f[0].ucMask, mask);
    EXPECT_EQ(f[0].dwAddress, 0u);
    EXPECT_EQ(f[0].wData, 1u);
  }
  // An end on the device's block count passes Initialize; the mapping
  // raises the assertion.
  void EndOnTheDeviceSizeAsserts(BadBlockMgr& s) {
    EXPECT_EQ(RunCode([&] {
                Report(s, {{}, {}, {}, {}});
                s.BadBlocksReadNotify();
              }),
              32u);
    EXPECT_EQ(LastText(), "assert failed: endPart<m_dev_blocks");
  }
};

// A whole job whose `config` gives two partitions, blocks 0..3 and 4..7,
// each with 2 data blocks, over an image of 8 numbered blocks, with block 1
// bad on socket 1 and block 4 bad on socket 2: each partition's data goes
// onto its good blocks and its tail stays unprogrammed.
inline void TwoPartitionsAroundABadBlockRun(sim::SimWorldConfig config) {
  using testjob::StdNandJob;
  StdNandJob job(config.FactoryBad(1, {1}).FactoryBad(2, {4}).Image(NumberedImage(8)));
  ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kProgram), 0);
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kVerify), 0);
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    // image block -> physical block on this socket
    std::vector<uint32_t> where = {0, 1, 4, 5};
    if (s == 1) where = {0, 2, 4, 5};
    if (s == 2) where = {0, 1, 5, 6};
    const uint32_t imageBlock[4] = {0, 1, 4, 5};
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(job.Dev(s).PageGet(where[i], 3)[0], imageBlock[i] + 1) << "image block " << imageBlock[i];
    for (uint32_t tail : {2u, 3u, 6u, 7u}) {
      if ((s == 1 && tail == 2) || (s == 2 && tail == 6)) continue;
      EXPECT_EQ(job.Dev(s).ProgramCountGet(tail, 0), 0u) << "block " << tail << " holds no partition data";
    }
  }
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace rangetest
