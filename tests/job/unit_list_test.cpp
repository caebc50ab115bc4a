/*
 * Checks how unit numbers and ranges given as text are turned into integers. Tables of texts run
 * through NumberParse, which answers with a bool and an output value, and through RangeParse,
 * which also takes a lower and an upper bound and fills in an error text. Accepted rows compare
 * the numbers; refused rows compare the untouched value or a part of the error.
 */
#include "sim/job/UnitList.h"

#include <gtest/gtest.h>

namespace {

using simjob::UnitList;

TEST(UnitList, NumbersAreWholeDecimalOrHexTextsWithinTheLimit) {
  struct Row {
    const char* text;
    uint64_t max;
    bool ok;
    uint64_t value;
  };
  const Row rows[] = {
      {"0", 10, true, 0},           {"10", 10, true, 10},       {"11", 10, false, 0},
      {"0x1F", 100, true, 31},      {"0X1f", 100, true, 31},    {"0x", 100, false, 0},
      {"", 100, false, 0},          {"-1", 100, false, 0},      {"+1", 100, false, 0},
      {" 1", 100, false, 0},        {"1 ", 100, false, 0},      {"12a", 100, false, 0},
      {"0x1g", 100, false, 0},      {"010", 100, true, 10},     // decimal, not octal
      {"4294967295", UINT32_MAX, true, UINT32_MAX},             {"4294967296", UINT32_MAX, false, 0},
      {"18446744073709551615", UINT64_MAX, true, UINT64_MAX},   {"18446744073709551616", UINT64_MAX, false, 0},
      {"0xFFFFFFFFFFFFFFFF", UINT64_MAX, true, UINT64_MAX},     {"0x10000000000000000", UINT64_MAX, false, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    // A refused text must leave the output as it was, so v starts at a number that no row expects.
    // "11" with a limit of 10 returns false and v is still 12345.
    uint64_t v = 12345;
    EXPECT_EQ(UnitList::NumberParse(r.text, r.max, v), r.ok);
    EXPECT_EQ(v, r.ok ? r.value : 12345u);
  }
}

TEST(UnitList, RangesAreOneUnitOrAToBWithinTheBounds) {
  struct Row {
    const char* text;
    bool ok;
    uint32_t first;
    uint32_t last;
    const char* error;
  };
  const Row rows[] = {
      {"7", true, 7, 7, ""},
      {"3-9", true, 3, 9, ""},
      {"0x10-0x11", true, 16, 17, ""},
      {"4095-4095", true, 4095, 4095, ""},
      {"9-3", false, 0, 0, "ends before it starts"},
      {"3-", false, 0, 0, "not a number"},
      {"-3", false, 0, 0, "not a number"},
      {"1-2-3", false, 0, 0, "not a number"},
      {"4095-4096", false, 0, 0, "outside 0 to 4095"},
      {"a-b", false, 0, 0, "not a number"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    uint32_t first = 0;
    uint32_t last = 0;
    std::string error;
    EXPECT_EQ(UnitList::RangeParse(r.text, 0, 4095, first, last, error), r.ok);
    if (r.ok) {
      EXPECT_EQ(first, r.first);
      EXPECT_EQ(last, r.last);
    } else {
      EXPECT_NE(error.find(r.error), std::string::npos) << error;
    }
  }
  // The table keeps its lower bound at 0, so a range starting above zero shows that the lower end
  // is checked and that the error quotes the bounds passed in.
  uint32_t first = 0;
  uint32_t last = 0;
  std::string error;
  EXPECT_FALSE(UnitList::RangeParse("4095", 4096, 4125, first, last, error));
  EXPECT_NE(error.find("outside 4096 to 4125"), std::string::npos);
}

}  // namespace
