// The EFS placement schemes: a boot/code partition from block 0, filler
// left out of the program range, and a file-system part from a fixed device
// block; their checks of the padding and of the file-system start block,
// their maps per socket, the layout errors, and a whole program job.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/skip/BBMgr_QualcommEFS.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/NumberedImage.h"
#include "tests/bbm/shared/SchemeFixture.h"

namespace {

// Builds the three EFS schemes by number on a simulated host, hands them bad-block reports for
// four sockets and checks where logical blocks land. Layout parameters have to be set before
// Build, because Initialize reads them; the maps come later, from the report that PowerUp
// delivers, so Translate follows PowerUp. The boot part runs from block 0, image blocks between
// its end and the image start are filler, and the file-system part starts afresh at the device
// start block. Drop ends one scheme before the next row builds another on the same host.
constexpr uint32_t kEfs = 0x9;
constexpr uint32_t kEfs6280 = 0x38;
// Unlike the other two, this scheme gives the filler physical blocks, directly behind the boot
// part.
constexpr uint32_t kSkipEfs = 0x2B;
// The translation of a logical block that has no physical one; all ones cannot be mistaken for a
// block of the device.
constexpr uint32_t kUnmapped = 0xFFFFFFFFu;
const char* const kDevStart = "EFS: Device Start block";
const char* const kImgStart = "EFS: Image Start block";
const char* const kBootSize = "EFS: Boot/Code Partition Size";

// The expected translation when all four sockets agree.
std::vector<uint32_t> Four(uint32_t v) { return std::vector<uint32_t>(4, v); }

// Parameters and ranges belong to the host and outlive a scheme, so a test with several rows sets
// them again for each row.
class Efs : public SchemeFixture {
 protected:
  // The order is boot size, image start, device start. Call it before Build, since Initialize
  // reads and checks the layout.
  void Layout(uint32_t boot, uint32_t img, uint32_t dev) {
    Host().ParamSet(kBootSize, boot);
    Host().ParamSet(kImgStart, img);
    Host().ParamSet(kDevStart, dev);
  }
  // Selects the whole device in range 0 (erase) and range 1 (program). Building a scheme takes the
  // filler out of range 1, so without this a later row would start with the holes of the row
  // before it.
  void AllSelected() {
    Host().Ranges().SelectRange(0, 0, kDevBlocks, true);
    Host().Ranges().SelectRange(1, 0, kDevBlocks, true);
    Host().Ranges().Commit();
  }
};

// With a boot part of 900 blocks and both starts at 1023, the filler is 900 to 1022. All three
// schemes deselect it, but they differ in whether it is mapped.
TEST_F(Efs, DefaultsWithoutBadBlocks) {
  struct Row {
    uint32_t id;
    uint32_t filler900, filler1022;  // where filler blocks 900 and 1022 land
  } rows[] = {{kEfs, kUnmapped, kUnmapped}, {kEfs6280, kUnmapped, kUnmapped}, {kSkipEfs, 900, 1022}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    AllSelected();
    // Clears the call record so that the last call found below comes from this Build.
    Host().RecordsClear();
    BadBlockMgr* s = Build(r.id);
    ASSERT_NE(s, nullptr) << LastText();
    // The filler leaves the program range at once, without a commit.
    for (uint32_t b : {0u, 899u, 1023u, 4055u}) EXPECT_TRUE(Host().Ranges().Selected(1, b)) << b;
    for (uint32_t b : {900u, 1000u, 1022u}) EXPECT_FALSE(Host().Ranges().Selected(1, b)) << b;
    // The last filler block is 1022, one below the image start. As this is the final recorded
    // call, no commit followed it.
    EXPECT_EQ(Host().Calls().back(), "RangeUnitSelect(1,1022,0)");
    // The block counts leave room for the largest number of bad blocks and do not shrink by the
    // filler.
    EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks - kBadMax);
    EXPECT_EQ(s->NumBlocksReadGet(), kDevBlocks - kBadMax);

    ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
    EXPECT_EQ(Translate(*s, 0), Four(0));
    EXPECT_EQ(Translate(*s, 899), Four(899));
    EXPECT_EQ(Translate(*s, 900), Four(r.filler900));
    EXPECT_EQ(Translate(*s, 1022), Four(r.filler1022));
    EXPECT_EQ(Translate(*s, 1023), Four(1023));
    EXPECT_EQ(Translate(*s, 4055), Four(4055));
    ExpectImagePages(*s, 1023, 2);
    Drop(s);
  }
}

// Each part skips the bad blocks it meets from its own start, so the shift gathered in the boot
// part does not carry over. With block 10 bad, logical 899 moves to 900 while 1023 stays at 1023.
// In the file-system part, 1024 and 1025 bad put logical 1998 at 2000, which is bad too, so it
// lands on 2001. In the skip scheme with 10 and 1000 bad, filler 1020 takes 1022, and 1021 would
// need 1023, where the file-system part begins, so it has no block.
TEST_F(Efs, BadBlocksMoveTheBootPartAndTheFileSystemPartSeparately) {
  struct Row {
    const char* what;
    uint32_t id;
    std::vector<uint32_t> bad;  // socket index 1
    std::vector<std::pair<uint32_t, uint32_t>> map;  // logical -> physical on socket index 1
  } rows[] = {
      {"a bad block in the boot part", kEfs, {10}, {{9, 9}, {10, 11}, {899, 900}, {900, kUnmapped}, {1023, 1023}}},
      {"a run of bad blocks at the boot start", kEfs, {1, 2, 3}, {{0, 0}, {1, 4}, {899, 902}, {1023, 1023}}},
      {"bad blocks in the padding are not met again", kEfs, {950, 960}, {{899, 899}, {1023, 1023}, {4055, 4055}}},
      {"bad blocks in the file-system part", kEfs, {1024, 1025, 2000}, {{1023, 1023}, {1024, 1026}, {1998, 2001},
                                                                      {4055, 4058}}},
      {"the skip scheme places the filler after the boot part", kSkipEfs, {10, 1000},
       {{10, 11}, {899, 900}, {900, 901}, {998, 999}, {999, 1001}, {1020, 1022}, {1021, kUnmapped},
        {1022, kUnmapped}, {1023, 1023}}},
      {"the skip scheme's filler leaves bad blocks from D to the file-system part", kSkipEfs, {1022, 1023, 1030},
       {{1021, 1021}, {1022, kUnmapped}, {1023, 1024}, {1028, 1029}, {1029, 1031}}},
      {"the 6280 scheme maps as the first", kEfs6280, {10, 1024}, {{10, 11}, {900, kUnmapped}, {1024, 1025}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    AllSelected();
    BadBlockMgr* s = Build(r.id);
    ASSERT_NE(s, nullptr) << LastText();
    // The bad blocks go to socket index 1 alone; index 0 then shows that one socket's map does not
    // affect another's.
    ASSERT_EQ(PowerUp(*s, {{}, r.bad, {}, {}}), 0);
    for (auto m : r.map) {
      const std::vector<uint32_t> got = Translate(*s, m.first);
      EXPECT_EQ(got[1], m.second) << "logical " << m.first;
      // The conditional applies to the whole chain of ORs: a socket without bad blocks maps one to
      // one, except for filler 900 to 1022 in the two schemes that leave it unmapped.
      EXPECT_EQ(got[0], m.first < 900 || m.first >= 1023 || r.id == kSkipEfs ? m.first : kUnmapped)
          << "logical " << m.first << " on a socket without bad blocks";
    }
    // The erase range is physical and stays as the host had it.
    EXPECT_EQ(Host().Ranges().SelectedUnits(0).size(), kDevBlocks);
    Drop(s);
  }
}

// In the first scheme a bad device start block fails the socket and the host's answer decides: 0
// refuses the set and PowerUp returns 1, while 1 goes on and returns 0. The other two schemes log
// no such line and record no failure.
TEST_F(Efs, ABadFileSystemStartBlockRefusesTheSocketOnlyInTheFirstScheme) {
  struct Row {
    uint32_t id;
    uint8_t answer;
    int result;
    bool refused;
  } rows[] = {{kEfs, 0, 1, true}, {kEfs, 1, 0, true}, {kEfs6280, 0, 0, false}, {kSkipEfs, 0, 0, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.id << " answer " << static_cast<int>(r.answer));
    Host().RecordsClear();
    // Every row starts with all four sockets active, whatever the row before it failed.
    ActiveMaskSet(0xF);
    Host().FailureAnswerSet(r.answer);
    const size_t failures = Host().FailuresGet().size();
    BadBlockMgr* s = Build(r.id);
    ASSERT_NE(s, nullptr) << LastText();
    // A clean report first, so that there are accepted maps to compare with after a refusal.
    ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
    EXPECT_EQ(PowerUp(*s, {{}, {}, {1023}, {}}), r.result);
    EXPECT_EQ(InEventLog("Device FS Start block is bad on DUT 2."), r.refused);
    const std::vector<sim::SimHost::FailureRecord> got = Host().FailuresGet();
    if (r.refused) {
      ASSERT_EQ(got.size(), failures + 1);
      // Mask 0x4 is the bit of socket index 2, and the last field is the host's answer.
      EXPECT_EQ(got.back(), (sim::SimHost::FailureRecord{AlgorithmTypes::READ, 0x4, 0, 1, r.answer}));
    } else {
      EXPECT_EQ(got.size(), failures);
    }
    // A refused set keeps the maps of the last accepted report; a socket
    // failed with go-on is still mapped, past the bad block.
    EXPECT_EQ(Translate(*s, 1023)[2], r.result == 1 ? 1023u : 1024u);
    Drop(s);
  }
}

// A boot part of 1000 blocks before a device start of 1023 leaves 23 blocks of padding, 1000 to
// 1022. The first and the skip scheme count just the bad blocks that push the boot part along, so
// 24 from block 2000 on are accepted. The 6280 scheme refuses 24 wherever they lie, with its own
// message.
TEST_F(Efs, ThePaddingMustHoldTheBadBlocks) {
  std::vector<uint32_t> low, high;
  for (uint32_t b = 0; b < 24; ++b) {
    low.push_back(100 + b);
    high.push_back(2000 + b);
  }
  // 23 bad blocks, exactly as many as the padding can take.
  std::vector<uint32_t> low23(low.begin(), low.end() - 1);
  const std::string padding =
      "There are too many bad blocks before the FS start on the device need:23 blocks of padding on DUT4 \n";
  const std::string reserved = "Reserved block array too small, need:24 blocks on DUT4 \n";
  struct Row {
    uint32_t id;
    std::vector<uint32_t> bad;  // socket index 0
    std::string line;           // empty = accepted
  } rows[] = {
      {kEfs, low23, ""},       {kEfs, low, padding},      {kEfs, high, ""},
      {kSkipEfs, low, padding}, {kSkipEfs, high, ""},      {kEfs6280, low23, ""},
      {kEfs6280, high, reserved}, {kEfs6280, low, reserved},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.id << ": " << r.bad.size() << " from " << r.bad[0]);
    Host().RecordsClear();
    ActiveMaskSet(0xF);
    Host().FailureAnswerSet(0);
    const size_t failures = Host().FailuresGet().size();
    Layout(1000, 1023, 1023);
    BadBlockMgr* s = Build(r.id);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(PowerUp(*s, {r.bad, {}, {}, {}}), r.line.empty() ? 0 : 1);
    if (r.line.empty()) {
      EXPECT_EQ(Host().FailuresGet().size(), failures);
      // With 100 to 122 bad, logical 999 moves to 1022, the last block before the file-system
      // part; a 24th would push it onto 1023. Bad blocks from 2000 on leave it at 999.
      EXPECT_EQ(Translate(*s, 999)[0], r.bad[0] == 100 ? 999u + r.bad.size() : 999u);
    } else {
      EXPECT_TRUE(InEventLog(r.line));
      ASSERT_EQ(Host().FailuresGet().size(), failures + 1);
      // Bit 0 is socket index 0, which the log text calls DUT4.
      EXPECT_EQ(Host().FailuresGet().back().ucMask, 0x1);
    }
    Drop(s);
  }
}

// When the image start is not above the boot size there is no filler. With boot 500 and image
// start 400, logical 400 to 499 stay in the boot part, and logical 500 is the first to go to the
// device start 600, not 100 blocks further on.
TEST_F(Efs, LayoutsWithoutFillerOrWithTheBootPartPastTheImageStart) {
  struct Row {
    uint32_t boot, img, dev;
    std::vector<std::pair<uint32_t, uint32_t>> map;  // socket index 3, bad 5 and 600
  } rows[] = {
      {500, 500, 600, {{4, 4}, {5, 6}, {499, 500}, {500, 601}, {501, 602}}},
      {500, 400, 600, {{450, 451}, {499, 500}, {500, 601}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.boot << "/" << r.img << "/" << r.dev);
    AllSelected();
    Layout(r.boot, r.img, r.dev);
    BadBlockMgr* s = Build(kEfs);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(Host().Ranges().SelectedUnits(1).size(), kDevBlocks) << "no filler";
    // Block 600 is the device start and bad here. The first scheme returns 0 for that only if the
    // host answers the failure with go-on, and this test sets no answer itself.
    ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {5, 600}}), 0);
    for (auto m : r.map) EXPECT_EQ(Translate(*s, m.first)[3], m.second) << "logical " << m.first;
    Drop(s);
  }
}

// An image start above the device start has its own message. The other rows keep the image start
// at or below it and fail on the device size or on a boot part that reaches past the device start.
// Device start 4096 is the first value beyond the last block, 4095.
TEST_F(Efs, LayoutErrors) {
  struct Row {
    const char* what;
    uint32_t boot, img, dev;
    std::string text;
  } rows[] = {
      {"image start above the device start", 900, 1024, 1023, "Device FS start is less than the Image FS start."},
      {"boot part past the device start", 1100, 1023, 1023, "EFS layout does not fit the device."},
      {"device start beyond the device", 900, 1023, 4096, "EFS layout does not fit the device."},
      {"all beyond the device", 5000, 5000, 5000, "EFS layout does not fit the device."},
  };
  for (uint32_t id : {kEfs, kEfs6280, kSkipEfs}) {
    for (const Row& r : rows) {
      SCOPED_TRACE(testing::Message() << id << ": " << r.what);
      Layout(r.boot, r.img, r.dev);
      Host().ParamSet("Bad block handling type", id);
      // The scheme is given a pointer to the parameters, so they sit in a member that outlives
      // this loop body.
      m_params = SchemeParams(&Host());
      BadBlockMgr* s = nullptr;
      // Construct and Initialize run apart here, so that the code raised by Initialize can be
      // read.
      ASSERT_TRUE(Host().Run([&] { s = BadBlockMgr::Construct(&m_params, nullptr); }));
      Keep(s);
      EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
      EXPECT_EQ(LastText(), r.text);
      Drop(s);
    }
  }
  // The host without memory for a map.
  Layout(900, 1023, 1023);
  m_params = SchemeParams(&Host());
  BadBlockMgr* s = Keep(BBMgr_QualcommEFS::Construct(&m_params));
  // One allocation succeeds and the next one fails, so Initialize stops at the second of its four
  // maps.
  Host().MemFailSet(1);
  EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
  EXPECT_EQ(LastText(), "No enough memory for the EFS block maps");
}

// The destructor lines show the inheritance, derived class first: the 6280 scheme passes through
// BBMgr_QualcommEFS, the skip scheme goes straight to BBMgr_Qualcomm.
TEST_F(Efs, MapsAreTakenOnceAndReturnedByTheDestructor) {
  struct Row {
    uint32_t id;
    const char* lines;
  } rows[] = {
      {kEfs, "BBMgr_QualcommEFS: dtor\n"},
      {kEfs6280, "BBMgr_Qualcomm6280EFS: dtor\nBBMgr_QualcommEFS: dtor\n"},
      {kSkipEfs, "BBMgr_QualcommSkipEFS: dtor\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    const size_t before = Host().MemLiveCount();
    BadBlockMgr* s = Build(r.id);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(Host().MemLiveCount(), before + 4);
    ASSERT_TRUE(Host().Run([&] { s->Initialize(); }));
    EXPECT_EQ(Host().MemLiveCount(), before + 4) << "a later Initialize reuses the maps";
    // Drops the text written so far, leaving just the destructors' lines to compare.
    ose::DebugClear();
    Drop(s);
    EXPECT_EQ(ose::DebugText(), std::string(r.lines) + "BBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(Host().MemLiveCount(), before);
    EXPECT_EQ(Host().MemBadFreeCount(), 0u);
  }
}

// ---- A whole program job ----

TEST(EfsJob, TheFillerIsNotProgrammedAndTheFileSystemPartStartsAtTheDeviceStart) {
  for (uint32_t id : {kEfs, kSkipEfs}) {
    SCOPED_TRACE(id);
    // Boot part 0..3, filler 4 and 5, file system from image block 6 on
    // device block 10.
    testjob::StdNandJob job(sim::SimWorldConfig()
                                .Param("Bad block handling type", id)
                                .Param(kBootSize, 4)
                                .Param(kImgStart, 6)
                                .Param(kDevStart, 10)
                                .FactoryBad(1, {2, 11})
                                .Image(NumberedImage(9)));
    ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->what() : "");
    ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kProgram), 0)
        << (job.Host().LastError() ? job.Host().LastError()->what() : "");
    for (int s = 0; s < 4; ++s) {
      SCOPED_TRACE(s);
      // Socket index 1 has blocks 2 and 11 bad. Image block 3 moves to 4 there, and image blocks
      // 6, 7 and 8 go to 10, 12 and 13.
      const bool moved = s == 1;
      // A page of image block n starts with n + 1, so the value 4 identifies image block 3.
      EXPECT_EQ(job.Dev(s).PageGet(moved ? 4 : 3, 0)[0], 4) << "image block 3";
      // Covers the filler and the unused padding up to the device start, beginning just behind the
      // socket's last boot block.
      for (uint32_t b = moved ? 5 : 4; b < 10; ++b) EXPECT_EQ(job.Dev(s).ProgramCountGet(b, 0), 0u) << b;
      EXPECT_EQ(job.Dev(s).PageGet(10, 7)[0], 7) << "image block 6";
      EXPECT_EQ(job.Dev(s).PageGet(moved ? 13 : 12, 63)[0], 9) << "image block 8";
    }
    EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kVerify), 0);
    EXPECT_TRUE(job.Failures().empty());
  }
}

}  // namespace
