// The boot-ROM BCH parity per 2080-byte unit (the code object is built by
// the first call, before the timed loop).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bbm/framework/BCH.h"

namespace {

void BM_CalBootRomEcc(benchmark::State& state) {
  std::mt19937 rng(7);
  std::vector<uint8_t> d(BCH::BCH_DATA_BYTES);
  for (auto& b : d) b = static_cast<uint8_t>(rng());
  uint8_t parity[BCH::BCH_PARITY_BYTES];
  CalBootRomEcc(d.data(), parity);
  for (auto _ : state) {
    CalBootRomEcc(d.data(), parity);
    benchmark::DoNotOptimize(parity);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * BCH::BCH_DATA_BYTES);
}
BENCHMARK(BM_CalBootRomEcc);

}  // namespace
