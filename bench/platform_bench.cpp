// Cost of the register seam itself, so that later benchmarks can tell the
// seam from the world behind it.
#include <benchmark/benchmark.h>

#include "platform/bus.h"

namespace {

class NullBus : public bus::BusInterface {
 public:
  uint32_t Read(uint32_t, bus::Width) override { return 0; }
  void Write(uint32_t, bus::Width, uint32_t) override {}
};

void BM_RegisterWrite16(benchmark::State& state) {
  NullBus nb;
  bus::BusInterface* old = bus::Install(&nb);
  Reg16Ptr r(0x1000);
  uint16_t v = 0;
  for (auto _ : state) {
    *r = v++;
  }
  state.SetItemsProcessed(state.iterations());
  bus::Install(old);
}
BENCHMARK(BM_RegisterWrite16);

void BM_RegisterRead16(benchmark::State& state) {
  NullBus nb;
  bus::BusInterface* old = bus::Install(&nb);
  Reg16Ptr r(0x1000);
  for (auto _ : state) {
    benchmark::DoNotOptimize(static_cast<uint16_t>(*r));
  }
  state.SetItemsProcessed(state.iterations());
  bus::Install(old);
}
BENCHMARK(BM_RegisterRead16);

}  // namespace
