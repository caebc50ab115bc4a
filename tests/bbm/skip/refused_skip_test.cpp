// The skip schemes with refused or limited areas: the skip walk per socket,
// bad blocks refused in blocks 0 to 9 or in the required good area (failed
// when reported, never listed), the private area's block count, and the
// large-page and parameter errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/skip/BBMgr_Skip_Korrelin.h"
#include "bbm/skip/BBMgr_Skip_PRA.h"
#include "bbm/skip/BBMgr_Skip_RGB.h"
#include "tests/bbm/shared/SchemeFixture.h"

namespace {

// The three schemes give the same skip walk, so the common tests loop over their ids and expect
// the same numbers; what sets them apart is tested per scheme. Set-up stores valid parameters for
// all of them, Build makes a scheme, PowerUp or ReportBadBlock feeds it bad blocks per socket, and
// Translate shows which ones were listed. A refused block goes to the host as a failure and stays
// off the list, so the translation does not step over it.
constexpr uint32_t kKorrelin = 0x58;
constexpr uint32_t kRgb = 0x5E;
constexpr uint32_t kPra = 0x6B;

class RefusedSkip : public SchemeFixture {
 protected:
  void SetUp() override {
    SchemeFixture::SetUp();
    ParamsSet();
  }
  // Required good area 100..104, private area 4056 blocks.
  void ParamsSet() {
    Host().ParamSet("Required good block area: Start block", 100);
    Host().ParamSet("Required good block area: Number of blocks", 5);
    // 4056 is 4096 - 40 and the largest size accepted (4057 is an error below), so with it all
    // three schemes count the same number of blocks.
    Host().ParamSet("Blocks of Private Area", 4056);
  }
  std::vector<std::string> DebugLines(const std::string& prefix) {
    std::vector<std::string> out;
    const std::string text = ose::DebugText();
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      // The + 1 keeps the line's own newline, which the expected strings carry too. For a last
      // line without one, end is the text's size, substr stops there, and at moves past the end,
      // which ends the loop.
      const std::string line = text.substr(at, end - at + 1);
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
      at = end + 1;
    }
    return out;
  }
};

TEST_F(RefusedSkip, EachSocketStepsOverItsOwnListedBadBlocks) {
  // Index 0: bad right after the refused blocks 0..9; 1: bad in the
  // middle, also just past the required area; 2: the last forty blocks;
  // 3: none.
  std::vector<uint32_t> tail;
  for (uint32_t b = 4056; b < 4096; ++b) tail.push_back(b);
  struct Row {
    uint32_t logical;
    std::vector<uint32_t> phys;
  } rows[] = {
      {0, {0, 0, 0, 0}},          {9, {9, 9, 9, 9}},           {10, {12, 10, 10, 10}},
      {104, {106, 104, 104, 104}}, {105, {107, 106, 105, 105}}, {2000, {2002, 2002, 2000, 2000}},
      {4055, {4057, 4057, 4055, 4055}},
  };
  for (uint32_t id : {kKorrelin, kRgb, kPra}) {
    SCOPED_TRACE(id);
    BadBlockMgr* s = Build(id);
    ASSERT_NE(s, nullptr) << LastText();
    // One set serves all three schemes: block 10 is the first past the refused 0 to 9, and 105 the
    // first past 100 to 104. On index 1, logical 105 becomes 106, and logical 2000 steps over both
    // 105 and 2000 to reach 2002. The forty bad blocks at the end shift nothing on index 2, as the
    // last logical block is 4055.
    ASSERT_EQ(PowerUp(*s, {{10, 11}, {105, 2000}, tail, {}}), 0);
    EXPECT_EQ(s->NumBlocksProgGet(), 4056u);
    EXPECT_EQ(s->NumBlocksReadGet(), 4056u);
    for (const Row& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << "logical " << r.logical;
    // The start-block form maps the blocks below the start one to one.
    uint32_t phys[4] = {10, 10, 10, 10};
    // Block 10 is bad on index 0 and the plain translation moves it to 12, but with a start block
    // of 11 it stays 10. The casts are unchecked, so the id has to pick a class the object really
    // has.
    if (id == kPra)
      static_cast<BBMgr_Skip_PRA*>(s)->BlockNumTranslate(10, phys, 11);
    else
      static_cast<BBMgr_SkipRefused*>(s)->BlockNumTranslate(10, phys, 11);
    EXPECT_EQ(phys[0], 10u);
    EXPECT_FALSE(s->HasSpecialBBmark());
    Drop(s);
  }
}

TEST_F(RefusedSkip, ABadBlockInTheRefusedRangeFailsItsSocketAndIsNotListed) {
  struct Row {
    const char* what;
    uint32_t id;
    // One bit per socket index, and each set bit gives its own failure report: 0xB yields 0x1, 0x2
    // and 0x8 in turn. With answer 0 the host asks for a stop and the result is 1, yet the
    // remaining sockets of the mask are still reported.
    uint16_t mask;
    uint32_t block;
    uint8_t answer;
    int result;
    std::vector<uint8_t> failed;  // failure-report masks, in order
    const char* debug;            // the refusal line, or NULL
  } rows[] = {
      {"block 5 on index 0", kKorrelin, 0x1, 5, 1, 0, {0x1},
       "BBMgr_Skip_Korrelin::ReportBadBlock() ERROR:  badblk#5 found within the block#0~#9 is not allowed\n"},
      {"block 9 on three sockets, stop", kKorrelin, 0xB, 9, 0, 1, {0x1, 0x2, 0x8},
       "BBMgr_Skip_Korrelin::ReportBadBlock() ERROR:  badblk#9 found within the block#0~#9 is not allowed\n"},
      {"block 10", kKorrelin, 0x1, 10, 0, 0, {}, nullptr},
      {"the area's last block", kRgb, 0x4, 104, 1, 0, {0x4},
       "BBMgr_Skip_RGB::ReportBadBlock() ERROR:  badblk#104 found within the block#100~#104 is not allowed\n"},
      {"the area's first block, stop", kRgb, 0x2, 100, 0, 1, {0x2},
       "BBMgr_Skip_RGB::ReportBadBlock() ERROR:  badblk#100 found within the block#100~#104 is not allowed\n"},
      {"below the area", kRgb, 0x2, 99, 0, 0, {}, nullptr},
      {"above the area", kRgb, 0x2, 105, 0, 0, {}, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    BadBlockMgr* s = Build(r.id);
    ASSERT_NE(s, nullptr) << LastText();
    Host().FailureAnswerSet(r.answer);
    // The host's failure list is not cleared between rows, so a row looks only at the entries from
    // this index on.
    const size_t before = Host().FailuresGet().size();
    ose::DebugClear();
    int result = -1;
    ASSERT_TRUE(Host().Run([&] {
      s->NewDevicesNotify();
      result = s->ReportBadBlock(r.mask, r.block);
    }));
    EXPECT_EQ(result, r.result);
    std::vector<uint8_t> failed;
    const auto failures = Host().FailuresGet();
    for (size_t i = before; i < failures.size(); ++i) {
      EXPECT_EQ(failures[i].eOp, AlgorithmTypes::READ);
      EXPECT_EQ(failures[i].dwAddress, r.block * 4096 + 2048);
      EXPECT_EQ(failures[i].wData, 0u);
      failed.push_back(failures[i].ucMask);
    }
    EXPECT_EQ(failed, r.failed);
    const std::vector<std::string> refusals = DebugLines(r.id == kRgb ? "BBMgr_Skip_RGB::" : "BBMgr_Skip_Korrelin::");
    if (r.debug)
      EXPECT_EQ(refusals, std::vector<std::string>(failed.size(), r.debug));
    else
      EXPECT_TRUE(refusals.empty());
    // Refused blocks are neither listed nor counted; the others are both.
    for (int k = 0; k < 4; ++k) {
      uint32_t* list = nullptr;
      const uint32_t n = s->GetBadBlockTable(static_cast<uint32_t>(k), &list);
      const bool reported = (r.mask >> k) & 1;
      // 1 only for a socket whose bit is set in a row without a refusal line: block 10 with mask
      // 0x1 gives 1, 0, 0, 0.
      EXPECT_EQ(n, reported && !r.debug ? 1u : 0u) << "socket index " << k;
    }
    if (r.debug) {
      // Not skipped by the translation.
      EXPECT_EQ(Translate(*s, r.block)[0], r.block);
    }
    Drop(s);
  }
}

TEST_F(RefusedSkip, TheSummaryCountsOnlyTheListedBlocks) {
  BadBlockMgr* s = Build(kKorrelin);
  ASSERT_NE(s, nullptr);
  Host().RecordsClear();
  // Index 0 is refused at block 3 (and so switched off by the host);
  // index 1 lists what it found.
  ASSERT_EQ(PowerUp(*s, {{3, 10, 4000}, {10, 4000}, {}, {}}), 0);
  // Socket names count down as the index goes up: index 0 is Skt4 and index 3 is Skt1. Block 3 is
  // absent from the first list although it got the socket disabled, while the blocks reported
  // after it are kept.
  EXPECT_EQ(Host().EventLog(), (std::vector<std::string>{"Skt4 bad blocks= <disabled>  10, 4000,",
                                                         "Skt3 bad blocks= < 2> 10, 4000,", "Skt2 bad blocks= < 0>",
                                                         "Skt1 bad blocks= < 0>"}));
  EXPECT_EQ(Translate(*s, 3)[0], 3u);
  EXPECT_EQ(Translate(*s, 10)[0], 11u);
}

TEST_F(RefusedSkip, ReportsBeforeInitializeAreRefused) {
  for (auto ctr : {BBMgr_Skip_Korrelin::Construct, BBMgr_Skip_RGB::Construct}) {
    m_params = SchemeParams(&Host());
    BadBlockMgr* s = Keep(ctr(&m_params));
    // Block 20 lies outside both refused ranges, so the error is due to the absent initialisation
    // and not to the block.
    EXPECT_EQ(RunCode([&] { s->ReportBadBlock(1, 20); }), 32u);
    EXPECT_EQ(LastText(), "not intialized");
    Drop(s);
  }
}

TEST_F(RefusedSkip, OnlyLargePageDevicesAreServed) {
  for (uint32_t id : {kKorrelin, kRgb, kPra}) {
    SCOPED_TRACE(id);
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.page_size = 512;
    p.spare_sz = 16;
    ose::DebugClear();
    EXPECT_EQ(Build(id, p), nullptr);
    EXPECT_EQ(Host().LastError()->Code(), 553u);
    EXPECT_EQ(LastText(), "Only Large page devices supportted by this BBM now");
    EXPECT_NE(ose::DebugText().find("_BB_DEBUG"), std::string::npos) << "after the framework's initialisation";
    // Build gave null, but the constructed object is still held in m_built and is dropped through
    // it.
    Drop(m_built.back());
  }
}

TEST_F(RefusedSkip, InitializeTellsTheConsoleWhatItRead) {
  struct Row {
    uint32_t id;
    std::string first, last;
  } rows[] = {
      {kKorrelin, "BBMgr_QuostelMP::Initialize ()\n", "BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n"},
      {kRgb, "BBMgr_QuostelMP::Initialize ()\n", "RequiredGood Block start=#100, Number of Required good block=#5\n"},
      {kPra, "BBMgr_Skip_PRA::Initialize ()\n", "Blocks of Private Area=#4056\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    ose::DebugClear();
    BadBlockMgr* s = Build(r.id);
    ASSERT_NE(s, nullptr) << LastText();
    const std::string debug = ose::DebugText();
    EXPECT_EQ(debug.rfind(r.first, 0), 0u) << debug;
    EXPECT_GE(debug.size(), r.last.size());
    EXPECT_EQ(debug.substr(debug.size() - r.last.size()), r.last) << debug;
    Drop(s);
  }
}

TEST_F(RefusedSkip, ParameterErrors) {
  struct Row {
    uint32_t id;
    const char* removed;
    uint32_t privateBlocks;
    std::string text;
  } rows[] = {
      {kRgb, "Required good block area: Start block", 4056,
       "Missed Special Feature 'Required good block area: Start block'"},
      {kRgb, "Required good block area: Number of blocks", 4056,
       "Missed Special Feature 'Required good block area: Number of blocks'"},
      {kPra, "Blocks of Private Area", 0, "Missed Special Feature 'Blocks of Private Area'"},
      {kPra, nullptr, 4057, "the value of 'Blocks of Private Area' is over range!"},
      {kPra, nullptr, 0xFFFFFFFFu, "the value of 'Blocks of Private Area' is over range!"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    Host().ParamSet("Blocks of Private Area", r.privateBlocks);
    // Removal has to follow the ParamSet above, which would otherwise put the private-area
    // parameter back.
    if (r.removed) Host().ParamRemove(r.removed);
    EXPECT_EQ(Build(r.id), nullptr);
    EXPECT_EQ(Host().LastError()->Code(), 553u);
    EXPECT_EQ(LastText(), r.text);
    Drop(m_built.back());
    // Puts back what this row removed; otherwise a later row could fail on the earlier row's
    // absent parameter and give the wrong text.
    ParamsSet();
  }
}

TEST_F(RefusedSkip, ThePrivateAreaBoundsTheBlocksToProgram) {
  struct Row {
    // The count is the smaller of private area and image: 33 against an image of 20 gives 20. A
    // size of 0 is accepted and leaves nothing to program.
    uint32_t privateBlocks, img, expect;
  } rows[] = {{33, 4096, 33}, {4056, 4096, 4056}, {33, 20, 20}, {0, 4096, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.privateBlocks);
    Host().ParamSet("Blocks of Private Area", r.privateBlocks);
    BadBlockMgr* s = Build(kPra, SchemeParams(&Host(), kDevBlocks, kBadMax, r.img));
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(s->NumBlocksProgGet(), r.expect);
    EXPECT_EQ(s->NumBlocksReadGet(), r.expect);
    Drop(s);
  }
  // A refused size leaves the default area.
  Host().ParamSet("Blocks of Private Area", 5000);
  m_params = SchemeParams(&Host());
  BadBlockMgr* s = Keep(BBMgr_Skip_PRA::Construct(&m_params));
  // Initialize is called directly because the object is still needed after the error: a count of
  // 33 shows that 5000 was not taken over.
  EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
  EXPECT_EQ(s->NumBlocksProgGet(), 33u);
}

TEST_F(RefusedSkip, AWalkPastTheDeviceRaises40AndPagesAreTheImagesBytes) {
  struct Row {
    uint32_t id;
    const char* dtor;
  } rows[] = {{kKorrelin, "BBMgr_Skip_Korrelin: dtor\nBadBlockMgr: dtor\n"},
              {kRgb, "BBMgr_Skip_RGB: dtor\nBadBlockMgr: dtor\n"},
              {kPra, "BBMgr_Skip_PRA: dtor\nBadBlockMgr: dtor\n"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    BadBlockMgr* s = Build(r.id);
    ASSERT_NE(s, nullptr) << LastText();
    std::vector<uint32_t> spread;
    // Bad blocks 200, 202 and so on to 280, forty-one in all: logical 4055 would need block 4055 +
    // 41 = 4096, one past the last. With forty it would still fit at 4095.
    for (uint32_t b = 0; b < 41; ++b) spread.push_back(200 + 2 * b);
    ASSERT_TRUE(Host().Run([&] { Report(*s, {{}, spread, {}, {}}); }));
    // 0xD clears the bit of index 1, the socket that holds the forty-one blocks.
    ActiveMaskSet(0xD);  // the socket is off: the walk still refuses
    uint32_t phys[4] = {4055, 4055, 4055, 4055};
    EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(4055, phys); }), 40u);
    EXPECT_FALSE(Host().LastError()->HasText());
    ActiveMaskSet(0xF);

    ExpectImagePages(*s, 12, 63);
    ose::DebugClear();
    Drop(s);
    EXPECT_EQ(ose::DebugText(), r.dtor);
  }
}

}  // namespace
