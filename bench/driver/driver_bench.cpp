// Cost of the driver's data loops: a 2112-byte page written to and compared
// with all sockets through the gang port, in bus cycles per second, beside
// the same cycles made straight on the bus (the world's own cost per cycle).
// The driver's share is the difference.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "algorithm/LM_Phapi.h"
#include "algorithm/NANDHardwareAPI.h"
#include "platform/bus.h"
#include "sim/SimWorld.h"
#include "sim/board/AddressMap.h"

namespace {

constexpr uint32_t kPageBytes = 2112;

// A standard-build world with one initialised, pinned driver.
struct DriverWorld {
  DriverWorld() : page(kPageBytes) {
    LM_Phapi::ModuleInit();
    world.BoardGet().FpgaRegisters().Reg32Set(simmap::FpgaRegAddr(12), 0x0008);
    world.Host().Run([&] {
      theLM_Phapi.LMRegisterAPI(&world.Host());
      hw.Initialize(&world.Host(), false);
      hw.InitPins(PIN_NAME_E(8), PIN_NAME_E(10), PIN_NAME_E(187), PIN_NAME_E(188), PIN_NAME_E(189));
    });
    for (uint32_t i = 0; i < kPageBytes; ++i) page[i] = static_cast<uint8_t>(i * 37 + 11);
  }
  sim::SimWorld world;
  NANDHardwareAPI hw;
  std::vector<uint8_t> page;
};

void CyclesPerSecond(benchmark::State& state, uint64_t cycles) {
  state.counters["bus_cycles"] = benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPageBytes);
}

void BM_DriverPageWrite(benchmark::State& state) {
  DriverWorld w;
  uint64_t c0 = bus::AccessCount();
  for (auto _ : state) w.hw.DataWriteBuff8(w.page.data(), kPageBytes);
  CyclesPerSecond(state, bus::AccessCount() - c0);
}
BENCHMARK(BM_DriverPageWrite);

void BM_DriverPageCompare(benchmark::State& state) {
  DriverWorld w;
  uint64_t c0 = bus::AccessCount();
  for (auto _ : state) benchmark::DoNotOptimize(w.hw.DataCompareBuff8(w.page.data(), kPageBytes));
  CyclesPerSecond(state, bus::AccessCount() - c0);
}
BENCHMARK(BM_DriverPageCompare);

void BM_DriverPageCountingCompare(benchmark::State& state) {
  DriverWorld w;
  uint32_t first4[4];
  uint64_t c0 = bus::AccessCount();
  for (auto _ : state) benchmark::DoNotOptimize(w.hw.DataCompareBuff8(w.page.data(), kPageBytes, 4, first4));
  CyclesPerSecond(state, bus::AccessCount() - c0);
}
BENCHMARK(BM_DriverPageCountingCompare);

// The same cycles without the driver.
void BM_BusPageWrite(benchmark::State& state) {
  DriverWorld w;
  uint64_t c0 = bus::AccessCount();
  for (auto _ : state)
    for (uint32_t i = 0; i < kPageBytes; ++i) bus::Write(simmap::kGangDataPort, bus::Width::W16, w.page[i]);
  CyclesPerSecond(state, bus::AccessCount() - c0);
}
BENCHMARK(BM_BusPageWrite);

void BM_BusPageCompare(benchmark::State& state) {
  DriverWorld w;
  uint64_t c0 = bus::AccessCount();
  for (auto _ : state) {
    uint32_t m = 0;
    for (uint32_t i = 0; i < kPageBytes; ++i) {
      bus::Write(simmap::kGangCompareReg, bus::Width::W16, w.page[i]);
      m |= bus::Read(simmap::kGangDataPort, bus::Width::W16);
    }
    benchmark::DoNotOptimize(m);
  }
  CyclesPerSecond(state, bus::AccessCount() - c0);
}
BENCHMARK(BM_BusPageCompare);

}  // namespace
