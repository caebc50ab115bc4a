/*
 * Exercises the simulated host alone, with no devices behind it. Each test builds its own SimHost,
 * so no parameter, error, log entry or allocation carries over. Code that may raise runs inside
 * Run, which turns a raised error into a false return and leaves it in LastError. The other tests
 * call the host directly and then compare what it recorded.
 */
#include "sim/host/SimHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SimHost, JobParametersAnswerByExactNameAndLeaveAbsentValuesAlone) {
  sim::SimHost host;
  host.ParamSet("Verify Level", 50);
  host.ParamTextSet("SIGNATURE", "ABCD");
  struct Row {
    const char* name;
    bool number;
    uint32_t value;
    bool text;
    const char* textValue;
  };
  const Row rows[] = {
      {"Verify Level", true, 50, false, nullptr},
      {"verify level", false, 7, false, nullptr},  // names are exact
      {"Verify Level ", false, 7, false, nullptr},
      {"SIGNATURE", false, 7, true, "ABCD"},
      {"Missing", false, 7, false, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The start value 7 is what a failed look-up has to leave behind, so a row that expects 7
    // shows the output was not written.
    uint32_t v = 7;
    if (!r.text) {  // a text alone is no number: the next test
      EXPECT_EQ(host.SFValueGet(r.name, &v), r.number);
      EXPECT_EQ(v, r.value);
    }
    const char* t = "untouched";
    EXPECT_EQ(host.SFStringGet(r.name, &t), r.text);
    EXPECT_STREQ(t, r.text ? r.textValue : "untouched");
  }
  host.ParamRemove("Verify Level");
  uint32_t v = 0;
  EXPECT_FALSE(host.SFValueGet("Verify Level", &v));
}

TEST(SimHost, ANumericLookUpOfAParameterGivenOnlyAsTextRaisesThatItIsNotANumber) {
  sim::SimHost host;
  host.ParamTextSet("Blocks of Private Area", " 1");
  host.ParamSet("Spare area", 0x10);
  host.ParamTextSet("Spare area", "0x10");  // a text that is a number has both
  uint32_t v = 7;
  EXPECT_FALSE(host.Run([&] { host.SFValueGet("Blocks of Private Area", &v); }));
  EXPECT_EQ(v, 7u);
  ASSERT_TRUE(host.LastError().has_value());
  EXPECT_EQ(host.LastError()->Code(), 553u);
  EXPECT_EQ(host.LastError()->Text(), "Parameter \"Blocks of Private Area\" is not a number: \" 1\"");
  EXPECT_TRUE(host.Run([&] { EXPECT_TRUE(host.SFValueGet("Spare area", &v)); }));
  EXPECT_EQ(v, 0x10u);
  // An absent name is an ordinary miss: the look-up returns false, nothing is raised and Run still
  // succeeds. The raise is for a name that has a text but no number.
  EXPECT_TRUE(host.Run([&] { EXPECT_FALSE(host.SFValueGet("Absent", &v)); }));
  // Every name asked, once, in the order first asked.
  EXPECT_EQ(host.ParamNamesAskedGet(), (std::vector<std::string>{"Blocks of Private Area", "Spare area", "Absent"}));
}

TEST(SimHost, ARaisedErrorEndsTheOperationAndIsRecordedAtTheBoundary) {
  sim::SimHost host;
  std::vector<std::string> steps;
  EXPECT_FALSE(host.Run([&] {
    steps.push_back("before");
    host.ExceptionThrow(553, 12, "StdNand.cpp", "Missing parameter: x");
    // Not reached: the raise leaves the lambda at once, which is why steps holds just "before".
    steps.push_back("after");
  }));
  EXPECT_EQ(steps, std::vector<std::string>{"before"});
  ASSERT_TRUE(host.LastError().has_value());
  EXPECT_EQ(host.LastError()->Code(), 553u);
  EXPECT_EQ(host.LastError()->Line(), 12);
  EXPECT_EQ(host.LastError()->File(), "StdNand.cpp");
  EXPECT_EQ(host.LastError()->Text(), "Missing parameter: x");

  EXPECT_FALSE(host.Run([&] { host.ExceptionThrow(40, 3, "f.cpp", nullptr); }));
  EXPECT_FALSE(host.LastError()->HasText());
  // A run without an error clears LastError, while RaisedErrors keeps the two from the earlier
  // runs.
  EXPECT_TRUE(host.Run([] {}));
  EXPECT_FALSE(host.LastError().has_value());
  EXPECT_EQ(host.RaisedErrors().size(), 2u);
}

TEST(SimHost, RecordsWhatTheAlgorithmDoesInOrder) {
  sim::SimHost host;
  host.Supply1Set(180, 1);
  host.PinLevelSet(static_cast<PIN_NAME_E>(12), PIN_LOW, 0, 0);
  host.Supply3Set(175, 1);
  host.SocketStateSet(SKT_DISABLED, 2);
  // Log lines go to EventLog and do not appear among the recorded calls.
  host.EvtLogPost("line one");
  host.EvtLogPost("line two");
  EXPECT_EQ(host.Calls(), (std::vector<std::string>{"Supply1Set(180,1)", "PinLevelSet(12,0,0,0)", "Supply3Set(175,1)",
                                                     "SocketStateSet(4,2)"}));
  EXPECT_EQ(host.EventLog(), (std::vector<std::string>{"line one", "line two"}));
  EXPECT_EQ(host.SocketStateGet(2), SKT_DISABLED);
  EXPECT_EQ(host.SocketStateGet(1), SKT_ACTIVE);
  EXPECT_EQ(host.SocketStateGet(5), SKT_DISABLED);  // no such socket
}

TEST(SimHost, MemoryIsAccountedAndAStrangeFreeIsCountedNotFreed) {
  sim::SimHost host;
  void* a = host.MemAlloc(100);
  // A request for 0 bytes still yields a distinct live allocation that has to be counted.
  void* b = host.MemAlloc(0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(host.MemLiveCount(), 2u);
  host.MemFree(a);
  int local = 0;
  // An address the host did not hand out counts as a bad free, and so does the second free of a;
  // null counts as neither. That leaves 2 bad frees and b alone live.
  host.MemFree(&local);
  host.MemFree(a);  // twice
  host.MemFree(nullptr);
  EXPECT_EQ(host.MemLiveCount(), 1u);
  EXPECT_EQ(host.MemBadFreeCount(), 2u);
}  // b is returned with the host

}  // namespace
