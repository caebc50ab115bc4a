#include "algorithm/LM_Phapi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ose.h"
#include "sim/SimWorld.h"
#include "sim/fpga/FpgaRegisters.h"
#include "sim/board/AddressMap.h"

namespace {

using sim::Board;

constexpr uint32_t kPoolBytes = 14336;
constexpr uint32_t kPoolMax = 14;
constexpr uint32_t kWsMask = 0xF0;

// A fresh service layer on a board of the given type; the host is not yet
// registered.
struct PhapiTest : ::testing::Test {
  explicit PhapiTest(Board::Type type = Board::Type::kFpgaOnCs3) : m_world(type) {
    LM_Phapi::ModuleInit();
    ose::DebugClear();
  }
  sim::SimHost& Host() { return m_world.Host(); }
  Board& TheBoard() { return m_world.BoardGet(); }
  void Register() { ASSERT_TRUE(Host().Run([&] { theLM_Phapi.LMRegisterAPI(&Host()); })); }

  // Runs f as a host operation and answers the error it raised (code 0 when
  // it raised none).
  template <typename F>
  HostError Raised(F f) {
    if (Host().Run(f)) return HostError(0, 0, "", nullptr);
    return *Host().LastError();
  }

  sim::SimWorld m_world;
};

uint8_t* Take(uint32_t size) { return static_cast<uint8_t*>(theLM_Phapi.AlignedBufGet(size)); }

// --- pool ------------------------------------------------------------------

TEST_F(PhapiTest, BuffersAreContiguousAndEachSizeIsRoundedUpToFourBytes) {
  struct Row {
    uint32_t size;
    uint32_t taken;
  };
  const Row rows[] = {{0, 4}, {1, 4}, {3, 4}, {4, 4}, {5, 8}, {13, 16}, {8, 8}, {2, 4}};
  Register();
  uint8_t* first = Take(rows[0].size);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 4, 0u);
  uint8_t* expected = first + rows[0].taken;
  for (size_t i = 1; i < sizeof rows / sizeof rows[0]; ++i) {
    uint8_t* p = Take(rows[i].size);
    EXPECT_EQ(p, expected) << "buffer " << i << " of " << rows[i].size << " bytes";
    expected += rows[i].taken;
  }
  EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), sizeof rows / sizeof rows[0]);
}

TEST_F(PhapiTest, ReleaseDropsTheMostRecentBufferWhateverPointerItIsGiven) {
  Register();
  uint8_t* a = Take(16);
  uint8_t* b = Take(32);
  uint8_t* c = Take(8);
  theLM_Phapi.AlignedBufFree(a);  // drops c, not a
  EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 2u);
  EXPECT_EQ(Take(8), c);
  theLM_Phapi.AlignedBufFree(nullptr);
  theLM_Phapi.AlignedBufFree(nullptr);
  EXPECT_EQ(Take(4), b);
  for (int i = 0; i < 4; ++i) theLM_Phapi.AlignedBufFree(b);  // more releases than buffers
  EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 0u);
  EXPECT_EQ(Take(4), a);  // the pool starts over at its start
}

struct PoolLimitRow {
  const char* what;
  std::vector<uint32_t> before;  // sizes taken first, all served
  uint32_t size;
  const char* text;  // error 31 text, or NULL when the request is served
};

const PoolLimitRow kPoolLimitRows[] = {
    {"fourteen buffers", {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, 4, nullptr},
    {"a fifteenth buffer", {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, 4, "too many elements allocated"},
    {"the whole pool", {}, kPoolBytes, nullptr},
    {"one byte more than the pool", {}, kPoolBytes + 1, "unable to alloc 14337 bytes"},
    {"an end exactly on the pool's end", {14000}, 336, nullptr},
    {"an end one byte past it", {14000}, 337, "unable to alloc 337 bytes"},
    {"size 0 in a full pool counts as 1", {kPoolBytes}, 0, "unable to alloc 1 bytes"},
    {"a size that would wrap a 32-bit end", {12}, 0xFFFFFFF8u, "unable to alloc -8 bytes"},
    {"the largest size", {}, 0xFFFFFFFFu, "unable to alloc -1 bytes"},
};

TEST_F(PhapiTest, PoolLimitsRaiseError31ThroughTheHost) {
  Register();
  for (const PoolLimitRow& row : kPoolLimitRows) {
    SCOPED_TRACE(row.what);
    LM_Phapi::ModuleInit();
    Register();
    for (uint32_t s : row.before) ASSERT_NE(Take(s), nullptr);
    uint8_t* got = nullptr;
    HostError e = Raised([&] { got = Take(row.size); });
    if (!row.text) {
      EXPECT_EQ(e.Code(), 0u);
      EXPECT_NE(got, nullptr);
      EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), row.before.size() + 1);
    } else {
      EXPECT_EQ(e.Code(), 31u);
      EXPECT_EQ(e.Text(), row.text);
      EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), row.before.size());
    }
  }
}

// With no host the raise only prints; the pool must then refuse the request
// instead of going on past its tables or its memory.
TEST_F(PhapiTest, WithoutAHostAnExhaustedPoolPrintsAndAnswersNull) {
  for (const PoolLimitRow& row : kPoolLimitRows) {
    if (!row.text) continue;
    SCOPED_TRACE(row.what);
    LM_Phapi::ModuleInit();
    ose::DebugClear();
    for (uint32_t s : row.before) ASSERT_NE(Take(s), nullptr);
    EXPECT_EQ(Take(row.size), nullptr);
    EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), row.before.size());
    std::string dbg = ose::DebugText();
    EXPECT_EQ(dbg.rfind("Error at ", 0), 0u) << dbg;
    EXPECT_NE(dbg.find(std::string(": ") + row.text + "\n"), std::string::npos) << dbg;
    EXPECT_TRUE(Host().RaisedErrors().empty());
  }
  // A full table stays full on every further try; a release makes room.
  LM_Phapi::ModuleInit();
  for (uint32_t i = 0; i < kPoolMax; ++i) ASSERT_NE(Take(4), nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Take(1), nullptr);
  EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), kPoolMax);
  theLM_Phapi.AlignedBufFree(nullptr);
  EXPECT_NE(Take(4), nullptr);
}

// --- board detection and wait states ---------------------------------------

struct BoardRow {
  Board::Type type;
  uint32_t wsReg;     // option register holding the FPGA's cycle length
  uint32_t otherReg;  // the other option register, never written
  bool patchesBit15;  // bit 15 of option register 3 is cleared with a debug line
};

class BoardDetectTest : public PhapiTest, public ::testing::WithParamInterface<BoardRow> {
 public:
  BoardDetectTest() : PhapiTest(GetParam().type) {}
};

TEST_P(BoardDetectTest, TheChipSelectHoldingTheFpgaGivesTheWaitStatesToRestore) {
  const BoardRow& row = GetParam();
  // The value found at initialisation, not a default, is what -1 restores.
  TheBoard().MemCtlSet(row.wsReg, (TheBoard().MemCtlGet(row.wsReg) & ~kWsMask) | (9u << 4));
  Register();
  EXPECT_TRUE(LM_Phapi::m_initialized);
  uint32_t other = TheBoard().MemCtlGet(row.otherReg);
  uint32_t keep = TheBoard().MemCtlGet(row.wsReg) & ~kWsMask;

  ASSERT_TRUE(Host().Run([] { theLM_Phapi.SetFPGAAccessWS(3); }));
  EXPECT_EQ(TheBoard().MemCtlGet(row.wsReg), keep | (3u << 4));
  ASSERT_TRUE(Host().Run([] { theLM_Phapi.SetFPGAAccessWS(-1); }));
  EXPECT_EQ(TheBoard().MemCtlGet(row.wsReg), keep | (9u << 4));
  EXPECT_EQ(TheBoard().MemCtlGet(row.otherReg), other);
}

TEST_P(BoardDetectTest, Bit15OfOptionRegister3IsPatchedOnTheChipSelect3BoardOnly) {
  const BoardRow& row = GetParam();
  const std::string line = "LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n";
  Register();
  for (bool set : {true, false}) {
    SCOPED_TRACE(testing::Message() << "bit 15 " << set);
    uint32_t v = TheBoard().MemCtlGet(row.wsReg);
    TheBoard().MemCtlSet(row.wsReg, set ? v | 0x8000u : v & ~0x8000u);
    ose::DebugClear();
    ASSERT_TRUE(Host().Run([] { theLM_Phapi.SetFPGAAccessWS(4); }));
    EXPECT_EQ(ose::DebugText(), set && row.patchesBit15 ? line : "");
    EXPECT_EQ((TheBoard().MemCtlGet(row.wsReg) & 0x8000u) != 0, set && !row.patchesBit15);
    EXPECT_EQ(TheBoard().MemCtlGet(row.wsReg) & kWsMask, 4u << 4);
  }
}

INSTANTIATE_TEST_SUITE_P(
    BothBoards, BoardDetectTest,
    ::testing::Values(BoardRow{Board::Type::kFpgaOnCs3, simmap::kMemCtlOR3, simmap::kMemCtlOR0, true},
                      BoardRow{Board::Type::kFpgaOnCs0, simmap::kMemCtlOR0, simmap::kMemCtlOR3, false}),
    [](const ::testing::TestParamInfo<BoardRow>& info) {
      return info.param.type == Board::Type::kFpgaOnCs3 ? std::string("FpgaOnCs3") : std::string("FpgaOnCs0");
    });

struct UnknownBoardTest : PhapiTest {
  UnknownBoardTest() : PhapiTest(Board::Type::kNone) {}
};

TEST_F(UnknownBoardTest, NeitherChipSelectRaises37AndTheWaitStatesStayUntouched) {
  HostError e = Raised([&] { theLM_Phapi.LMRegisterAPI(&Host()); });
  EXPECT_EQ(e.Code(), 37u);
  EXPECT_EQ(e.Text(), "unable to determine Controller Board type");
  EXPECT_FALSE(LM_Phapi::m_initialized);
  uint32_t or0 = TheBoard().MemCtlGet(simmap::kMemCtlOR0);
  uint32_t or3 = TheBoard().MemCtlGet(simmap::kMemCtlOR3);
  for (int ws : {5, -1}) {
    e = Raised([&] { theLM_Phapi.SetFPGAAccessWS(ws); });
    EXPECT_EQ(e.Code(), 37u);
    EXPECT_EQ(e.Text(), "unknown Controller Board type");
  }
  EXPECT_EQ(TheBoard().MemCtlGet(simmap::kMemCtlOR0), or0);
  EXPECT_EQ(TheBoard().MemCtlGet(simmap::kMemCtlOR3), or3);
}

TEST_F(PhapiTest, WaitStatesOutside0To15Raise39AndLeaveTheRegister) {
  struct Row {
    int ws;
    bool ok;
    uint32_t field;  // bits 4-7 afterwards
  };
  const Row rows[] = {{0, true, 0x00}, {15, true, 0xF0}, {7, true, 0x70}, {16, false, 0},
                      {-2, false, 0},  {100, false, 0},  {-1, true, Board::kDefaultWaitStates << 4}};
  // Other bits of the option register are kept, including the low nibble.
  TheBoard().MemCtlSet(simmap::kMemCtlOR3, 0xFFFE000Bu | (Board::kDefaultWaitStates << 4));
  Register();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ws);
    uint32_t before = TheBoard().MemCtlGet(simmap::kMemCtlOR3);
    HostError e = Raised([&] { theLM_Phapi.SetFPGAAccessWS(row.ws); });
    if (row.ok) {
      EXPECT_EQ(e.Code(), 0u);
      EXPECT_EQ(TheBoard().MemCtlGet(simmap::kMemCtlOR3), 0xFFFE000Bu | row.field);
    } else {
      EXPECT_EQ(e.Code(), 39u);
      EXPECT_FALSE(e.HasText());
      EXPECT_EQ(TheBoard().MemCtlGet(simmap::kMemCtlOR3), before);
    }
  }
}

// --- FPGA registers ---------------------------------------------------------

TEST_F(PhapiTest, SocketMaskIsTheTopNibbleAndLegacyModeIsBit4OfTheModeRegister) {
  Register();
  sim::NandFpga& fpga = m_world.Fpga();
  struct MaskRow {
    uint16_t low;     // what the socket register's other bits hold
    uint8_t active;   // sockets the host keeps active, bit s = socket index s
    uint16_t mask;
  };
  for (MaskRow r : {MaskRow{0x05F3, 0xA, 0xA}, MaskRow{0x0FFF, 0x0, 0x0}, MaskRow{0x0000, 0xF, 0xF}}) {
    fpga.RegisterSet(simfpga::kRegSocket, r.low);
    for (int s = 0; s < 4; ++s)
      Host().SocketStateSet(r.active >> s & 1 ? SKT_ACTIVE : SKT_DISABLED,
                            static_cast<uint8_t>(sim::SimHost::HostSocketOf(s)));
    EXPECT_EQ(theLM_Phapi.ActiveDUTMaskGet(), r.mask) << std::hex << r.low << " " << int{r.active};
  }
  struct ModeRow {
    uint16_t before;
    bool on;
    uint16_t after;
  };
  for (ModeRow r : {ModeRow{0x0101, true, 0x0111}, ModeRow{0x0111, true, 0x0111}, ModeRow{0xFFFF, false, 0xFFEF},
                    ModeRow{0x0000, false, 0x0000}}) {
    fpga.RegisterSet(simfpga::kRegNandMode, r.before);
    theLM_Phapi.SetNandLegacyMode(r.on);
    EXPECT_EQ(fpga.RegisterGet(simfpga::kRegNandMode), r.after) << std::hex << r.before << " " << r.on;
  }
}

// --- errors before and after the host is registered ------------------------

TEST_F(PhapiTest, BeforeAHostErrorsOnlyPrintAndAfterItTheyReachTheHost) {
  struct Row {
    bool viaExcErrorMsg;
    uint32_t code;
    uint16_t line;
    const char* text;
    const char* printed;
  };
  const Row rows[] = {
      {false, 553, 42, "Missing parameter: x", "Error at f.cpp line 42: Missing parameter: x\n"},
      {false, 39, 7, nullptr, "Error at f.cpp line 7\n"},
      {true, 32, 99, "assert failed: logBlock>=0", "Error at f.cpp line 99: assert failed: logBlock>=0\n"},
  };
  auto raise = [](const Row& r) {
    if (r.viaExcErrorMsg)
      ExcErrorMsg(r.code, r.line, "f.cpp", r.text);
    else
      LM_Phapi::ExceptionThrow(r.code, r.line, "f.cpp", r.text);
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.printed);
    LM_Phapi::ModuleInit();
    ose::DebugClear();
    bool returned = false;
    EXPECT_TRUE(Host().Run([&] {
      raise(r);
      returned = true;
    }));
    EXPECT_TRUE(returned);
    EXPECT_EQ(ose::DebugText(), r.printed);
    EXPECT_EQ(theLM_Phapi.ActiveDUTMaskGet(), 0);  // no registers located yet
  }
  for (const Row& r : rows) {
    SCOPED_TRACE(r.printed);
    LM_Phapi::ModuleInit();
    // Known but not initialised: ExcErrorMsg initialises first.
    LM_Phapi::m_flashapi_p = &Host();
    ose::DebugClear();
    HostError e = Raised([&] { raise(r); });
    EXPECT_EQ(e.Code(), r.code);
    EXPECT_EQ(e.Line(), r.line);
    EXPECT_EQ(e.File(), "f.cpp");
    EXPECT_EQ(e.HasText(), r.text != nullptr);
    EXPECT_EQ(e.Text(), r.text ? r.text : "");
    EXPECT_EQ(LM_Phapi::m_initialized, r.viaExcErrorMsg);
    EXPECT_EQ(ose::DebugText(), "");
  }
}

}  // namespace
