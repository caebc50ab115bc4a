// StdNand's socket control, block addressing and failure reports, against
// four simulated devices: what each device sees, what the host is told.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "algorithm/NANDHardwareAPI.h"
#include "platform/cpu.h"
#include "tests/algorithm/KnobScheme.h"
#include "tests/support/NandViolationGuard.h"
#include "tests/support/StdNandWorld.h"

namespace {

using AT = AlgorithmTypes;
using simnand::NandCycle;

constexpr uint8_t kCmdProgram = 0x80;
constexpr uint8_t kCmdReset = 0xFF;
constexpr uint32_t kPolls = 1000;

// A world that has run Initialize, with the devices powered and reset.
// Every protocol violation a device sees fails the test unless expected.
class Powered {
 public:
  // Runs everything a test needs before its first bus cycle. A constructor cannot hold gtest's
  // ASSERT macros, so a failed step is recorded by EXPECT and construction goes on. The optional
  // tables function and die list let a test describe a different device, as the two-die test does.
  explicit Powered(const StdNandWorld::Config& config = StdNandWorld::DefaultConfig(),
                   const StdNandWorld::TablesFn& tables = nullptr, NandDieInfo* dies = nullptr)
      : m_w(config, tables, dies) {
    // The guard watches the devices before Initialize, so violations during start-up count too.
    for (int s = 0; s < 4; ++s)
      if (m_w.World().Device(s)) m_guard.Watch(*m_w.World().Device(s));
    EXPECT_TRUE(m_w.Initialize()) << (m_w.Host().LastError() ? m_w.Host().LastError()->what() : "");
    sim::SimHost& host = m_w.Host();
    // Order matters here: the supplies come up, CE# goes low so the devices are selected, and then
    // the reset is sent and waited for.
    host.Supply1Set(180, 0);
    host.Supply3Set(175, 1);
    Api().PinSet(Alg().m_pinCE, PIN_LOW);
    Api().CmdWrite(kCmdReset);
    EXPECT_EQ(Alg().BusyWait(10000, AT::READ, 0, true), 0);
    // Drops the host calls made during start-up, so a test that compares the whole call list finds
    // just its own. Tracing starts last for the same reason: the first Seen does not show the
    // reset above.
    host.RecordsClear();
    for (int s = 0; s < 4; ++s)
      if (m_w.World().Device(s)) m_w.World().Device(s)->TraceEnable(100000);
  }

  StdNandWorld& W() { return m_w; }
  NandViolationGuard& Guard() { return m_guard; }
  StdNandProbe& Alg() { return m_w.Alg(); }
  NANDHardwareAPI& Api() { return *m_w.Alg().m_nand_api_p; }
  sim::SimHost& Host() { return m_w.Host(); }
  // Dereferences the pointer without a check, so s must be a socket that has a device.
  simnand::NandDevice& Device(int s) { return *m_w.World().Device(s); }

  // What socket s saw since the last call: C = command, A = address, D =
  // data written, R = reads (a run of them counts once), E0/E1 = CE# low or
  // high; only cycles the device accepted.
  std::string Seen(int s) {
    std::ostringstream os;
    // Set after a read has been put in the text, so the reads that follow it are folded into one
    // R. Any other listed cycle, a CE# edge included, ends the run.
    bool lastRead = false;
    for (const NandCycle& c : Device(s).TraceGet()) {
      std::string item;
      switch (c.eKind) {
        case NandCycle::Kind::kWrite: {
          // A skipped cycle leaves lastRead as it was, so a refused write between two reads does
          // not split them into two R items.
          if (!c.bAccepted) continue;
          // Two hex digits and the terminator need three of the four bytes.
          char hex[4];
          std::snprintf(hex, sizeof hex, "%02X", c.ucData);
          // CLE is looked at before ALE, and a byte with neither counts as data. Program command
          // 0x80 with a zero address byte after it reads "C80 A00".
          item = std::string(c.bCle ? "C" : c.bAle ? "A" : "D") + hex;
          break;
        }
        case NandCycle::Kind::kRead:
          if (lastRead) continue;
          item = "R";
          break;
        case NandCycle::Kind::kCeHigh:
          item = "E1";
          break;
        case NandCycle::Kind::kCeLow:
          item = "E0";
          break;
        default:
          continue;
      }
      lastRead = c.eKind == NandCycle::Kind::kRead;
      // The stream position is 0 until the first item is written, so the text has no leading space
      // and compares exactly.
      if (os.tellp() > 0) os << ' ';
      os << item;
    }
    Device(s).TraceEnable(100000);  // start afresh
    return os.str();
  }
  // Abandons a command the test left open.
  void Reset() {
    // Needs CE# low, as the constructor leaves it. The result of the wait is ignored, since this
    // is clean-up and not a check.
    Api().CmdWrite(kCmdReset);
    Alg().BusyWait(10000, AT::READ, 0, false);
    // Seen is called for its side effect: it restarts the trace, so neither the abandoned command
    // nor the reset shows up in the next comparison.
    for (int s = 0; s < 4; ++s)
      if (m_w.World().Device(s)) Seen(s);
  }
  // Listed by host socket 1 to 4, which runs against the algorithm's index: index s is host socket
  // 4 - s. The first entry is therefore index 3 and the last is index 0. Masks such as 0x05 count
  // the other way, with bit 0 for index 0.
  std::vector<uint32_t> HostStates() {
    std::vector<uint32_t> v;
    for (uint16_t n = 1; n <= 4; ++n) v.push_back(Host().SocketStateGet(n));
    return v;
  }

 private:
  // Declared before the guard, so it is destroyed after it and the watched devices outlive the
  // guard.
  StdNandWorld m_w;
  NandViolationGuard m_guard;
};

const std::vector<uint32_t> kAllActive = {SKT_ACTIVE, SKT_ACTIVE, SKT_ACTIVE, SKT_ACTIVE};

// --- Address cycles -----------------------------------------------------------

TEST(StdNandAddress, EveryStyleSendsItsCyclesAndSkipsTheColumnOnRequest) {
  struct Row {
    uint32_t style;
    const char* full;     // die block 0x123, page 5: row 0x48C5
    const char* noColumn;
  };
  // The row is 0x123 * 64 + 5 = 0x48C5, sent low byte first as C5, 48 and, where the style has a
  // third row cycle, 00. Styles 0 and 1 have one column cycle, the others two. Skipping the column
  // drops just those cycles.
  const Row rows[] = {
      {0, "C80 A00 AC5 A48", "C80 AC5 A48"},
      {1, "C80 A00 AC5 A48 A00", "C80 AC5 A48 A00"},
      {2, "C80 A00 A00 AC5 A48", "C80 AC5 A48"},
      {4, "C80 A00 A00 AC5 A48", "C80 AC5 A48"},
      {3, "C80 A00 A00 AC5 A48 A00", "C80 AC5 A48 A00"},
      {5, "C80 A00 A00 AC5 A48 A00", "C80 AC5 A48 A00"},
      {6, "C80 A00 A00 AC5 A48 A00", "C80 AC5 A48 A00"},
      {7, "C80 A00 A00 AC5 A48 A00", "C80 AC5 A48 A00"},
  };
  Powered p;
  uint32_t dieBlk[4] = {0x123, 0x123, 0x123, 0x123};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.style);
    p.Alg().m_AleStyle = row.style;
    for (bool skip : {false, true}) {
      ASSERT_EQ(p.Alg().BlkAddSet(kCmdProgram, false, 0x123, dieBlk, 5, kPolls, skip), 0);
      // The leading "C70 R" is the status poll that BlkAddSet makes before it sends the command.
      for (int s = 0; s < 4; ++s) EXPECT_EQ(p.Seen(s), std::string("C70 R ") + (skip ? row.noColumn : row.full));
      // The program command is still waiting for data, so it is dropped before the next address
      // goes out.
      p.Reset();
    }
  }
}

TEST(StdNandAddress, AStyleOutsideTheTableRaisesAndSendsNothing) {
  Powered p;
  uint32_t dieBlk[4] = {1, 1, 1, 1};
  uint32_t words[5] = {7, 7, 7, 7, 7};
  // The table above ends at style 7, so 8 is the first value outside it.
  p.Alg().m_AleStyle = 8;
  HostError e = p.W().Raised([&] { p.Alg().BlkAddSet(kCmdProgram, false, 1, dieBlk, 0, kPolls, false); });
  EXPECT_EQ(e.Code(), 552u);
  EXPECT_EQ(e.Text(), "m_AleStyle invalid");
  e = p.W().Raised([&] { p.Alg().GenerateDevAddr(dieBlk, 0, words); });
  EXPECT_EQ(e.Code(), 552u);
  // Not even the "C70 R" poll is there, so the style is checked before anything reaches the bus.
  for (int s = 0; s < 4; ++s) EXPECT_EQ(p.Seen(s), "");
}

TEST(StdNandAddress, EachSocketGetsTheRowOfItsOwnPhysicalBlock) {
  Powered p;
  // The skip scheme learns that block 2 is bad on socket 1 and block 3 on
  // socket 3: logical block 3 is physical block 4 on both, 3 elsewhere.
  BadBlockMgr& scheme = *p.Alg().m_bb_mgr_p;
  ASSERT_TRUE(p.Host().Run([&] {
    scheme.NewDevicesNotify();
    // The first argument is a socket mask, bit 0 for index 0: 0x02 is socket 1 and 0x08 below is
    // socket 3.
    scheme.ReportBadBlock(0x02, 2);
    scheme.ReportBadBlock(0x08, 3);
    scheme.BadBlocksReadNotify();
  }));
  // This overload takes no die blocks. It gets them from the scheme, socket by socket, from the
  // logical block.
  ASSERT_EQ(p.Alg().BlkAddSet(kCmdProgram, false, 3, 1, kPolls, false), 0);
  // Rows: block 3 -> 0xC1, block 4 -> 0x101.
  EXPECT_EQ(p.Seen(0), "C70 R C80 A00 A00 AC1 A00 A00");
  // Block 4, page 1 is 4 * 64 + 1 = 0x101, so the row goes out as 01, 01, 00. Socket 0 has block
  // 3, 3 * 64 + 1 = 0xC1, and gets C1, 00, 00 in the same three cycles.
  EXPECT_EQ(p.Seen(1), "C70 R C80 A00 A00 A01 A01 A00");
  EXPECT_EQ(p.Seen(2), "C70 R C80 A00 A00 AC1 A00 A00");
  EXPECT_EQ(p.Seen(3), "C70 R C80 A00 A00 A01 A01 A00");
}

TEST(StdNandAddress, ResetBeforeAProgramAndConfirmAfterTheAddress) {
  Powered p;
  uint32_t dieBlk[4] = {2, 2, 2, 2};
  p.Alg().m_bResetBeforeProg = true;
  ASSERT_EQ(p.Alg().BlkAddSet(kCmdProgram, false, 2, dieBlk, 0, kPolls, false), 0);
  // The reset comes after the first ready poll, with CE# raised and lowered ahead of it, and is
  // polled in its turn before the program command. Block 2, page 0 gives row 0x80.
  EXPECT_EQ(p.Seen(0), "C70 R E1 E0 CFF C70 R C80 A00 A00 A80 A00 A00");
  p.Reset();
  p.Alg().m_bResetBeforeProg = false;
  // A read: the wait for ready after the address, then the command again.
  ASSERT_EQ(p.Alg().BlkAddSet(0x00, true, 2, dieBlk, 0, kPolls, false), 0);
  // After 70h a NAND device puts out its status, so 00h is sent once more to turn the output back
  // to page data.
  EXPECT_EQ(p.Seen(2), "C70 R C00 A00 A00 A80 A00 A00 C70 R C00");
}

TEST(StdNandAddress, SequencerAddressWordsCarryEverySocketsByte) {
  Powered p;
  // Four different blocks, so that a byte placed in the wrong socket's lane changes the word.
  uint32_t dieBlk[4] = {0x123, 0x001, 0x400, 0xFFF};
  uint32_t out[5];
  // Rows: 0x48C5, 0x0045, 0x10005, 0x3FFC5.
  p.Alg().GenerateDevAddr(dieBlk, 5, out);
  // One word per address cycle, with socket 0 in the low byte and socket 3 in the high byte. The
  // low row bytes C5, 45, 05 and C5 make 0xC50545C5. The two column words come first and are zero.
  const uint32_t style6[5] = {0, 0, 0xC50545C5u, 0xFF000048u, 0x03010000u};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(out[k], style6[k]) << k;
  p.Alg().m_AleStyle = 1;
  p.Alg().GenerateDevAddr(dieBlk, 5, out);
  // With a single column cycle the row words move up by one. The last word held 0x03010000 from
  // the call before, so the zero expected there shows that an unused word is cleared.
  const uint32_t style1[5] = {0, 0xC50545C5u, 0xFF000048u, 0x03010000u, 0};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(out[k], style1[k]) << k;
}

// --- Block translation and dies -------------------------------------------------

TEST(StdNandTranslate, LogicalPhysicalAndDieBlocks) {
  Powered p;
  BadBlockMgr& scheme = *p.Alg().m_bb_mgr_p;
  ASSERT_TRUE(p.Host().Run([&] {
    scheme.NewDevicesNotify();
    scheme.ReportBadBlock(0x01, 0);
    scheme.BadBlocksReadNotify();
  }));
  // Taken from the scheme's own count, so the block stays past its range if the device table
  // changes.
  const uint32_t beyond = scheme.NumBlocksProgGet() + 4;
  struct Row {
    const char* label;
    uint32_t logical;
    bool givePhys;
    uint32_t phys[4];  // given
    uint32_t die[4];   // expected die blocks (and physical blocks when given)
  };
  // Logical block 0xFFFFFFFF means that the physical array is input and is used as it stands. For
  // a block inside the scheme the array is output: block 0 is bad on socket 0, so 0 becomes 1
  // there and stays 0 elsewhere. Past the scheme, a given array is input again, and without one
  // the logical block itself is used.
  const Row rows[] = {
      {"physical blocks known", 0xFFFFFFFFu, true, {10, 12, 14, 16}, {10, 12, 14, 16}},
      {"through the scheme", 0, true, {0, 0, 0, 0}, {1, 0, 0, 0}},
      {"physical NULL keeps the block", 0, false, {}, {0, 0, 0, 0}},
      {"beyond the scheme", beyond, false, {}, {beyond, beyond, beyond, beyond}},
      {"beyond the scheme, physical given", beyond, true, {7, 8, 9, 10}, {7, 8, 9, 10}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    uint32_t phys[4] = {row.phys[0], row.phys[1], row.phys[2], row.phys[3]};
    // Start values that no row expects, so an entry the call leaves unwritten shows up.
    uint32_t die[4] = {99, 99, 99, 99};
    uint32_t idx[4] = {9, 9, 9, 9};
    ASSERT_TRUE(p.Host().Run([&] { p.Alg().BlockNumTranslate(row.logical, row.givePhys ? phys : nullptr, die, idx); }));
    for (int s = 0; s < 4; ++s) {
      EXPECT_EQ(die[s], row.die[s]) << s;
      EXPECT_EQ(idx[s], 0u) << s;
      if (row.givePhys) {
        // This device has a single die starting at block 0, so physical and die blocks are equal
        // and one column of the table serves for both.
        EXPECT_EQ(phys[s], row.die[s]) << s;
      }
    }
  }
}

TEST(StdNandTranslate, ABlockOutsideEveryDieRaisesOnlyOnAnActiveSocket) {
  Powered p;
  // Block 4096 is one past the last block, 4095. The die index array may be left out, as it is in
  // the calls below.
  uint32_t phys[4] = {5, 6, 7, 4096};
  uint32_t die[4];
  HostError e = p.W().Raised([&] { p.Alg().BlockNumTranslate(0xFFFFFFFFu, phys, die, nullptr); });
  EXPECT_EQ(e.Code(), 40u);
  // The text uses the host's numbering, so index 3 appears as SKT 1. The logical block is the
  // 0xFFFFFFFF marker in decimal.
  EXPECT_EQ(e.Text(), "Logical block 4294967295 on SKT 1 translated to block 4096, which no die holds");
  // Socket 3 out of the job: its value is kept and nothing is raised.
  p.Host().SocketStateSet(SKT_DISABLED, 1);
  uint32_t phys2[4] = {5, 6, 7, 4096};
  ASSERT_TRUE(p.Host().Run([&] { p.Alg().BlockNumTranslate(0xFFFFFFFFu, phys2, die, nullptr); }));
  EXPECT_EQ(die[0], 5u);
  EXPECT_EQ(die[3], 4096u);
}

TEST(StdNandTranslate, TheRangeErrorNamesTheLogicalBlockTheSocketAndTheBlockItWasTranslatedTo) {
  struct Row {
    int socket;  // index whose block the scheme moves off the device
    const char* text;
  };
  // Block 100 moved by 5000 gives 5100, past the end of the device. Index 0 is reported as SKT 4
  // and index 2 as SKT 2.
  const Row rows[] = {
      {0, "Logical block 100 on SKT 4 translated to block 5100, which no die holds"},
      {2, "Logical block 100 on SKT 2 translated to block 5100, which no die holds"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.socket);
    // Powered is not used here, because its constructor runs Initialize and leaves no room to
    // register the scheme and set its shift first.
    StdNandWorld w(StdNandWorld::DefaultConfig().Param("Bad block handling type", testjob::KnobScheme::kId));
    testjob::KnobScheme::Register();
    testjob::KnobScheme::KnobsGet().physShift[row.socket] = 5000;
    ASSERT_TRUE(w.Initialize()) << w.Host().LastError()->what();
    BadBlockMgr& scheme = *w.Alg().m_bb_mgr_p;
    ASSERT_TRUE(w.Host().Run([&] {
      scheme.NewDevicesNotify();
      scheme.BadBlocksReadNotify();
    }));
    uint32_t phys[4];
    uint32_t die[4];
    HostError e = w.Raised([&] { w.Alg().BlockNumTranslate(100, phys, die, nullptr); });
    EXPECT_EQ(e.Code(), 40u);
    EXPECT_EQ(e.Text(), row.text);
  }
}

// Each entry gives the device ID, the CE# pin and the first and last block of one die. The ranges
// meet without a gap, so each block from 0 to 4095 belongs to exactly one die.
NandDieInfo g_twoDies[2] = {
    {0xAC, PIN_NAME_E(8), 0, 2047, {}},
    {0xBC, PIN_NAME_E(26), 2048, 4095, {}},
};

// Replaces the algorithm flags outright and leaves the pins alone.
void TwoDies(DEVPARMS& p, StdNandParamsPins&) { p.algo_flags = 0xC0 | 0x100 | 0x1000; }

TEST(StdNandTranslate, TwoDiesSplitTheBlocksAndSwitchTheirSockets) {
  Powered p(StdNandWorld::DefaultConfig(), TwoDies, g_twoDies);
  uint32_t phys[4] = {3000, 10, 2048, 4095};
  uint32_t die[4];
  uint32_t idx[4];
  ASSERT_TRUE(p.Host().Run([&] { p.Alg().BlockNumTranslate(0xFFFFFFFFu, phys, die, idx); }));
  // A die block is the physical block less the first block of its die: 3000 - 2048 = 952, while 10
  // stays 10 on die 0. Blocks 2048 and 4095 test both ends of die 1.
  const uint32_t dieBlk[4] = {952, 10, 0, 2047};
  const uint32_t dieIdx[4] = {1, 0, 1, 1};
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(die[s], dieBlk[s]) << s;
    EXPECT_EQ(idx[s], dieIdx[s]) << s;
  }

  // Die 1 on sockets 0, 2 and 3: socket 1 (host socket 3) goes out.
  ASSERT_EQ(p.Alg().SwitchToDie(1, idx), 1);
  // Switching changes three things together: the CE# pin, the device ID in the parameters and the
  // set of active sockets.
  EXPECT_EQ(p.Alg().m_pinCE, PIN_NAME_E(26));
  EXPECT_EQ(static_cast<uint32_t>(p.W().Parms().id_dev), 0xBCu);
  EXPECT_EQ(p.HostStates(), (std::vector<uint32_t>{SKT_ACTIVE, SKT_ACTIVE, SKT_DISABLED, SKT_ACTIVE}));
  EXPECT_EQ(p.Alg().m_DutsOffMask, 0x02u);
  // Back to die 0 on every socket.
  ASSERT_EQ(p.Alg().SwitchToDie(0, nullptr), 1);
  EXPECT_EQ(p.Alg().m_pinCE, PIN_NAME_E(8));
  EXPECT_EQ(static_cast<uint32_t>(p.W().Parms().id_dev), 0xACu);
  EXPECT_EQ(p.HostStates(), kAllActive);
  EXPECT_EQ(p.Alg().m_DutsOffMask, 0u);

  // A die no socket wants: nothing to do, and nothing left switched off.
  uint32_t none[4] = {0, 0, 0, 0};
  EXPECT_EQ(p.Alg().SwitchToDie(1, none), 0);
  EXPECT_EQ(p.HostStates(), kAllActive);
  EXPECT_EQ(p.Alg().m_DutsOffMask, 0u);
  // The pin is still that of die 0: with no socket to serve, the switch is given up before the pin
  // changes.
  EXPECT_EQ(p.Alg().m_pinCE, PIN_NAME_E(8));
}

// --- Socket states ----------------------------------------------------------------

TEST(StdNandSockets, SetDutsStateSwitchesOnlyWhatItSwitchedOffBackOn) {
  Powered p;
  // Mask 0x05 keeps sockets 0 and 2. Sockets 1 and 3, host sockets 3 and 1, go out and are
  // remembered in the off mask as 0x0A.
  ASSERT_EQ(p.Alg().SetDutsState(0x05), 1);
  EXPECT_EQ(p.HostStates(), (std::vector<uint32_t>{SKT_DISABLED, SKT_ACTIVE, SKT_DISABLED, SKT_ACTIVE}));
  EXPECT_EQ(p.Alg().m_DutsOffMask, 0x0Au);
  // The full list: the two sockets that stay active cause no call to the host.
  EXPECT_EQ(p.Host().Calls(), (std::vector<std::string>{"SocketStateSet(4,3)", "SocketStateSet(4,1)"}));
  ASSERT_EQ(p.Alg().SetDutsState(0xFF), 1);
  EXPECT_EQ(p.HostStates(), kAllActive);
  EXPECT_EQ(p.Alg().m_DutsOffMask, 0u);

  // A socket the host took out stays out.
  p.Host().SocketStateSet(SKT_DISABLED, 1);
  // The mask wants each socket, but only those noted in m_DutsOffMask are switched back on. The
  // host's own choice is not overridden.
  ASSERT_EQ(p.Alg().SetDutsState(0xFF), 1);
  EXPECT_EQ(p.Host().SocketStateGet(1), SKT_DISABLED);
  EXPECT_EQ(p.Alg().m_DutsOffMask, 0u);

  // No socket wanted: 0, and every socket as it was.
  p.Host().SocketStateSet(SKT_ACTIVE, 1);
  EXPECT_EQ(p.Alg().SetDutsState(0x00), 0);
  EXPECT_EQ(p.HostStates(), kAllActive);
  EXPECT_EQ(p.Alg().m_DutsOffMask, 0u);
}

TEST(StdNandSockets, DisableAllButOneAndBackLeavesTheHostsStates) {
  Powered p;
  p.Host().SocketStateSet(SKT_DISABLED, 4);  // socket 0 already out
  bool off[4];
  p.Alg().DisableAllDutsExcept(2, off);
  EXPECT_EQ(p.HostStates(), (std::vector<uint32_t>{SKT_DISABLED, SKT_ACTIVE, SKT_DISABLED, SKT_DISABLED}));
  // The array marks the sockets this call switched off. Socket 0 was out already, so its entry is
  // false, and that is what keeps EnableDutsExcept from turning it on later.
  EXPECT_FALSE(off[0]);
  EXPECT_TRUE(off[1]);
  EXPECT_FALSE(off[2]);
  EXPECT_TRUE(off[3]);
  p.Alg().EnableDutsExcept(2, off);
  EXPECT_EQ(p.HostStates(), (std::vector<uint32_t>{SKT_ACTIVE, SKT_ACTIVE, SKT_ACTIVE, SKT_DISABLED}));
}

TEST(StdNandSockets, CheckDutlifeTellsWhichSocketsHavePageData) {
  uint8_t page[4] = {};
  uint8_t* d = page;
  struct Row {
    const char* label;
    BadBlockMgr::DATA_MODE_E mode;
    uint8_t* data[4];
    uint16_t hostOff;  // host socket taken out first, 0 = none
    uint8_t expected;
  };
  // 0xFF means that each active socket has data, and any other value is a mask of those that do.
  // Image mode looks at the first pointer alone, as the same buffer serves all sockets. Scheme
  // mode looks at each active socket: with socket 3 out, socket 1 still lacks data, so the answer
  // is 0x05.
  const Row rows[] = {
      {"image", BadBlockMgr::DATA_MODE_IMAGE, {d, nullptr, nullptr, nullptr}, 0, 0xFF},
      {"image without data", BadBlockMgr::DATA_MODE_IMAGE, {nullptr, d, d, d}, 0, 0},
      {"scheme, every socket", BadBlockMgr::DATA_MODE_SCHEME, {d, d, d, d}, 0, 0xFF},
      {"scheme, none", BadBlockMgr::DATA_MODE_SCHEME, {nullptr, nullptr, nullptr, nullptr}, 0, 0},
      {"scheme, 0 and 2 of 0-2", BadBlockMgr::DATA_MODE_SCHEME, {d, nullptr, d, nullptr}, 1, 0x05},
      {"scheme, 0 and 2 of four", BadBlockMgr::DATA_MODE_SCHEME, {d, nullptr, d, nullptr}, 0, 0x05},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Powered p;
    if (row.hostOff) p.Host().SocketStateSet(SKT_DISABLED, row.hostOff);
    const uint8_t* data[4] = {row.data[0], row.data[1], row.data[2], row.data[3]};
    EXPECT_EQ(p.Alg().CheckDutlife(row.mode, data), row.expected);
  }
  // Sockets 0 and 2 active and given data: all of them.
  Powered p;
  // Host sockets 3 and 1 are indexes 1 and 3, the two without data. The pointers are those of the
  // last table row, yet the answer is 0xFF, since a socket that is out does not count as lacking
  // data.
  p.Host().SocketStateSet(SKT_DISABLED, 3);
  p.Host().SocketStateSet(SKT_DISABLED, 1);
  const uint8_t* data[4] = {d, nullptr, d, nullptr};
  EXPECT_EQ(p.Alg().CheckDutlife(BadBlockMgr::DATA_MODE_SCHEME, data), 0xFF);
}

// --- Page data --------------------------------------------------------------------

std::vector<uint8_t> Bytes(uint8_t first, size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i);
  return v;
}

TEST(StdNandPageData, EachSocketGetsItsOwnBufferAndAMissingOneNothing) {
  Powered p;
  std::vector<uint8_t> b0 = Bytes(0x10, 16), b1 = Bytes(0x40, 16), b3 = Bytes(0x90, 16);
  uint8_t* data[4] = {b0.data(), b1.data(), nullptr, b3.data()};
  uint32_t dieBlk[4] = {9, 9, 9, 9};
  // 0x0B keeps sockets 0, 1 and 3. Socket 2 has to be out before the command is sent, so that it
  // never sees the program.
  ASSERT_EQ(p.Alg().SetDutsState(0x0B), 1);  // socket 2 has no page
  ASSERT_EQ(p.Alg().BlkAddSet(kCmdProgram, false, 9, dieBlk, 1, kPolls, false), 0);
  p.Alg().PageProgramSet(data, 16);
  p.Api().CmdWrite(0x10);
  EXPECT_EQ(p.Alg().BusyWait(kPolls, AT::PROGRAM, 0, true), 0);
  ASSERT_EQ(p.Alg().SetDutsState(0xFF), 1);
  EXPECT_EQ(p.HostStates(), kAllActive);
  const std::vector<uint8_t>* expected[4] = {&b0, &b1, nullptr, &b3};
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    std::vector<uint8_t> page = p.Device(s).PageGet(9, 1);
    // Socket 2 must still read as erased, 0xFF.
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(page[i], expected[s] ? (*expected[s])[i] : 0xFF) << i;
    // The byte just after the 16 sent is still erased, so no extra byte was written.
    EXPECT_EQ(page[16], 0xFF);
  }
  EXPECT_TRUE(p.Host().FailuresGet().empty());
}

TEST(StdNandPageData, GangDataGoesToEverySocketAndMasksInterruptsWhenAsked) {
  Powered p;
  std::vector<uint8_t> b = Bytes(0x21, 32);
  uint32_t dieBlk[4] = {4, 4, 4, 4};
  p.W().Parms().read_flags = 0x11;  // and the interrupt mask around the transfer
  ASSERT_EQ(p.Alg().BlkAddSet(kCmdProgram, false, 4, dieBlk, 0, kPolls, false), 0);
  p.Alg().PageProgramGang(b.data(), 32);
  // Checked after the transfer: the mask must have been released again.
  EXPECT_FALSE(cpu::ExtIntMasked());
  p.Api().CmdWrite(0x10);
  EXPECT_EQ(p.Alg().BusyWait(kPolls, AT::PROGRAM, 0, true), 0);
  for (int s = 0; s < 4; ++s) {
    std::vector<uint8_t> page = p.Device(s).PageGet(4, 0);
    EXPECT_TRUE(std::equal(b.begin(), b.end(), page.begin())) << s;
  }
  uint16_t values[4];
  p.Alg().GetDutsValue(values);  // the status words of the last poll
  // Bit 6 of a NAND status byte is ready, so 0x40 must be set for each socket once the wait has
  // succeeded.
  for (int s = 0; s < 4; ++s) EXPECT_EQ(values[s] & 0x40, 0x40) << s;
}

TEST(StdNandPageData, PageProgramDutProgramsOneSocketAndRestoresTheOthers) {
  Powered p;
  std::vector<uint8_t> b = Bytes(0x01, 8);
  uint32_t dieBlk[4] = {6, 6, 6, 6};
  p.Host().SocketStateSet(SKT_DISABLED, 1);  // socket 3 out of the job
  EXPECT_EQ(p.Alg().PageProgramDut(2, 6, dieBlk, 3, b.data(), 8), 0);
  // The sockets switched off for the single program are active again, but host socket 1, taken out
  // beforehand, stays out.
  EXPECT_EQ(p.HostStates(), (std::vector<uint32_t>{SKT_DISABLED, SKT_ACTIVE, SKT_ACTIVE, SKT_ACTIVE}));
  for (int s = 0; s < 4; ++s) EXPECT_EQ(p.Device(s).PageGet(6, 3)[0], s == 2 ? 0x01 : 0xFF) << s;

  // The operator stops before the data: 1, and the sockets back as they were.
  p.Host().AbortAfterSet(0);
  EXPECT_EQ(p.Alg().PageProgramDut(0, 6, dieBlk, 4, b.data(), 8), 1);
  EXPECT_EQ(p.HostStates(), (std::vector<uint32_t>{SKT_DISABLED, SKT_ACTIVE, SKT_ACTIVE, SKT_ACTIVE}));
  // The program never started on this page, so its first byte is still erased.
  EXPECT_EQ(p.Device(0).PageGet(6, 4)[0], 0xFF);
}

// --- Failures ---------------------------------------------------------------------

TEST(StdNandFailures, MisCompareAsksTheHostAndKeepsItsStop) {
  struct Row {
    const char* label;
    uint8_t mask;
    uint8_t answer;
    uint8_t switchedOff;  // sockets this algorithm switched off first
    uint8_t expected;
    bool reported;
  };
  // With an empty mask the host is not asked, and the result only tells whether this algorithm has
  // a socket switched off. With a socket in the mask the host's answer is returned as it is, so a
  // stop stays 0 even while another socket is off.
  const Row rows[] = {
      {"no socket, none off", 0, 1, 0, 0, false},
      {"no socket, one off", 0, 1, 0x01, 1, false},
      {"go on", 0x04, 1, 0, 1, true},
      {"stop", 0x04, 0, 0, 0, true},
      {"stop while one is off", 0x04, 0, 0x01, 0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Powered p;
    if (row.switchedOff) {
      // The complement of 0x01 within four sockets is 0x0E, which leaves socket 0 out.
      ASSERT_EQ(p.Alg().SetDutsState(0x0F & ~row.switchedOff), 1);
    }
    p.Host().FailureAnswerSet(row.answer);
    EXPECT_EQ(p.Alg().MisCompare(AT::VERIFY, row.mask, 0x12345, 0xAA), row.expected);
    std::vector<sim::SimHost::FailureRecord> f = p.Host().FailuresGet();
    ASSERT_EQ(f.size(), row.reported ? 1u : 0u);
    if (row.reported) {
      EXPECT_EQ(f[0], (sim::SimHost::FailureRecord{AT::VERIFY, row.mask, 0x12345, 0xAA, row.answer}));
    }
  }
}

// A socket that never becomes ready is reported with its own bit and the
// page's address; the host's stop ends the sequence, its go-on lets the
// other sockets have the address.
TEST(StdNandFailures, ADeviceNeverReadyIsReportedAndTheHostDecides) {
  simnand::NandFaults::Fault stuck;
  stuck.eKind = simnand::NandFaults::Kind::kStuckBusy;
  stuck.eOperation = simnand::NandFaults::Operation::kProgram;
  stuck.bForever = true;
  for (uint8_t answer : {0, 1}) {
    SCOPED_TRACE(answer ? "go on" : "stop");
    Powered p(StdNandWorld::DefaultConfig().Fault(1, stuck));
    std::vector<uint8_t> b = Bytes(0x30, 4);
    uint32_t dieBlk[4] = {7, 7, 7, 7};
    // A first page leaves socket 1 busy for ever.
    ASSERT_EQ(p.Alg().BlkAddSet(kCmdProgram, false, 7, dieBlk, 0, kPolls, false), 0);
    p.Alg().PageProgramGang(b.data(), 4);
    // The confirm starts the program, and that sets off the fault on socket 1. Nothing waits here,
    // so the next BlkAddSet is the first to find the socket busy.
    p.Api().CmdWrite(0x10);
    p.Host().FailureAnswerSet(answer);
    // BlkAddSet returns 1 when the host stops the job and 0 when the address went out to the
    // remaining sockets.
    EXPECT_EQ(p.Alg().BlkAddSet(kCmdProgram, false, 7, dieBlk, 1, kPolls, false), answer ? 0 : 1);
    std::vector<sim::SimHost::FailureRecord> f = p.Host().FailuresGet();
    ASSERT_EQ(f.size(), 1u);
    // The address has the block above bit 12 and the page below it: 7 << 12 | 1 = 0x7001. The
    // failure is filed under READ although a program was being set up, because it comes from the
    // ready poll before the command.
    EXPECT_EQ(f[0], (sim::SimHost::FailureRecord{AT::READ, 0x02, 7u << 12 | 1, 0, answer}));
    // Socket index 1 is the host's socket 3.
    EXPECT_EQ(p.Host().SocketStateGet(3), SKT_DISABLED);
    // Page 1 of block 7 is row 0x1C1.
    EXPECT_EQ(p.Seen(0).find("C80 A00 A00 AC1 A01 A00") != std::string::npos, answer == 1);
  }
}

}  // namespace
