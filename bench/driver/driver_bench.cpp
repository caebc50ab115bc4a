// Cost of the driver's page paths on four sockets: a 2112-byte page
// programmed and compared through NANDHardwareAPI (command cycles,
// AddrWriteSet, the data loops, status polls) on the FPGA model. The
// counters match the world benchmark's (bench/world), which drives the same
// cycles straight through the ports: the difference is the driver's cost.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "algorithm/LM_Phapi.h"
#include "algorithm/NANDHardwareAPI.h"
#include "platform/bus.h"
#include "platform/clock.h"
#include "sim/SimWorld.h"

namespace {

constexpr uint32_t kPageBytes = 2112;
constexpr uint32_t kPagesPerBlock = 64;
constexpr uint32_t kBlocksUsed = 16;   // cycled through, each erased before reuse
constexpr uint64_t kPollSpinNs = 600;  // ten spin-loop turns after each status read

// A powered four-socket world with one initialised, pinned driver.
struct DriverWorld {
  DriverWorld() : page(kPageBytes) {
    LM_Phapi::ModuleInit();
    sim::SimHost& h = world.Host();
    mask = Reg16Ptr(h.GangCompareMaskGet());
    h.Run([&] {
      theLM_Phapi.LMRegisterAPI(&h);
      hw.Initialize(&h, false);
      hw.InitPins(PIN_NAME_E(8), PIN_NAME_E(10), PIN_NAME_E(187), PIN_NAME_E(188), PIN_NAME_E(189));
      h.Supply1Set(180, 0);
      h.Supply3Set(175, 1);
      hw.PinSet(PIN_NAME_E(8), PIN_LOW);
    });
    hw.CmdWrite(0xFF);
    WaitReady();
    for (uint32_t i = 0; i < kPageBytes; ++i) page[i] = static_cast<uint8_t>(i * 29 + 3);
  }
  uint64_t Cycles() { return world.Fpga().WriteCyclesGet() + world.Fpga().ReadCyclesGet(); }

  void Address(uint32_t row, bool column) {
    const uint16_t none[4] = {0, 0, 0, 0};
    if (column) hw.AddrWriteSet(none), hw.AddrWriteSet(none);
    for (int shift = 0; shift <= 16; shift += 8) {
      uint16_t b = static_cast<uint16_t>((row >> shift) & 0xFF);
      const uint16_t bytes[4] = {b, b, b, b};
      hw.AddrWriteSet(bytes);
    }
  }
  bool WaitReady() {
    hw.CmdWrite(0x70);
    *hw.m_gang_cmp_p = 0x40;
    *mask = static_cast<uint16_t>(~0x40);
    for (int i = 0; i < 100000; ++i) {
      if (*hw.m_gang_port_p == 0) {
        *mask = 0;
        return true;
      }
      vclock::AdvanceNs(kPollSpinNs);
    }
    return false;
  }
  void Erase(uint32_t block) {
    hw.CmdWrite(0x60);
    Address(block * kPagesPerBlock, false);
    hw.CmdWrite(0xD0);
    WaitReady();
  }
  void Program(uint32_t row) {
    hw.CmdWrite(0x80);
    Address(row, true);
    hw.DataWriteBuff8(page.data(), kPageBytes);
    hw.CmdWrite(0x10);
    WaitReady();
  }
  void ReadStart(uint32_t row) {
    hw.CmdWrite(0x00);
    Address(row, true);
    hw.CmdWrite(0x30);
    WaitReady();
    hw.CmdWrite(0x00);
  }

  sim::SimWorld world;
  NANDHardwareAPI hw;
  Reg16Ptr mask;
  std::vector<uint8_t> page;
};

void Rates(benchmark::State& state, uint64_t cycles, uint64_t accesses, uint64_t pages) {
  auto rate = [](uint64_t n) { return benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate); };
  state.counters["nand_cycles_per_s"] = rate(cycles);
  state.counters["bus_accesses_per_s"] = rate(accesses);
  state.counters["pages_per_s"] = rate(pages);
}

void BM_DriverPageProgramFourSockets(benchmark::State& state) {
  DriverWorld w;
  uint32_t row = 0;
  uint64_t cycles0 = w.Cycles(), access0 = bus::AccessCount(), pages = 0;
  for (auto _ : state) {
    if (row % kPagesPerBlock == 0) w.Erase(row / kPagesPerBlock);
    w.Program(row);
    row = (row + 1) % (kBlocksUsed * kPagesPerBlock);
    ++pages;
  }
  Rates(state, w.Cycles() - cycles0, bus::AccessCount() - access0, pages);
}
BENCHMARK(BM_DriverPageProgramFourSockets);

// Counting or not, a clean page costs the same bus cycles: the counting
// compare reads no data register while every socket matches.
template <bool kCounting>
void BM_DriverPageCompareFourSockets(benchmark::State& state) {
  DriverWorld w;
  w.Erase(0);
  w.Program(5);
  uint32_t first4[4];
  uint64_t cycles0 = w.Cycles(), access0 = bus::AccessCount(), pages = 0, mismatches = 0;
  for (auto _ : state) {
    w.ReadStart(5);
    uint16_t m = kCounting ? w.hw.DataCompareBuff8(w.page.data(), kPageBytes, 0, first4)
                           : w.hw.DataCompareBuff8(w.page.data(), kPageBytes);
    mismatches += m != 0;
    ++pages;
  }
  if (mismatches) state.SkipWithError("the page read back differs");
  Rates(state, w.Cycles() - cycles0, bus::AccessCount() - access0, pages);
}
BENCHMARK_TEMPLATE(BM_DriverPageCompareFourSockets, false);
BENCHMARK_TEMPLATE(BM_DriverPageCompareFourSockets, true);

}  // namespace
