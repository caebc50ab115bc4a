// The OTP area through both command sets: OTP mode (set features, then the
// ordinary read and program) and the dedicated OTP commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/nand/NandDeviceFixture.h"

namespace {

using simnand::NandConfig;
using Geo = simnand::NandGeometry;
using VKind = simnand::NandViolation::Kind;

// One way of reaching the OTP area.
struct OtpCommands {
  const char* pName;
  bool bMode;  // through OTP mode; else the dedicated commands
};

// GoogleTest finds this by argument lookup and prints the name of the parameter in its messages
// instead of the raw bytes of the struct.
void PrintTo(const OtpCommands& c, std::ostream* os) { *os << c.pName; }

class NandOtpTest : public NandDeviceFixture, public ::testing::WithParamInterface<OtpCommands> {
 public:
  // Does nothing for the dedicated commands, which need no mode, so one test body serves both
  // command sets. In OTP mode it must come before any OTP access, or the same commands would reach
  // the array.
  void Enter() {
    if (GetParam().bMode) FeaturesSet(0x90, {0x01, 0x00, 0x00, 0x00});
  }
  void Exit() {
    if (GetParam().bMode) FeaturesSet(0x90, {0x00, 0x00, 0x00, 0x00});
  }
  // Both ways use the same block 0 row address and differ only in the first command, 0x80 or 0xA0.
  uint8_t OtpProgram(uint32_t page, uint32_t column, const std::vector<uint8_t>& data) {
    return ProgramPage(0, page, column, data, GetParam().bMode ? 0x80 : 0xA0);
  }
  std::vector<uint8_t> OtpRead(uint32_t page, uint32_t column, uint32_t count) {
    return ReadPage(0, page, column, count, GetParam().bMode ? 0x00 : 0xAF);
  }
  // In OTP mode the lock is an ordinary program of page 1 with the given byte. The dedicated
  // command sends the same address but no data, so the argument has no effect there.
  uint8_t Lock(uint8_t data = 0x00) {
    if (GetParam().bMode) return ProgramPage(0, 1, 0, {data});
    Cmd(0xA5);
    Addr5(0, RowOf(0, 1));
    Cmd(0x10);
    WaitReady();
    return Status();
  }
};

TEST_P(NandOtpTest, ProgramsAndReadsTheOtpPagesApartFromTheArray) {
  Build();
  // Done before Enter, while block 0 page 2 still means the array. The first row below then
  // programs the same address in the OTP area with other data.
  ASSERT_EQ(ProgramPage(0, 2, 0, {0x0A}), kReady);  // the array's own block 0 page 2
  Enter();
  // Pages 2 and 31 are the two ends of the OTP range, and column 2108 with four bytes ends exactly
  // at the last byte of the 2112-byte page.
  struct Row {
    uint32_t dwPage, dwColumn;
    std::vector<uint8_t> vData;
  } rows[] = {{2, 0, {0x12, 0x34}}, {31, 2108, {0x01, 0x02, 0x03, 0x04}}, {17, 2048, {0x00}}};
  for (const Row& r : rows) {
    ASSERT_EQ(OtpProgram(r.dwPage, r.dwColumn, r.vData), kReady) << r.dwPage;
    EXPECT_EQ(OtpRead(r.dwPage, r.dwColumn, static_cast<uint32_t>(r.vData.size())), r.vData) << r.dwPage;
    // The bus numbers OTP pages from 2 but the accessor from 0, so page 31 is index 29. Reading
    // the store directly checks the data apart from the read path.
    std::vector<uint8_t> page = Dev().OtpPageGet(r.dwPage - Geo::kOtpFirstPage);
    EXPECT_TRUE(std::equal(r.vData.begin(), r.vData.end(), page.begin() + r.dwColumn)) << r.dwPage;
    EXPECT_EQ(Dev().OtpProgramCountGet(r.dwPage - Geo::kOtpFirstPage), 1u);
  }
  // OTP programming only clears bits too.
  ASSERT_EQ(OtpProgram(2, 0, {0xF0}), kReady);
  // The second program is ANDed with the first: 0x12 and 0xF0 leave 0x10.
  EXPECT_EQ(OtpRead(2, 0, 1)[0], 0x10);
  Exit();
  EXPECT_FALSE(Dev().OtpModeGet());
  EXPECT_EQ(ReadPage(0, 2, 0, 1)[0], 0x0A) << "the array page is untouched";
  EXPECT_EQ(ReadPage(0, 31, 2108, 1)[0], 0xFF);
  // One, from the program made before Enter: OTP programs must not add to the count of the array
  // page at the same address.
  EXPECT_EQ(Dev().ProgramCountGet(0, 2), 1u);
}

TEST_P(NandOtpTest, LockMakesLaterOtpProgramsFail) {
  Build();
  Enter();
  ASSERT_EQ(OtpProgram(5, 0, {0x55}), kReady);
  ASSERT_FALSE(Dev().OtpLockedGet());
  // The lock passes with the lock check's status (bits 0, 1, 5, 6), then
  // every OTP program fails and changes nothing.
  EXPECT_EQ(Lock(), kReady);
  EXPECT_TRUE(Dev().OtpLockedGet());
  EXPECT_EQ(Dev().ProgramCountGet(0, 1), 0u) << "the lock programs no array page";
  EXPECT_EQ(OtpProgram(5, 0, {0x00}), kFailed);
  EXPECT_EQ(OtpProgram(6, 0, {0x00}), kFailed);
  // The lock stops programs but not reads, and the data written before it is kept.
  EXPECT_EQ(OtpRead(5, 0, 1)[0], 0x55);
  EXPECT_EQ(OtpRead(6, 0, 1)[0], 0xFF);
  EXPECT_EQ(Lock(), kFailed) << "locking a locked area fails like any OTP program";
  Exit();
  // The lock survives power-off; the array is still programmable.
  Dev().PowerOff();
  Dev().PowerOn();
  // Resets the device and waits after power-on before any other command is sent.
  Cmd(0xFF);
  WaitReady();
  EXPECT_TRUE(Dev().OtpLockedGet());
  // Entered again because power-off clears the features, though not the lock.
  Enter();
  EXPECT_EQ(OtpProgram(7, 0, {0x00}), kFailed);
  Exit();
  // Same page number as the refused program above, but after Exit it addresses the array.
  EXPECT_EQ(ProgramPage(0, 7, 0, {0x00}), kReady);
}

// Runs each test of the suite once per command set, and the lambda ends the test name with OtpMode
// or OtpCommands. Those names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(CommandSets, NandOtpTest,
                         ::testing::Values(OtpCommands{"OtpMode", true}, OtpCommands{"OtpCommands", false}),
                         [](const ::testing::TestParamInfo<OtpCommands>& i) { return std::string(i.param.pName); });

class NandOtpModeTest : public NandDeviceFixture {};

TEST_F(NandOtpModeTest, FeaturesSwitchTheModeAndReadBack) {
  Build();
  // The rows run on one device, so each setting must replace the one before. Only the first byte
  // decides, and it must be exactly 1: 01 02 03 04 turns the mode on, while 03 turns it off
  // although its lowest bit is set. All four bytes still read back as written.
  struct Row {
    std::vector<uint8_t> vSet;
    bool bOtpMode;
  } rows[] = {{{0x01, 0x00, 0x00, 0x00}, true},
              {{0x00, 0x00, 0x00, 0x00}, false},
              {{0x01, 0x02, 0x03, 0x04}, true},
              {{0x03, 0x00, 0x00, 0x00}, false}};
  for (const Row& r : rows) {
    FeaturesSet(0x90, r.vSet);
    EXPECT_EQ(Dev().OtpModeGet(), r.bOtpMode);
    EXPECT_EQ(Status(), kReady) << "set features takes no busy time";
    // A reset keeps the features; only power-off clears them.
    Cmd(0xFF);
    WaitReady();
    EXPECT_EQ(Dev().OtpModeGet(), r.bOtpMode);
    Cmd(0xEE);
    Addr(0x90);
    std::vector<uint8_t> got;
    for (int i = 0; i < 4; ++i) got.push_back(Read());
    EXPECT_EQ(got, r.vSet);
  }
}

TEST_F(NandOtpModeTest, LockThroughOtpModeNeedsTheZeroByte) {
  // The first byte of page 1 decides: zero locks, even with more data after it, while another
  // value or no data fails and leaves the area open.
  struct Row {
    const char* pName;
    std::vector<uint8_t> vData;
    uint8_t ucStatus;
    bool bLocked;
  } rows[] = {{"ZeroByte", {0x00}, kReady, true},
              {"OtherByte", {0x01}, kFailed, false},
              {"NoData", {}, kFailed, false},
              {"ZeroThenMore", {0x00, 0x12}, kReady, true}};
  for (const Row& r : rows) {
    // A new device for each row, since a lock set by an earlier row would make the later ones
    // fail.
    Build();
    FeaturesSet(0x90, {0x01, 0x00, 0x00, 0x00});
    EXPECT_EQ(ProgramPage(0, 1, 0, r.vData), r.ucStatus) << r.pName;
    EXPECT_EQ(Dev().OtpLockedGet(), r.bLocked) << r.pName;
    // Confirms the lock by its effect and not just by the flag: a program of another OTP page
    // fails only after a lock.
    EXPECT_EQ(ProgramPage(0, 3, 0, {0x00}), r.bLocked ? kFailed : kReady) << r.pName;
  }
}

TEST_F(NandOtpModeTest, AccessOutsideTheOtpPagesIsRefused) {
  // Pages 0 and 32 lie just outside what can be reached, and page 1 serves the lock only, so
  // reading it is refused too. Blocks other than 0 hold no OTP pages.
  struct Row {
    const char* pName;
    bool bMode;
    uint8_t ucCmd;
    uint32_t dwBlock, dwPage;
  } rows[] = {
      {"ModeReadPage0", true, 0x00, 0, 0},    {"ModeReadPage1", true, 0x00, 0, 1},
      {"ModeReadPage32", true, 0x00, 0, 32},  {"ModeProgramBlock1", true, 0x80, 1, 2},
      {"OtpReadPage1", false, 0xAF, 0, 1},    {"OtpProgramPage32", false, 0xA0, 0, 32},
      {"OtpProgramBlock3", false, 0xA0, 3, 5}, {"OtpLockPage2", false, 0xA5, 0, 2},
  };
  for (const Row& r : rows) {
    Build();
    if (r.bMode) FeaturesSet(0x90, {0x01, 0x00, 0x00, 0x00});
    // Announces the violation before the commands that cause it. Verify at the end of each pass
    // makes every row account for its own.
    m_guard.Expect(VKind::kProtocol);
    Cmd(r.ucCmd);
    Addr5(0, RowOf(r.dwBlock, r.dwPage));
    if (r.ucCmd != 0x00 && r.ucCmd != 0xAF) Data(0x00);
    Cmd(r.ucCmd == 0x00 || r.ucCmd == 0xAF ? 0x30 : 0x10);
    // Read at once, without waiting: had an operation started, the device would still be busy
    // here.
    EXPECT_EQ(Status(), kReady) << r.pName << ": nothing started";
    EXPECT_FALSE(Dev().OtpLockedGet()) << r.pName;
    EXPECT_EQ(Dev().AllocatedPagesGet(), 0u) << r.pName;
    m_guard.Verify();
  }
}

TEST_F(NandOtpModeTest, EraseIsRefusedInOtpMode) {
  Build();
  ASSERT_EQ(ProgramPage(0, 2, 0, {0x00}), kReady);
  FeaturesSet(0x90, {0x01, 0x00, 0x00, 0x00});
  m_guard.Expect(VKind::kProtocol);
  // The refused erase reports ready without the fail bit, so the status alone does not reveal it.
  // The unchanged erase count and data do.
  EXPECT_EQ(EraseBlock(0), kReady);
  EXPECT_EQ(Dev().EraseCountGet(0), 0u);
  EXPECT_EQ(Dev().PageGet(0, 2)[0], 0x00);
}

}  // namespace
