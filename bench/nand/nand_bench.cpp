// Cost of the NAND device model: a whole device programmed cycle by cycle
// through its bus interface, the resident memory it then holds, and the
// cycle rate of page reads. Four fully programmed devices must fit the
// machine with room to spare: the budget per device is its page data plus
// a small overhead.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "sim/nand/NandDevice.h"

namespace {

using simnand::NandDevice;
using Geo = simnand::NandGeometry;

uint64_t ResidentBytes() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long long size = 0, resident = 0;
  int got = std::fscanf(f, "%llu %llu", &size, &resident);
  std::fclose(f);
  return got == 2 ? resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

void Command(NandDevice& d, uint8_t c) { d.WriteCycle(true, false, c); }
void Address5(NandDevice& d, uint32_t row) {
  for (uint8_t a : {uint8_t(0), uint8_t(0), uint8_t(row), uint8_t(row >> 8), uint8_t(row >> 16)}) {
    d.WriteCycle(false, true, a);
  }
}

// Status polls as the driver makes them until ready; the clock moves by
// one poll's cost each time.
uint64_t WaitReady(NandDevice& d) {
  uint64_t cycles = 1;
  Command(d, 0x70);
  while ((d.ReadCycle() & 0x40) == 0) {
    vclock::AdvanceNs(720);
    ++cycles;
  }
  return cycles + 1;
}

std::unique_ptr<NandDevice> PoweredDevice() {
  auto d = std::make_unique<NandDevice>();
  d->CeLevelSet(false);
  d->PowerOn();
  Command(*d, 0xFF);
  WaitReady(*d);
  return d;
}

void BM_ProgramWholeDevice(benchmark::State& state) {
  std::vector<uint8_t> page(Geo::kPageBytes);
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 31 + 7);
  uint64_t cycles = 0;
  uint64_t resident = 0;
  for (auto _ : state) {
    vclock::Reset();
    uint64_t before = ResidentBytes();
    std::unique_ptr<NandDevice> d = PoweredDevice();
    for (uint32_t row = 0; row < Geo::kPages; ++row) {
      page[0] = static_cast<uint8_t>(row);
      Command(*d, 0x80);
      Address5(*d, row);
      for (uint8_t b : page) d->WriteCycle(false, false, b);
      Command(*d, 0x10);
      cycles += 8 + page.size() + WaitReady(*d);
    }
    resident = ResidentBytes() - before;
    if (d->AllocatedPagesGet() != Geo::kPages) state.SkipWithError("not every page holds its data");
    state.PauseTiming();
    d.reset();
    state.ResumeTiming();
  }
  const double pageData = static_cast<double>(Geo::kPages) * Geo::kPageBytes;
  const double budget = pageData * 1.05 + 16.0 * 1024 * 1024;
  state.counters["cycles_per_s"] = benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
  state.counters["resident_MiB_per_device"] = static_cast<double>(resident) / (1024.0 * 1024.0);
  state.counters["page_data_MiB"] = pageData / (1024.0 * 1024.0);
  state.counters["budget_MiB"] = budget / (1024.0 * 1024.0);
  if (static_cast<double>(resident) > budget) state.SkipWithError("a programmed device holds more than its budget");
}
BENCHMARK(BM_ProgramWholeDevice)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReadPage(benchmark::State& state) {
  vclock::Reset();
  std::unique_ptr<NandDevice> d = PoweredDevice();
  Command(*d, 0x80);
  Address5(*d, 5);
  for (uint32_t i = 0; i < Geo::kPageBytes; ++i) d->WriteCycle(false, false, static_cast<uint8_t>(i));
  Command(*d, 0x10);
  WaitReady(*d);
  uint64_t cycles = 0;
  for (auto _ : state) {
    Command(*d, 0x00);
    Address5(*d, 5);
    Command(*d, 0x30);
    cycles += 7 + WaitReady(*d);
    Command(*d, 0x00);
    for (uint32_t i = 0; i < Geo::kPageBytes; ++i) benchmark::DoNotOptimize(d->ReadCycle());
    cycles += 1 + Geo::kPageBytes;
  }
  state.counters["cycles_per_s"] = benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadPage);

}  // namespace
