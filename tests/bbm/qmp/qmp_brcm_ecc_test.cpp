// "QMP with BRCM ECC": the Qualcomm multi-partition scheme under its own
// name, ID and debug-console lines; a whole job with it leaves the devices,
// the read-back and the failure reports exactly as the base scheme does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/qmp/BBMgr_QMP_BRCM_ECC.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/NumberedImage.h"
#include "tests/bbm/shared/QmpPartitions.h"
#include "tests/bbm/shared/SchemeFixture.h"

namespace {

using qmptest::Partition;
using qmptest::Runs;

constexpr uint32_t kBrcm = 0xE7;
constexpr uint32_t kQualcommMpf = 0x1A;

class QmpBrcmEcc : public SchemeFixture {};

TEST_F(QmpBrcmEcc, BehavesAsTheQualcommSchemeAndWritesItsOwnConsoleLines) {
  qmptest::PartitionsSet(Host(), {{10, 99, 80}, {100, 4095, 3900}});
  Host().Ranges().SelectRange(1, 0, kDevBlocks, true);
  Host().Ranges().Commit();
  BadBlockMgr* s = Build(kBrcm);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(InEventLog("Bad blocking scheme = QMP with BRCM ECC"));
  const std::string console = ose::DebugText();
  const size_t constructed = console.find("BBMgr_QMP_BRCM_ECC construct\n");
  const size_t initialised = console.find("BBMgr_QMP_BRCM_ECC Initialize()\n");
  ASSERT_NE(constructed, std::string::npos) << console;
  ASSERT_NE(initialised, std::string::npos) << console;
  EXPECT_LT(constructed, initialised);

  // The base's range, maps, mark table and pages.
  EXPECT_EQ(qmptest::ProgramRange(Host(), kDevBlocks), Runs({{10, 89}, {100, 3999}}));
  EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks);
  EXPECT_EQ(s->NumBlocksReadGet(), kDevBlocks);
  ASSERT_EQ(PowerUp(*s, {{}, {10}, {99, 100}, {}}), 0);
  EXPECT_EQ(Translate(*s, 10), (std::vector<uint32_t>{10, 11, 10, 10}));
  EXPECT_EQ(Translate(*s, 99), (std::vector<uint32_t>{99, 100, 101, 99}));
  EXPECT_EQ(Translate(*s, 100), (std::vector<uint32_t>{100, 100, 101, 100}));
  EXPECT_EQ(s->HasSpecialBBmark(), 1);
  ASSERT_NE(s->GetSpecialBBmark(), nullptr);
  EXPECT_EQ(s->GetSpecialBBmark()[0], 3);
  EXPECT_EQ(s->GetSpecialBBmark()[63], 15);
  ExpectImagePages(*s, 10, 0);

  // A later Initialize writes its line again and keeps the base's checks.
  ose::DebugClear();
  Host().ParamSet("QMP Partition 1 End", 4097);
  EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
  EXPECT_EQ(LastText(), "Partition End Address exceeds device size.");
  EXPECT_EQ(ose::DebugText().rfind("BBMgr_QMP_BRCM_ECC Initialize()\n", 0), 0u);

  ose::DebugClear();
  Drop(s);
  EXPECT_EQ(ose::DebugText(),
            "BBMgr_QMP_BRCM_ECC Destruct()\nBBMgr_QualcommMPF: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\n"
            "BadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), 0u) << "maps and table returned";
}

// What a job leaves: every page of the blocks it can touch, per socket,
// the read-back and the failure reports.
struct JobOutcome {
  std::vector<std::vector<uint8_t>> pages;
  std::vector<uint32_t> programs;
  std::vector<uint8_t> readBack;
  size_t failures = 0;
};

JobOutcome JobRun(uint32_t id) {
  sim::SimWorldConfig c;
  c.Param("Bad block handling type", id);
  qmptest::PartitionParamsEach(std::vector<Partition>{{0, 9, 6}, {10, 4095, 5}},
                               [&](const char* name, uint32_t value) { c.Param(name, value); });
  c.FactoryBad(1, {2}).FactoryBad(3, {10, 11}).Image(NumberedImage(15));
  testjob::StdNandJob job(c);
  JobOutcome out;
  auto error = [&] { return job.Host().LastError() ? std::string(job.Host().LastError()->what()) : std::string(); };
  EXPECT_TRUE(job.Start()) << error();
  using Op = sim::SimHost::ImageOperation;
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0) << error();
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0) << error();
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kRead), 0) << error();
  for (int s = 0; s < 4; ++s)
    for (uint32_t b = 0; b < 20; ++b)
      for (uint32_t p = 0; p < 64; ++p) {
        out.pages.push_back(job.Dev(s).PageGet(b, p));
        out.programs.push_back(job.Dev(s).ProgramCountGet(b, p));
      }
  out.readBack = job.Host().ReadBackGet();
  out.failures = job.Failures().size();
  return out;
}

TEST(QmpBrcmEccJob, ProgramsVerifiesAndReadsExactlyAsTheQualcommScheme) {
  const JobOutcome base = JobRun(kQualcommMpf);
  const JobOutcome brcm = JobRun(kBrcm);
  EXPECT_EQ(brcm.programs, base.programs);
  EXPECT_TRUE(brcm.pages == base.pages);
  EXPECT_TRUE(brcm.readBack == base.readBack);
  EXPECT_FALSE(brcm.readBack.empty());
  EXPECT_EQ(brcm.failures, base.failures);
  // The job did what the layout asks: image block 2 skips socket index 1's
  // bad block, and the second partition starts past socket index 3's two.
  const size_t perSocket = 20 * 64;
  EXPECT_EQ(brcm.pages[1 * perSocket + 3 * 64][0], 3);
  EXPECT_EQ(brcm.pages[3 * perSocket + 12 * 64][0], 11);
  EXPECT_EQ(brcm.pages[0 * perSocket + 10 * 64][0], 11);
}

}  // namespace
