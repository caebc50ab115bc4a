/*
 * Checks that the register pointers turn ordinary C++ expressions into bus accesses of the right
 * address, width, value and order. The fixture installs a map-backed bus and starts a trace, each
 * test works through Reg8Ptr, Reg16Ptr or Reg32Ptr, and bus::TraceEntries() is then compared with
 * the accesses expected. Teardown stops the trace and puts back the bus that was installed before.
 */
#include "platform/bus.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Plain memory behind the bus, recording nothing itself: the seam's trace
// is what is checked.
class MemoryBus : public bus::BusInterface {
 public:
  uint32_t Read(uint32_t addr, bus::Width w) override {
    if (addr >= 0xF0000000u) throw bus::BusFault("unknown address", addr);
    return m_mem[addr] & Mask(w);
  }
  void Write(uint32_t addr, bus::Width w, uint32_t v) override {
    if (addr >= 0xF0000000u) throw bus::BusFault("unknown address", addr);
    m_mem[addr] = v & Mask(w);
  }
  static uint32_t Mask(bus::Width w) {
    // Uses the enum's value as a byte count: 2 gives (1 << 16) - 1 = 0xFFFF. 32 bits are handled
    // apart because shifting a 32-bit value by 32 is undefined.
    return w == bus::Width::W32 ? 0xFFFFFFFFu : (1u << (8 * static_cast<int>(w))) - 1;
  }
  // Keyed by exact address, so a halfword stored at 0x1000 is not visible as a byte at 0x1001; an
  // address never written reads 0.
  std::map<uint32_t, uint32_t> m_mem;
};

struct BusTest : ::testing::Test {
  void SetUp() override {
    m_old = bus::Install(&m_bus);
    bus::TraceStart();
  }
  void TearDown() override {
    bus::TraceStop();
    bus::Install(m_old);
  }
  MemoryBus m_bus;
  bus::BusInterface* m_old = nullptr;
};

using bus::TraceEntry;
using bus::Width;

TEST_F(BusTest, EachReadAndWriteIsOneAccessAndReadModifyWriteIsTwo) {
  Reg16Ptr reg(0x1000);
  *reg = 0x00F0;
  uint16_t v = *reg;
  *reg |= 0x0001;
  *reg &= 0x00FF;
  EXPECT_EQ(v, 0x00F0);
  // Four statements make six accesses. The last write goes out although 0x00F1 & 0x00FF changes
  // nothing.
  std::vector<TraceEntry> want = {
      {true, Width::W16, 0x1000, 0x00F0},  {false, Width::W16, 0x1000, 0x00F0},
      {false, Width::W16, 0x1000, 0x00F0}, {true, Width::W16, 0x1000, 0x00F1},
      {false, Width::W16, 0x1000, 0x00F1}, {true, Width::W16, 0x1000, 0x00F1},
  };
  EXPECT_EQ(bus::TraceEntries(), want);
}

TEST_F(BusTest, ArithmeticIsInUnitsOfTheRegisterWidth) {
  Reg32Ptr base(0x2000);
  Reg32Ptr p = base + 3;
  EXPECT_EQ(p.Address(), 0x200Cu);
  EXPECT_EQ(p - base, 3);
  EXPECT_EQ((p - 1).Address(), 0x2008u);
  EXPECT_TRUE(base < p);
  Reg16Ptr h(0x3000);
  // Index 2 is 2 * 2 bytes on, 0x3004, which the two increments below reach as well.
  h[2] = 0xBEEF;
  ++h;
  h += 1;
  EXPECT_EQ(h.Address(), 0x3004u);
  EXPECT_EQ(static_cast<uint16_t>(*h), 0xBEEF);
  Reg8Ptr b(0x4001);
  b[1] = 0xFF;
  EXPECT_EQ(static_cast<uint8_t>(b[1]), 0xFF);
  EXPECT_FALSE(Reg16Ptr());
  // Two writes and two reads; moving or comparing pointers touches no bus.
  ASSERT_EQ(bus::TraceEntries().size(), 4u);
  EXPECT_EQ(bus::TraceEntries()[0], (TraceEntry{true, Width::W16, 0x3004, 0xBEEF}));
  EXPECT_EQ(bus::TraceEntries()[2], (TraceEntry{true, Width::W8, 0x4002, 0xFF}));
}

TEST_F(BusTest, RegisterToRegisterCopyReadsOneAndWritesTheOther) {
  Reg16Ptr a(0x10), b(0x20);
  *a = 7;
  // Starts afresh so that the write of 7 above is not in the trace.
  bus::TraceStart();
  *b = *a;
  std::vector<TraceEntry> want = {{false, Width::W16, 0x10, 7}, {true, Width::W16, 0x20, 7}};
  EXPECT_EQ(bus::TraceEntries(), want);
}

TEST_F(BusTest, AnAddressTheBusRejectsFaultsAndIsNotTraced) {
  Reg16Ptr bad(0xF0000000u);
  EXPECT_THROW(*bad = 1, bus::BusFault);
  EXPECT_THROW((void)static_cast<uint16_t>(*bad), bus::BusFault);
  EXPECT_TRUE(bus::TraceEntries().empty());
  bus::Install(nullptr);
  EXPECT_THROW(*Reg16Ptr(0x10) = 1, bus::BusFault);
  bus::Install(&m_bus);
}

TEST_F(BusTest, TheTraceKeepsItsLimitButCountsEverything) {
  bus::TraceStart(2);
  Reg16Ptr r(0x10);
  for (int i = 0; i < 5; ++i) *r = static_cast<uint16_t>(i);
  EXPECT_EQ(bus::TraceEntries().size(), 2u);
  EXPECT_EQ(bus::TraceCount(), 5u);
  // The first two writes are the ones kept, so entry 1 carries the value 1.
  EXPECT_EQ(bus::ToString(bus::TraceEntries()[1]), "W16 00000010 0001");
}

}  // namespace
