// Virtual clock of the simulated board, in nanoseconds.
//
// Nothing on this machine takes real time to program a device, so every wait
// the system makes (OSE delay, counted spin loops, host waits, bus cycles and
// device busy times charged by the simulated world) advances this clock
// instead. It only ever moves forward.
//
// Every bus access advances it, so it is read and advanced inline. One
// thread advances it at a time: the module's process and the host's side
// hand over to each other through their signals, whose mailboxes order
// the accesses on either side, so a load and a store advance it without a
// locked read-modify-write.
#pragma once

#include <atomic>
#include <cstdint>

namespace vclock {

namespace detail {
extern std::atomic<uint64_t> g_now;
}

inline uint64_t NowNs() { return detail::g_now.load(std::memory_order_relaxed); }
inline void AdvanceNs(uint64_t ns) { detail::g_now.store(NowNs() + ns, std::memory_order_relaxed); }
// Back to zero; for tests and the job runner between jobs.
void Reset();

}  // namespace vclock
