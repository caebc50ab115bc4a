// Controller-board CPU services the system uses.
#pragma once

#include <cstdint>

namespace cpu {

// Special register 638 (IMMR): base of the internal memory map, where the
// memory controller's chip-select registers live. The board model sets it.
uint32_t SprImmrGet();
void SprImmrSet(uint32_t value);

// External-interrupt enable (MSR EE): the save masks interrupts and returns
// the previous state, the restore puts it back. Nothing interrupts the
// simulated board, so both only keep the state for tests to see.
uint32_t ExtIntMaskSave();
void ExtIntMaskRestore(uint32_t saved);
bool ExtIntMasked();

// Counted idle loop: `turns` empty turns, 60 ns each on the board.
void SpinLoop(uint32_t turns);
constexpr uint64_t kSpinTurnNs = 60;

}  // namespace cpu
