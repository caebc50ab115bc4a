// The MediaTek spare codes of one generated page: four 512-byte sector
// codes and the spare checksum, and the inverted 256-byte code.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bbm/ecc/HammingMtkSpare.h"
#include "bbm/ecc/Sum16Checksum.h"

namespace {

void BM_MtkPageSpareCodes(benchmark::State& state) {
  std::mt19937 rng(5);
  std::vector<uint8_t> page(2112);
  for (auto& b : page) b = static_cast<uint8_t>(rng());
  for (auto _ : state) {
    for (int i = 0; i < 4; ++i) GetECCVal(page.data() + 512 * i, page.data() + 2048 + 44 + 4 * i);
    MtkSpareChecksumSet(page.data() + 2048, 64);
    benchmark::DoNotOptimize(page.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2048);
}
BENCHMARK(BM_MtkPageSpareCodes);

void BM_MtkEcc256(benchmark::State& state) {
  std::mt19937 rng(6);
  std::vector<uint8_t> d(256);
  for (auto& b : d) b = static_cast<uint8_t>(rng());
  uint8_t ecc[3];
  for (auto _ : state) {
    make_ecc_256_ECC2(ecc, d.data());
    benchmark::DoNotOptimize(ecc);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 256);
}
BENCHMARK(BM_MtkEcc256);

}  // namespace
