// Cost of the page sequencer's paths on four sockets, through the driver on
// the FPGA model: a pipelined page program (the next page's address and data
// copied while the previous page programs), with the virtual device time a
// page takes beside the bus accesses the processor spends on it; and the
// self-tests every initialisation of a sequencer build runs.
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
constexpr uint32_t kBlocksUsed = 16;  // cycled through, each erased before reuse

void Rates(benchmark::State& state, uint64_t accesses, uint64_t pages, uint64_t deviceNs) {
  state.counters["bus_accesses_per_page"] = static_cast<double>(accesses) / static_cast<double>(pages);
  state.counters["device_us_per_page"] = static_cast<double>(deviceNs) / 1000.0 / static_cast<double>(pages);
  state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
}

struct SequencerWorld {
  explicit SequencerWorld(const sim::FpgaBuild& build)
      : world(sim::SimWorldConfig().Build(build)), page(kPageBytes) {
    LM_Phapi::ModuleInit();
    sim::SimHost& h = world.Host();
    h.Run([&] {
      theLM_Phapi.LMRegisterAPI(&h);
      hw.Initialize(&h, false);
      NAND_API_PARMS p{kPageBytes, 5, 8, 2, 1, 0};
      hw.SetFPGADefaults();
      hw.SM_InitNandParameters(&p);
      hw.InitPins(PIN_NAME_E(8), PIN_NAME_E(10), PIN_NAME_E(187), PIN_NAME_E(188), PIN_NAME_E(189));
      h.Supply1Set(180, 0);
      h.Supply3Set(175, 1);
      hw.PinSet(PIN_NAME_E(8), PIN_LOW);
      hw.CmdWrite(0xFF);
    });
    vclock::AdvanceNs(2000000);
    for (uint32_t i = 0; i < kPageBytes; ++i) page[i] = static_cast<uint8_t>(i * 29 + 3);
    hw.SM_Clear();
  }
  // A block erase by the processor, with the bus taken back for it.
  void Erase(uint32_t block) {
    hw.SM_ResetSwitchMask();
    hw.CmdWrite(0x60);
    for (int shift = 0; shift <= 16; shift += 8) {
      const uint16_t b = static_cast<uint16_t>(((block * kPagesPerBlock) >> shift) & 0xFF);
      const uint16_t bytes[4] = {b, b, b, b};
      hw.AddrWriteSet(bytes);
    }
    hw.CmdWrite(0xD0);
    vclock::AdvanceNs(1000000);
    hw.SM_SetSwitchMask(2, 1);
  }
  void Page(uint32_t row, bool second, bool collect) {
    uint32_t addr[5] = {0, 0, (row & 0xFF) * 0x01010101u, ((row >> 8) & 0xFF) * 0x01010101u,
                        ((row >> 16) & 0xFF) * 0x01010101u};
    hw.SM_SetNandAddr(addr, second);
    hw.CopyData2BRAM(page.data(), second, kPageBytes);
    if (collect) failed |= hw.SM_ProgData_GetResult();
    hw.SM_DataWriteBuff8(kPageBytes, second);
  }

  sim::SimWorld world;
  NANDHardwareAPI hw;
  std::vector<uint8_t> page;
  uint8_t failed = 0;
};

void BM_SequencerPipelinedProgramFourSockets(benchmark::State& state) {
  SequencerWorld w(sim::FpgaBuild::Accelerated());
  uint32_t row = 0;
  uint64_t pages = 0, deviceNs = 0, accesses = 0;
  for (auto _ : state) {
    if (row % kPagesPerBlock == 0) {
      if (pages) w.failed |= w.hw.SM_ProgData_GetResult();
      w.Erase(row / kPagesPerBlock);
    }
    const uint64_t t0 = vclock::NowNs(), a0 = bus::AccessCount();
    w.Page(row, row & 1, pages && row % kPagesPerBlock != 0);
    deviceNs += vclock::NowNs() - t0;
    accesses += bus::AccessCount() - a0;
    row = (row + 1) % (kBlocksUsed * kPagesPerBlock);
    ++pages;
  }
  w.failed |= w.hw.SM_ProgData_GetResult();
  if (w.failed) state.SkipWithError("a page failed");
  Rates(state, accesses, pages, deviceNs);
}
BENCHMARK(BM_SequencerPipelinedProgramFourSockets);

// The register and buffer-memory self-tests of one initialisation.
void BM_SequencerSelfTests(benchmark::State& state) {
  const sim::FpgaBuild build =
      state.range(0) ? sim::FpgaBuild::SuperBoost() : sim::FpgaBuild::Accelerated();
  sim::SimWorld world(sim::SimWorldConfig().Build(build));
  LM_Phapi::ModuleInit();
  sim::SimHost& h = world.Host();
  h.Run([&] { theLM_Phapi.LMRegisterAPI(&h); });
  NANDHardwareAPI hw;
  const uint64_t a0 = bus::AccessCount();
  uint64_t runs = 0;
  for (auto _ : state) {
    if (!h.Run([&] { hw.Initialize(&h, false); })) state.SkipWithError("the self-tests failed");
    ++runs;
  }
  state.counters["bus_accesses_per_run"] =
      static_cast<double>(bus::AccessCount() - a0) / static_cast<double>(runs ? runs : 1);
}
BENCHMARK(BM_SequencerSelfTests)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
