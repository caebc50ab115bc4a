// The bit-serial BCH parity of one sector with its free spare bytes, at
// both strengths (one call per sector of every protected page).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bbm/ecc/BchGf13TextLe16.h"

namespace {

std::vector<uint8_t> Data(size_t n) {
  std::mt19937 rng(1);
  std::vector<uint8_t> d(n);
  for (auto& b : d) b = static_cast<uint8_t>(rng());
  return d;
}

void BM_ECC_Skip_iMX51_8BYTE(benchmark::State& state) {
  auto d = Data(520);
  uint8_t out[8];
  for (auto _ : state) {
    ECC_Skip_iMX51_8BYTE(d.data(), out);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 520);
}
BENCHMARK(BM_ECC_Skip_iMX51_8BYTE);

void BM_ECC_Skip_MX51_14BYTE(benchmark::State& state) {
  auto d = Data(524);
  uint8_t out[16];
  for (auto _ : state) {
    ECC_Skip_MX51_14BYTE(d.data(), out);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 524);
}
BENCHMARK(BM_ECC_Skip_MX51_14BYTE);

}  // namespace
