// The boot-ROM BCH parity per 2080-byte unit (the code object is built by
// the first call, before the timed loop).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bbm/ecc/Bch16Gf15BootRom.h"
#include "bbm/ecc/Bch8Gf13Lut512.h"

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

namespace {

// The table-driven BCH-8 parity of one 512-byte sector.
void BM_Bch8ComputeChecks(benchmark::State& state) {
  std::mt19937 rng(11);
  std::vector<uint8_t> d(512);
  for (auto& b : d) b = static_cast<uint8_t>(rng());
  codeparams cp;
  decparams dp;
  initialize_BCH(&cp, &dp);
  uint8_t parity[13];
  for (auto _ : state) {
    bch_compute_checks(&cp, d.data(), parity);
    benchmark::DoNotOptimize(parity);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 512);
}
BENCHMARK(BM_Bch8ComputeChecks);

}  // namespace
