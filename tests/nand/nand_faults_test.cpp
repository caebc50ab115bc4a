// Every fault knob, built from its name and fields as the job runner does,
// doing what it says on the bus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/nand/NandDeviceFixture.h"

namespace {

using simnand::NandConfig;
using simnand::NandDevice;
using simnand::NandFaults;
using Geo = simnand::NandGeometry;
using Fields = NandFaults::Fields;

// ---- building faults from fields --------------------------------------------

TEST(NandFaultFieldsTest, BuildsEachKindFromItsFields) {
  // Each row pairs a kind name and its text fields with the complete Fault they must parse to, so
  // a field the row leaves out must come back with its default.
  struct Row {
    const char* pKind;
    Fields fields;
    NandFaults::Fault want;
  };
  // Starts from a default-constructed Fault and sets only the kind. The rows with an empty field
  // list compare against this directly, which pins the parser's defaults to those of the struct.
  auto F = [](NandFaults::Kind k) {
    NandFaults::Fault f;
    f.eKind = k;
    return f;
  };
  NandFaults::Fault pf = F(NandFaults::Kind::kProgramFail);
  // "once" has no member of its own: it is stored as a count of 1. With "after" 3 the first three
  // matching programs pass and the fourth one fails.
  pf.lBlock = 12, pf.lPage = 63, pf.dwAfter = 3, pf.dwCount = 1;
  NandFaults::Fault ef = F(NandFaults::Kind::kEraseFail);
  // 0xFFF is 4095, the highest block number accepted, since 4096 is refused in the next test. The
  // row also shows that hexadecimal text is parsed and that "sticky" leaves the count at its
  // default.
  ef.lBlock = 0xFFF;
  NandFaults::Fault sb = F(NandFaults::Kind::kStuckBusy);
  // Durations are given in microseconds but kept in nanoseconds: 1500 us becomes 1500000.
  sb.eOperation = NandFaults::Operation::kErase, sb.qwDurationNs = 1500000;
  NandFaults::Fault sf = F(NandFaults::Kind::kStuckBusy);
  sf.eOperation = NandFaults::Operation::kReset, sf.bForever = true, sf.dwCount = 1;
  NandFaults::Fault wi = F(NandFaults::Kind::kWrongId);
  // "after" and "count" combine: two ID reads pass, the next five are wrong, and later ones are
  // right again.
  wi.dwByte = 1, wi.ucValue = 0xDA, wi.dwAfter = 2, wi.dwCount = 5;
  NandFaults::Fault bt = F(NandFaults::Kind::kBitFlip);
  // Byte 2111 is the last one accepted in a page. Mask 0x81 picks bits 0 and 7, so one fault can
  // flip several bits of a byte.
  bt.lBlock = 4, bt.lPage = 2, bt.dwByte = 2111, bt.ucMask = 0x81, bt.dwPercent = 30;
  NandFaults::Fault bs = F(NandFaults::Kind::kBitFlip);
  // A stored flip gets a count of 1 without being given one. Applied to the array a second time,
  // the same mask would put the old value back.
  bs.lBlock = 0, bs.lPage = 0, bs.dwByte = 0, bs.ucMask = 1, bs.bStored = true, bs.dwCount = 1;
  NandFaults::Fault sk = F(NandFaults::Kind::kStuckBit);
  sk.lBlock = 9, sk.lPage = 8, sk.dwByte = 2048, sk.ucBit = 7, sk.ucValue = 1;
  const Row rows[] = {
      {"program_fail", {{"block", "12"}, {"page", "63"}, {"after", "3"}, {"mode", "once"}}, pf},
      {"program_fail", {}, F(NandFaults::Kind::kProgramFail)},
      {"erase_fail", {{"block", "0xfff"}, {"mode", "sticky"}}, ef},
      {"stuck_busy", {{"operation", "erase"}, {"duration_us", "1500"}}, sb},
      {"stuck_busy", {{"operation", "reset"}, {"forever", "true"}, {"mode", "once"}}, sf},
      {"wrong_id", {{"byte", "1"}, {"value", "0xDA"}, {"after", "2"}, {"count", "5"}}, wi},
      {"bit_flip", {{"block", "4"}, {"page", "2"}, {"byte", "2111"}, {"mask", "0x81"}, {"percent", "30"}}, bt},
      {"bit_flip", {{"block", "0"}, {"page", "0"}, {"byte", "0"}, {"mask", "1"}, {"mode", "stored"}}, bs},
      {"stuck_bit", {{"block", "9"}, {"page", "8"}, {"byte", "2048"}, {"bit", "7"}, {"value", "1"}}, sk},
      {"otp_locked", {}, F(NandFaults::Kind::kOtpLocked)},
  };
  for (const Row& r : rows) {
    // A fresh Fault for every row, so no value set by an earlier row can hide a field the parser
    // failed to set.
    NandFaults::Fault got;
    std::string error;
    // Stops the whole test on a refused row, because comparing the members of a Fault that was not
    // built would only add noise.
    ASSERT_TRUE(NandFaults::FaultFromFields(r.pKind, r.fields, got, error)) << r.pKind << ": " << error;
    const NandFaults::Fault& w = r.want;
    EXPECT_EQ(got.eKind, w.eKind) << r.pKind;
    EXPECT_EQ(got.lBlock, w.lBlock) << r.pKind;
    EXPECT_EQ(got.lPage, w.lPage) << r.pKind;
    EXPECT_EQ(got.dwAfter, w.dwAfter) << r.pKind;
    EXPECT_EQ(got.dwCount, w.dwCount) << r.pKind;
    EXPECT_EQ(got.eOperation, w.eOperation) << r.pKind;
    EXPECT_EQ(got.qwDurationNs, w.qwDurationNs) << r.pKind;
    EXPECT_EQ(got.bForever, w.bForever) << r.pKind;
    EXPECT_EQ(got.dwByte, w.dwByte) << r.pKind;
    EXPECT_EQ(got.ucValue, w.ucValue) << r.pKind;
    EXPECT_EQ(got.ucMask, w.ucMask) << r.pKind;
    EXPECT_EQ(got.ucBit, w.ucBit) << r.pKind;
    EXPECT_EQ(got.bStored, w.bStored) << r.pKind;
    EXPECT_EQ(got.dwPercent, w.dwPercent) << r.pKind;
    // Closes the loop: the kind that came out must map back to the name that went in.
    EXPECT_EQ(std::string(NandFaults::KindName(got.eKind)), r.pKind);
  }
}

TEST(NandFaultFieldsTest, RefusesBadNamesFieldsAndValues) {
  // Valid fields surround the bad one where the kind needs them, so the message checked is about
  // the fault in that row and not about some other missing field. Several limits are tested one
  // past the end, such as block 4096, byte 2112, bit 8 and value 256.
  struct Row {
    const char* pKind;
    Fields fields;
    const char* pError;  // part of the reason
  } rows[] = {
      {"program_failure", {}, "unknown fault kind \"program_failure\""},
      {"program_fail", {{"blok", "1"}}, "unknown field \"blok\""},
      {"program_fail", {{"block", "4096"}}, "from 0 to 4095"},
      {"program_fail", {{"page", "-1"}}, "field \"page\""},
      {"program_fail", {{"page", "1x"}}, "not \"1x\""},
      {"program_fail", {{"block", ""}}, "field \"block\""},
      {"erase_fail", {{"page", "3"}}, "unknown field \"page\""},
      {"erase_fail", {{"mode", "twice"}}, "\"sticky\", \"once\""},
      {"stuck_busy", {{"operation", "read"}}, "needs \"duration_us\" or \"forever\""},
      {"stuck_busy", {{"duration_us", "5"}, {"forever", "true"}}, "not both"},
      {"stuck_busy", {{"operation", "write"}, {"forever", "true"}}, "field \"operation\""},
      {"stuck_busy", {{"forever", "yes"}}, "\"false\", \"true\""},
      {"wrong_id", {{"value", "1"}}, "missing field \"byte\""},
      {"wrong_id", {{"byte", "0"}, {"value", "256"}}, "from 0 to 255"},
      {"bit_flip", {{"block", "1"}, {"page", "1"}, {"byte", "2112"}, {"mask", "1"}}, "from 0 to 2111"},
      {"bit_flip", {{"block", "1"}, {"page", "1"}, {"byte", "0"}, {"mask", "0"}}, "mask flips no bit"},
      {"bit_flip", {{"block", "1"}, {"page", "1"}, {"byte", "0"}}, "missing field \"mask\""},
      {"bit_flip", {{"block", "1"}, {"page", "1"}, {"byte", "0"}, {"mask", "1"}, {"mode", "stored"}, {"count", "2"}},
       "transient flips only"},
      {"bit_flip", {{"block", "1"}, {"page", "1"}, {"byte", "0"}, {"mask", "1"}, {"percent", "0"}}, "percent"},
      {"stuck_bit", {{"block", "1"}, {"page", "1"}, {"byte", "0"}, {"bit", "8"}, {"value", "1"}}, "from 0 to 7"},
      {"stuck_bit", {{"block", "1"}, {"page", "1"}, {"byte", "0"}, {"bit", "0"}, {"value", "2"}}, "from 0 to 1"},
      {"otp_locked", {{"block", "0"}}, "unknown field \"block\""},
  };
  for (const Row& r : rows) {
    // A new, empty list per row, so the zero count checked below shows that the refused fault left
    // nothing behind.
    NandFaults faults(1);
    std::string error;
    EXPECT_FALSE(faults.AddFromFields(r.pKind, r.fields, error)) << r.pKind;
    // Only a fragment of the message is matched, which leaves the rest of the wording free to
    // change.
    EXPECT_NE(error.find(r.pError), std::string::npos) << r.pKind << ": \"" << error << "\" lacks \"" << r.pError
                                                       << "\"";
    EXPECT_EQ(faults.CountGet(), 0u);
  }
}

// ---- faults on the bus --------------------------------------------------------

class NandFaultTest : public NandDeviceFixture {
 public:
  // Call it after Build, as it adds the fault to the device the fixture holds at that moment. The
  // ASSERT returns from this helper only; the calling test is marked failed but carries on.
  void Inject(const char* kind, const Fields& fields) {
    std::string error;
    ASSERT_TRUE(Dev().FaultsGet().AddFromFields(kind, fields, error)) << error;
  }
  // Sends the ID command afresh on each call, so one call counts as one ID read for the "after"
  // and "count" of a wrong_id fault, however many bytes are taken.
  std::vector<uint8_t> ReadId(uint32_t n) {
    Cmd(0x90);
    Addr(0x00);
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < n; ++i) out.push_back(Read());
    return out;
  }
};

TEST_F(NandFaultTest, ProgramFailFailsTheMatchingProgramsAndChangesNothing) {
  // The expected status is 0xE1 for a failed program and 0xE0 for a good one. "after" counts
  // matching programs only: with page 0 and after 2, programs 0 and 2 use up the allowance and
  // program 4 fails, while those on page 1 are not counted. With no page given, after 1 lets
  // program 0 pass and fails program 1.
  struct Row {
    const char* pName;
    Fields fields;
    std::vector<uint8_t> vStatus;  // programs of block 5 pages 0, 1, 0, 1, 0 (each a fresh page byte)
  } rows[] = {
      {"AnyPageSticky", {{"block", "5"}}, {0xE1, 0xE1, 0xE1, 0xE1, 0xE1}},
      {"OtherBlock", {{"block", "6"}}, {0xE0, 0xE0, 0xE0, 0xE0, 0xE0}},
      {"PageOnce", {{"block", "5"}, {"page", "1"}, {"mode", "once"}}, {0xE0, 0xE1, 0xE0, 0xE0, 0xE0}},
      {"AfterTwoSticky", {{"page", "0"}, {"after", "2"}}, {0xE0, 0xE0, 0xE0, 0xE0, 0xE1}},
      {"AfterOneOnce", {{"after", "1"}, {"mode", "once"}}, {0xE0, 0xE1, 0xE0, 0xE0, 0xE0}},
  };
  for (const Row& r : rows) {
    // Rebuilds for each row, since the expected values assume erased pages and a fault whose
    // counters have not started.
    Build();
    Inject("program_fail", r.fields);
    for (uint32_t k = 0; k < r.vStatus.size(); ++k) {
      uint32_t page = k % 2;
      std::vector<uint8_t> before = Dev().PageGet(5, page);
      // Clears a different bit each time (0xFE, 0xFD, 0xFB, ...), so a program that took effect is
      // always visible in the byte, even on a page programmed before.
      uint8_t byte = static_cast<uint8_t>(~(1u << k));
      EXPECT_EQ(ProgramPage(5, page, 0, {byte}), r.vStatus[k]) << r.pName << " program " << k;
      // A good program ANDs the new byte into the old one, as cells can only go from 1 to 0. When
      // all pass, page 0 goes 0xFE, 0xFA, 0xEA. A failed one must leave the earlier byte as it
      // was.
      uint8_t want = r.vStatus[k] == kFailed ? before[0] : static_cast<uint8_t>(before[0] & byte);
      EXPECT_EQ(Dev().PageGet(5, page)[0], want) << r.pName << " program " << k;
    }
    // The fail bit belongs to the last operation: a read clears it.
    ReadPage(5, 0, 0, 0);
    EXPECT_EQ(Status(), kReady) << r.pName;
  }
  // The fail bit shows only once the device is ready again.
  Build();
  Inject("program_fail", {});
  // The program is sent cycle by cycle here so that the status can be sampled while the device is
  // still busy.
  Cmd(0x80);
  Addr5(0, RowOf(5, 0));
  Data(0x00);
  Cmd(0x10);
  // The failure is already decided by the injected fault, yet the status must show plain busy
  // without the fail bit until the operation ends.
  EXPECT_EQ(Status(), kBusy);
  WaitReady();
  // A plain bus read is enough, as the device is still putting out the status asked for above.
  EXPECT_EQ(Read(), kFailed);
  EXPECT_EQ(Dev().ProgramCountGet(5, 0), 1u) << "a failed program counts";
  // The failed program must not even create storage for the page, so the array still counts as
  // wholly erased.
  EXPECT_EQ(Dev().AllocatedPagesGet(), 0u);
}

TEST_F(NandFaultTest, EraseFailFailsTheMatchingErasesAndKeepsTheData) {
  // The erase order 3, 4, 3 separates a fault bound to a block from one bound to a number of
  // erases: a sticky fault on block 3 hits the first and third, and "once" on any block hits the
  // first alone. With after 1 the erase of block 4 does not count, so the second erase of block 3
  // fails.
  struct Row {
    const char* pName;
    Fields fields;
    std::vector<uint8_t> vStatus;  // erases of blocks 3, 4, 3
  } rows[] = {
      {"BlockSticky", {{"block", "3"}}, {0xE1, 0xE0, 0xE1}},
      {"AnyOnce", {{"mode", "once"}}, {0xE1, 0xE0, 0xE0}},
      {"AfterOne", {{"block", "3"}, {"after", "1"}}, {0xE0, 0xE0, 0xE1}},
  };
  const uint32_t blocks[] = {3, 4, 3};
  for (const Row& r : rows) {
    Build();
    Inject("erase_fail", r.fields);
    for (uint32_t k = 0; k < 3; ++k) {
      // Puts a zero byte in the block before each erase, so that an erase that worked (0xFF)
      // differs from one that failed (0x00). After a failed erase this writes zero over zero,
      // which changes nothing.
      ASSERT_EQ(ProgramPage(blocks[k], 9, 0, {0x00}), kReady);
      EXPECT_EQ(EraseBlock(blocks[k]), r.vStatus[k]) << r.pName << " erase " << k;
      EXPECT_EQ(Dev().PageGet(blocks[k], 9)[0], r.vStatus[k] == kFailed ? 0x00 : 0xFF) << r.pName << " erase " << k;
      // Block 3 has been erased once at k = 0 and twice at k = 2, and block 4 once at k = 1,
      // whatever the status was.
      EXPECT_EQ(Dev().EraseCountGet(blocks[k]), blocks[k] == 3 ? 1u + (k == 2) : 1u) << "failed erases count too";
    }
  }
}

TEST_F(NandFaultTest, StuckBusyHoldsTheOperationItNames) {
  // A duration is added to the normal time of the operation and does not replace it: a read of 25
  // us with 100 us extra is busy for 125 us, and an erase of 700 us with 300 us extra for 1000 us.
  // The second row gives the plain 25 us, because a fault on programs must not slow a read.
  struct Row {
    const char* pName;
    Fields fields;
    uint8_t ucCmd;     // the operation started
    uint64_t qwBusyUs; // 0: never ready
  } rows[] = {
      {"ReadLonger", {{"operation", "read"}, {"duration_us", "100"}}, 0x00, 125},
      {"ProgramNotRead", {{"operation", "program"}, {"duration_us", "100"}}, 0x00, 25},
      {"AnyErase", {{"duration_us", "300"}}, 0x60, 1000},
      {"ProgramForever", {{"operation", "program"}, {"forever", "true"}}, 0x80, 0},
      {"OtpLonger", {{"operation", "otp"}, {"duration_us", "50"}}, 0xA0, 250},
      {"ResetForever", {{"operation", "reset"}, {"forever", "true"}}, 0xFF, 0},
  };
  for (const Row& r : rows) {
    Build();
    Inject("stuck_busy", r.fields);
    uint64_t t0 = vclock::NowNs();
    // The operations differ in their cycles: an erase takes three row address cycles and a
    // confirm, a reset is a single command, and the rest take five address cycles, with data for
    // programs only.
    switch (r.ucCmd) {
      case 0x60:
        Cmd(0x60);
        Addr3(RowOf(2, 0));
        Cmd(0xD0);
        break;
      case 0xFF: Cmd(0xFF); break;
      default:
        Cmd(r.ucCmd);
        // The OTP program goes to block 0 page 2, the first OTP page. The array operations use
        // block 2.
        Addr5(0, RowOf(r.ucCmd == 0xA0 ? 0 : 2, 2));
        if (r.ucCmd != 0x00) Data(0x00);
        Cmd(r.ucCmd == 0x00 ? 0x30 : 0x10);
        break;
    }
    if (r.qwBusyUs) {
      // Stops one nanosecond short of the end, so the two checks pin the busy time exactly: at
      // 124999 ns the 125 us read is still busy, and at 125000 ns it is ready.
      vclock::AdvanceNs(r.qwBusyUs * 1000 - 1);
      EXPECT_EQ(Status(), kBusy) << r.pName;
      vclock::AdvanceNs(1);
      EXPECT_EQ(Read(), kReady) << r.pName << " after " << (vclock::NowNs() - t0) << " ns";
      continue;
    }
    // For ever: a reset does not help, power-off does.
    WaitUs(1000000);
    EXPECT_EQ(Status(), kBusy) << r.pName;
    // In the reset row this second reset meets the same sticky fault.
    Cmd(0xFF);
    WaitUs(10000);
    EXPECT_FALSE(Dev().ReadyGet()) << r.pName;
    Dev().PowerOff();
    Dev().PowerOn();
    EXPECT_TRUE(Dev().ReadyGet()) << r.pName;
  }
}

// The first erase is held by the fault and the second is not, with the same reset 10 us into both,
// so the difference in time comes from the fault alone.
TEST_F(NandFaultTest, StuckBusyForAWhileOutlastsAReset) {
  Build();
  Inject("stuck_busy", {{"operation", "erase"}, {"duration_us", "5000"}, {"mode", "once"}});
  uint64_t took = 0;
  Cmd(0x60);
  Addr3(RowOf(3, 0));
  Cmd(0xD0);
  uint64_t t0 = vclock::NowNs();
  WaitUs(10);
  Cmd(0xFF);
  WaitReady();
  took = vclock::NowNs() - t0;
  // 700 us of plain erase plus 5000 us from the fault, counted from the confirm command. The reset
  // at 10 us takes nothing off.
  EXPECT_EQ(took, 5700000u);
  // Once: the next erase takes its plain time, and a reset cuts it short.
  Cmd(0x60);
  Addr3(RowOf(3, 0));
  Cmd(0xD0);
  t0 = vclock::NowNs();
  WaitUs(10);
  Cmd(0xFF);
  WaitReady();
  // 10 us of waiting plus 5 us for the reset to finish, far below the 700 us of a full erase.
  EXPECT_EQ(vclock::NowNs() - t0, 15000u);
}

TEST_F(NandFaultTest, WrongIdChangesTheBytesOfTheReadsItNames) {
  // Each fault replaces one byte position in the reads that "after" and "count" select. With after
  // 2 and count 1 only the third read shows 0xDA. In the last row the reads take five bytes and so
  // do not reach position 6, and the answer looks normal.
  struct Row {
    const char* pName;
    Fields fields;
    std::vector<std::vector<uint8_t>> vReads;  // four ID reads of five bytes
  } rows[] = {
      {"EveryReadFirstByte",
       {{"byte", "0"}, {"value", "0x98"}},
       {{0x98, 0xAC, 0, 0, 0}, {0x98, 0xAC, 0, 0, 0}, {0x98, 0xAC, 0, 0, 0}, {0x98, 0xAC, 0, 0, 0}}},
      {"ThirdReadOnly",
       {{"byte", "1"}, {"value", "0xDA"}, {"after", "2"}, {"count", "1"}},
       {{0x2C, 0xAC, 0, 0, 0}, {0x2C, 0xAC, 0, 0, 0}, {0x2C, 0xDA, 0, 0, 0}, {0x2C, 0xAC, 0, 0, 0}}},
      {"ExtraByte",
       {{"byte", "4"}, {"value", "0x77"}, {"count", "2"}},
       {{0x2C, 0xAC, 0, 0, 0x77}, {0x2C, 0xAC, 0, 0, 0x77}, {0x2C, 0xAC, 0, 0, 0}, {0x2C, 0xAC, 0, 0, 0}}},
      {"PastTheEnd",
       {{"byte", "6"}, {"value", "0x66"}, {"count", "1"}},
       {{0x2C, 0xAC, 0, 0, 0}, {0x2C, 0xAC, 0, 0, 0}, {0x2C, 0xAC, 0, 0, 0}, {0x2C, 0xAC, 0, 0, 0}}},
  };
  for (const Row& r : rows) {
    Build();
    Inject("wrong_id", r.fields);
    for (size_t k = 0; k < r.vReads.size(); ++k) EXPECT_EQ(ReadId(5), r.vReads[k]) << r.pName << " read " << k;
  }
  // A position past the configured bytes lengthens the answer of that read.
  Build();
  Inject("wrong_id", {{"byte", "6"}, {"value", "0x66"}});
  // The wrong byte at position 6 makes the answer seven bytes long with zeros filling the gap, and
  // the eighth read wraps round to the first byte, 0x2C.
  EXPECT_EQ(ReadId(8), (std::vector<uint8_t>{0x2C, 0xAC, 0, 0, 0, 0, 0x66, 0x2C}));
}

TEST_F(NandFaultTest, BitFlipsAreTransientOrStored) {
  // The mask is XORed in: 0xB5 with 0x11 reads 0xA4. A transient flip shows in the read only and
  // the array keeps 0xB5. A stored one with mask 0x80 changes the array to 0x35 at the second
  // read, and the later reads return that without flipping it back.
  struct Row {
    const char* pName;
    Fields fields;
    std::vector<uint8_t> vReads;  // byte 100 of block 6 page 7 at four reads
    uint8_t ucStoredAfter;        // the array's byte after them
  } rows[] = {
      {"TransientEveryRead", {{"mask", "0x11"}}, {0xA4, 0xA4, 0xA4, 0xA4}, 0xB5},
      {"TransientSecondReadOnce", {{"mask", "0x01"}, {"after", "1"}, {"count", "1"}}, {0xB5, 0xB4, 0xB5, 0xB5}, 0xB5},
      {"StoredAtTheSecondRead", {{"mask", "0x80"}, {"mode", "stored"}, {"after", "1"}}, {0xB5, 0x35, 0x35, 0x35}, 0x35},
  };
  for (const Row& r : rows) {
    Build();
    ASSERT_EQ(ProgramPage(6, 7, 100, {0xB5}), kReady);
    // The rows hold only what differs, and the address shared by all of them is added to a copy.
    Fields f = r.fields;
    f["block"] = "6";
    f["page"] = "7";
    f["byte"] = "100";
    Inject("bit_flip", f);
    // Reads from column 99 and looks at the second byte, so the flip must follow the column in the
    // page and not the position in the transfer.
    for (size_t k = 0; k < r.vReads.size(); ++k) EXPECT_EQ(ReadPage(6, 7, 99, 3)[1], r.vReads[k]) << r.pName << k;
    EXPECT_EQ(ReadPage(6, 6, 100, 1)[0], 0xFF) << r.pName << ": other pages are clean";
    EXPECT_EQ(Dev().PageGet(6, 7)[100], r.ucStoredAfter) << r.pName;
  }
  // A stored flip stays until the erase.
  ASSERT_EQ(EraseBlock(6), kReady);
  // This still uses the device of the last row, the stored flip. The erase sets the byte to 0xFF,
  // and the flip, already used up, does not come back.
  EXPECT_EQ(ReadPage(6, 7, 100, 1)[0], 0xFF);
}

TEST_F(NandFaultTest, PartialBitFlipsFollowTheSeed) {
  // Builds a new device for the seed and records 64 reads of one erased byte: '1' where bit 0 was
  // flipped (0xFE), '0' where it read 0xFF. Rebuilding matters, as it restarts the random sequence
  // from the seed.
  auto pattern = [this](uint64_t seed) {
    NandConfig cfg;
    cfg.qwSeed = seed;
    Build(cfg);
    Inject("bit_flip", {{"block", "1"}, {"page", "1"}, {"byte", "0"}, {"mask", "0x01"}, {"percent", "50"}});
    std::string out;
    for (int k = 0; k < 64; ++k) out += ReadPage(1, 1, 0, 1)[0] == 0xFE ? '1' : '0';
    return out;
  };
  std::string a = pattern(11), b = pattern(11), c = pattern(12);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  size_t ones = static_cast<size_t>(std::count(a.begin(), a.end(), '1'));
  // At 50 percent about 32 of the 64 reads should flip. The limits are wide, and as the seed is
  // fixed the result is the same on each run.
  EXPECT_GT(ones, 16u) << a;
  EXPECT_LT(ones, 48u) << a;
}

TEST_F(NandFaultTest, StuckBitReadsItsLevelWhateverIsStored) {
  // The level is forced on the way out: bit 7 stuck at 1 turns a stored 0x00 into 0x80, and bit 3
  // stuck at 1 turns 0xF7 into 0xFF. The last row is the case where the stored bit already has the
  // stuck level, so nothing changes.
  struct Row {
    uint8_t ucBit, ucValue;
    uint8_t ucProgrammed;
    uint8_t ucRead;
  } rows[] = {{0, 0, 0xFF, 0xFE}, {7, 1, 0x00, 0x80}, {3, 1, 0xF7, 0xFF}, {3, 0, 0xF7, 0xF7}};
  for (const Row& r : rows) {
    Build();
    Inject("stuck_bit", {{"block", "2"}, {"page", "3"}, {"byte", "2048"}, {"bit", std::to_string(r.ucBit)},
                         {"value", std::to_string(r.ucValue)}});
    // 0xFF is what an erased page holds, so that row skips the program and covers a page that was
    // not written.
    if (r.ucProgrammed != 0xFF) {
      ASSERT_EQ(ProgramPage(2, 3, 2048, {r.ucProgrammed}), kReady);
    }
    // Reads the neighbours too, to show that only byte 2048 is affected.
    EXPECT_EQ(ReadPage(2, 3, 2047, 3), (std::vector<uint8_t>{0xFF, r.ucRead, 0xFF})) << int(r.ucBit);
    EXPECT_EQ(Dev().PageGet(2, 3)[2048], r.ucProgrammed) << "the array keeps what was written";
    ASSERT_EQ(EraseBlock(2), kReady);
    // The fault outlives the erase: over an erased 0xFF, stuck at 1 cannot be seen, while bit 3
    // stuck at 0 reads 0xF7.
    EXPECT_EQ(ReadPage(2, 3, 2048, 1)[0], r.ucValue ? 0xFF : static_cast<uint8_t>(~(1u << r.ucBit)));
  }
}

TEST_F(NandFaultTest, OtpLockedFromTheStart) {
  Build();
  Inject("otp_locked", {});
  EXPECT_TRUE(Dev().OtpLockedGet());
  // The last argument selects the OTP program command. Page 4 on the bus is OTP page 2 in the
  // accessor below, which counts from the first OTP page.
  EXPECT_EQ(ProgramPage(0, 4, 0, {0x00}, 0xA0), kFailed);
  EXPECT_EQ(Dev().OtpPageGet(2)[0], 0xFF);
  EXPECT_EQ(ProgramPage(0, 4, 0, {0x00}), kReady) << "the array is not affected";
}

}  // namespace
