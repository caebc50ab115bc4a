// The framework's Hamming codes, each per 512 bytes of page data.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>

#include "bbm/ecc/Hamming3Byte512.h"
#include "bbm/ecc/HammingOddEvenYaffs.h"

namespace {

std::array<uint8_t, 512> Data() {
  std::mt19937 rng(1);
  std::array<uint8_t, 512> d;
  for (auto& b : d) b = static_cast<uint8_t>(rng());
  return d;
}

void BM_EccGen3(benchmark::State& state) {
  auto d = Data();
  for (auto _ : state) {
    EccGen3(d.data(), true);
    benchmark::DoNotOptimize(ecc_gen);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 512);
}
BENCHMARK(BM_EccGen3);

void BM_EccGen_S(benchmark::State& state) {
  auto d = Data();
  uint8_t out[3];
  for (auto _ : state) {
    EccGen_S(d.data(), out);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 512);
}
BENCHMARK(BM_EccGen_S);

void BM_make_ecc_512(benchmark::State& state) {
  auto d = Data();
  for (auto _ : state) {
    make_ecc_512(d.data());
    benchmark::DoNotOptimize(ecc_gen);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 512);
}
BENCHMARK(BM_make_ecc_512);

void BM_EccGen_IMI6B(benchmark::State& state) {
  alignas(2) auto d = Data();
  uint8_t out[16];
  for (auto _ : state) {
    EccGen_IMI6B(reinterpret_cast<uint16_t*>(d.data()), out);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 512);
}
BENCHMARK(BM_EccGen_IMI6B);

}  // namespace
