// StdNand's construction, Initialize with its job parameters and its scheme,
// the module's algorithm object and what the pool must hold.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "algorithm/LmAlgMain.h"
#include "algorithm/NANDHardwareAPI.h"
#include "sim/host/SimImage.h"
#include "tests/support/StdNandWorld.h"

namespace {

using Check = std::function<void(StdNandProbe&)>;

// One job parameter set as the job gives it, and what Initialize makes of it.
struct ParamRow {
  // Also becomes the generated test's name, where each character that is not a letter or digit
  // turns into an underscore. Two labels that differ only in such characters would give the same
  // name, which GoogleTest refuses.
  const char* label;
  // Laid over the default configuration one by one; an empty list runs the defaults, which is how
  // the "absent" rows work.
  std::vector<std::pair<const char*, uint32_t>> params;
  // Looks into the object after Initialize. The rows that expect an error pass nullptr, which
  // makes an empty function that the test body skips.
  Check check;
  const char* evtLine;  // event-log line it must post, or NULL
  uint32_t errCode;     // 0: Initialize completes
  // Compared for equality with the raised text, and left NULL where errCode is 0.
  const char* errText;
};

// The table is a function-local static, so it is built on the first call and the returned
// reference stays valid for the rest of the run.
const std::vector<ParamRow>& ParamRows() {
  static const std::vector<ParamRow> rows = {
      // "BB: max allowed": taken below the device's block count.
      {"max allowed absent", {}, [](StdNandProbe& a) { EXPECT_EQ(a.m_BlkBadMax, 40u); }, nullptr, 0, nullptr},
      {"max allowed 100", {{"BB: max allowed", 100}}, [](StdNandProbe& a) { EXPECT_EQ(a.m_BlkBadMax, 100u); },
       nullptr, 0, nullptr},
      {"max allowed 4096", {{"BB: max allowed", 4096}}, [](StdNandProbe& a) { EXPECT_EQ(a.m_BlkBadMax, 40u); },
       nullptr, 0, nullptr},
      // "BB: mark position": taken below the spare words.
      {"mark position absent", {}, [](StdNandProbe& a) { EXPECT_EQ(a.m_BadBlkmarkOffset, 0u); }, nullptr, 0,
       nullptr},
      {"mark position 5", {{"BB: mark position", 5}},
       [](StdNandProbe& a) { EXPECT_EQ(a.m_BadBlkmarkOffset, 5u); }, nullptr, 0, nullptr},
      {"mark position 64", {{"BB: mark position", 64}},
       [](StdNandProbe& a) { EXPECT_EQ(a.m_BadBlkmarkOffset, 0u); }, nullptr, 0, nullptr},
      // "BB: mark mask": an 8-bit bus refuses it and keeps the data mask.
      {"mark mask absent", {}, [](StdNandProbe& a) { EXPECT_EQ(a.m_BBMarkCompMask, 0xFF00); }, nullptr, 0,
       nullptr},
      {"mark mask on 8 bits", {{"BB: mark mask", 0x00FF}},
       [](StdNandProbe& a) { EXPECT_EQ(a.m_BBMarkCompMask, 0xFF00); }, nullptr, 0, nullptr},
      // "Check BB Marker In DataFile": only 0 switches it off.
      {"data-file marks absent", {}, [](StdNandProbe& a) { EXPECT_TRUE(a.m_bCheckBBMarkInDataFile); }, nullptr, 0,
       nullptr},
      {"data-file marks 0", {{"Check BB Marker In DataFile", 0}},
       [](StdNandProbe& a) { EXPECT_FALSE(a.m_bCheckBBMarkInDataFile); }, nullptr, 0, nullptr},
      {"data-file marks 2", {{"Check BB Marker In DataFile", 2}},
       [](StdNandProbe& a) { EXPECT_TRUE(a.m_bCheckBBMarkInDataFile); }, nullptr, 0, nullptr},
      // "Error bits allowed in one page": at most 14 on a standard FPGA.
      {"page bits absent", {},
       [](StdNandProbe& a) {
         // One job parameter sets both budgets, so the two fields are checked together here and in
         // the row for 14.
         EXPECT_EQ(a.m_PageErrorBitsAllowed, 0u);
         EXPECT_EQ(a.m_PageErrorBitsAllowedSF, 0u);
       },
       nullptr, 0, nullptr},
      {"page bits 14", {{"Error bits allowed in one page", 14}},
       [](StdNandProbe& a) {
         EXPECT_EQ(a.m_PageErrorBitsAllowed, 14u);
         EXPECT_EQ(a.m_PageErrorBitsAllowedSF, 14u);
       },
       "Error bits allowed in one page=#14", 0, nullptr},
      {"page bits 15", {{"Error bits allowed in one page", 15}}, nullptr, "Error bits allowed in one page=#15", 553,
       "Error bits allowed per page exceeds maximum of 14"},
      // "Error bits allowed per chip": a nonzero value is taken.
      {"chip bits absent", {}, [](StdNandProbe& a) { EXPECT_EQ(a.m_ErrorBitsAllowedPerChip, 0x0FFFFFFFu); },
       nullptr, 0, nullptr},
      {"chip bits 300", {{"Error bits allowed per chip", 300}},
       [](StdNandProbe& a) { EXPECT_EQ(a.m_ErrorBitsAllowedPerChip, 300u); }, "Error bits allowed per chip=#300", 0,
       nullptr},
      {"chip bits 0", {{"Error bits allowed per chip", 0}},
       [](StdNandProbe& a) { EXPECT_EQ(a.m_ErrorBitsAllowedPerChip, 0x0FFFFFFFu); }, nullptr, 0, nullptr},
      // "Force OTP Blank Check".
      {"force OTP absent", {}, [](StdNandProbe& a) { EXPECT_FALSE(a.m_bForceOTPBlankCheck); }, nullptr, 0,
       nullptr},
      {"force OTP 1", {{"Force OTP Blank Check", 1}}, [](StdNandProbe& a) { EXPECT_TRUE(a.m_bForceOTPBlankCheck); },
       "Force OTP Blank Check Enabled \n", 0, nullptr},
      // "Bad block handling type": the first job must name a registered scheme.
      {"scheme skip", {}, [](StdNandProbe& a) { EXPECT_EQ(a.m_BBHandlingType, 1u); },
       "Bad blocking scheme = Skip Bad Blocks", 0, nullptr},
      {"scheme unknown", {{"Bad block handling type", 0x7F0}}, nullptr, nullptr, 553,
       "Unsupported Bad block handling type ID=0x7F0"},
      // "Fill00 to Initial BB": only in a program job (the host's default).
      {"fill00 absent", {}, [](StdNandProbe& a) { EXPECT_FALSE(a.m_bFill00InitialBB); }, nullptr, 0, nullptr},
      {"fill00 1", {{"Fill00 to Initial BB", 1}}, [](StdNandProbe& a) { EXPECT_TRUE(a.m_bFill00InitialBB); },
       "For intial bad blocks, Fill main area of the pages which exist BB mark to 0x00\n", 0, nullptr},
      // "Verify After Programming": 0 or 1.
      {"verify after absent", {}, [](StdNandProbe& a) { EXPECT_FALSE(a.m_bVerifyAfterProg); }, nullptr, 0,
       nullptr},
      {"verify after 1", {{"Verify After Programming", 1}},
       [](StdNandProbe& a) { EXPECT_TRUE(a.m_bVerifyAfterProg); }, "Verify After Programming=1", 0, nullptr},
      {"verify after 2", {{"Verify After Programming", 2}}, nullptr, "Verify After Programming=2", 553,
       "Unexpected setting for Verify After Programming"},
      // "Verify Level": 10, 25, 50 or 100 percent of the pages.
      {"verify level absent", {}, [](StdNandProbe& a) { EXPECT_EQ(a.m_VerifyStep, 1); }, nullptr, 0, nullptr},
      {"verify level 10", {{"Verify Level", 10}}, [](StdNandProbe& a) { EXPECT_EQ(a.m_VerifyStep, 10); },
       "Verify Level=10", 0, nullptr},
      {"verify level 25", {{"Verify Level", 25}}, [](StdNandProbe& a) { EXPECT_EQ(a.m_VerifyStep, 4); },
       "Verify Level=25", 0, nullptr},
      {"verify level 50", {{"Verify Level", 50}}, [](StdNandProbe& a) { EXPECT_EQ(a.m_VerifyStep, 2); },
       "Verify Level=50", 0, nullptr},
      {"verify level 75", {{"Verify Level", 75}}, nullptr, "Verify Level=75", 553,
       "Unexpected setting for Verify Level"},
      // The free-page options and their tables.
      {"free pages absent", {},
       [](StdNandProbe& a) {
         EXPECT_FALSE(a.m_bSkipFreePages);
         EXPECT_EQ(a.m_pPageFreeStatus, nullptr);
       },
       nullptr, 0, nullptr},
      {"skip free pages", {{"Skip Free Pages", 1}},
       [](StdNandProbe& a) {
         EXPECT_TRUE(a.m_bSkipFreePages);
         // ASSERT inside a lambda leaves only the lambda. That is enough here, since it keeps the
         // lines below from reading through a null table.
         ASSERT_NE(a.m_pPageFreeStatus, nullptr);
         ASSERT_NE(a.m_pBlockLastFreeSpaceBgnPage, nullptr);
         // The table holds one bit per page: 4096 blocks of 64 pages are 262144 bits, or 32768
         // bytes, so this reads the last byte, index 32767. A table sized for fewer blocks or
         // pages would not reach this far.
         EXPECT_EQ(a.m_pPageFreeStatus[4096 * 64 / 8 - 1], 0);
         // One entry per block, so 4095 is the last one; 0xFFFF is the value an entry has before a
         // data file has been looked at.
         EXPECT_EQ(a.m_pBlockLastFreeSpaceBgnPage[4095], 0xFFFF);
       },
       "Within a block, Free Pages which is filled with all 0xFF will skip programming\n", 0, nullptr},
      {"skip last free space", {{"Skip Last Free Space", 7}},
       [](StdNandProbe& a) {
         // The parameter is 7 here, so a value other than 1 also switches the option on.
         EXPECT_TRUE(a.m_bSkipLastFreeSpace);
         EXPECT_NE(a.m_pBlockLastFreeSpaceBgnPage, nullptr);
       },
       "Within a block, The last Free spaces which all pages are filled with all 0xFF will skip programming\n", 0,
       nullptr},
      // "bad block detection": the scheme's style, the skip scheme's is the default.
      {"detection absent", {},
       [](StdNandProbe& a) {
         EXPECT_EQ(a.m_BBDetection, 0u);
         EXPECT_EQ(a.m_BBMarkStyle, 0u);
       },
       nullptr, 0, nullptr},
      {"detection 1", {{"bad block detection", 1}}, [](StdNandProbe& a) { EXPECT_EQ(a.m_BBDetection, 1u); },
       "BBM Use BBMARK_DEFAULT BB mark style\n", 0, nullptr},
      // "forcely close safety ID check" and "Hardware ECC".
      {"safety ID absent", {}, [](StdNandProbe& a) { EXPECT_FALSE(a.m_bNoSafetyIDCheck); }, nullptr, 0, nullptr},
      {"safety ID closed", {{"forcely close safety ID check", 1}},
       [](StdNandProbe& a) { EXPECT_TRUE(a.m_bNoSafetyIDCheck); },
       "safety ID check(what is designed to make sure the chip is properly working while detect BB) had been "
       "forcely closed, NOT recommend!\n",
       0, nullptr},
      {"hardware ECC 1", {{"Hardware ECC", 1}}, [](StdNandProbe& a) { EXPECT_TRUE(a.m_bHardwareECC); }, nullptr, 0,
       nullptr},
      {"hardware ECC 2", {{"Hardware ECC", 2}}, [](StdNandProbe& a) { EXPECT_FALSE(a.m_bHardwareECC); }, nullptr, 0,
       nullptr},
      {"super-boost disabled", {{"Disable Super-Boost", 1}},
       [](StdNandProbe&) { EXPECT_TRUE(StdNand::bDisable_SB); }, "Disable SB as special feature disabled it\n", 0,
       nullptr},
      // "extra ID: check extra IDs": 1 to 10, each value 0xFFFF when not given.
      {"extra IDs absent", {}, [](StdNandProbe& a) { EXPECT_EQ(a.m_ExtraIdCount, 0u); }, nullptr, 0, nullptr},
      {"extra IDs 2", {{"extra ID: check extra IDs", 2}, {"extra ID: 1th ID value", 0x1002C}},
       [](StdNandProbe& a) {
         // The count is 2 but only the first value is given. 0x1002C is cut to its low 16 bits,
         // 0x002C, and the second entry falls back to 0xFFFF; the event-log line of this row
         // prints the same two values.
         EXPECT_EQ(a.m_ExtraIdCount, 2u);
         EXPECT_EQ(a.m_ExtraIds[0], 0x2C);
         EXPECT_EQ(a.m_ExtraIds[1], 0xFFFF);
       },
       "check #2 extra IDs: _0x2C_0xFFFF", 0, nullptr},
      {"extra IDs 11", {{"extra ID: check extra IDs", 11}}, [](StdNandProbe& a) { EXPECT_EQ(a.m_ExtraIdCount, 0u); },
       nullptr, 0, nullptr},
  };
  return rows;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParamRow. Without it a failing row would be printed as raw bytes instead of its label.
void PrintTo(const ParamRow& row, std::ostream* os) { *os << row.label; }

class InitializeParamTest : public ::testing::TestWithParam<ParamRow> {};

// Runs one row in a world of its own: the parameters go into the configuration, Initialize runs
// once, and then error, event log and object state are compared with the row. The event-log line
// is checked after a raise as well, because a refused value is logged before it is refused, as
// with "page bits 15".
TEST_P(InitializeParamTest, EachJobParameterAbsentValidOrOutOfRange) {
  const ParamRow& row = GetParam();
  StdNandWorld::Config config = StdNandWorld::DefaultConfig();
  // The parameters must be in the configuration before the world is built from it on the next
  // line.
  for (const auto& p : row.params) config.Param(p.first, p.second);
  StdNandWorld w(config);

  // Raised hands back the error instead of letting it leave the test. A call that completes gives
  // code 0, so rows with and without an error share the comparison below.
  const HostError e = w.Raised([&] { w.Alg().Initialize(); });
  EXPECT_EQ(e.Code(), row.errCode) << e.what();
  if (row.errText) {
    EXPECT_EQ(e.Text(), row.errText);
  }
  if (row.evtLine) {
    EXPECT_TRUE(w.EventLogHas(row.evtLine)) << "missing event-log line: " << row.evtLine;
  }
  if (row.check) row.check(w.Alg());
}

INSTANTIATE_TEST_SUITE_P(Rows, InitializeParamTest, ::testing::ValuesIn(ParamRows()),
                         [](const ::testing::TestParamInfo<ParamRow>& info) {
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter name, so "data-file marks 0" becomes "data_file_marks_0".
                           std::string name;
                           // The cast to unsigned char in the loop is needed because isalnum is
                           // undefined for a negative char value.
                           for (const char* c = info.param.label; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

// Runs two jobs on one object. The first sets values away from their defaults, the second gives
// none of them: Verify Level goes from step 4 (25 percent) back to 1, and the chip budget from 9
// back to 0x0FFFFFFF. A value that merely survived from the first job would show up here.
TEST(StdNandInitialize, AnAbsentParameterIsReadAgainAtTheNextJob) {
  StdNandWorld w(StdNandWorld::DefaultConfig()
                     .Param("Verify Level", 25)
                     .Param("Error bits allowed per chip", 9)
                     .Param("Fill00 to Initial BB", 1)
                     .Param("Verify After Programming", 1));
  ASSERT_TRUE(w.Initialize());
  // The scheme type is removed with the rest, so the second job names no scheme and is still
  // expected to report type 1. Only a later job can do this, as the scheme already exists by then.
  for (const char* name : {"Verify Level", "Error bits allowed per chip", "Fill00 to Initial BB",
                           "Verify After Programming", "Bad block handling type"})
    w.Host().ParamRemove(name);
  ASSERT_TRUE(w.Initialize());
  EXPECT_EQ(w.Alg().m_VerifyStep, 1);
  EXPECT_EQ(w.Alg().m_ErrorBitsAllowedPerChip, 0x0FFFFFFFu);
  EXPECT_FALSE(w.Alg().m_bFill00InitialBB);
  EXPECT_EQ(w.Alg().m_BBHandlingType, 1u);
  // Absent, "Verify After Programming" keeps what the last job set.
  EXPECT_TRUE(w.Alg().m_bVerifyAfterProg);
}

TEST(StdNandInitialize, Fill00IsRefusedOutsideAProgramJob) {
  StdNandWorld w(StdNandWorld::DefaultConfig().Param("Fill00 to Initial BB", 1));
  // The job type is the only difference from the "fill00 1" row, where the same parameter is
  // accepted. It has to be set before Initialize, which is what tests it.
  w.Host().JobTypeSet(2);
  HostError e = w.Raised([&] { w.Alg().Initialize(); });
  EXPECT_EQ(e.Code(), 553u);
  EXPECT_EQ(e.Text(), "\"Fill00 to Initial BB\" can only be used in Program Job");
}

TEST(StdNandInitialize, TheFirstCallBuildsWhatTheObjectKeeps) {
  StdNandWorld w;
  // The constructor leaves scheme and driver unset; both are made by the first Initialize.
  EXPECT_EQ(w.Alg().m_bb_mgr_p, nullptr);
  EXPECT_EQ(w.Alg().m_nand_api_p, nullptr);
  ASSERT_TRUE(w.Initialize());
  StdNandProbe& a = w.Alg();
  EXPECT_TRUE(a.m_bInitialized);
  ASSERT_NE(a.m_PrimaryBadBlockInfo_p, nullptr);
  ASSERT_NE(a.m_SecondaryBadBlockInfo_p, nullptr);
  ASSERT_NE(a.m_pPageBuf, nullptr);
  // 2048 main bytes plus 64 spare bytes.
  EXPECT_EQ(a.m_PageBytes, 2112u);
  // ASSERT rather than EXPECT, so that a wrongly filled buffer is reported once, at its first bad
  // byte, and not up to 2112 times.
  for (uint32_t i = 0; i < a.m_PageBytes; ++i) ASSERT_EQ(a.m_pPageBuf[i], 0xFF) << i;
  EXPECT_EQ(a.m_ReadyBit, 0x40);
  EXPECT_EQ(a.m_uSdelayBusyPoll, 0u);
  // The die table this device lacks: one die over every block on CE pin 8.
  ASSERT_NE(a.m_pDieInfo, nullptr);
  EXPECT_EQ(static_cast<uint32_t>(a.m_pDieInfo[0].id_dev), 0xACu);
  EXPECT_EQ(static_cast<uint32_t>(a.m_pDieInfo[0].first_block), 0u);
  EXPECT_EQ(static_cast<uint32_t>(a.m_pDieInfo[0].last_block), 4095u);
  EXPECT_EQ(static_cast<PIN_NAME_E>(a.m_pDieInfo[0].pin_ce), 8u);
  // The four sockets use consecutive register indices: socket 0 has index 13 and socket 3 has
  // index 16.
  for (int s = 0; s < 4; ++s) EXPECT_EQ(a.m_socket_data_reg_p[s], Reg16Ptr(w.Host().FPGARegAddrGet(13 + s)));
  EXPECT_TRUE(w.EventLogHas("While an addressed error report, The address is formatted as:\n"));
  EXPECT_TRUE(w.EventLogHas("BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block\n"));
  // Object, driver and scheme.
  EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 3u);
}

// Initialize runs for each job on the same object. Scheme and driver must keep their addresses
// across calls, while the handling type follows the job's parameter and the list of registered
// schemes is printed again.
TEST(StdNandInitialize, TheSchemeIsBuiltOnceAndTheRegistryListedEveryCall) {
  StdNandWorld w;
  ASSERT_TRUE(w.Initialize());
  BadBlockMgr* first = w.Alg().m_bb_mgr_p;
  NANDHardwareAPI* driver = w.Alg().m_nand_api_p;
  EXPECT_NE(sim::SimHost::DebugConsoleGet().find("Registered Bad Blocking schemes are:\n"), std::string::npos);

  // Asks for another type while the scheme of the first job exists. The type field changes to 0
  // but the scheme object stays, as the pointer comparison below shows.
  w.Host().ParamSet("Bad block handling type", 0);
  // Both records are emptied so that what is found or missed below can only come from the second
  // Initialize.
  w.Host().RecordsClear();
  ose::DebugClear();
  ASSERT_TRUE(w.Initialize());
  EXPECT_EQ(w.Alg().m_bb_mgr_p, first);
  EXPECT_EQ(w.Alg().m_nand_api_p, driver);
  EXPECT_EQ(w.Alg().m_BBHandlingType, 0u);
  EXPECT_TRUE(w.EventLogHas("Erase Bad Blocks will be allowed in EraseFullDevice as None BBM selected.\n"));
  // rfind with position 0 matches only at the start of the line, so this checks that no line
  // begins with that text. The line belongs to building a scheme, which the second call does not
  // do.
  for (const std::string& l : w.Host().EventLog()) EXPECT_EQ(l.rfind("Bad blocking scheme = ", 0), std::string::npos);
  EXPECT_NE(sim::SimHost::DebugConsoleGet().find("Registered Bad Blocking schemes are:\n"), std::string::npos);
  EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 3u);
}

// A scheme whose construction or initialisation raised leaves nothing in
// the pool; the next job builds it again.
TEST(StdNandInitialize, AFailedSchemeIsDroppedAndBuiltAgainNextTime) {
  // The two rows fail at different stages. Type 0x7F0 is not registered, so no scheme can be
  // constructed; start block 5000 lies beyond the 4096 blocks of the device, so a scheme is
  // constructed and then raises in its own initialisation. Both must end in the same state.
  struct Row {
    const char* label;
    const char* param;
    uint32_t value;
    const char* text;
  };
  const Row rows[] = {
      {"construction", "Bad block handling type", 0x7F0, "Unsupported Bad block handling type ID=0x7F0"},
      {"initialisation", "Required good block area: Start block", 5000, "NeededGoodBlock area exceeds device size."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Each row gets a new world inside the loop, because the pool counts below are absolute and a
    // buffer left from the row before would spoil them.
    StdNandWorld w(StdNandWorld::DefaultConfig().Param(row.param, row.value));
    HostError e = w.Raised([&] { w.Alg().Initialize(); });
    EXPECT_EQ(e.Code(), 553u);
    EXPECT_EQ(e.Text(), row.text);
    // The pointer must be null again and not point at the dropped scheme, since the next
    // Initialize decides by it whether to build one.
    EXPECT_EQ(w.Alg().m_bb_mgr_p, nullptr);
    EXPECT_FALSE(w.Alg().m_bInitialized);
    EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 2u);  // object and driver

    // The object survives the failure, so the retry below uses the same one. In the first row this
    // removes the scheme type altogether, and it has to be set again because a job that still has
    // to build a scheme must name one.
    w.Host().ParamRemove(row.param);
    w.Host().ParamSet("Bad block handling type", 1);
    ASSERT_TRUE(w.Initialize()) << w.Host().LastError()->what();
    EXPECT_NE(w.Alg().m_bb_mgr_p, nullptr);
    EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 3u);
  }
}

TEST(StdNandInitialize, OperationsBeforeASuccessfulInitializeRaiseNotInitialized) {
  // A verify level of 75 is refused, so each Initialize in this test raises and the object never
  // becomes initialised.
  StdNandWorld w(StdNandWorld::DefaultConfig().Param("Verify Level", 75));
  uint32_t dieBlk[4] = {};
  uint32_t phys[4] = {};
  // The calls are only stored here and run later, once per attempt. They capture by reference, so
  // the world and the arrays must outlive this list.
  const std::vector<std::pair<const char*, std::function<void()>>> ops = {
      {"BlockNumTranslate", [&] { w.Alg().BlockNumTranslate(3, phys, dieBlk, nullptr); }},
      {"BlkAddSet", [&] { w.Alg().BlkAddSet(0x80, false, 3, dieBlk, 0, 10, false); }},
      {"SetDutsState", [&] { w.Alg().SetDutsState(0x01); }},
      {"BusyWait", [&] { w.Alg().BusyWait(10, AlgorithmTypes::READ, 0, true); }},
      {"PageProgramDut", [&] { w.Alg().PageProgramDut(0, 3, dieBlk, 0, nullptr, 0); }},
  };
  // In round 0 the calls meet an object that was never initialised. The failing Initialize at the
  // end of that round sets up round 1, where the same calls must still be refused although part of
  // the setup has already run.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // First with no Initialize at all, then after one that raised.
    for (const auto& op : ops) {
      SCOPED_TRACE(op.first);
      HostError e = w.Raised(op.second);
      EXPECT_EQ(e.Code(), 32u);
      EXPECT_EQ(e.Text(), "not intialized");
    }
    EXPECT_FALSE(w.Initialize());
  }
  // The refusals have to come as raised errors only, with no failure recorded at the host.
  EXPECT_TRUE(w.Host().FailuresGet().empty());
}

// Builds the object by hand and never gives it a host pointer, unlike the tests that go through
// StdNandWorld. With no host to raise through, Initialize has to report on the debug output and
// return.
TEST(StdNandInitialize, WithoutAHostTheRaiseOnlyPrints) {
  sim::SimWorld world;
  // Both module inits come before the first buffer is taken, as this test uses neither
  // StdNandWorld nor ModuleStart to have them done.
  LM_Phapi::ModuleInit();
  BadBlockMgr::ModuleInit();
  // Local copies whose addresses go to the constructor, so they have to outlive the object, which
  // is destroyed at the end of the test.
  DEVPARMS parms = devdef::_parms;
  StdNandParamsPins params = devdef::alg_params;
  // The memory is taken from the pool and the object placed in it, because AlgorithmDestruct gives
  // objects back to the pool. An object from plain new would not fit that release.
  void* mem = theLM_Phapi.AlignedBufGet(sizeof(StdNandProbe));
  StdNandProbe* bare = new (mem) StdNandProbe(&parms, devdef::_pins, devdef::IntVornSectorGroups, &params,
                                              &devdef::nandotp_info, nullptr, nullptr,
                                              AlgorithmTypes::ALGO_TYPE_NAND, 0, 0, 0, 0, 0, false);
  // Drops what construction printed, so the text searched for below must come from Initialize.
  ose::DebugClear();
  // Called directly and not through the host's Run, so an exception leaving it would fail the
  // test.
  bare->Initialize();
  EXPECT_NE(ose::DebugText().find("NandAPI initialize failed"), std::string::npos);
  EXPECT_EQ(bare->m_nand_api_p, nullptr);
  // Ends the placement-new object and returns its buffer; a plain delete would be wrong for memory
  // from the pool.
  ZyrAlgorithm::AlgorithmDestruct(bare);
}

// Initialize is not called here, so the values checked are those the constructor derives from bus
// width and mark position. They are the starting point which the "BB:" job parameters may later
// replace.
TEST(StdNandInitialize, MarkConventionComesFromTheTables) {
  struct Row {
    const char* label;
    uint8_t width;
    // Bit 15 says that an offset is given and the low bits hold it: 0x8003 gives 3 and 0x8001
    // gives 1. With 0 the offset depends on the bus width, 5 on 8 bits and 0 on 16 bits.
    uint32_t markPos;
    bool use8Bit;
    uint16_t dataMask;
    uint32_t offset;
  };
  const Row rows[] = {
      {"8-bit, offset given", 8, 0x8003, false, 0xFF00, 3},
      {"8-bit, no offset", 8, 0, false, 0xFF00, 5},
      {"16-bit, offset given", 16, 0x8001, false, 0, 1},
      {"16-bit, no offset", 16, 0, false, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // The callback changes the device tables for this world only, and has to do so before the
    // object is constructed from them.
    StdNandWorld w(StdNandWorld::DefaultConfig(), [&](DEVPARMS& p, StdNandParamsPins&) {
      p.data_width = row.width;
      p.bbmark_pos = row.markPos;
    });
    EXPECT_EQ(w.Alg().m_DataCompMask, row.dataMask);
    EXPECT_EQ(w.Alg().m_BadBlkmarkOffset, row.offset);
    // Until a job gives a mark mask, the mask for marks equals the one for data.
    EXPECT_EQ(w.Alg().m_BBMarkCompMask, row.dataMask);
  }
}

// On a 16-bit small-page device the mark mask is taken and the default
// special mark table follows the mark position and the mask.
TEST(StdNandInitialize, SmallPage16BitMarkTableFollowsPositionAndMask) {
  // The mask the job gives, the mask the object ends up with, and the code expected in the mark
  // table.
  struct Row {
    uint32_t mask;
    uint16_t markMask;
    uint16_t code;
  };
  // 0xFF00 gives code 4 and 0x00FF gives code 6. 0x0000 and 0x0F0F are taken as they are and give
  // code 2. 0xFFFF is not taken: the mask stays at the 16-bit default of 0, and the code is 2
  // again.
  const Row rows[] = {{0x0000, 0x0000, 2}, {0xFF00, 0xFF00, 4}, {0x00FF, 0x00FF, 6}, {0xFFFF, 0, 2}, {0x0F0F, 0x0F0F, 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mask);
    StdNandWorld w(StdNandWorld::DefaultConfig().Param("BB: mark position", 3).Param("BB: mark mask", row.mask),
                   [](DEVPARMS& p, StdNandParamsPins& n) {
                     p.data_width = 16;
                     // With 8 spare words the mark position 3 is in range; a position must be
                     // below the spare word count to be taken.
                     n.main_words = 256;
                     n.spare_words = 8;
                   });
    ASSERT_TRUE(w.Initialize()) << w.Host().LastError()->what();
    EXPECT_EQ(w.Alg().m_BBMarkCompMask, row.markMask);
    EXPECT_EQ(w.Alg().m_BadBlkmarkOffset, 3u);
    // Only the entry at the mark position may be nonzero. The table is a static of StdNand and not
    // part of the object, so each row must find its own code there and not the one the row before
    // left behind.
    for (uint32_t i = 0; i < 32; ++i)
      EXPECT_EQ(StdNand::default_BBmark_16bitsmallpage[i], i == 3 ? row.code : 0) << i;
    // The entry after the 32 mark codes is the same for each mask.
    EXPECT_EQ(StdNand::default_BBmark_16bitsmallpage[32], 15);
  }
}

TEST(StdNandInitialize, TwoDiesNeedADieTable) {
  // These flags describe more than one die while the device has no die table. For a single die
  // Initialize makes up a table over all blocks, but it cannot know how several dies divide them,
  // so it raises.
  StdNandWorld w(StdNandWorld::DefaultConfig(), [](DEVPARMS& p, StdNandParamsPins&) { p.algo_flags = 0x1C0; });
  HostError e = w.Raised([&] { w.Alg().Initialize(); });
  EXPECT_EQ(e.Code(), 553u);
  EXPECT_EQ(e.Text(), "Error: No die info while die numbers > 1");
}

TEST(StdNandInitialize, FlagsOfTheTablesAndTheirDebugLines) {
  // Busy-poll delay and the ready bit from the flags.
  StdNandWorld flags(StdNandWorld::DefaultConfig(), [](DEVPARMS& p, StdNandParamsPins&) {
    p.option_flags = 0x300;      // n = 3
    p.read_flags = 0x00A00001;  // ready bit 1 << 2
  });
  ASSERT_TRUE(flags.Initialize());
  EXPECT_EQ(flags.Alg().m_uSdelayBusyPoll, 350u);
  EXPECT_EQ(flags.Alg().m_ReadyBit, 0x4);
  // Taken once as a copy, so that the four searches below look at the same text.
  const std::string dbg = sim::SimHost::DebugConsoleGet();
  EXPECT_NE(dbg.find("m_uSdelayBusyPoll = #350(uS)\n"), std::string::npos);
  EXPECT_NE(dbg.find("Ready Bit status is 0x4\n"), std::string::npos);
  // The same defaults as in the "absent" rows of the parameter table: 40 bad blocks, offset 0 and
  // mask 0xFF00.
  EXPECT_NE(dbg.find("m_BlkBadMax = #40, m_BadBlkmarkOffset = #0, m_BBMarkCompMask = 0xFF00\n"), std::string::npos);
  EXPECT_NE(dbg.find("StdNand::Initialize DieNumber = #1\n"), std::string::npos);
}

// The flag is a static of StdNand that Initialize sets but does not clear. The second job does not
// ask for it, and still runs with super-boost off.
TEST(StdNandInitialize, SuperBoostOnceDisabledStaysDisabled) {
  StdNandWorld w(StdNandWorld::DefaultConfig().Param("Disable Super-Boost", 1));
  ASSERT_TRUE(w.Initialize());
  EXPECT_TRUE(StdNand::bDisable_SB);
  w.Host().ParamRemove("Disable Super-Boost");
  ASSERT_TRUE(w.Initialize());
  EXPECT_TRUE(StdNand::bDisable_SB);
  EXPECT_FALSE(w.Alg().IsSupported(AlgorithmTypes::SUPER_BOOST, nullptr));
}

TEST(StdNandInitialize, IsSupportedAsksTheDriver) {
  StdNandWorld w;
  // The super-boost question is passed on to the driver, which does not exist before Initialize,
  // so it raises with a bare code and no text. The paging question below is answered without a
  // driver.
  HostError e = w.Raised([&] { w.Alg().IsSupported(AlgorithmTypes::SUPER_BOOST, nullptr); });
  EXPECT_EQ(e.Code(), 552u);
  EXPECT_FALSE(e.HasText());
  // Starts as a non-null address, so that the null found afterwards proves the call wrote to it.
  void* out = &w;
  EXPECT_TRUE(w.Alg().IsSupported(AlgorithmTypes::IMAGE_PAGING, &out));
  EXPECT_EQ(out, nullptr);
  ASSERT_TRUE(w.Initialize());
  EXPECT_FALSE(w.Alg().IsSupported(AlgorithmTypes::SUPER_BOOST, nullptr));  // standard FPGA
  EXPECT_FALSE(w.Alg().IsSupported(static_cast<AlgorithmTypes::ALG_SUPPORT_QUERY_E>(1), nullptr));
}

// --- The module's object and the pool --------------------------------------

TEST(StdNandModule, AlgoCreateBuildsTheDeviceClassInThePool) {
  sim::SimWorld world(StdNandWorld::DefaultConfig());
  LM_Phapi::ModuleInit();
  BadBlockMgr::ModuleInit();
  // Resets the static state of StdNand, which would otherwise carry over from an earlier test in
  // the same process.
  StdNand::ModuleStateReset();
  ose::DebugClear();
  ZyrAlgorithm* alg = AlgoCreate();
  ASSERT_NE(alg, nullptr);
  EXPECT_NE(dynamic_cast<StdNand_MT29FOTP*>(alg), nullptr);
  EXPECT_EQ(alg->AlgoTypeGet(), AlgorithmTypes::ALGO_TYPE_NAND);
  EXPECT_EQ(alg->APITypeGet(), PROG_API_FLASH);
  // Only the object itself so far; driver and scheme join it in Initialize, which takes the count
  // to 3.
  EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 1u);
  EXPECT_NE(ose::DebugText().find("StdNand CtorInit\n"), std::string::npos);

  // AlgoCreate does not connect the object to a host. This has to come before Initialize, which
  // needs the host for the job parameters and for raising errors.
  alg->ProgApiPtrSet(&world.Host());
  ASSERT_TRUE(world.Host().Run([&] { alg->Initialize(); })) << world.Host().LastError()->what();
  EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 3u);
  ose::DebugClear();
  ZyrAlgorithm::AlgorithmDestruct(alg);
  EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 0u);
  // The object must also return the memory it took from the host, not only its pool buffers.
  EXPECT_EQ(world.Host().MemLiveCount(), 0u);
  EXPECT_NE(ose::DebugText().find("StdNand dtor\n"), std::string::npos);
}

// Checks CreateObj on its own, without a host or Initialize. With the same adapter number, the
// default SE pin gives a null result and a debug line, and A9 gives an object.
TEST(StdNandModule, TheAdapterWithSeOnA9RefusesAnyOtherSePin) {
  sim::SimWorld world;
  LM_Phapi::ModuleInit();
  DEVPARMS parms = devdef::_parms;
  StdNandParamsPins params = devdef::alg_params;
  parms.adapter_no = 317;
  ose::DebugClear();
  EXPECT_EQ(StdNand_MT29FOTP::CreateObj(&parms, devdef::_pins, devdef::IntVornSectorGroups, &params,
                                        &devdef::nandotp_info, nullptr, nullptr, AlgorithmTypes::ALGO_TYPE_NAND, 0,
                                        0, 0, 0, 0, false),
            nullptr);
  EXPECT_NE(ose::DebugText().find("m_pinSE must be A9 on adapter K317"), std::string::npos);
  // A refused creation must leave no buffer behind in the pool.
  EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 0u);

  params.pin_se = PIN_A9;
  StdNand_MT29FOTP* alg = StdNand_MT29FOTP::CreateObj(&parms, devdef::_pins, devdef::IntVornSectorGroups, &params,
                                                      &devdef::nandotp_info, nullptr, nullptr,
                                                      AlgorithmTypes::ALGO_TYPE_NAND, 0, 0, 0, 0, 0, false);
  ASSERT_NE(alg, nullptr);
  ZyrAlgorithm::AlgorithmDestruct(alg);
}

// The pool holds the algorithm object, its driver and whichever registered
// scheme a job selects: every one of them is built here beside the other two.
TEST(StdNandModule, ThePoolHoldsObjectDriverAndEveryRegisteredScheme) {
  StdNandWorld w;
  ASSERT_TRUE(w.Initialize());
  // Make room for each scheme in turn where the job's scheme was.
  w.Alg().m_bb_mgr_p->DeleteObj();
  // The scheme behind this pointer is gone, so the pointer is cleared to keep the object from
  // using or deleting it again when the world ends.
  w.Alg().m_bb_mgr_p = nullptr;
  ASSERT_EQ(LM_Phapi::AlignedBufCountGet(), 2u);
  // The same geometry as the default device: 4096 blocks of 64 pages, at most 40 bad blocks, 2048
  // main and 64 spare units, and an 8-bit bus. The values are matched to the fields by position,
  // so a change in the struct's order has to be followed here.
  BadBlockMgr::BB_SCHEME_PARAMS params = {4096, 4096, 64, 40, 2048, 64, &w.Host(), 8, 0, 0, 0, 0, 0};
  // Without this an empty registry would let the loop below pass without building anything.
  ASSERT_GT(BadBlockMgr::iNumBBQEntries, 0);
  for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) {
    const char* name = nullptr;
    BadBlockMgr::BBSchemeGetName(BadBlockMgr::BBQ_Ptrs[i], &name);
    SCOPED_TRACE(name ? name : "?");
    BadBlockMgr* built = nullptr;
    // The scheme is constructed but not initialised. Inner schemes are built only on
    // initialisation, so even a composite counts as one buffer here.
    ASSERT_TRUE(w.Host().Run([&] { BadBlockMgr::BBSchemeContruct(BadBlockMgr::BBQ_Ptrs[i], &params, &built); }))
        << w.Host().LastError()->what();
    ASSERT_NE(built, nullptr);
    // Object, driver and this scheme. Since each turn deletes what it built, a scheme that did not
    // give back its buffer would show as 4 in the next turn.
    EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 3u);
    built->DeleteObj();
  }
}

// A composite scheme builds its two inner schemes when it is initialised:
// the largest combination a job builds is the object, its driver, the
// composite and both inner schemes.
TEST(StdNandModule, ThePoolHoldsACompositeWithBothInnerSchemes) {
  // Each row holds a composite's type ID and the parameters its initialisation needs. For 0x117
  // these split the 4096 blocks into two partitions of 2048, blocks 0 to 2047 and 2048 to 4095,
  // one for each inner scheme.
  struct Row {
    uint32_t id;
    std::vector<std::pair<const char*, uint32_t>> params;
  } rows[] = {
      {0xEC, {{"MON: Number of Reserved blocks", 16}}},
      {0x117,
       {{"QMP Max Partitions", 2}, {"QMP Data Offset", 0}, {"QMP Partition 0 Start", 0}, {"QMP Partition 0 End", 2047},
        {"QMP Partition 0 Length", 2048}, {"QMP Partition 1 Start", 2048}, {"QMP Partition 1 End", 4095},
        {"QMP Partition 1 Length", 2048}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    StdNandWorld w;
    ASSERT_TRUE(w.Initialize());
    // Removes the scheme the job built, so that the counts below contain only the composite and
    // its parts beside object and driver.
    w.Alg().m_bb_mgr_p->DeleteObj();
    w.Alg().m_bb_mgr_p = nullptr;
    // The host must have these before the composite is initialised, as they go to the host and not
    // into the scheme's parameter struct.
    for (const auto& p : r.params) w.Host().ParamSet(p.first, p.second);
    BadBlockMgr::BBQueryFn query = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(static_cast<int>(r.id), &query));
    BadBlockMgr::BB_SCHEME_PARAMS params = {4096, 4096, 64, 40, 2048, 64, &w.Host(), 8, 0, 0, 0, 0, 0};
    BadBlockMgr* built = nullptr;
    // Construction and initialisation share one Run, so a raise from either is caught and printed
    // below.
    ASSERT_TRUE(w.Host().Run([&] {
      BadBlockMgr::BBSchemeContruct(query, &params, &built);
      built->Initialize();
    })) << w.Host().LastError()->what();
    // Object, driver, composite and two inner schemes.
    EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 5u);
    built->DeleteObj();
    // Deleting the composite has to delete its two inner schemes too; if it left them, the count
    // would be 4.
    EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 2u);
  }
}

}  // namespace

// --- Builds with the page sequencer and super-boost -------------------------

namespace {

// Returns the configuration by value, so that a test can add its own parameters to the result
// without touching another test's.
StdNandWorld::Config OnBuild(const sim::FpgaBuild& build) {
  StdNandWorld::Config c = StdNandWorld::DefaultConfig();
  c.Build(build);
  return c;
}

// The first world shows super-boost offered when no job parameter speaks against it. Then each
// reason gets a world of its own, where one job switches super-boost off and a second job, without
// the parameter, must still not get it back.
TEST(StdNandSequencerBuilds, SuperBoostIsOfferedUntilAJobDisablesItForGood) {
  {
    StdNandWorld w(OnBuild(sim::FpgaBuild::SuperBoost()));
    ASSERT_TRUE(w.Initialize()) << w.Host().LastError()->what();
    EXPECT_TRUE(w.Alg().IsSupported(AlgorithmTypes::SUPER_BOOST, nullptr));
    EXPECT_TRUE(w.EventLogHas("WARNNING: Super-Boost can't fully support checking BB mark within data file\n"));
  }

  struct Row {
    const char* param;
    const char* line;
  };
  const Row reasons[] = {
      {"Skip Free Pages", "Disable SB as Skip Free Pages enabled.\n"},
      {"Hardware ECC", "Disable SB as On-Chip ECC enabled.\n"},
      {"Disable Super-Boost", "Disable SB as special feature disabled it\n"},
  };
  for (const Row& row : reasons) {
    SCOPED_TRACE(row.param);
    // The on-chip ECC reason needs a block of the job's range.
    StdNandWorld job(OnBuild(sim::FpgaBuild::SuperBoost()).Param(row.param, 1).Image(sim::SimImage::Pattern(2)));
    ASSERT_TRUE(job.Initialize()) << job.Host().LastError()->what();
    EXPECT_TRUE(job.EventLogHas(row.line));
    // The warning concerns jobs that may use super-boost, so it must be missing once a reason has
    // switched it off.
    EXPECT_FALSE(job.EventLogHas("WARNNING: Super-Boost can't fully support checking BB mark within data file\n"));
    // The next job asks for nothing, and still gets no super-boost.
    job.Host().ParamRemove(row.param);
    ASSERT_TRUE(job.Initialize());
    EXPECT_FALSE(job.Alg().IsSupported(AlgorithmTypes::SUPER_BOOST, nullptr));
  }
}

// The limit for page error bits depends on the FPGA build: 14 on 0xF110 and 254 on 0xF116. On
// 0xF116, 200 passes and 255 raises, but 255 passes when the job also gives a budget per sector,
// and an event-log line then says that the page value is not checked.
TEST(StdNandSequencerBuilds, PageErrorBitsBeyond14NeedABuildWithBitErrorRecords) {
  struct Row {
    const char* label;
    sim::FpgaBuild build;
    uint32_t pageBits;
    uint32_t sectorBits;  // 0: not given
    uint32_t errCode;
    // With an error code this is compared with the raised text, otherwise it is looked up in the
    // event log; NULL there means that no line is checked.
    const char* text;  // error text, or the event-log line
  };
  const Row rows[] = {
      {"accelerated 0xF110, 15", sim::FpgaBuild::Accelerated(0xF110, 5), 15, 0, 553,
       "Error bits allowed per page exceeds maximum of 14"},
      {"accelerated 0xF116, 200", sim::FpgaBuild::Accelerated(), 200, 0, 0, nullptr},
      {"accelerated 0xF116, 255", sim::FpgaBuild::Accelerated(), 255, 0, 553,
       "Error bits allowed per page exceeds maximum of 254"},
      {"accelerated 0xF116, 255 with a sector budget", sim::FpgaBuild::Accelerated(), 255, 4, 0,
       "We don't check SF <Error bits allowed in one page>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    StdNandWorld::Config c = OnBuild(row.build).Param("Error bits allowed in one page", row.pageBits);
    // Zero stands for an absent parameter, so it is not passed on; giving the job a budget of 0
    // would be a different case.
    if (row.sectorBits) c.Param("Error bits allowed per sector", row.sectorBits);
    StdNandWorld w(c);
    HostError e = w.Raised([&] { w.Alg().Initialize(); });
    EXPECT_EQ(e.Code(), row.errCode) << e.what();
    if (row.errCode) {
      EXPECT_EQ(e.Text(), row.text);
    } else if (row.text) {
      EXPECT_TRUE(w.EventLogHas(row.text));
    }
  }
}

}  // namespace

namespace {

// The module's own signals: the object the host receives is the device
// class, a job initialises it, and signal 4 gives back the pool and the
// host's memory.
TEST(StdNandModule, TheLoadedModuleHandsOutAStdNandAndDestroysItWhole) {
  // Goes through the module's start, create and destroy signals, where the AlgoCreate test above
  // calls the functions behind them directly and sets the host pointer itself.
  sim::SimWorld world(StdNandWorld::DefaultConfig());
  world.ModuleStart();
  ZyrAlgorithm* alg = world.AlgorithmCreate();
  ASSERT_NE(alg, nullptr);
  EXPECT_NE(dynamic_cast<StdNand_MT29FOTP*>(alg), nullptr);
  ASSERT_TRUE(world.Host().Run([&] { alg->Initialize(); })) << world.Host().LastError()->what();
  EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 3u);
  // Shows that the job did take memory from the host, which gives the zero after the destroy its
  // meaning.
  EXPECT_GT(world.Host().MemLiveCount(), 0u);
  // The object is gone after this, so alg must not be used any more; the checks below ask only the
  // pool and the host.
  EXPECT_TRUE(world.AlgorithmDestroy());
  EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 0u);
  EXPECT_EQ(world.Host().MemLiveCount(), 0u);
  EXPECT_EQ(world.Host().MemBadFreeCount(), 0u);
}

}  // namespace
