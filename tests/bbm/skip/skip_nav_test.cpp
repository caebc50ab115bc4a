// The navigation skip schemes: each behaves as the skip scheme, and
// "Drevamund Navigation large blocks" hands the algorithm its bad-block
// mark table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/framework/SpecialBBMarkTable.h"
#include "bbm/skip/BBMgr_Drevamund_Nav_Skip.h"
#include "bbm/skip/BBMgr_Ostrevan_Nav_Skip.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

constexpr uint32_t kOstrevanId = 0x17;
constexpr uint32_t kDrevamundId = 0x96;
constexpr uint32_t kSkipId = 0x1;

const SchemeEntry kSchemeEntrys[] = {
    {kOstrevanId, "Ostrevan Navigation Skip", "BBMgr_Ostrevan_Nav_Skip"},
    {kDrevamundId, "Drevamund Navigation large blocks", "BBMgr_Drevamund_Nav_Skip"},
};

using Nav = SchemeEach;

TEST_P(Nav, RegistersUnderItsNameAndReleasesWithItsOwnLine) {
  RegistrationCheck();
}

// The same devices and image through the scheme and through the skip
// scheme: the same judgement, failure reports, translations and pages.
TEST_P(Nav, BehavesAsTheSkipScheme) {
  struct Row {
    const char* what;
    std::vector<std::vector<uint32_t>> bad;
    uint32_t goodStart, goodSize;
  } rows[] = {
      {"start, middle and end", {{1, 2}, {500, 501, 2000}, Blocks(4056, 40), {}}, 0, 0},
      {"block 0 bad", {{}, {}, {0}, {}}, 0, 0},
      {"too many", {{}, Blocks(100, 41), {}, {}}, 0, 0},
      {"in the required area", {{14}, {15}, {}, {}}, 10, 5},
  };
  const uint32_t logicals[] = {0, 1, 2, 3, 499, 500, 1998, 2000, 4055};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Host().ParamSet("Required good block area: Start block", r.goodStart);
    Host().ParamSet("Required good block area: Number of blocks", r.goodSize);
    Host().FailureAnswerSet(0);
    BadBlockMgr* nav = Build(GetParam().id);
    BadBlockMgr* skip = Build(kSkipId);
    ASSERT_NE(nav, nullptr);
    ASSERT_NE(skip, nullptr);
    EXPECT_EQ(nav->NumBlocksProgGet(), skip->NumBlocksProgGet());
    EXPECT_EQ(nav->NumBlocksReadGet(), skip->NumBlocksReadGet());
    // Each from all sockets active, as after a fresh power-up.
    struct Outcome {
      int result;
      std::vector<std::string> log;
      std::vector<sim::SimHost::FailureRecord> failures;
    };
    auto detect = [&](BadBlockMgr& s) {
      Host().JobBegin();
      Host().RecordsClear();
      const size_t before = Host().FailuresGet().size();
      Outcome o;
      o.result = PowerUp(s, r.bad);
      o.log = Host().EventLog();
      const auto all = Host().FailuresGet();
      o.failures.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
      return o;
    };
    const Outcome a0 = detect(*nav);
    const Outcome b0 = detect(*skip);
    EXPECT_EQ(a0.result, b0.result);
    EXPECT_EQ(a0.log, b0.log);
    EXPECT_EQ(a0.failures, b0.failures);
    Host().JobBegin();
    for (uint32_t l : logicals) EXPECT_EQ(Translate(*nav, l), Translate(*skip, l)) << "logical " << l;

    ImageWindow w(2000, 1);
    PageAnswer a = PageGet(*nav, 2000, 7, w.Info());
    PageAnswer b = PageGet(*skip, 2000, 7, w.Info());
    ASSERT_TRUE(a.ran && b.ran);
    EXPECT_EQ(a.mode, b.mode);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(a.data[k], b.data[k]);
    EXPECT_EQ(PageRead(*nav, 2000, 7, w.Info()), w.Page(2000, 7));
    EXPECT_EQ(nav->NumWordsProgPerPageGet(2000, 7), kMainWords + kSpareWords);
  }
}

TEST_P(Nav, AWalkPastTheDeviceRaises40EvenOnAnInactiveSocket) {
  BadBlockMgr* s = Build(GetParam().id);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(PowerUp(*s, {{4095}, {}, {}, {}}), 0);
  ActiveMaskSet(0xE);
  uint32_t phys[4] = {4095, 4095, 4095, 4095};
  EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(4095, phys); }), 40u);
  EXPECT_FALSE(Host().LastError()->HasText());
}

INSTANTIATE_TEST_SUITE_P(SchemeEntrys, Nav, testing::ValuesIn(kSchemeEntrys),
                         SchemeEach::ParamName);

TEST_F(SchemeJob, OstrevanKeepsTheAlgorithmsOwnMark) {
  BadBlockMgr* s = Build(kOstrevanId);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->HasSpecialBBmark(), 0);
  EXPECT_EQ(s->GetSpecialBBmark(), nullptr);
}

// ---- The mark table ----

class Drevamund : public SchemeJob {
 protected:
  BadBlockMgr* Make(uint8_t wordBits = 8) {
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.dev_word_bits = wordBits;
    return Build(kDrevamundId, p);
  }
};

TEST_F(Drevamund, TheTableNamesSpareByte5AloneAsTheMark) {
  const size_t before = Host().MemLiveCount();
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Host().MemLiveCount(), before + 1);
  EXPECT_EQ(s->HasSpecialBBmark(), 1);
  const uint16_t* t = s->GetSpecialBBmark();
  ASSERT_NE(t, nullptr);
  std::vector<uint16_t> expect(64, BBMK_SKIP);
  expect[5] = BBMK_LOW_ALL;
  expect[63] = BBMK_END;
  EXPECT_EQ(std::vector<uint16_t>(t, t + 64), expect);
  // The algorithm compares the low byte of spare word 5 and nothing else.
  for (uint32_t i = 0; i < 63; ++i) EXPECT_EQ(SpecialBBMarkIsCompare(t[i]), i == 5) << i;
  EXPECT_EQ(SpecialBBMarkCompareMask(t[5]), 0xFF00);

  // A later initialisation keeps the table.
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); }));
  EXPECT_EQ(s->GetSpecialBBmark(), t);
  EXPECT_EQ(std::vector<uint16_t>(t, t + 64), expect);
  EXPECT_EQ(Host().MemLiveCount(), before + 1);
  EXPECT_EQ(Released(s), "BBMgr_Drevamund_Nav_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), before);
  EXPECT_EQ(Host().MemBadFreeCount(), 0u);
}

TEST_F(Drevamund, DevicesWithoutAnEightBitBusAreRefused) {
  struct Row {
    uint8_t bits;
    const char* text;
  } rows[] = {{16, "16-bit devices are not supported by this bad block scheme"},
              {32, "device data width specified niether 16 nor 8!?"},
              {0, "device data width specified niether 16 nor 8!?"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.dev_word_bits = r.bits;
    BadBlockMgr* s = Constructed(kDrevamundId, p);
    ASSERT_NE(s, nullptr);
    for (int time = 0; time < 2; ++time) {
      EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u) << "initialisation " << time;
      EXPECT_EQ(LastText(), r.text);
    }
  }
}

TEST_F(Drevamund, AHostWithoutMemoryEndsTheInitialisation) {
  BadBlockMgr* s = Constructed(kDrevamundId);
  ASSERT_NE(s, nullptr);
  Host().MemFailSet(0);
  EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
  EXPECT_EQ(LastText(), "No enough memory for the special bad block mark table");
  EXPECT_EQ(s->GetSpecialBBmark(), nullptr);
  Host().MemFailSet(UINT32_MAX);
  ASSERT_TRUE(Host().Run([&] { s->Initialize(); }));
  EXPECT_NE(s->GetSpecialBBmark(), nullptr);
}

}  // namespace
