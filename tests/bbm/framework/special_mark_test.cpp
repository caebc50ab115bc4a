// Special bad-block-mark code tables: the two builders, the job's settings,
// the mark-offset selector, and the skip scheme that carries a table.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bbm/framework/SpecialBBMarkParams.h"
#include "bbm/framework/SpecialBBMarkTable.h"
#include "bbm/skip/BBMgr_Skip_BBMark.h"
#include "tests/bbm/shared/BbmFixture.h"

namespace {

const char kOffsetRefused[] = "Invalid setting for \"BB Marker Offset\"";
const char kWidthRefused[] = "device data width specified niether 16 nor 8!?";

using Entries = std::map<uint32_t, uint16_t>;  // nonzero entries by index

// A table as its nonzero entries; `count` entries are read.
Entries NonZero(const uint16_t* table, uint32_t count) {
  Entries e;
  for (uint32_t i = 0; i < count; ++i)
    if (table[i]) e[i] = table[i];
  return e;
}

class SpecialMarkTable : public BbmFixture {
 protected:
  // Runs a builder as a host operation; the error text, or "" with the
  // table's entries.
  std::string BuildTable(const std::function<uint16_t*()>& build, uint32_t count, Entries* entries) {
    uint16_t* table = nullptr;
    if (!Host().Run([&] { table = build(); })) return LastText();
    EXPECT_NE(table, nullptr);
    if (!table) return "no table";
    *entries = NonZero(table, count);
    Host().MemFree(table);
    return "";
  }
};

TEST_F(SpecialMarkTable, TheSkipTableMarksEntriesZeroFiveAndTheOffset) {
  struct Row {
    uint32_t wordSize, offset, masks;
    Entries entries;
    const char* error;
  };
  const Row rows[] = {
      {1, 2, 0, {{0, 3}, {2, 3}, {5, 3}, {31, 15}}, ""},
      {1, 2, 2, {{0, 3}, {2, 3}, {5, 3}, {31, 15}}, ""},  // one byte: the masks do not matter
      {1, 30, 0, {{0, 3}, {5, 3}, {30, 3}, {31, 15}}, ""},
      {2, 6, 0, {{0, 1}, {5, 1}, {6, 1}, {31, 15}}, ""},
      {2, 6, 1, {{0, 3}, {5, 3}, {6, 3}, {31, 15}}, ""},
      {2, 6, 2, {{0, 5}, {5, 5}, {6, 5}, {31, 15}}, ""},
      {2, 6, 7, {{31, 15}}, ""},
      {2, 40, 7, {{31, 15}}, ""},  // the offset is not used
      // An offset on the end code or past the table is refused.
      {1, 31, 0, {}, kOffsetRefused},
      {2, 32, 0, {}, kOffsetRefused},
      {1, 100000, 0, {}, kOffsetRefused},
      {1, 0xFFFFFFFF, 0, {}, kOffsetRefused},  // all ones must not wrap to entry 0
      {4, 2, 0, {}, kWidthRefused},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "word " << r.wordSize << " offset " << r.offset << " masks " << r.masks);
    Entries entries;
    const std::string error = BuildTable(
        [&] { return SpecialBBMarkTableSkipBuild(&Host(), r.wordSize, r.offset, r.masks); }, kSkipBBMarkTableEntries,
        &entries);
    EXPECT_EQ(error, r.error);
    if (!*r.error) {
      EXPECT_EQ(entries, r.entries);
    }
    EXPECT_EQ(Host().MemLiveCount(), 0u) << "a refused table is given back";
  }
}

TEST_F(SpecialMarkTable, TheMultiPartitionTableHasAnEntryPerSpareByte) {
  struct Row {
    const char* label;
    uint32_t page, spare, wordSize;
    SpecialBBMarkSettings settings;
    Entries entries;
    const char* error;
  };
  const Row rows[] = {
      {"8-bit large page", 2048, 64, 1, {0, 0, 0}, {{0, 3}, {63, 15}}, ""},
      {"8-bit, valid offset 1", 2048, 64, 1, {1, 1, 0}, {{0, 3}, {1, 3}, {63, 15}}, ""},
      {"8-bit, offset without valid", 2048, 64, 1, {0, 9, 2}, {{0, 3}, {63, 15}}, ""},
      {"8-bit small page", 512, 16, 1, {0, 0, 0}, {{0, 3}, {5, 3}, {15, 15}}, ""},
      {"16-bit small page, high byte", 256, 8, 2, {1, 6, 2}, {{0, 5}, {5, 5}, {6, 5}, {15, 15}}, ""},
      {"16-bit, whole word", 1024, 32, 2, {1, 6, 0}, {{0, 1}, {6, 1}, {63, 15}}, ""},
      {"16-bit, low byte", 1024, 32, 2, {1, 6, 1}, {{0, 3}, {6, 3}, {63, 15}}, ""},
      {"16-bit, masks without valid", 1024, 32, 2, {0, 6, 2}, {{0, 1}, {63, 15}}, ""},
      {"offset on the end code", 2048, 64, 1, {1, 63, 0}, {}, kOffsetRefused},
      {"offset past the table", 2048, 64, 1, {1, 64, 0}, {}, kOffsetRefused},
      {"all-ones offset", 2048, 64, 1, {1, 0xFFFFFFFF, 0}, {}, kOffsetRefused},
      {"32-bit bus", 2048, 64, 4, {0, 0, 0}, {}, kWidthRefused},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    Entries entries;
    const std::string error = BuildTable(
        [&] { return SpecialBBMarkTableMPFBuild(&Host(), r.page, r.spare, r.wordSize, r.settings); },
        r.spare * r.wordSize, &entries);
    EXPECT_EQ(error, r.error);
    if (!*r.error) {
      EXPECT_EQ(entries, r.entries);
    }
    EXPECT_EQ(Host().MemLiveCount(), 0u);
  }
}

TEST_F(SpecialMarkTable, OnlyKnownMainAreaSizesTakeAMultiPartitionTable) {
  struct Row {
    uint32_t page, wordSize;
    bool accepted;
  } rows[] = {{512, 1, true}, {2048, 1, true}, {4096, 1, true}, {8192, 1, true}, {1024, 2, true},
              {1024, 1, false}, {256, 1, false}, {4096, 2, true}, {8192, 2, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.page << " words of " << r.wordSize);
    EXPECT_EQ(RunCode([&] { SpecialBBMarkPageSizeCheck(&Host(), r.page, r.wordSize); }), r.accepted ? 0u : 553u);
    if (!r.accepted) {
      EXPECT_EQ(LastText(), "Page Size is not supported");
    }
  }
}

TEST_F(SpecialMarkTable, TheSettingsAreZeroWhenAbsent) {
  SpecialBBMarkSettings s = SpecialBBMarkSettingsGet(&Host());
  EXPECT_EQ(s.valid + s.offset + s.masks, 0u);
  Host().ParamSet("Special BB Mark Valid", 1);
  Host().ParamSet("Bad Block Marker Offset", 7);
  Host().ParamSet("Bad Block Mark Masks", 2);
  s = SpecialBBMarkSettingsGet(&Host());
  EXPECT_EQ(s.valid, 1u);
  EXPECT_EQ(s.offset, 7u);
  EXPECT_EQ(s.masks, 2u);
}

TEST_F(SpecialMarkTable, TheSelectorGivesTheOffsetOfAListedValueOnItsPageSize) {
  const BBMarkerOffsetChoice choices[] = {{0, 0}, {2, 96}, {3, 183}};
  struct Row {
    bool given;
    uint32_t value, pageSize;
    uint32_t offset;
    bool refused;
  } rows[] = {{false, 0, 2048, 0, false}, {true, 2, 4096, 96, false}, {true, 3, 4096, 183, false},
              {true, 0, 4096, 0, false},  {true, 5, 4096, 0, false},  {true, 5, 2048, 0, false},
              {true, 2, 2048, 0, true},   {true, 0, 2048, 0, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.given << " " << r.value << " on " << r.pageSize);
    if (r.given)
      Host().ParamSet("Bad Block Marker Offset", r.value);
    else
      Host().ParamRemove("Bad Block Marker Offset");
    uint32_t offset = 99;
    EXPECT_EQ(RunCode([&] { offset = BBMarkerOffsetSelect(&Host(), r.pageSize, 4096, choices, 3); }),
              r.refused ? 553u : 0u);
    if (r.refused) {
      EXPECT_EQ(LastText(), kOffsetRefused);
    } else {
      EXPECT_EQ(offset, r.offset);
    }
  }
}

// ---- "Skip with Specail Bad Block Mark" ----

class SkipBBMark : public BbmFixture {
 protected:
  static constexpr uint32_t kId = 0x3C;
};

TEST_F(SkipBBMark, BuildsItsTableAtTheFirstInitializeAndKeepsIt) {
  struct Row {
    uint8_t bits;
    uint32_t offset, masks;
    Entries entries;
  } rows[] = {{8, 2, 0, {{0, 3}, {2, 3}, {5, 3}, {31, 15}}},
              {16, 6, 2, {{0, 5}, {5, 5}, {6, 5}, {31, 15}}},
              {16, 6, 7, {{31, 15}}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << int{r.bits} << " bits, offset " << r.offset << ", masks " << r.masks);
    Host().ParamSet("Bad Block Marker Offset", r.offset);
    Host().ParamSet("Bad Block Mark Masks", r.masks);
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.dev_word_bits = r.bits;
    BadBlockMgr* s = Build(kId, p);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(s->HasSpecialBBmark(), 1);
    uint16_t* table = s->GetSpecialBBmark();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(NonZero(table, kSkipBBMarkTableEntries), r.entries);
    // A later job's parameters do not reach the table.
    Host().ParamSet("Bad Block Marker Offset", 9);
    ASSERT_TRUE(Host().Run([&] { s->Initialize(); }));
    EXPECT_EQ(s->GetSpecialBBmark(), table);
    EXPECT_EQ(NonZero(table, kSkipBBMarkTableEntries), r.entries);
  }
}

TEST_F(SkipBBMark, RefusesAMissingOrOutOfTableMarkerOffset) {
  EXPECT_EQ(Build(kId), nullptr);
  EXPECT_EQ(LastText(), "Missing parameter: Bad Block Marker Offset");
  Host().ParamSet("Bad Block Marker Offset", 32);
  EXPECT_EQ(Build(kId), nullptr);
  EXPECT_EQ(LastText(), kOffsetRefused);
}

TEST_F(SkipBBMark, LaysTheImageOutAsTheSkipSchemeAndReturnsItsTable) {
  Host().ParamSet("Bad Block Marker Offset", 2);
  const size_t before = Host().MemLiveCount();
  BadBlockMgr* s = Build(kId);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Host().MemLiveCount(), before + 1);
  EXPECT_EQ(s->NumBlocksProgGet(), 4056u);
  EXPECT_EQ(s->NumBlocksReadGet(), 4056u);
  Report(*s, {{3, 4}, {}, {9}, {10, 11, 12}});
  ASSERT_TRUE(Host().Run([&] { EXPECT_EQ(s->BadBlocksReadNotify(), 0); }));
  struct Row {
    uint32_t logical;
    std::vector<uint32_t> phys;
  } rows[] = {{3, {5, 3, 3, 3}}, {5, {7, 5, 5, 5}}, {10, {12, 10, 11, 13}}};
  for (const Row& r : rows) {
    uint32_t phys[4] = {r.logical, r.logical, r.logical, r.logical};
    ASSERT_TRUE(Host().Run([&] { s->BlockNumTranslate(r.logical, phys); }));
    EXPECT_EQ(std::vector<uint32_t>(phys, phys + 4), r.phys) << r.logical;
  }
  uint32_t phys[4] = {};
  EXPECT_EQ(RunCode([&] { static_cast<BBMgr_Skip_BBMark*>(s)->BlockNumTranslate(4094, phys, 0); }), 40u);

  ose::DebugClear();
  m_built.clear();
  s->DeleteObj();
  EXPECT_EQ(ose::DebugText(), "BBMgr_Skip_BBMark: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), before);
}

}  // namespace
