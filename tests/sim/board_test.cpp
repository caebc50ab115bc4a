/*
 * Checks the simulated board as a bus: which addresses and widths it decodes, what an access costs
 * in virtual time, how its timer counts and who answers the FPGA window. The fixture installs a
 * board as the current bus, so register pointers and bus::Read or bus::Write reach it directly.
 * The last test builds boards of each type without installing them and looks at their memory
 * controller registers.
 */
#include "sim/board/Board.h"

#include <gtest/gtest.h>

#include "platform/bus.h"
#include "platform/clock.h"
#include "platform/cpu.h"
#include "sim/board/AddressMap.h"

namespace {

using bus::Width;
using sim::Board;

struct BoardTest : ::testing::Test {
  BoardTest() : m_board(Board::Type::kFpgaOnCs3) { m_old = bus::Install(&m_board); }
  // The former bus goes back before m_board, a member, is destroyed, so the installed pointer
  // never outlives the board.
  ~BoardTest() override { bus::Install(m_old); }
  Board m_board;
  bus::BusInterface* m_old;
};

TEST_F(BoardTest, DecodesItsRegistersAndFaultsOnAnythingElse) {
  struct Row {
    const char* what;
    uint32_t addr;
    Width width;
    bool write;
    // False means that the access must throw bus::BusFault, be it for the address, the width, the
    // alignment or the direction.
    bool ok;
  };
  const uint32_t immr = simmap::kImmrBase;
  const Row rows[] = {
      {"BR0", immr + simmap::kMemCtlBR0, Width::W32, false, true},
      {"OR3 written", immr + simmap::kMemCtlOR3, Width::W32, true, true},
      {"OR3 as 16 bits", immr + simmap::kMemCtlOR3, Width::W16, false, false},
      {"BR1, which the board does not hold", immr + 0x108, Width::W32, false, false},
      {"timer", simmap::kTimerCounter, Width::W16, false, true},
      {"timer as 32 bits", simmap::kTimerCounter, Width::W32, false, false},
      {"timer written", simmap::kTimerCounter, Width::W16, true, false},
      {"FPGA register 6", simmap::FpgaRegAddr(6), Width::W16, true, true},
      {"FPGA register 4 as 32 bits", simmap::FpgaRegAddr(4), Width::W32, false, true},
      {"FPGA window, last halfword", simmap::kFpgaBase + simmap::kFpgaWindowSize - 2, Width::W16, false, true},
      {"FPGA register as 8 bits", simmap::FpgaRegAddr(6), Width::W8, false, false},
      {"misaligned FPGA word", simmap::kFpgaBase + 2, Width::W32, true, false},
      {"just past the FPGA window", simmap::kFpgaBase + simmap::kFpgaWindowSize, Width::W16, false, false},
      {"address 0", 0, Width::W32, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    uint64_t t0 = vclock::NowNs();
    auto access = [&] {
      if (r.write)
        bus::Write(r.addr, r.width, 0);
      else
        bus::Read(r.addr, r.width);
    };
    if (r.ok) {
      EXPECT_NO_THROW(access());
      // An accepted access moves the virtual clock by one fixed step; t0 is taken anew for each
      // row.
      EXPECT_EQ(vclock::NowNs() - t0, Board::kAccessNs);
    } else {
      EXPECT_THROW(access(), bus::BusFault);
    }
  }
}

TEST_F(BoardTest, TimerCountsOnAtEveryReadAndWraps) {
  Reg16Ptr timer(simmap::kTimerCounter);
  uint16_t a = *timer;
  uint16_t b = *timer;
  // The subtraction is done in int, so the cast is needed at the wrap: 0x0000 - 0xFFFF is -65535,
  // which becomes 1.
  EXPECT_EQ(static_cast<uint16_t>(b - a), 1);
  while (m_board.TimerGet() != 0xFFFF) (void)static_cast<uint16_t>(*timer);
  // TimerGet looks at the counter without moving it, so the loop stops with 0xFFFF still to be
  // read. A read returns the value and then counts on, which gives 0x0000 next.
  EXPECT_EQ(static_cast<uint16_t>(*timer), 0xFFFF);
  EXPECT_EQ(static_cast<uint16_t>(*timer), 0x0000);
}

TEST_F(BoardTest, FpgaWindowIsBigEndianAndGoesToThePluggedHandler) {
  Reg32Ptr word(simmap::FpgaRegAddr(8));
  Reg16Ptr half(simmap::FpgaRegAddr(8));
  *word = 0x11223344u;
  // The halfword at the lower address holds the upper half of the word.
  EXPECT_EQ(static_cast<uint16_t>(half[0]), 0x1122);
  EXPECT_EQ(static_cast<uint16_t>(half[1]), 0x3344);

  // Notes the address it is given, to show that the handler gets the full bus address and not an
  // offset into the window.
  struct Recorder : bus::BusInterface {
    uint32_t Read(uint32_t addr, Width) override { return last = addr, 0xBEEF; }
    void Write(uint32_t addr, Width, uint32_t) override { last = addr; }
    uint32_t last = 0;
  } recorder;
  m_board.FpgaHandlerSet(&recorder);
  EXPECT_EQ(static_cast<uint16_t>(*half), 0xBEEF);
  EXPECT_EQ(recorder.last, simmap::FpgaRegAddr(8));
  // Without a handler the board's own storage answers again, and still holds the word written
  // before.
  m_board.FpgaHandlerSet(nullptr);
  EXPECT_EQ(static_cast<uint32_t>(*word), 0x11223344u);
}

TEST(BoardTypes, TheBoardSetsTheInternalMemoryMapAndPlacesTheFpga) {
  struct Row {
    Board::Type type;
    bool onCs3;
    bool onCs0;
  };
  for (Row r : {Row{Board::Type::kFpgaOnCs3, true, false}, Row{Board::Type::kFpgaOnCs0, false, true},
                Row{Board::Type::kNone, false, false}}) {
    // Cleared first, so the value found below can only come from the constructor.
    cpu::SprImmrSet(0);
    Board b(r.type);
    EXPECT_EQ(cpu::SprImmrGet(), simmap::kImmrBase);
    // Only the top 12 bits are compared, the address in steps of 1 MB; the lower bits of a base
    // register do not matter here.
    EXPECT_EQ((b.MemCtlGet(simmap::kMemCtlBR3) >> 20) == (simmap::kFpgaBase >> 20), r.onCs3);
    EXPECT_EQ((b.MemCtlGet(simmap::kMemCtlBR0) >> 20) == (simmap::kFpgaBase >> 20), r.onCs0);
  }
}

}  // namespace
