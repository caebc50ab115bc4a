// Cost of the simulated world itself: a page program and a page compare on
// four sockets through the FPGA's ports, as the driver's standard path drives
// them (command and address cycles through the override registers, one gang
// write or compare-and-read per byte, status polls until ready). The rates
// let later measurements tell the algorithm's cost from the world's.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/bus.h"
#include "platform/clock.h"
#include "sim/SimWorld.h"
#include "sim/board/AddressMap.h"
#include "sim/fpga/FpgaRegisters.h"

namespace {

constexpr uint32_t kCle = 0x20000000;
constexpr uint32_t kAle = 0x10000000;
constexpr uint32_t kPageBytes = 2112;
constexpr uint32_t kPagesPerBlock = 64;
constexpr uint32_t kBlocksUsed = 16;  // cycled through, each erased before reuse
constexpr uint64_t kPollSpinNs = 600;  // ten spin-loop turns after each status read

const Reg16Ptr kGang(simmap::kGangDataPort);
const Reg16Ptr kCompare(simmap::kGangCompareReg);
const Reg16Ptr kMask(simmap::kGangCompareMask);
const Reg32Ptr kCtrl(simmap::FpgaRegAddr(simfpga::kRegControl));
const Reg16Ptr kOverride[4] = {Reg16Ptr(simmap::FpgaRegAddr(simfpga::kRegOverride0)),
                               Reg16Ptr(simmap::FpgaRegAddr(simfpga::kRegOverride0 + 1)),
                               Reg16Ptr(simmap::FpgaRegAddr(simfpga::kRegOverride0 + 2)),
                               Reg16Ptr(simmap::FpgaRegAddr(simfpga::kRegOverride0 + 3))};
const Reg16Ptr kOverrideMask(simmap::FpgaRegAddr(simfpga::kRegOverrideMask));

void Command(uint8_t c) {
  *kCtrl |= kCle;
  *kGang = c;
  *kCtrl &= ~kCle;
}

// One address cycle with a byte per socket, as the driver makes it.
void AddressCycle(uint8_t a) {
  for (int s = 0; s < 4; ++s) *kOverride[s] = a;
  uint16_t saved = *kOverrideMask;
  *kOverrideMask = 0xFFFF;
  *kCtrl |= kAle;
  *kGang = 0;
  *kCtrl &= ~kAle;
  *kOverrideMask = saved;
  for (int s = 0; s < 4; ++s) *kOverride[s] = 0;
}

void RowAddress(uint32_t row, bool column) {
  if (column) AddressCycle(0), AddressCycle(0);
  AddressCycle(static_cast<uint8_t>(row));
  AddressCycle(static_cast<uint8_t>(row >> 8));
  AddressCycle(static_cast<uint8_t>(row >> 16));
}

// Status polls through the gang compare until every socket is ready.
bool WaitReady() {
  Command(0x70);
  *kCompare = 0x40;
  *kMask = static_cast<uint16_t>(~0x40);
  for (int i = 0; i < 100000; ++i) {
    if (*kGang == 0) {
      *kMask = 0;
      return true;
    }
    vclock::AdvanceNs(kPollSpinNs);
  }
  return false;
}

struct World {
  World() {
    sim::SimHost& h = w.Host();
    h.Supply1Set(180, 0);
    h.Supply3Set(175, 1);
    h.PinLevelSet(static_cast<PIN_NAME_E>(sim::SimHost::kCePin), PIN_LOW, 0, 0);
    Command(0xFF);
    WaitReady();
    for (uint32_t i = 0; i < kPageBytes; ++i) page[i] = static_cast<uint8_t>(i * 29 + 3);
  }
  uint64_t Cycles() { return w.Fpga().WriteCyclesGet() + w.Fpga().ReadCyclesGet(); }
  void Erase(uint32_t block) {
    Command(0x60);
    RowAddress(block * kPagesPerBlock, false);
    Command(0xD0);
    WaitReady();
  }
  void Program(uint32_t row) {
    Command(0x80);
    RowAddress(row, true);
    for (uint8_t b : page) *kGang = b;
    Command(0x10);
    WaitReady();
  }
  sim::SimWorld w;
  std::vector<uint8_t> page = std::vector<uint8_t>(kPageBytes);
};

void Rates(benchmark::State& state, uint64_t cycles, uint64_t accesses, uint64_t pages) {
  auto rate = [](uint64_t n) { return benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate); };
  state.counters["nand_cycles_per_s"] = rate(cycles);
  state.counters["bus_accesses_per_s"] = rate(accesses);
  state.counters["pages_per_s"] = rate(pages);
}

void BM_PageProgramFourSockets(benchmark::State& state) {
  World world;
  uint32_t row = 0;
  uint64_t cycles0 = world.Cycles(), access0 = bus::AccessCount(), pages = 0;
  for (auto _ : state) {
    if (row % kPagesPerBlock == 0) world.Erase(row / kPagesPerBlock);
    world.Program(row);
    row = (row + 1) % (kBlocksUsed * kPagesPerBlock);
    ++pages;
  }
  Rates(state, world.Cycles() - cycles0, bus::AccessCount() - access0, pages);
}
BENCHMARK(BM_PageProgramFourSockets);

void BM_PageCompareFourSockets(benchmark::State& state) {
  World world;
  world.Erase(0);
  world.Program(5);
  uint64_t cycles0 = world.Cycles(), access0 = bus::AccessCount(), pages = 0, mismatches = 0;
  for (auto _ : state) {
    Command(0x00);
    RowAddress(5, true);
    Command(0x30);
    WaitReady();
    Command(0x00);
    uint16_t m = 0;
    for (uint8_t b : world.page) {
      *kCompare = b;
      m |= *kGang;
    }
    mismatches += m != 0;
    ++pages;
  }
  if (mismatches) state.SkipWithError("the page read back differs");
  Rates(state, world.Cycles() - cycles0, bus::AccessCount() - access0, pages);
}
BENCHMARK(BM_PageCompareFourSockets);

}  // namespace
