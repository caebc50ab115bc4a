// "TOV File System for TKW3B": its bad-block-mark table, the refusal of a
// socket with block 0 or 1 bad, translation, and detection in a whole job.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/framework/SpecialBBMarkTable.h"
#include "bbm/skip_ecc/BBMgr_TOV_TKW3B.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/SchemeJob.h"
#include "tests/support/NandPageWrite.h"

namespace {

// Drives the scheme through the shared fixture: a manager is built, powered up with bad block
// lists per socket, and judged by its return value, its log lines and the failure reports the host
// received. The host's scripted answers decide how far a power-up gets, so the refusal test checks
// the order of the reports as well as their content. The last test leaves the lists to real
// detection, with marks written into simulated devices before the job starts.
constexpr uint32_t kTovId = 0x92;

class Tov : public SchemeJob {
 protected:
  BadBlockMgr* Make(uint8_t bits = 8) {
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.dev_word_bits = bits;
    return Build(kTovId, p);
  }
  // The scheme's own lines in the event log.
  std::vector<std::string> OwnLines() {
    std::vector<std::string> out;
    // Those lines name a socket as DUT and its index plus one, so index 2 appears as DUT3.
    for (const std::string& l : Host().EventLog())
      if (l.find("DUT") != std::string::npos) out.push_back(l);
    return out;
  }
};

TEST_F(Tov, RegistersUnderItsNameAndReleasesWithItsOwnLine) {
  const size_t before = Host().MemLiveCount();
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = TOV File System for TKW3B"));
  EXPECT_EQ(Host().MemLiveCount(), before + 1);
  // The mark table is the single allocation counted here, and a second Initialize must not take
  // another.
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); }));
  EXPECT_EQ(Host().MemLiveCount(), before + 1);
  EXPECT_EQ(Released(s), "BBMgr_TOV_TKW3B:\tdtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), before);
  EXPECT_EQ(Host().MemBadFreeCount(), 0u);
}

TEST_F(Tov, TheMarkTableNamesSpareWords01And5OnBothBusWidths) {
  for (uint8_t bits : {8, 16}) {
    SCOPED_TRACE(bits);
    BadBlockMgr* s = Make(bits);
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s->HasSpecialBBmark(), 0);
    const uint16_t* t = s->GetSpecialBBmark();
    ASSERT_NE(t, nullptr);
    // The entry's position is the spare word: 0, 1 and 5 are set, 2 to 4 are zero. The seventh
    // entry ends the list, so a reader must stop at BBMK_END rather than at a zero.
    EXPECT_EQ(std::vector<uint16_t>(t, t + 7), (std::vector<uint16_t>{3, 3, 0, 0, 0, 3, 15}));
    EXPECT_EQ(t[6], BBMK_END);
    Released(s);
  }
}

TEST_F(Tov, ABusOfAnotherWidthOrNoMemoryEndsTheInitialisation) {
  struct Row {
    const char* what;
    uint8_t bits;
    uint32_t memAfter;
    const char* text;
  } rows[] = {
      {"32-bit bus", 32, UINT32_MAX, "device\tdata width specified niether 16\tnor\t8!?"},
      {"no memory", 8, 0, "No enough memory for the special bad block mark table"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.dev_word_bits = r.bits;
    BadBlockMgr* s = Constructed(kTovId, p);
    ASSERT_NE(s, nullptr);
    // Set after construction, so the shortage is met by Initialize alone.
    Host().MemFailSet(r.memAfter);
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
    EXPECT_EQ(LastText(), r.text);
    Host().MemFailSet(UINT32_MAX);
    // The flag and the pointer must agree: after a failed Initialize there is neither a mark nor a
    // table.
    EXPECT_EQ(s->HasSpecialBBmark(), 0) << "no mark table without memory for it";
    EXPECT_EQ(s->GetSpecialBBmark(), nullptr);
    Released(s);
  }
}

TEST_F(Tov, BadBlock0Or1FailsTheSocketWithItsOwnLines) {
  struct Row {
    const char* what;
    std::vector<std::vector<uint32_t>> bad;
    std::vector<uint8_t> answers;  // one per failure report, then go on
    std::vector<std::string> lines;
    // Data 1 marks the framework's report of a bad block 0, data 0 the scheme's own. 0x0101 is
    // thus the framework on socket index 0, and 0x0800 the scheme on index 3.
    std::vector<uint16_t> reports;  // (mask << 8) | data of each report
    int result;
  } rows[] = {
      {"none", {{}, {2, 3}, {}, {4095}}, {}, {}, {}, 0},
      {"block 1 on socket index 2", {{}, {}, {1, 7}, {}}, {}, {"\tIFBS block of DUT3\tis bad\n"}, {0x0400}, 0},
      {"blocks 0 and 1, the framework lets it pass",
       {{0, 1}, {}, {}, {}},
       {},
       {"\tMBBS block of DUT1\tis bad\n", "\tIFBS block of DUT1\tis bad\n"},
       {0x0101, 0x0100, 0x0100},
       0},
      {"the framework stops", {{0, 1}, {}, {}, {}}, {0}, {}, {0x0101}, 1},
      {"the first own report stops", {{}, {1}, {}, {1}}, {0}, {"\tIFBS block of DUT2\tis bad\n"}, {0x0200}, 1},
      {"the second own report stops",
       {{}, {1}, {}, {1}},
       {1, 0},
       {"\tIFBS block of DUT2\tis bad\n", "\tIFBS block of DUT4\tis bad\n"},
       {0x0200, 0x0800},
       1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ActiveMaskSet(0xF);
    BadBlockMgr* s = Make();
    ASSERT_NE(s, nullptr);
    Host().RecordsClear();
    Host().FailureAnswersSet(r.answers);
    const size_t reportedBefore = Host().FailuresGet().size();
    EXPECT_EQ(PowerUp(*s, r.bad), r.result);
    EXPECT_EQ(OwnLines(), r.lines);
    const auto all = Host().FailuresGet();
    std::vector<uint16_t> reports;
    // Skips the reports of earlier rows, which are still in the host's list.
    for (size_t i = reportedBefore; i < all.size(); ++i) {
      EXPECT_EQ(all[i].eOp, AlgorithmTypes::READ);
      EXPECT_EQ(all[i].dwAddress, 0u);
      reports.push_back(static_cast<uint16_t>(all[i].ucMask << 8 | all[i].wData));
    }
    EXPECT_EQ(reports, r.reports);
    Released(s);
  }
}

TEST_F(Tov, TranslatesAsTheSkipSchemeAndGivesTheImage) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->NumBlocksProgGet(), 4056u);
  EXPECT_EQ(s->NumBlocksReadGet(), 4056u);
  ASSERT_EQ(PowerUp(*s, {{2, 3}, {}, {1000}, Blocks(4056, 40)}), 0);
  EXPECT_EQ(Translate(*s, 2), (std::vector<uint32_t>{4, 2, 2, 2}));
  // Socket 0 has lost blocks 2 and 3, which makes 1002. On socket 2 block 1000 is bad itself, so
  // the next one is used.
  EXPECT_EQ(Translate(*s, 1000), (std::vector<uint32_t>{1002, 1000, 1001, 1000}));
  EXPECT_EQ(Translate(*s, 4055), (std::vector<uint32_t>{4057, 4055, 4056, 4055}));
  ImageWindow w(0, 2);
  // Unlike a scheme with a page of its own, the sampled pages all come straight from the image
  // window, block 0 included.
  for (auto bp : {std::pair<uint32_t, uint32_t>{0, 0}, {0, 63}, {1, 5}}) {
    PageAnswer a = PageGet(*s, bp.first, bp.second, w.Info());
    ASSERT_TRUE(a.ran);
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
    for (uint8_t* p : a.data) EXPECT_EQ(p, w.Page(bp.first, bp.second));
  }
  uint32_t phys[4] = {4095, 4095, 4095, 4095};
  EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(4095, phys); }), 40u);
}

// Detection through the algorithm with the scheme's table: a target's mark
// in spare byte 0, 1 or 5 makes a block bad, one in bytes 2 to 4 does not.
TEST(TovJob, DetectionReadsTheMarksOfSpareBytes01And5) {
  testjob::StdNandJob job(sim::SimWorldConfig().Param("Bad block handling type", kTovId).FactoryBad(2, {1}));
  // Offsets count from the start of the page, so 2048 + 5 is spare byte 5. The marks must be in
  // place before Start, during which the blocks are scanned.
  NandPageWrite(job.Dev(1), 300, 0, 2048 + 5, {0x00});
  NandPageWrite(job.Dev(1), 301, 0, 2048 + 1, {0x00});
  NandPageWrite(job.Dev(1), 302, 0, 2048 + 3, {0x00});
  NandPageWrite(job.Dev(0), 303, 0, 2048 + 2, {0x00});
  ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  bool socket1 = false, socket0 = false, dut3 = false;
  for (const std::string& l : job.Host().EventLog()) {
    // The whole line is compared, so the count of 2 also proves that block 302, marked in byte 3,
    // was left good. These list lines number sockets downwards, device 1 as Skt3 and device 0 as
    // Skt4, while the scheme's line calls device 2 DUT3.
    socket1 |= l == "Skt3 bad blocks= < 2> 300, 301,";
    socket0 |= l == "Skt4 bad blocks= < 0>";
    dut3 |= l == "\tIFBS block of DUT3\tis bad\n";
  }
  EXPECT_TRUE(socket1);
  EXPECT_TRUE(socket0);
  EXPECT_TRUE(dut3);
}

}  // namespace
