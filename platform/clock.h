// Virtual clock of the simulated board, in nanoseconds.
//
// Nothing on this machine takes real time to program a device, so every wait
// the system makes (OSE delay, counted spin loops, host waits, bus cycles and
// device busy times charged by the simulated world) advances this clock
// instead. It only ever moves forward.
#pragma once

#include <cstdint>

namespace vclock {

uint64_t NowNs();
void AdvanceNs(uint64_t ns);
// Back to zero; for tests and the job runner between jobs.
void Reset();

}  // namespace vclock
