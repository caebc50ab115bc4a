// The driver's sequencer, super-boost buffer, stream, bit-error and
// self-test operations at the bus seam: exact accesses against the board's
// plain register files, with scripted answers where the hardware would
// answer something else.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "algorithm/LM_Phapi.h"
#include "algorithm/NANDHardwareAPI.h"
#include "platform/bus.h"
#include "platform/ose.h"
#include "sim/SimWorld.h"
#include "sim/board/AddressMap.h"

namespace {

using bus::TraceEntry;
using bus::Width;
using sim::Board;

// These are absolute bus addresses, not offsets, because the trace records absolute addresses and
// expected entries are compared with it field by field. A wrong constant therefore shows up as a
// trace mismatch in the tests below.
constexpr uint32_t kBase = simmap::kFpgaBase;
constexpr uint32_t kCtrl = kBase + 0x80, kParam = kBase + 0x84, kXfer = kBase + 0x88, kCompQ = kBase + 0x8C,
                   kSw0 = kBase + 0x90, kSw1 = kBase + 0x94, kSw2 = kBase + 0x98, kSmPin = kBase + 0xA0,
                   kBitErr = kBase + 0xA4, kBusyWait = kBase + 0xAC, kSbOffset = kBase + 0xB0,
                   kSbAddr = kBase + 0x250, kBram0 = kBase + 0x10000, kSlots = kBase + 0x12000,
                   kRecords = kBase + 0x16000;
constexpr uint32_t kMs = simmap::kMsCtrlReg, kMsLen = simmap::kMsLenReg, kMsLen2 = simmap::kMsLen2Reg;
constexpr uint32_t kTimer = simmap::kTimerCounter;
// Bits 12 to 15 of this register mark sockets 0 to 3 as active: 0xF000 is all four, and 0xD000
// leaves out socket 1 because bit 13 is clear.
const uint32_t kSocketReg = simmap::FpgaRegAddr(6);
const uint32_t kModeReg = simmap::FpgaRegAddr(5);

// The four builders fill an entry in the order write flag, width, address, value. For a read, the
// value is the one the driver is expected to get back.
TraceEntry W16(uint32_t a, uint32_t v) { return {true, Width::W16, a, v}; }
TraceEntry R16(uint32_t a, uint32_t v) { return {false, Width::W16, a, v}; }
TraceEntry W32(uint32_t a, uint32_t v) { return {true, Width::W32, a, v}; }
TraceEntry R32(uint32_t a, uint32_t v) { return {false, Width::W32, a, v}; }

// The output is capped because some traces here run to a million entries; printing one whole in a
// failure message would bury the difference.
std::string Dump(const std::vector<TraceEntry>& t, size_t from = 0, size_t max = 40) {
  std::string s;
  for (size_t i = from; i < t.size() && i < from + max; ++i) s += bus::ToString(t[i]) + "\n";
  return s;
}

// The board with its plain register files, where reads of an address may
// follow a script: the values in order, then the last one for ever (or the
// register's storage again when `then` says so).
class ScriptBus : public bus::BusInterface {
 public:
  // Only a reference to the board is kept, so the board has to outlive this object.
  explicit ScriptBus(Board& b) : m_board(b) {}

  // The first `skip` reads answer the storage.
  void Script(uint32_t addr, std::vector<uint32_t> values, bool thenStorage = false, size_t skip = 0) {
    // A second script for the same address replaces the first and starts again at its first value.
    // An empty list of values leaves the reads with the storage.
    m_scripts[addr] = Entry{std::move(values), 0, thenStorage, skip};
  }
  // Every read answers the storage with the high byte inverted.
  void ScriptHighByteWrong(uint32_t addr) { m_highWrong = addr; }
  // Table-driven tests call this at the start of each row, since a script otherwise stays in force
  // and would answer the next row's reads.
  void Clear() {
    m_scripts.clear();
    m_highWrong = 0;
  }

  // A scripted answer never reaches the board, and it is returned as given, whatever the width of
  // the read. For example, Script(a, {7, 8}) answers 7, 8, 8, 8 and so on; with a skip of 1 the
  // storage answers first and 7 comes second.
  uint32_t Read(uint32_t addr, Width w) override {
    auto it = m_scripts.find(addr);
    if (it != m_scripts.end()) {
      Entry& e = it->second;
      if (e.skip) {
        --e.skip;
      } else {
        if (e.next < e.values.size()) return e.values[e.next++];
        if (!e.thenStorage && !e.values.empty()) return e.values.back();
      }
    }
    // The exclusive-or flips bits 8 to 15 only, so a check that looks at the low byte alone still
    // passes while a full 16-bit compare fails.
    if (addr == m_highWrong) return m_board.Read(addr, w) ^ 0xFF00;
    return m_board.Read(addr, w);
  }
  // Writes go to the storage even where reads are scripted. The driver then doesn't see its own
  // write in a later read of that address, which is how a stuck register is imitated.
  void Write(uint32_t addr, Width w, uint32_t v) override { m_board.Write(addr, w, v); }

 private:
  // The index of the next value only moves on when a value is handed out, so skipped reads don't
  // use up the script.
  struct Entry {
    std::vector<uint32_t> values;
    size_t next;
    bool thenStorage;
    size_t skip;
  };
  Board& m_board;
  std::map<uint32_t, Entry> m_scripts;
  uint32_t m_highWrong = 0;
};

// A driver initialised on a standard build and then made into the build a
// test names, as Initialize leaves it for that build; every socket active.
struct SeamTest : ::testing::Test {
  // The order matters: the handler is removed and the scripting bus installed before Initialize,
  // so that the driver's first accesses already meet plain registers. The previous bus is kept for
  // the destructor. EXPECT is used because the ASSERT macros of GoogleTest can't be used in a
  // constructor.
  SeamTest() : m_world(Board::Type::kFpgaOnCs3), m_bus(m_world.BoardGet()) {
    LM_Phapi::ModuleInit();
    m_world.BoardGet().FpgaHandlerSet(nullptr);
    m_old = bus::Install(&m_bus);
    Regs().Reg32Set(simmap::FpgaRegAddr(12), 0x0008);
    Regs().Reg16Set(kSocketReg, 0xF000);
    EXPECT_TRUE(Host().Run([&] {
      theLM_Phapi.LMRegisterAPI(&Host());
      EXPECT_EQ(m_hw.Initialize(&Host(), false), 0);
    }));
    // This is the starting build for every test; tests that need another one call As again. The
    // debug text and host records left by the setup are dropped next, so that text searches see
    // only what the test itself caused.
    As(0xF116, 5);
    ose::DebugClear();
    Host().RecordsClear();
  }
  // The old bus has to go back before the members are destroyed. The destructor body runs first,
  // so no installed pointer to m_bus outlives it.
  ~SeamTest() override {
    bus::TraceStop();
    bus::Install(m_old);
  }

  sim::SimHost& Host() { return m_world.Host(); }
  sim::FpgaRegisterFile& Regs() { return m_world.BoardGet().FpgaRegisters(); }
  sim::FpgaRegisterFile& StreamRegs() { return m_world.BoardGet().StreamRegisters(); }

  // Rewrites the fields that depend on the build without running Initialize again. Versions 0xF112
  // and 0xF117 are the super-boost builds: their revision goes to m_sb_revision and
  // m_fpga_revision becomes 0, so the "revision 4 and up" choices below take the lower branch for
  // them.
  void As(uint16_t version, uint8_t revision, uint8_t width = 8) {
    const bool sb = version == 0xF112 || version == 0xF117;
    m_hw.m_fpga_version = version;
    m_hw.m_fpga_revision = sb ? 0 : revision;
    m_hw.m_sb_revision = sb ? revision : 0;
    m_hw.m_bSpeedUp = true;
    m_hw.m_data_width = width;
    // Only 0xF116 and 0xF117 get a pointer to the error records. On the other versions it stays
    // null, which the bit-error test relies on for its row without records.
    m_hw.m_BITERR_REC_p = version == 0xF116 || version == 0xF117 ? Reg32Ptr(kRecords) : Reg32Ptr();
    m_hw.m_FPGA_BRAM_p = Reg32Ptr(kBase + (sb ? 0x18000 : 0x10000));
    // The second buffer starts 0x2400 bytes after the first on super-boost builds (0x1A400 -
    // 0x18000) and 0x4000 bytes after it on the others.
    m_hw.m_FPGA_BRAM3_p = Reg32Ptr(kBase + (sb ? 0x1A400 : 0x14000));
    m_hw.m_second_buf_start = width == 16 ? (m_hw.m_fpga_revision >= 4 ? 0x1000 : 0x800)
                                          : (m_hw.m_fpga_revision >= 4 ? 0x4000 : 0x1000);
    // Both widths describe the same half of 0x2400 bytes: 0x1200 words of two bytes, or 0x2400
    // words of one. The two halves make the 0x4800 bytes at which super-boost offsets wrap.
    m_hw.m_sb_half_words = width == 16 ? 0x1200 : 0x2400;
  }

  // The error f raised (code 0 when none) and the accesses it made.
  HostError Raised(const std::function<void()>& f) {
    if (Host().Run(f)) return HostError(0, 0, "", nullptr);
    return *Host().LastError();
  }
  // Without an error pointer the call itself checks that nothing was raised; with one, the check
  // passes to the caller, who must make it. The capacity of 2,097,152 entries has to stay above
  // the longest trace expected here, a little over a million polls, or the size checks would fail.
  std::vector<TraceEntry> Traced(const std::function<void()>& f, HostError* error = nullptr) {
    bus::TraceStart(1u << 21);
    HostError e = Raised(f);
    bus::TraceStop();
    if (error)
      *error = e;
    else
      EXPECT_EQ(e.Code(), 0u) << e.what();
    return bus::TraceEntries();
  }

  // The order of declaration matters: m_bus binds to the board inside m_world, so m_world must be
  // built before it and destroyed after it.
  sim::SimWorld m_world;
  ScriptBus m_bus;
  bus::BusInterface* m_old;
  NANDHardwareAPI m_hw;
};

// With code 0 the text isn't looked at, so a caller may pass the same text for rows that succeed
// and rows that fail. With a nonzero code, a null text means that the error must carry no text at
// all. The file check makes sure that the driver raised the error and not a layer below it.
void ExpectError(const HostError& e, uint32_t code, const char* text) {
  EXPECT_EQ(e.Code(), code) << e.what();
  if (!code) return;
  if (text) {
    EXPECT_EQ(e.Text(), text);
  } else {
    EXPECT_FALSE(e.HasText()) << e.Text();
  }
  EXPECT_NE(e.File().find("NANDHardwareAPI.cpp"), std::string::npos) << e.File();
}

// This is a substring search over all debug text since the last DebugClear, so it proves that a
// line was printed, not how often or in which order.
bool DebugHas(const std::string& line) { return ose::DebugText().find(line) != std::string::npos; }

// --- parameters and state ----------------------------------------------------

struct ParamsRow {
  const char* what;
  uint16_t version;
  uint8_t revision;
  NAND_API_PARMS parms;
  std::map<uint32_t, std::vector<uint32_t>> script;
  // Zero marks a row that the driver refuses before it touches the bus; the test then expects an
  // empty trace and skips the remaining checks.
  uint32_t param;  // written
  uint32_t secondBuf;
  uint32_t sbHalf;
  // The value expected in m_switch_mask[0] afterwards: 0xFF for 8 bits, 0xFFFF for 16, and 0 when
  // the width is refused.
  uint32_t dataMask;
  int busyWait;  // written, -1 none
  std::vector<std::string> lines;
  const char* error;
};

// In the parameter word, the lowest digit follows the address bytes (5 gives 0x2315, 3 gives
// 0x1403) and the top digit the wait states; the 16-bit row asks for 9 and gets 1, in the register
// and in the debug line. The busy-poll delay is turned into 48 MHz clocks, so 10 microseconds
// become 480.
TEST_F(SeamTest, SmInitNandParametersProgramsTheEngineForTheDevice) {
  const char* kLine = "NandAPI params: PageSize=2112\tNumAddrBytes=5\tTwoByteReadCmd=1\tWaitStates=2\n";
  const ParamsRow rows[] = {
      {"0xF116 with the busy-poll delay", 0xF116, 5, {2112, 5, 8, 2, 1, 10}, {}, 0x2315, 0x4000, 0x2400, 0xFF, 480,
       {kLine, "*m_SM_BUSYWAIT_REG = #480(clks at 48Mhz)\n"}, nullptr},
      {"0xF110 revision 3 warns of the delay", 0xF110, 3, {2112, 5, 8, 2, 1, 10}, {}, 0x2315, 0x1000, 0x2400, 0xFF,
       -1, {kLine, "*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #10!!!!!\n"}, nullptr},
      {"0xF111 revision 6 has the delay", 0xF111, 6, {2112, 5, 8, 2, 1, 0}, {}, 0x2315, 0x4000, 0x2400, 0xFF, 0,
       {kLine, "*m_SM_BUSYWAIT_REG = #0(clks at 48Mhz)\n"}, nullptr},
      {"16-bit super-boost, no delay asked", 0xF117, 2, {1056, 3, 16, 9, 0, 0}, {}, 0x1403, 0x800, 0x1200, 0xFFFF, -1,
       {"NandAPI params: PageSize=1056\tNumAddrBytes=3\tTwoByteReadCmd=0\tWaitStates=1\n"}, nullptr},
      {"another width", 0xF116, 5, {2112, 5, 12, 2, 1, 0}, {}, 0, 0, 0, 0, -1, {}, "unsupported data width"},
      {"parameters do not read back", 0xF116, 5, {2112, 5, 8, 2, 1, 0}, {{kParam, {0x2314}}}, 0x2315, 0x4000, 0x2400,
       0xFF, -1, {}, "SM_COUNT_REG verify fail"},
      {"length does not read back", 0xF116, 5, {2112, 5, 8, 2, 1, 0}, {{kXfer, {0x841}}}, 0x2315, 0x4000, 0x2400,
       0xFF, -1, {}, "m_SM_START_ADDR_REG verify fail"},
  };
  for (const ParamsRow& r : rows) {
    SCOPED_TRACE(r.what);
    As(r.version, r.revision);
    m_bus.Clear();
    for (const auto& s : r.script) m_bus.Script(s.first, s.second);
    // A value that no row expects, so the check further down proves that the driver wrote the
    // mask, even on the path where it refuses the width.
    m_hw.m_switch_mask[0] = 0x1234;
    ose::DebugClear();
    NAND_API_PARMS p = r.parms;
    HostError e(0, 0, "", nullptr);
    std::vector<TraceEntry> t = Traced([&] { m_hw.SM_InitNandParameters(&p); }, &e);
    ExpectError(e, r.error ? uint32_t{ERR_ASSERT} : 0u, r.error);
    EXPECT_EQ(m_hw.m_switch_mask[0], r.dataMask);
    // The width is stored before it is judged: after the refused row m_data_width holds 12.
    EXPECT_EQ(m_hw.m_data_width, r.parms.DataWidth);
    if (!r.param) {
      EXPECT_TRUE(t.empty()) << Dump(t);
      continue;
    }
    // As has set the 8-bit values, so the 16-bit row is where the driver must change them itself:
    // 0x1000 becomes 0x800 and 0x2400 becomes 0x1200.
    EXPECT_EQ(m_hw.m_second_buf_start, r.secondBuf);
    EXPECT_EQ(m_hw.m_sb_half_words, r.sbHalf);
    // Each of the two registers is written, then 0 goes to the start of the buffer, and only then
    // is the register read back. A parameter word that reads back wrong ends the sequence, so the
    // length is never written in that row.
    std::vector<TraceEntry> want = {W32(kParam, r.param), W32(kBram0, 0), R32(kParam, r.script.count(kParam) ? r.script.at(kParam)[0] : r.param)};
    if (!r.script.count(kParam)) {
      const uint32_t len = r.parms.PageSize;
      want.insert(want.end(), {W32(kXfer, len), W32(kBram0, 0), R32(kXfer, r.script.count(kXfer) ? r.script.at(kXfer)[0] : len)});
    }
    if (r.busyWait >= 0) {
      want.push_back(W32(kBusyWait, static_cast<uint32_t>(r.busyWait)));
      want.push_back(R32(kBusyWait, static_cast<uint32_t>(r.busyWait)));
    }
    // kBram0 stands in the list for "start of the buffer" and is replaced here by the build's real
    // address, since super-boost builds have it at 0x18000 rather than 0x10000.
    for (TraceEntry& x : want)
      if (x.addr == kBram0) x.addr = m_hw.m_FPGA_BRAM_p.Address();
    EXPECT_EQ(t, want) << Dump(t);
    for (const std::string& l : r.lines) EXPECT_TRUE(DebugHas(l)) << l << ose::DebugText();
  }
}

// The seven clearing writes come first and the six read-backs last. All six registers are read
// even when an earlier one is wrong, so the tail has the same length in the failing rows. What
// lies between depends on the revision and is checked through the mode register's final value.
TEST_F(SeamTest, SetFpgaDefaultsClearsTheEngineAndChecksThatItTookEffect) {
  struct Row {
    const char* what;
    uint8_t revision;
    uint32_t stuckReg;  // reads back nonzero after the clear
    bool extPins;
  };
  const Row rows[] = {
      {"revision 5 also drops the extra pin levels", 5, 0, true},
      {"revision 4 keeps the extra pins alone", 4, 0, false},
      {"a switch register that stays set", 5, kSw1, true},
      {"the pin register that stays set", 3, kSmPin, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    As(0xF116, r.revision);
    m_bus.Clear();
    Regs().Reg16Set(kModeReg, 0x4004);
    // Nonzero contents everywhere make a forgotten clear visible in the read-backs, which come
    // from the storage unless the row scripts them.
    for (uint32_t a : {kParam, kXfer, kSw0, kSw1, kSw2, kSmPin}) Regs().Reg32Set(a, 0x55);
    HostError e(0, 0, "", nullptr);
    bool stuckSet = false;
    std::vector<TraceEntry> t = Traced([&] {
      if (r.stuckReg && !stuckSet) {
        m_bus.Script(r.stuckReg, {1});
        stuckSet = true;
      }
      m_hw.SetFPGADefaults();
    }, &e);
    ExpectError(e, r.stuckReg ? uint32_t{ERR_ASSERT} : 0u, "SetFPGADefaults: Register reset fail");
    ASSERT_GE(t.size(), 7u);
    EXPECT_EQ(std::vector<TraceEntry>(t.begin(), t.begin() + 7),
              (std::vector<TraceEntry>{W32(kParam, 0), W32(kXfer, 0), W32(kXfer, 0), W32(kSw0, 0), W32(kSw1, 0),
                                       W32(kSw2, 0), W32(kSmPin, 0)}));
    std::vector<TraceEntry> tail(t.end() - 6, t.end());
    const uint32_t stuck = r.stuckReg ? 1 : 0;
    EXPECT_EQ(tail, (std::vector<TraceEntry>{R32(kParam, 0), R32(kXfer, 0), R32(kSw0, 0),
                                             R32(kSw1, r.stuckReg == kSw1 ? stuck : 0), R32(kSw2, 0),
                                             R32(kSmPin, r.stuckReg == kSmPin ? stuck : 0)}));
    // Revision 5 clears bit 14 and must leave bit 2 as it was, so 0x4004 becomes 0x0004. Lower
    // revisions must not change the register.
    EXPECT_EQ(Regs().Reg16(kModeReg), r.extPins ? 0x0004 : 0x4004);
  }
}

// The driver raises bit 16 of the control register, waits until the 16-bit timer reads differently
// from its first value, then writes 0. Any change ends the wait, so a wrap from 0xFFFF to 0 counts
// like a step up. If the timer never moves, the wait gives up after 0x20001 reads and the sequence
// goes on without an error.
TEST_F(SeamTest, SmClearHoldsTheResetForATimerCountThenChecksTheEngine) {
  struct Row {
    const char* what;
    std::vector<uint32_t> timer;
    uint32_t ctrl, compq, biterr;  // read after the reset
    size_t timerReads;
    const char* error;
  };
  const Row rows[] = {
      {"one count on", {7, 8}, 0, 0, 0, 2, nullptr},
      {"the counter waits", {7, 7, 7, 8}, 0, 0, 0, 4, nullptr},
      {"the counter wraps", {0xFFF0, 0x0002}, 0, 0, 0, 2, nullptr},
      {"from the top count", {0xFFFF, 0xFFFF, 0x0000}, 0, 0, 0, 3, nullptr},
      {"a stuck counter is not waited for", {5}, 0, 0, 0, 0x20001, nullptr},
      {"still busy", {1, 2}, 0x11, 0, 0, 2, "Clear: SM busy fail"},
      {"not reset", {1, 2}, 0x20000, 0, 0, 2, "Clear: SM reset failed"},
      {"compare result kept", {1, 2}, 0, 0x4, 0, 2, "Clear: Compare result reset failed"},
      {"bit errors kept", {1, 2}, 0, 0, 0x100, 2, "Clear: BitError result reset failed"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    m_bus.Clear();
    Regs().Reg32Set(kCtrl, 0x20000);
    m_bus.Script(kTimer, r.timer);
    // The first read is the one before the reset and the second the check after it, so a row can
    // choose what the engine shows once the reset has ended.
    m_bus.Script(kCtrl, {0x20000, r.ctrl});
    m_bus.Script(kCompQ, {r.compq});
    m_bus.Script(kBitErr, {r.biterr});
    HostError e(0, 0, "", nullptr);
    std::vector<TraceEntry> t = Traced([&] { m_hw.SM_Clear(); }, &e);
    ExpectError(e, r.error ? uint32_t{ERR_ASSERT} : 0u, r.error);
    std::vector<TraceEntry> want = {R32(kCtrl, 0x20000), W32(kCtrl, 0x30000)};
    // Clamping the index to the last entry mirrors the bus, which repeats a script's last value
    // for ever.
    for (size_t i = 0; i < r.timerReads; ++i) want.push_back(R16(kTimer, r.timer[std::min(i, r.timer.size() - 1)]));
    want.insert(want.end(), {W32(kCtrl, 0), W32(kXfer, 0), R32(kCtrl, r.ctrl)});
    // The checks stop at the first failure: a nonzero control register means that the compare
    // result isn't read, and a nonzero compare result means that the bit errors aren't.
    if (!r.ctrl) want.push_back(R32(kCompQ, r.compq));
    if (!r.ctrl && !r.compq) want.push_back(R32(kBitErr, r.biterr));
    EXPECT_EQ(t, want) << Dump(t, 0, 12);
  }
}

// Covers short helpers whose exact accesses matter because they share registers. The second
// address slot lies 0x20 bytes after the first, and interleaved verify changes only bit 5 of the
// parameter word, so 0x2315 becomes 0x2335 and back again.
TEST_F(SeamTest, SlotsInterleavedVerifyAndTheBusHandOver) {
  const uint32_t a[5] = {0x11, 0x22, 0x33, 0x44, 0x55};
  EXPECT_EQ(Traced([&] { m_hw.SM_SetNandAddr(a, false); }),
            (std::vector<TraceEntry>{W32(kSlots, 0x11), W32(kSlots + 4, 0x22), W32(kSlots + 8, 0x33),
                                     W32(kSlots + 12, 0x44), W32(kSlots + 16, 0x55)}));
  std::vector<TraceEntry> t = Traced([&] { m_hw.SM_SetNandAddr(a, true); });
  EXPECT_EQ(t.front(), W32(kSlots + 0x20, 0x11));
  EXPECT_EQ(t.back(), W32(kSlots + 0x30, 0x55));

  Regs().Reg32Set(kParam, 0x2315);
  EXPECT_EQ(Traced([&] { m_hw.SM_SetInterleavedVerify(true); }),
            (std::vector<TraceEntry>{R32(kParam, 0x2315), W32(kParam, 0x2335)}));
  EXPECT_EQ(Traced([&] { m_hw.SM_SetInterleavedVerify(false); }),
            (std::vector<TraceEntry>{R32(kParam, 0x2335), W32(kParam, 0x2315)}));

  // The three masks must be in place before bit 17 of the control register is set. Bits 30 and 31
  // of the stream register are then changed in two steps, first both cleared and then the new one
  // set: 0x40800000, 0x00800000, 0x80800000. The old and the new selection are thus never on
  // together.
  m_hw.m_switch_mask[0] = 0xFF, m_hw.m_switch_mask[1] = 0x38000000, m_hw.m_switch_mask[2] = 0x2;
  Regs().Reg32Set(kCtrl, 0x1);
  StreamRegs().Reg32Set(kMs, 0x40800000);
  EXPECT_EQ(Traced([&] { m_hw.SM_SetSwitchMask(2, 1); }),
            (std::vector<TraceEntry>{W32(kSw0, 0xFF), W32(kSw1, 0x38000000), W32(kSw2, 0x2), R32(kCtrl, 0x1),
                                     W32(kCtrl, 0x20001), R32(kMs, 0x40800000), W32(kMs, 0x00800000),
                                     R32(kMs, 0x00800000), W32(kMs, 0x80800000)}));
  EXPECT_EQ(Traced([&] { m_hw.SM_ResetSwitchMask(); }),
            (std::vector<TraceEntry>{W32(kSw0, 0), W32(kSw1, 0), W32(kSw2, 0), R32(kCtrl, 0x20001),
                                     W32(kCtrl, 0x1), R32(kMs, 0x80800000), W32(kMs, 0x00800000)}));
  ExpectError(Raised([&] { m_hw.SB_DataInputSel(2); }), ERR_ASSERT, "assert failed: false");
  HostError e(0, 0, "", nullptr);
  // A refused selection is noticed only after the old one has been cleared: both top bits are gone
  // from the register when the error is raised, and bit 0 is kept.
  StreamRegs().Reg32Set(kMs, 0xC0000001);
  t = Traced([&] { m_hw.SB_SetBRAM_Mux(1); }, &e);
  ExpectError(e, ERR_ASSERT, "assert failed: false");
  EXPECT_EQ(t, (std::vector<TraceEntry>{R32(kMs, 0xC0000001), W32(kMs, 0x1)}));
}

// --- page transfers ----------------------------------------------------------

TEST_F(SeamTest, APageStartSetsTheLengthTheBufferAndTheStartBit) {
  struct Row {
    const char* what;
    uint16_t version;
    uint8_t revision;
    std::function<void(NANDHardwareAPI&)> op;
    std::vector<TraceEntry> trace;
  };
  const Row rows[] = {
      {"program from buffer 0", 0xF116, 5, [](NANDHardwareAPI& h) { h.SM_DataWriteBuff8(2112, false); },
       {W32(kXfer, 0x840), R32(kCtrl, 0x20000), W32(kCtrl, 0x20100)}},
      {"program from buffer 1", 0xF116, 5, [](NANDHardwareAPI& h) { h.SM_DataWriteBuff8(0x12112, true); },
       {W32(kXfer, 0x60002112), R32(kCtrl, 0x20000), W32(kCtrl, 0x20100)}},
      {"compare from buffer 1 of revision 3, second mode", 0xF110, 3,
       [](NANDHardwareAPI& h) { EXPECT_EQ(h.SM_DataCompareBuff8(2112, true, false), 0); },
       {W32(kXfer, 0x30000840), R32(kCtrl, 0x20000), W32(kCtrl, 0x20400)}},
      {"super-boost compare from buffer 1, first mode", 0xF117, 2,
       [](NANDHardwareAPI& h) { h.SM_DataCompareBuff8(2112, true, true); },
       {W32(kXfer, 0x30000840), W32(kSbOffset, 0x2400), R32(kCtrl, 0x20000), W32(kCtrl, 0x20200)}},
      {"super-boost program from buffer 0", 0xF112, 2, [](NANDHardwareAPI& h) { h.SM_DataWriteBuff8(2112, false); },
       {W32(kXfer, 0x840), W32(kSbOffset, 0), R32(kCtrl, 0x20000), W32(kCtrl, 0x20100)}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    As(r.version, r.revision);
    // Nothing clears a start bit in plain storage, so the control register is put back for each
    // row. Bit 17 is set here to show that starting an operation keeps it.
    Regs().Reg32Set(kCtrl, 0x20000);
    EXPECT_EQ(Traced([&] { r.op(m_hw); }), r.trace);
  }
}

// The offset is taken modulo the 0x4800-byte buffer and written in bus words: 0x4900 gives 0x100,
// and on a 16-bit bus 0x4802 gives byte 2 and so word 1. The stream lengths are in bytes, so 1056
// words of 16 bits are written as 2112, while the transfer register gets the 1056.
TEST_F(SeamTest, SbStartOpStartsAnOperationAtItsPlaceInTheSuperBoostBuffer) {
  using AT = AlgorithmTypes;
  struct Row {
    const char* what;
    uint8_t width;
    AT::DEV_OP_E op;
    uint32_t words, offset;
    bool firstMode, setLength, second;
    std::vector<TraceEntry> trace;
  };
  const Row rows[] = {
      {"program with the lengths", 8, AT::PROGRAM, 2112, 0x4900, true, true, true,
       {R32(kCtrl, 0), W32(kMsLen, 2112), W32(kMsLen2, 2112), W32(kXfer, 0x20000840), W32(kSbOffset, 0x100),
        R32(kCtrl, 0), W32(kCtrl, 0x100)}},
      {"verify, first mode", 8, AT::VERIFY, 2048, 0x2000, true, false, false,
       {R32(kCtrl, 0), W32(kXfer, 0x800), W32(kSbOffset, 0x2000), R32(kCtrl, 0), W32(kCtrl, 0x200)}},
      {"blank check, second mode", 8, AT::BLANK_CHECK, 2112, 0, false, false, false,
       {R32(kCtrl, 0), W32(kXfer, 0x840), W32(kSbOffset, 0), R32(kCtrl, 0), W32(kCtrl, 0x400)}},
      {"another operation starts nothing", 8, AT::ERASE, 2112, 0, true, false, false,
       {R32(kCtrl, 0), W32(kXfer, 0x840), W32(kSbOffset, 0)}},
      {"16-bit bus", 16, AT::PROGRAM, 1056, 0x4802, true, true, false,
       {R32(kCtrl, 0), W32(kMsLen, 2112), W32(kMsLen2, 2112), W32(kXfer, 0x420), W32(kSbOffset, 1), R32(kCtrl, 0),
        W32(kCtrl, 0x100)}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    As(0xF117, 2, r.width);
    Regs().Reg32Set(kCtrl, 0);
    EXPECT_EQ(Traced([&] { m_hw.SB_StartOp(r.op, r.words, r.offset, r.firstMode, r.setLength, r.second); }), r.trace);
  }
  // Bit 0 means busy. The driver must refuse after that single read, before a length or an offset
  // of the running operation is overwritten.
  Regs().Reg32Set(kCtrl, 0x1);
  HostError e(0, 0, "", nullptr);
  std::vector<TraceEntry> t = Traced([&] { m_hw.SB_StartOp(AT::PROGRAM, 2112, 0, true, true, false); }, &e);
  ExpectError(e, ERR_ASSERT, "SB_StartOp: SM is busy!");
  EXPECT_EQ(t, std::vector<TraceEntry>{R32(kCtrl, 1)});
}

// The first source bytes are 1, 4, 7 and 10, so the first word written is 0x0104070A. Missing
// bytes at the end are filled with 0xFF: 2113 bytes need 529 words, and the last of them is
// 0xC1FFFFFF. Zero bytes give no access at all.
TEST_F(SeamTest, CopyData2BramWritesWholeWordsMostSignificantByteFirst) {
  std::vector<uint8_t> src(2113 + 1);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 3 + 1);
  struct Row {
    const char* what;
    uint16_t version;
    uint8_t revision;
    bool second;
    size_t from;  // src offset: 1 is unaligned
    uint32_t bytes;
    uint32_t at;
  };
  const Row rows[] = {
      {"buffer 0", 0xF116, 5, false, 0, 2112, kBram0},
      {"2113 bytes: the last word carries one", 0xF116, 5, false, 0, 2113, kBram0},
      {"unaligned source", 0xF116, 5, false, 1, 6, kBram0},
      {"buffer 1", 0xF116, 5, true, 0, 8, kBase + 0x14000},
      {"buffer 1 below revision 4", 0xF116, 3, true, 0, 8, kBase + 0x11000},
      {"super-boost buffer 1", 0xF117, 2, true, 0, 8, kBase + 0x1A400},
      {"nothing", 0xF116, 5, false, 0, 0, kBram0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    As(r.version, r.revision);
    // A copy of exactly the bytes asked for: reading past them is a fault.
    std::vector<uint8_t> data(src.begin() + static_cast<long>(r.from), src.begin() + static_cast<long>(r.from + r.bytes));
    std::vector<TraceEntry> t = Traced([&] { m_hw.CopyData2BRAM(data.data(), r.second, r.bytes); });
    // ASSERT and not EXPECT, because the loop below takes its range from the trace and would pass
    // without checking anything if the trace were empty.
    ASSERT_EQ(t.size(), (r.bytes + 3) / 4);
    for (size_t i = 0; i < t.size(); ++i) {
      uint32_t w = 0;
      for (size_t k = 0; k < 4; ++k) w = w << 8 | (4 * i + k < r.bytes ? data[4 * i + k] : 0xFF);
      EXPECT_EQ(t[i], W32(r.at + 4 * static_cast<uint32_t>(i), w)) << i;
    }
  }
}

// 0x47FC is the last word of the 0x4800-byte window, so the second word of an 8-byte copy comes
// from offset 0. Each word is unpacked most significant byte first, the reverse of the packing in
// CopyData2BRAM. The last argument decides whether the stream lengths are written before the copy.
TEST_F(SeamTest, SbCopyBramBufferReadsTheProcessorsWindowAndWraps) {
  As(0xF117, 2);
  const uint32_t win = simmap::kSbCpuWindow;
  StreamRegs().Reg32Set(win + 0x47FC, 0x01020304);
  StreamRegs().Reg32Set(win, 0x05060708);
  StreamRegs().Reg32Set(win + 4, 0x090A0B0C);
  uint8_t dst[12] = {};
  std::vector<TraceEntry> t = Traced([&] { m_hw.SB_CopyBRAMBuffer(dst, 8, 0x47FC, true); });
  EXPECT_EQ(t, (std::vector<TraceEntry>{W32(kMsLen, 8), W32(kMsLen2, 8), R32(win + 0x47FC, 0x01020304),
                                        R32(win, 0x05060708)}));
  const uint8_t want[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(std::memcmp(dst, want, 8), 0);
  // An offset past the buffer is taken modulo its size.
  t = Traced([&] { m_hw.SB_CopyBRAMBuffer(dst, 4, 0x4804, false); });
  EXPECT_EQ(t, std::vector<TraceEntry>{R32(win + 4, 0x090A0B0C)});
  struct Row {
    uint32_t bytes, offset;
    const char* text;
  };
  // Size and offset must both be multiples of four. They are checked before the first access, so a
  // refused call leaves even the length registers alone.
  for (Row r : {Row{6, 0, "assert failed: (nBytes%4)==0"}, Row{8, 2, "assert failed: (byte_addr%4)==0"}}) {
    HostError e(0, 0, "", nullptr);
    t = Traced([&] { m_hw.SB_CopyBRAMBuffer(dst, r.bytes, r.offset, true); }, &e);
    ExpectError(e, ERR_ASSERT, r.text);
    EXPECT_TRUE(t.empty()) << Dump(t);
  }
}

// --- page results --------------------------------------------------------------

struct ResultRow {
  const char* what;
  bool verify;
  // Bit 0 is the busy bit, and bits 4 to 7 say which of sockets 0 to 3 timed out.
  uint32_t low;  // the control register's status byte, for ever after the first read
  uint32_t compq;
  uint8_t result;
  const char* line;
  bool pulse;
};

// The high half of the result holds the timed-out sockets, and the low half holds all failing
// ones, timed out or differing. Status 0x30 gives mask 0x3 and so 0x33; status 0x80 with compare
// result 0x2 gives 0x80 | 0x8 | 0x2 = 0x8A. A stuck engine or an unknown status fails every socket
// with 0xFF.
TEST_F(SeamTest, APageResultIsTheFailingSocketsOnceTheEngineStopped) {
  const ResultRow rows[] = {
      {"program done", false, 0, 0, 0, nullptr, false},
      {"program with sockets 0 and 1 timed out", false, 0x30, 0, 0x33, "ProgData_GetResult: DUT timeout, mask 0x3\n",
       true},
      {"program engine stuck", false, 0x31, 0, 0xFF, "ProgData_GetResult: SM timeout\n", true},
      {"program ends oddly", false, 0x02, 0, 0xFF, "ProgData_GetResult: unexpected failure \n", true},
      {"compare done with sockets 0 and 2 differing", true, 0, 0x5, 0x05, nullptr, false},
      {"compare with socket 3 timed out", true, 0x80, 0x2, 0x8A, "VerData_GetResult: DUT timeout, mask 0x8\n", true},
      {"compare engine stuck", true, 0x01, 0x0, 0xFF, "VerData_GetResult: SM timeout\n", true},
  };
  for (const ResultRow& r : rows) {
    SCOPED_TRACE(r.what);
    m_bus.Clear();
    Regs().Reg32Set(kCtrl, 0x20000 | r.low);
    m_bus.Script(kCtrl, {0x20001, 0x20000 | r.low});
    m_bus.Script(kCompQ, {r.compq});
    ose::DebugClear();
    uint8_t got = 0;
    std::vector<TraceEntry> t = Traced([&] { got = r.verify ? m_hw.SM_VerData_GetResult() : m_hw.SM_ProgData_GetResult(); });
    EXPECT_EQ(got, r.result);
    // Polling ends early only when the whole status byte is zero. A socket timeout therefore uses
    // up the full count too, although the busy bit is clear: 1,000,001 reads for a program and
    // 100,001 for a compare.
    const size_t polls = r.low ? (r.verify ? 100001 : 1000001) : 2;
    std::vector<TraceEntry> tail;
    // After a failed compare the result is read once before the reset pulse and once more after
    // it; a compare that ends normally reads it only once.
    if (r.low && r.verify) tail.push_back(R32(kCompQ, r.compq));
    if (r.pulse) {
      // The pulse is two read-modify-writes, one setting bit 16 and one clearing it. The script
      // keeps answering without bit 16, so the second read shows the same value as the first.
      const uint32_t c = 0x20000 | r.low;
      tail.insert(tail.end(), {R32(kCtrl, c), W32(kCtrl, c | 0x10000), R32(kCtrl, c), W32(kCtrl, c)});
    }
    if (r.verify) tail.push_back(R32(kCompQ, r.compq));
    // The size must hold before the loop indexes the trace and the tail is cut off at the end of
    // the polls.
    ASSERT_EQ(t.size(), polls + tail.size());
    for (size_t i = 0; i < polls; ++i) ASSERT_EQ(t[i].addr, kCtrl) << i;
    EXPECT_EQ(std::vector<TraceEntry>(t.begin() + static_cast<long>(polls), t.end()), tail);
    if (r.line) {
      EXPECT_TRUE(DebugHas(r.line)) << ose::DebugText();
    }
  }
}

// The control register is 0, so the wait ends at once and the refusal can only come from the
// compare result, whose ninth bit is set.
TEST_F(SeamTest, ACompareResultAboveEightBitsIsRefused) {
  Regs().Reg32Set(kCtrl, 0);
  Regs().Reg32Set(kCompQ, 0x100);
  HostError e = Raised([&] { m_hw.SM_VerData_GetResult(); });
  ExpectError(e, ERR_ASSERT, "VerData_GetResult: invalid SM_COMP_Q_REG");
  EXPECT_TRUE(DebugHas("VerData_GetResult: SM_COMP_Q_REG return 0x100\n"));
}

// --- stream ----------------------------------------------------------------------

TEST_F(SeamTest, StreamLoadsAndSettingsTouchOnlyTheirFields) {
  As(0xF117, 2);
  struct Row {
    const char* what;
    uint32_t before;
    std::function<void(NANDHardwareAPI&)> op;
    uint32_t after;  // written
  };
  const Row rows[] = {
      {"a load of 5 units", 0xBF804000, [](NANDHardwareAPI& h) { h.SD_MassStorageLoad(5); }, 0x84824000},
      {"a half load", 0x0F000000, [](NANDHardwareAPI& h) { h.SD_MassStorageLoad(true); }, 0x0F024000},
      {"the other half", 0x0F004000, [](NANDHardwareAPI& h) { h.SD_MassStorageLoad(false); }, 0x0F020000},
      {"16 units a load", 0x80804000, [](NANDHardwareAPI& h) { h.SD_MassStorageSetNumPages(16); }, 0x8F804000},
      {"wrap on", 0x0F000000, [](NANDHardwareAPI& h) { h.SB_MassStorageSetAddrWrapMode(1); }, 0x0F800000},
      {"wrap off", 0x0F800000, [](NANDHardwareAPI& h) { h.SB_MassStorageSetAddrWrapMode(0); }, 0x0F000000},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    StreamRegs().Reg32Set(kMs, r.before);
    EXPECT_EQ(Traced([&] { r.op(m_hw); }), (std::vector<TraceEntry>{R32(kMs, r.before), W32(kMs, r.after)}));
  }
  // Bit 10 says that the stream is still busy, so a new load is refused after one read and without
  // a write. Bit 14 is set as well, which is why the current half read back below is 1.
  StreamRegs().Reg32Set(kMs, 0x4400);
  std::vector<TraceEntry> t;
  HostError e(0, 0, "", nullptr);
  t = Traced([&] { m_hw.SD_MassStorageLoad(2); }, &e);
  ExpectError(e, ERR_ALG, nullptr);
  EXPECT_EQ(t, std::vector<TraceEntry>{R32(kMs, 0x4400)});
  int half = -1;
  Traced([&] { half = m_hw.SB_MassStorageGetCurrentBRAMBuffer(); });
  EXPECT_EQ(half, 1);
  // The reset is put together from the smaller operations: the wrap bit goes first, then the
  // switch masks and bit 17, then the stream's selection bits in two separate updates. The last
  // two write back what they read because those bits are already clear.
  StreamRegs().Reg32Set(kMs, 0x0F810000);
  EXPECT_EQ(Traced([&] { m_hw.SB_Reset(); }),
            (std::vector<TraceEntry>{R32(kMs, 0x0F810000), W32(kMs, 0x0F010000), W32(kSw0, 0), W32(kSw1, 0),
                                     W32(kSw2, 0), R32(kCtrl, 0), W32(kCtrl, 0), R32(kMs, 0x0F010000),
                                     W32(kMs, 0x0F010000), R32(kMs, 0x0F010000), W32(kMs, 0x0F010000)}));
}

// The wait ends when bit 10 clears. Bits 11, 12 and 13 are errors that raise as soon as they are
// seen, even in the middle of the wait, and a stream that stays busy raises after 750,000 reads.
TEST_F(SeamTest, WaitingForTheStreamIsBoundedAndItsErrorsRaise) {
  As(0xF117, 2);
  struct Row {
    const char* what;
    std::vector<uint32_t> ms;
    size_t reads;
    bool raised;
  };
  const Row rows[] = {
      {"done at once", {0x0}, 1, false},
      {"done after two busy reads", {0x400, 0x400, 0x4000}, 3, false},
      {"never done", {0x400}, 750000, true},
      {"no stream", {0x400, 0x800}, 2, true},
      {"overrun", {0x1000}, 1, true},
      {"disturbed", {0x2000}, 1, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    m_bus.Clear();
    m_bus.Script(kMs, r.ms);
    HostError e(0, 0, "", nullptr);
    std::vector<TraceEntry> t = Traced([&] { m_hw.SD_MassStorageWaitDone(); }, &e);
    ExpectError(e, r.raised ? uint32_t{ERR_ALG} : 0u, nullptr);
    EXPECT_EQ(t.size(), r.reads);
  }
}

// A successful move takes one look before the write, ten looks after it to see that the stream
// stays idle, and then 10,000 read-backs of the position. Position 0x2000 is written as 0x4000; a
// read-back of 0x4003 is accepted and 0x4008 is not.
TEST_F(SeamTest, MovingTheWritePositionChecksTheStreamStaysIdleAndTakesIt) {
  As(0xF117, 2);
  struct Row {
    const char* what;
    // The first value answers the look before the write, so the fifth value is the fourth look
    // after it, which the driver reports with its zero-based index as "i=003".
    std::vector<uint32_t> ms;
    std::vector<uint32_t> addr;  // read back
    const char* error;
    size_t accesses;
  };
  std::vector<uint32_t> wrongAt7(7, 0x4003);
  wrongAt7.push_back(0x4008);
  const Row rows[] = {
      {"taken", {0}, {0x4003}, nullptr, 1 + 1 + 10 + 10000},
      {"busy before", {0x400}, {}, "SM_BUSY\n", 1},
      {"busy at the fourth look", {0, 0, 0, 0, 0x400}, {}, "SM_BUSY: i=003\n", 1 + 1 + 4},
      {"read back wrong at the eighth look", {0}, wrongAt7, "i=007\n", 1 + 1 + 10 + 8},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    m_bus.Clear();
    m_bus.Script(kMs, r.ms);
    if (!r.addr.empty()) m_bus.Script(kSbAddr, r.addr);
    HostError e(0, 0, "", nullptr);
    std::vector<TraceEntry> t = Traced([&] { m_hw.SB_MassStorageSetBRAMAddr(0x2000); }, &e);
    ExpectError(e, r.error ? uint32_t{ERR_ALG} : 0u, r.error);
    EXPECT_EQ(t.size(), r.accesses);
    if (t.size() > 1) {
      EXPECT_EQ(t[1], W32(kSbAddr, 0x4000));
    }
  }
}

// --- bit errors ----------------------------------------------------------------

struct BitErrRow {
  const char* what;
  uint16_t version;
  uint8_t budget;      // m_err_bits_per_sector
  uint8_t structure;
  uint16_t active;     // socket register bits 12-15
  uint16_t main, spare;
  // One byte per socket, socket 0 lowest, each the number of wrong bits: 0x0300 is three on socket
  // 1.
  uint32_t reg;
  // The upper half of a record is the position in the page, and the lower half has one digit per
  // socket with the wrong bits there. 0x02100020 is position 528 with two wrong bits on socket 1.
  std::vector<uint32_t> records;
  bool table;          // a table is given
  std::map<int, std::map<int, uint8_t>> expect;  // sector -> socket -> count added
  size_t recordReads;
  const char* error;
};

// Records are read until their bits add up to the sum of the register's four bytes. For 0x01000301
// that is 5, reached by 1 + 2 + 1 + 1 after four records. With 528-byte sectors, position 2080
// belongs to sector 3; with 512 + 16, byte 2060 is spare byte 12 and so belongs to sector 0.
TEST_F(SeamTest, GetBitErrStatusChargesTheRecordedErrorsToTheirSectors) {
  const BitErrRow rows[] = {
      {"no records on this build", 0xF110, 2, 0, 0xF000, 2048, 64, 0x0300, {0x00090030}, true, {}, 0, nullptr},
      {"no per-sector budget", 0xF116, 0, 0, 0xF000, 2048, 64, 0x0300, {0x00090030}, true, {}, 0, nullptr},
      {"no table", 0xF116, 2, 0, 0xF000, 2048, 64, 0x0300, {0x00090030}, false, {}, 0, nullptr},
      {"no errors", 0xF116, 2, 0, 0xF000, 2048, 64, 0, {0x00090030}, true, {}, 0, nullptr},
      {"errors only on an inactive socket", 0xF116, 2, 0, 0xD000, 2048, 64, 0x0300, {0x00090030}, true, {}, 0,
       nullptr},
      {"528-byte sectors", 0xF116, 2, 0, 0xF000, 2048, 64, 0x01000301,
       {0x00090010, 0x02100020, 0x08200010, 0x08330001}, true, {{0, {{1, 1}}}, {1, {{1, 2}}}, {3, {{0, 1}, {1, 1}}}},
       4, nullptr},
      {"spare byte 2060 counts to sector 0 in 512 + 16", 0xF116, 2, 1, 0xF000, 2048, 64, 0x0300, {0x080C0030}, true,
       {{0, {{1, 3}}}}, 1, nullptr},
      {"autosize over the main sectors", 0xF116, 2, 2, 0xF000, 2048, 64, 0x0200, {0x02100020}, true,
       {{1, {{1, 2}}}}, 1, nullptr},
      {"autosize main and spare", 0xF116, 2, 3, 0xF000, 2048, 64, 0x0202,
       {0x01FF0002, 0x083F0020}, true, {{0, {{0, 2}}}, {3, {{1, 2}}}}, 2, nullptr},
      {"a main area below a sector", 0xF116, 2, 2, 0xF000, 256, 16, 0x0100, {0x02100010}, true, {{1, {{1, 1}}}}, 1,
       nullptr},
      {"stops once the count is accounted for", 0xF116, 2, 0, 0xF000, 2048, 64, 0x02,
       {0x00010001, 0x00020001, 0x00030005}, true, {{0, {{0, 2}}}}, 2, nullptr},
      {"a position past the table's sectors", 0xF116, 2, 0, 0xF000, 2048, 64, 0x01, {0xFFFF0001}, true, {}, 1,
       nullptr},
      {"an unknown structure", 0xF116, 2, 7, 0xF000, 2048, 64, 0x01, {0x00010001}, true, {}, 1,
       "!Not supported option of 'sector structure for error bits' !\n"},
  };
  for (const BitErrRow& r : rows) {
    SCOPED_TRACE(r.what);
    As(r.version, 5);
    m_hw.m_err_bits_per_sector = r.budget;
    m_hw.m_sector_structure = r.structure;
    Regs().Reg16Set(kSocketReg, r.active);
    Regs().Reg32Set(kBitErr, r.reg);
    // The rest of the record memory is zeroed so that no record of an earlier row can be counted
    // in this one.
    for (uint32_t i = 0; i < 255; ++i) Regs().Reg32Set(kRecords + 4 * i, i < r.records.size() ? r.records[i] : 0);
    uint8_t table[16][4] = {};
    table[2][2] = 250;  // saturates rather than wrapping
    uint32_t got = 0;
    HostError e(0, 0, "", nullptr);
    std::vector<TraceEntry> t = Traced([&] { got = m_hw.GetBitErrStatus(r.table ? table : nullptr, r.main, r.spare); }, &e);
    ExpectError(e, r.error ? uint32_t{ERR_ALG} : 0u, r.error);
    // The return value is the raw register in each row that raises nothing, also where no record
    // is read and where a socket is inactive.
    if (!r.error) {
      EXPECT_EQ(got, r.reg);
    }
    size_t reads = 0;
    for (const TraceEntry& x : t) reads += x.addr >= kRecords && x.addr < kRecords + 0x400;
    EXPECT_EQ(reads, r.recordReads);
    for (int k = 0; k < 16; ++k)
      for (int s = 0; s < 4; ++s) {
        // No row charges this cell, so its 250 must come through unchanged: the driver adds to the
        // caller's table and doesn't clear it first.
        uint8_t want = k == 2 && s == 2 ? 250 : 0;
        if (r.expect.count(k) && r.expect.at(k).count(s)) want = static_cast<uint8_t>(want + r.expect.at(k).at(s));
        EXPECT_EQ(table[k][s], want) << "sector " << k << " socket " << s;
      }
  }
  // No more than the 255 records when the count is never reached; a
  // sector's count saturates.
  As(0xF116, 5);
  m_hw.m_err_bits_per_sector = 1;
  m_hw.m_sector_structure = 0;
  Regs().Reg16Set(kSocketReg, 0xF000);
  // The bytes add up to 255 + 1 = 256, one more than the 255 records of one bit each can supply,
  // so only the limit on records ends the loop. Sector 0 of socket 3 would reach 250 + 255 and
  // must stop at 255.
  Regs().Reg32Set(kBitErr, 0xFF010000);
  for (uint32_t i = 0; i < 255; ++i) Regs().Reg32Set(kRecords + 4 * i, 0x01001000);  // word 256, socket 3
  uint8_t table[16][4] = {};
  table[0][3] = 250;
  ose::DebugClear();
  std::vector<TraceEntry> t = Traced([&] { m_hw.GetBitErrStatus(table, 2048, 64); });
  EXPECT_EQ(t.size(), 2u + 255u);  // the register, the socket register, the records
  EXPECT_EQ(table[0][3], 0xFF);
  EXPECT_TRUE(DebugHas("dwErrBRegValue = 0xFF010000\n"));
  EXPECT_TRUE(DebugHas("ErrBRecord = 0x1001000\n"));
}

// --- self-tests ----------------------------------------------------------------

TEST_F(SeamTest, TheRegisterTestNamesTheLastRegisterThatFailedAndRestoresThemAll) {
  const uint32_t regs[7] = {simmap::kGangCompareReg, simmap::FpgaRegAddr(0), simmap::FpgaRegAddr(1),
                            simmap::FpgaRegAddr(2),  simmap::FpgaRegAddr(3), simmap::FpgaRegAddr(7),
                            simmap::FpgaRegAddr(9)};
  const uint16_t kPatterns[11] = {0x1234, 0x0000, 0xFFFF, 0x5555, 0xAA55, 0x55AA,
                                  0x00FF, 0xFF00, 0xABCD, 0xDEAD, 0xBEEF};
  struct Row {
    const char* what;
    uint32_t addr;
    // The first read of a register is the one that saves it. After that it is read four times a
    // pass, so a skip of 1 + 2000 lets 500 passes succeed.
    size_t skip;     // reads that answer right first
    uint32_t value;  // then answered for ever
    // If this register's high byte were compared, it would be the last to fail and the code would
    // be 7; code 1 shows that only the low byte counts.
    uint32_t addr2;  // a second register answering wrong for ever, 0 none
    uint32_t value2;
    int code;
  };
  const Row rows[] = {
      // Pass 500 on: override 2 (register 4) keeps answering 0.
      {"override 2 fails late", regs[3], 1 + 2000 * 1, 0x0000, 0, 0, 4},
      // Pin configuration 9 is compared on its low byte only, so the
      // compare register is the last to fail.
      {"pin configuration 9 differs above its low byte", regs[0], 1, 0xAAAA, regs[6], 0, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    for (int k = 0; k < 7; ++k) Regs().Reg16Set(regs[k], static_cast<uint16_t>(0x100 + k));
    // The patterns outlive a test run, so they must be reset for the first window to start with
    // the known values.
    FPGARegisterTestPatternsReset();
    m_bus.Clear();
    m_bus.Script(r.addr, {r.value}, false, r.skip);
    if (r.addr2) m_bus.ScriptHighByteWrong(r.addr2);
    ose::DebugClear();
    HostError e(0, 0, "", nullptr);
    std::vector<TraceEntry> t = Traced([&] { m_hw.FPGARegisterTest(); }, &e);
    char text[64];
    std::snprintf(text, sizeof text, "FPGARegisterTest failed - code %d", r.code);
    ExpectError(e, ERR_ASSERT, text);
    EXPECT_TRUE(DebugHas("FPGARegisterTest\n"));
    // A failure in the registers ends the self-test before the buffer test starts.
    EXPECT_FALSE(DebugHas("FPGATest_BRAM\n"));
    ASSERT_EQ(t.size(), 7u + 1000u * 4u * 14u + 7u);
    for (int k = 0; k < 7; ++k) {
      EXPECT_EQ(t[k].addr, regs[k]);
      EXPECT_FALSE(t[k].write);
      EXPECT_EQ(t[7 + k], W16(regs[k], kPatterns[k])) << k;  // window 0 of pass 0
      // The restored value is compared with what the saving read returned, not with the value
      // seeded above, because the inverted high byte makes the two differ for one register.
      EXPECT_EQ(t[t.size() - 7 + k], W16(regs[k], t[k].value)) << k;
    }
    EXPECT_EQ(t[7 + 14], W16(regs[0], kPatterns[1]));  // window 1
    // Each pattern goes up by one per pass and wraps at 16 bits, which gives 1000 more after a
    // run.
    for (int i = 0; i < 11; ++i) EXPECT_EQ(FPGARegisterTestPatternsGet()[i], static_cast<uint16_t>(kPatterns[i] + 1000));
  }
  // A second run goes on from the values the first left.
  m_bus.Clear();
  // The saving read still answers right and the later ones fail, so this run too ends with the
  // register phase. What it checks is the starting pattern, 0x1234 + 1000, and the value left
  // behind, 0x1234 + 2000.
  m_bus.Script(regs[5], {0x0}, false, 1);
  HostError e2(0, 0, "", nullptr);
  std::vector<TraceEntry> t = Traced([&] { m_hw.FPGARegisterTest(); }, &e2);
  ASSERT_GT(t.size(), 8u);
  EXPECT_EQ(t[7], W16(regs[0], static_cast<uint16_t>(0x1234 + 1000)));
  EXPECT_EQ(FPGARegisterTestPatternsGet()[0], static_cast<uint16_t>(0x1234 + 2000));
}

// The scratch buffer must be obtained before the first access. When the memory is refused, the
// driver raises with an empty trace, so the hardware buffer's contents have not been touched.
TEST_F(SeamTest, TheBufferTestNeedsItsScratchBuffer) {
  Host().MemFailSet(0);
  HostError e(0, 0, "", nullptr);
  std::vector<TraceEntry> t = Traced([&] { m_hw.FPGATest_BRAM(); }, &e);
  ExpectError(e, ERR_ALG, "No Enough Memory!");
  EXPECT_TRUE(t.empty()) << Dump(t);
}

}  // namespace
