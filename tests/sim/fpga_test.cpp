#include "sim/fpga/NandFpga.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/bus.h"
#include "platform/clock.h"
#include "sim/SimWorld.h"
#include "sim/board/AddressMap.h"
#include "sim/fpga/FpgaRegisters.h"
#include "tests/support/NandViolationGuard.h"

namespace {

using simnand::NandCycle;
using sim::SimHost;

constexpr uint32_t kCle = 0x20000000;  // A29
constexpr uint32_t kAle = 0x10000000;  // A28

// First ID byte of each socket, so that a gang read sees four answers.
constexpr uint8_t kFirstId[4] = {0x2C, 0x2D, 0x6C, 0xAC};

sim::SimWorldConfig FourSockets() {
  sim::SimWorldConfig c;
  for (int s = 0; s < 4; ++s) {
    simnand::NandConfig d;
    d.vIdBytes = {kFirstId[s], 0xAC, 0x00, 0x00, 0x00};
    c.Device(s, d);
  }
  return c;
}

// A powered four-socket world with every device reset and CE# low, driven
// through the FPGA's ports as the driver drives them.
struct FpgaTest : ::testing::Test {
  explicit FpgaTest(const sim::SimWorldConfig& config = FourSockets()) : m_world(config) {
    for (int s = 0; s < 4; ++s)
      if (m_world.Device(s)) m_guard.Watch(*m_world.Device(s));
    SimHost& h = m_world.Host();
    h.Supply1Set(180, 0);
    h.Supply2Set(0, 0);
    h.Supply3Set(175, 1);
    h.PinLevelSet(static_cast<PIN_NAME_E>(SimHost::kCePin), PIN_LOW, 0, 0);
    Command(0xFF);
    vclock::AdvanceNs(2000000);
  }

  Reg16Ptr Gang() const { return Reg16Ptr(simmap::kGangDataPort); }
  Reg16Ptr Compare() const { return Reg16Ptr(simmap::kGangCompareReg); }
  Reg16Ptr Mask() const { return Reg16Ptr(simmap::kGangCompareMask); }
  Reg16Ptr Single() const { return Reg16Ptr(simmap::kSingleDataPort); }
  Reg32Ptr Control() const { return Reg32Ptr(simmap::FpgaRegAddr(simfpga::kRegControl)); }
  Reg16Ptr Reg16(uint32_t id) const { return Reg16Ptr(simmap::FpgaRegAddr(id)); }

  void Command(uint8_t c) {
    *Control() |= kCle;
    *Gang() = c;
    *Control() &= ~kCle;
  }
  void Address(uint8_t a) {
    *Control() |= kAle;
    *Gang() = a;
    *Control() &= ~kAle;
  }
  // Read ID: the next gang read sees each socket's first ID byte.
  void ReadIdStart() {
    Command(0x90);
    Address(0x00);
  }
  void HostSocketState(int socketIndex, uint32_t state) {
    m_world.Host().SocketStateSet(state, static_cast<uint8_t>(SimHost::HostSocketOf(socketIndex)));
  }
  // The last cycle a device saw, of any kind.
  NandCycle LastCycle(int s) {
    const std::vector<NandCycle>& t = m_world.Device(s)->TraceGet();
    return t.empty() ? NandCycle{} : t.back();
  }
  void TraceAll() {
    for (int s = 0; s < 4; ++s)
      if (m_world.Device(s)) m_world.Device(s)->TraceEnable(64);
  }

  NandViolationGuard m_guard;
  sim::SimWorld m_world;
};

TEST_F(FpgaTest, GangReadLatchesEverySocketAndAnswersTheMismatchingOnes) {
  ReadIdStart();
  *Compare() = 0x2C;
  EXPECT_EQ(*Gang(), 0x0E);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(*Reg16(simfpga::kRegData0 + s), kFirstId[s]) << s;
}

}  // namespace
