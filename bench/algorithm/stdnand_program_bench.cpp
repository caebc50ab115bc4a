// Host CPU cost of StdNand's standard path: program and verify of a 64-block
// image on four sockets with the skip scheme, through the host's window
// calls. Per page (one page on all four sockets) the counters give the CPU
// time, the bus accesses and the NAND cycles; bus_accesses_per_s and
// pages_per_s have the names of the world benchmark (bench/world), which
// drives the same kind of page through the ports with no algorithm at all:
// the algorithm's share is what its rate falls short of the world's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/bus.h"
#include "platform/clock.h"
#include "sim/host/SimImage.h"
#include "tests/support/StdNandWorld.h"

namespace {

using Op = sim::SimHost::ImageOperation;
constexpr uint32_t kBlocks = 64;
constexpr uint32_t kPages = kBlocks * sim::SimImage::kPagesPerBlock;

// Initialised and powered, the image in the host, no page programmed yet.
struct Job {
  Job() {
    ok = w.Initialize() && w.Host().Run([&] { w.Alg().PowerUp(); });
    // Erase only what the image uses.
    w.Host().Ranges().Clear(RANGE_ERASE);
    w.Host().Ranges().SelectRange(RANGE_ERASE, 0, kBlocks, true);
  }
  static sim::SimWorldConfig Config() {
    std::vector<uint8_t> image = sim::SimImage::Pattern(kBlocks, 5);
    for (size_t at = 2048; at < image.size(); at += sim::SimImage::kPageBytes) image[at] = 0xFF;  // no marks
    return BasicStdNandWorld<StdNand>::DefaultConfig().Image(image).FactoryBad(1, {7}).FactoryBad(2, {30, 31});
  }
  int Run(Op op) { return w.Host().ImageOperationRun(w.Alg(), op); }
  bool Erase() {
    int r = -1;
    return w.Host().Run([&] { r = w.Alg().Erase(); }) && r == 0;
  }
  uint64_t Cycles() { return w.World().Fpga().WriteCyclesGet() + w.World().Fpga().ReadCyclesGet(); }

  BasicStdNandWorld<StdNand> w{Config(), nullptr, nullptr, nullptr};
  bool ok = false;
};

// Runs op once per iteration; `before` (untimed) prepares the devices.
template <class Before>
void PagePass(benchmark::State& state, Op op, Before before) {
  Job job;
  if (!job.ok) {
    state.SkipWithError("power-up failed");
    return;
  }
  uint64_t pages = 0, accesses = 0, cycles = 0, deviceNs = 0;
  double cpuS = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!before(job)) {
      state.SkipWithError("preparation failed");
      break;
    }
    uint64_t a0 = bus::AccessCount(), c0 = job.Cycles(), t0 = vclock::NowNs();
    auto start = std::chrono::steady_clock::now();
    state.ResumeTiming();
    int r = job.Run(op);
    state.PauseTiming();
    cpuS += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    accesses += bus::AccessCount() - a0;
    cycles += job.Cycles() - c0;
    deviceNs += vclock::NowNs() - t0;
    pages += kPages;
    state.ResumeTiming();
    if (r != 0) {
      state.SkipWithError("the pass failed");
      break;
    }
  }
  auto rate = [](uint64_t n) { return benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate); };
  double p = pages ? static_cast<double>(pages) : 1;
  state.counters["pages_per_s"] = rate(pages);
  state.counters["bus_accesses_per_s"] = rate(accesses);
  state.counters["cpu_us_per_page"] = cpuS * 1e6 / p;
  state.counters["bus_accesses_per_page"] = static_cast<double>(accesses) / p;
  state.counters["nand_cycles_per_page"] = static_cast<double>(cycles) / p;
  state.counters["device_us_per_page"] = static_cast<double>(deviceNs) / 1e3 / p;
}

void BM_Program64Blocks(benchmark::State& state) {
  PagePass(state, Op::kProgram, [](Job& job) { return job.Erase(); });
}
BENCHMARK(BM_Program64Blocks)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Verify64Blocks(benchmark::State& state) {
  bool programmed = false;
  PagePass(state, Op::kVerify, [&](Job& job) {
    if (!programmed) programmed = job.Erase() && job.Run(Op::kProgram) == 0;
    return programmed;
  });
}
BENCHMARK(BM_Verify64Blocks)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
