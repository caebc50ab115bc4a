/*
 * Feeds hand-written log lines to BadBlockSummary::Parse and compares the result for each socket,
 * both for lines that form a summary and for near misses that must not count as one.
 */
#include "sim/job/BadBlockSummary.h"

#include <gtest/gtest.h>

namespace {

using simjob::BadBlockSummary;

TEST(BadBlockSummary, ReadsEachSocketsLastSummaryWithItsContinuationLines) {
  // A summary runs on over the lines that begin with a space until another kind of line ends it,
  // so socket 1 gets 11 and 12 but not 99.
  const std::vector<std::string> log = {
      "Using standard FPGA (0x10)\n",
      "Skt4 bad blocks= < 2> 17, 2001,",
      "Skt3 bad blocks= <disabled> ",
      "Skt2 bad blocks= < 0>",
      "Skt1 bad blocks= <12> 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,",
      " 11, 12,",
      "Bad blocking scheme = Skip Bad Blocks",
      " 99,",  // not after a summary line: not the summary's
      // A later power-up's summary replaces the earlier one.
      "Skt4 bad blocks= <45> found(only 40 listed) 100, 200,",
      " 300,",
  };
  const auto s = BadBlockSummary::Parse(log);
  struct Expect {
    bool posted;
    bool disabled;
    uint32_t found;
    bool fewer;
    uint32_t listed;
    std::vector<uint32_t> blocks;
  };
  // Entry n is socket n + 1, while the log runs from socket 4 down. The 40 is read from "only 40
  // listed", not counted: just three blocks follow.
  const Expect expected[4] = {
      {true, false, 12, false, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {true, false, 0, false, 0, {}},
      {true, true, 0, false, 0, {}},
      {true, false, 45, true, 40, {100, 200, 300}},
  };
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(n + 1);
    EXPECT_EQ(s[n].bPosted, expected[n].posted);
    EXPECT_EQ(s[n].bDisabled, expected[n].disabled);
    EXPECT_EQ(s[n].dwFound, expected[n].found);
    EXPECT_EQ(s[n].bFewerListed, expected[n].fewer);
    EXPECT_EQ(s[n].dwListed, expected[n].listed);
    EXPECT_EQ(s[n].vBlocks, expected[n].blocks);
  }
}

// The lines miss the form by a fifth socket, a missing space, a lowercase s and a missing count.
TEST(BadBlockSummary, OtherLinesAreNoSummary) {
  const auto s = BadBlockSummary::Parse({"Skt5 bad blocks= < 1> 3,", "Skt1 bad blocks=< 1> 3,", "skt1 bad blocks= < 1> 3,",
                                         "Skt1 bad blocks= "});
  for (const auto& socket : s) EXPECT_FALSE(socket.bPosted);
}

}  // namespace
