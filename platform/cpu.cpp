/*
 * Keeps the processor state callers set and turns idle loops into virtual time.
 */
#include "platform/cpu.h"

#include "platform/clock.h"

namespace cpu {
namespace {
uint32_t g_immr = 0;
bool g_masked = false;
}  // namespace

uint32_t SprImmrGet() { return g_immr; }
void SprImmrSet(uint32_t value) { g_immr = value; }

// Saves nest: an inner save returns 1, so its restore leaves interrupts masked.
uint32_t ExtIntMaskSave() {
  uint32_t was = g_masked ? 1u : 0u;
  g_masked = true;
  return was;
}

void ExtIntMaskRestore(uint32_t saved) { g_masked = saved != 0; }
bool ExtIntMasked() { return g_masked; }

void SpinLoop(uint32_t turns) { vclock::AdvanceNs(static_cast<uint64_t>(turns) * kSpinTurnNs); }

}  // namespace cpu
