// Skip schemes that keep image block 0 in physical block 0: their
// translation, their own judgement of the reported bad blocks (texts,
// failure reports, the cut list) and a whole job with a bad block 0.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bbm/skip/BBMgr_Skip.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/NumberedImage.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

// Runs one set of tests over two schemes, with their differences kept as data in a table. Each
// test builds the scheme under test, hands it one bad-block list per socket at power-up and checks
// what follows: translated blocks, event texts, failure reports and the power-up result. The
// host's preset failure answer decides whether a reported socket stops the power-up, so it is set
// before the lists go in. A last test runs the first scheme alone through a program and verify job
// on simulated devices.
constexpr uint32_t kCheckId = 0xFE;
constexpr uint32_t kQvId = 0xE4;
using Phys = std::vector<uint32_t>;

// What the tests expect of one scheme; a further scheme of this kind needs only another row in
// kKept.
struct Kept {
  uint32_t id;
  const char* name;
  const char* cls;
  int bbmStyleErase;
  // True if a bad block 0 is posted and reported as a failure; false if the scheme accepts it
  // silently.
  bool block0Refused;
};
const Kept kKept[] = {
    {kCheckId, "Skip with Check image ECC", "BBMgr_Skip_with_Check_image_ECC", 1, false},
    {kQvId, "SKIP OMAP4QV3300", "BBMgr_SKIP_OMAP4QV3300", 0, true},
};

class Block0Kept : public SchemeJob, public testing::WithParamInterface<Kept> {
 public:
  // Uses the class name because test names may not contain the spaces found in the scheme names.
  static std::string Name(const testing::TestParamInfo<Kept>& i) { return i.param.cls; }
};

TEST_P(Block0Kept, RegistersCountsAndReleases) {
  BadBlockMgr* s = Build(GetParam().id);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas(std::string("Bad blocking scheme = ") + GetParam().name));
  EXPECT_EQ(s->NumBlocksProgGet(), 4056u);
  EXPECT_EQ(s->NumBlocksReadGet(), 4056u);
  EXPECT_EQ(s->NeedBBMStyleErase(), GetParam().bbmStyleErase);
  EXPECT_EQ(Released(s), std::string(GetParam().cls) + ": dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  // With a fourth argument of 1000 the count is 1000, below the 4096 - 40 = 4056 blocks left after
  // the bad-block allowance.
  BadBlockMgr* small = Build(GetParam().id, SchemeParams(&Host(), kDevBlocks, kBadMax, 1000));
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->NumBlocksProgGet(), 1000u);
}

TEST_P(Block0Kept, Block0StaysAndTheRestSkipsPerSocket) {
  BadBlockMgr* s = Build(GetParam().id);
  ASSERT_NE(s, nullptr) << LastText();
  Host().FailureAnswerSet(1);  // go on, whatever is found
  // The result is not checked, as only the translation matters here. The lists stay in use even
  // where the scheme reports block 0.
  PowerUp(*s, {{0}, {1, 2}, {5}, {2000, 4093, 4094, 4095}});
  struct Row {
    uint32_t logical;
    Phys phys;
  } rows[] = {
      {0, {0, 0, 0, 0}}, {1, {2, 3, 1, 1}},  // the listed block 0 still counts in the skip
      {4, {5, 6, 4, 4}}, {5, {6, 7, 6, 5}}, {2000, {2001, 2002, 2001, 2001}}, {4055, {4056, 4057, 4056, 4056}},
  };
  for (const Row& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << "logical " << r.logical;

  // The overload with a start block is reached through BBMgr_Skip, not through the base class
  // pointer.
  auto* skip = dynamic_cast<BBMgr_Skip*>(s);
  ASSERT_NE(skip, nullptr);
  PowerUp(*s, {{50, 150}, {}, {}, {}});
  struct From {
    uint32_t logical, start, phys0;
  } froms[] = {{0, 100, 0}, {60, 100, 60}, {150, 100, 151}, {50, 0, 51}};
  for (const From& f : froms) {
    uint32_t phys[4] = {f.logical, f.logical, f.logical, f.logical};
    ASSERT_TRUE(Host().Run([&] { skip->BlockNumTranslate(f.logical, phys, f.start); }));
    EXPECT_EQ(phys[0], f.phys0) << f.logical << " from " << f.start;
    EXPECT_EQ(phys[1], f.logical);
  }
  // Past the device on any socket, active or not.
  PowerUp(*s, {{}, {}, {}, {4095}});
  // Clears bit 3, the socket with bad block 4095. Its translation leaves the device at 4096, and
  // the error comes although that socket is inactive.
  ActiveMaskSet(0x7);
  EXPECT_EQ(RunCode([&] {
              uint32_t phys[4];
              skip->BlockNumTranslate(4095, phys, 0);
            }),
            40u);
}

TEST_P(Block0Kept, JudgesTheReportedBadBlocksItself) {
  struct Row {
    const char* what;
    std::vector<std::vector<uint32_t>> bad;
    uint32_t areaStart, areaCount;
    std::vector<std::string> texts;  // posted, in socket order
    // Bit k stands for index k, while the texts count downwards: index 0 is Skt4 and index 3 is
    // Skt1.
    uint8_t reportedMask;            // sockets reported (one report each)
  };
  const bool qv = GetParam().block0Refused;
  // The area covers start to start + count - 1, so 100 and 10 include 109 but neither 99 nor 110.
  // A socket gets one text at most, for the first offending block in its list: with {0, 100} that
  // is block 0 or block 100, depending on the scheme. A scheme that accepts a bad block 0 does so
  // inside the area too.
  std::vector<Row> rows = {
      {"nothing found", {{1}, {200}, {}, {4095}}, 100, 10, {}, 0},
      {"bad block 0",
       {{}, {0, 7}, {}, {}},
       0,
       0,
       qv ? std::vector<std::string>{"Block 0 is bad on Skt3"} : std::vector<std::string>{},
       static_cast<uint8_t>(qv ? 0x2 : 0)},
      {"bad block 0 inside the required area",
       {{0}, {}, {}, {}},
       0,
       5,
       qv ? std::vector<std::string>{"Block 0 is bad on Skt4"} : std::vector<std::string>{},
       static_cast<uint8_t>(qv ? 0x1 : 0)},
      {"last block of the required area",
       {{}, {}, {109}, {}},
       100,
       10,
       {"Bad block in Required good block area on Skt2"},
       0x4},
      {"just after the required area", {{}, {}, {110}, {99}}, 100, 10, {}, 0},
      {"first found in list order",
       {{}, {}, {}, {0, 100}},
       100,
       1,
       {qv ? "Block 0 is bad on Skt1" : "Bad block in Required good block area on Skt1"},
       0x8},
      {"two sockets",
       {{3}, {}, {4}, {}},
       3,
       2,
       {"Bad block in Required good block area on Skt4", "Bad block in Required good block area on Skt2"},
       0x5},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Both parameters are set before the scheme is built, and each row builds its own.
    Host().ParamSet("Required good block area: Start block", r.areaStart);
    Host().ParamSet("Required good block area: Number of blocks", r.areaCount);
    BadBlockMgr* s = Build(GetParam().id);
    ASSERT_NE(s, nullptr) << LastText();
    for (uint8_t answer : {uint8_t{1}, uint8_t{0}}) {
      Host().RecordsClear();
      Host().FailureAnswerSet(answer);
      // Only records added after this point are compared with the expected ones.
      const size_t before = Host().FailuresGet().size();
      const int result = PowerUp(*s, r.bad);
      // Power-up fails only if something was reported and the answer was 0. Texts and reports are
      // the same for both answers.
      EXPECT_EQ(result, answer == 0 && r.reportedMask ? 1 : 0) << "answer " << int(answer);
      std::vector<std::string> posted;
      // Keeps the judgement texts, which name the socket at their end, and drops lines that begin
      // with the socket name.
      for (const std::string& l : Host().EventLog())
        if (l.find(" on Skt") != std::string::npos && l.rfind("Skt", 0) != 0) posted.push_back(l);
      EXPECT_EQ(posted, r.texts);
      std::vector<sim::SimHost::FailureRecord> expect;
      for (int k = 0; k < 4; ++k)
        if (r.reportedMask >> k & 1)
          expect.push_back({AlgorithmTypes::READ, static_cast<uint8_t>(1u << k), 0, 1, answer});
      // Held in one variable so that both iterators below belong to the same vector.
      const std::vector<sim::SimHost::FailureRecord> all = Host().FailuresGet();
      EXPECT_EQ(std::vector<sim::SimHost::FailureRecord>(all.begin() + before, all.end()), expect);
    }
    Released(s);
  }
}

TEST_P(Block0Kept, TooManyBadBlocksCutsTheList) {
  BadBlockMgr* s = Build(GetParam().id);
  ASSERT_NE(s, nullptr) << LastText();
  Host().FailureAnswerSet(1);
  std::vector<uint32_t> many;
  // Gives 41 bad blocks, 100 to 180 in steps of two, one more than the 40 allowed.
  for (uint32_t b = 0; b < 41; ++b) many.push_back(100 + 2 * b);
  EXPECT_EQ(PowerUp(*s, {{}, many, {}, {}}), 0);
  EXPECT_TRUE(EventLogHas("To many bad blocks on Skt3, need:42 blocks"));
  uint32_t* list = nullptr;
  EXPECT_EQ(s->GetBadBlockTable(1, &list), 40u);
  // The 41st bad block (180) no longer counts in the skip.
  EXPECT_EQ(Translate(*s, 141)[1], 181u);
  EXPECT_EQ(Host().FailuresGet().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Schemes, Block0Kept, testing::ValuesIn(kKept), Block0Kept::Name);

// A bad block 0 on one socket: the check-image scheme still programs and
// verifies image block 0 there and puts image block 1 after it. Only the
// factory mark, which programming cannot undo, fails the verify there.
TEST(Block0KeptWholeJob, CheckImageSchemeProgramsABadBlock0) {
  using testjob::StdNandJob;
  std::vector<uint8_t> image = NumberedImage(4);
  StdNandJob job(sim::SimWorldConfig()
                     .Param("Bad block handling type", kCheckId)
                     .FactoryBad(2, {0})
                     .FactoryBad(3, {2})
                     .Image(image));
  ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  EXPECT_TRUE(job.Failures().empty()) << "a bad block 0 is accepted";
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kProgram), 0)
      << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  // The mismatch on socket 2 appears as a failure record, not in the result, which is still 0.
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kVerify), 0);
  struct Row {
    int socket;
    // On socket 2 the bad block 0 is used and still counted, so image block 1 goes to physical
    // block 2 and block 1 is left out.
    std::vector<uint32_t> blocks;  // physical block of image blocks 0..3
  } rows[] = {{0, {0, 1, 2, 3}}, {2, {0, 2, 3, 4}}, {3, {0, 1, 3, 4}}};
  for (const Row& r : rows)
    for (uint32_t l = 0; l < 4; ++l)
      EXPECT_EQ(job.Dev(r.socket).PageGet(r.blocks[l], 7)[0], l + 1) << "socket " << r.socket << " image block " << l;
  const std::vector<sim::SimHost::FailureRecord> failures = job.Failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].eOp, AlgorithmTypes::VERIFY);
  // Bit 2 is socket 2, the one with the factory mark in block 0.
  EXPECT_EQ(failures[0].ucMask, 0x4);
  EXPECT_EQ(failures[0].dwAddress, 0u) << "block 0, page 0";
}

}  // namespace
