// A powered, reset device on the virtual clock, driven cycle by cycle as the
// FPGA would, with its violations failing the test unless expected.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/clock.h"
#include "sim/nand/NandDevice.h"
#include "tests/support/NandViolationGuard.h"

class NandDeviceFixture : public ::testing::Test {
 public:
  using NandDevice = simnand::NandDevice;
  using NandConfig = simnand::NandConfig;
  using Geo = simnand::NandGeometry;
  using VKind = simnand::NandViolation::Kind;

  static constexpr uint8_t kReady = 0xE0;  // WP# off, ready, array ready
  static constexpr uint8_t kBusy = 0x80;
  static constexpr uint8_t kFailed = 0xE1;

  void SetUp() override { vclock::Reset(); }

  // A new device, CE# low and powered; `reset` also resets it and waits.
  NandDevice& Build(const NandConfig& config = NandConfig(), bool reset = true) {
    m_pDev = std::make_unique<NandDevice>(config);
    m_guard.Watch(*m_pDev);
    m_pDev->CeLevelSet(false);
    m_pDev->PowerOn();
    if (reset) {
      Cmd(0xFF);
      WaitReady();
    }
    return *m_pDev;
  }
  NandDevice& Dev() { return *m_pDev; }

  void Cmd(uint8_t c) { m_pDev->WriteCycle(true, false, c); }
  void Addr(uint8_t a) { m_pDev->WriteCycle(false, true, a); }
  void Data(uint8_t d) { m_pDev->WriteCycle(false, false, d); }
  uint8_t Read() { return m_pDev->ReadCycle(); }
  void Addr5(uint32_t column, uint32_t row) {
    Addr(static_cast<uint8_t>(column));
    Addr(static_cast<uint8_t>(column >> 8));
    Addr3(row);
  }
  void Addr3(uint32_t row) {
    Addr(static_cast<uint8_t>(row));
    Addr(static_cast<uint8_t>(row >> 8));
    Addr(static_cast<uint8_t>(row >> 16));
  }
  static uint32_t RowOf(uint32_t block, uint32_t page) { return Geo::RowOf(block, page); }

  uint8_t Status() {
    Cmd(0x70);
    return Read();
  }
  static void WaitUs(uint64_t us) { vclock::AdvanceNs(us * 1000); }
  // Moves the clock on in 1 us steps until the device is ready (at most 10 s).
  void WaitReady() {
    for (int i = 0; i < 10000000 && !m_pDev->ReadyGet(); ++i) vclock::AdvanceNs(1000);
    ASSERT_TRUE(m_pDev->ReadyGet()) << "device never became ready";
  }

  // Page read with status polling and the bare 00 back to data output.
  std::vector<uint8_t> ReadPage(uint32_t block, uint32_t page, uint32_t column, uint32_t count,
                                uint8_t readCmd = 0x00) {
    Cmd(readCmd);
    Addr5(column, RowOf(block, page));
    Cmd(0x30);
    WaitReady();
    Cmd(0x70);
    EXPECT_EQ(Read(), kReady);
    Cmd(0x00);
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < count; ++i) out.push_back(Read());
    return out;
  }
  // Program with `cmd` (80 or A0), waits, returns the status.
  uint8_t ProgramPage(uint32_t block, uint32_t page, uint32_t column, const std::vector<uint8_t>& data,
                      uint8_t cmd = 0x80) {
    Cmd(cmd);
    Addr5(column, RowOf(block, page));
    for (uint8_t b : data) Data(b);
    Cmd(0x10);
    WaitReady();
    return Status();
  }
  uint8_t EraseBlock(uint32_t block) {
    Cmd(0x60);
    Addr3(RowOf(block, 0));
    Cmd(0xD0);
    WaitReady();
    return Status();
  }
  void FeaturesSet(uint8_t addr, std::vector<uint8_t> p) {
    Cmd(0xEF);
    Addr(addr);
    for (uint8_t b : p) Data(b);
  }

  NandViolationGuard m_guard;
  std::unique_ptr<NandDevice> m_pDev;
};
