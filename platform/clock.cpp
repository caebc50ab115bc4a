#include "platform/clock.h"

#include <atomic>

namespace vclock {
namespace {
std::atomic<uint64_t> g_now{0};
}

uint64_t NowNs() { return g_now.load(std::memory_order_relaxed); }

void AdvanceNs(uint64_t ns) { g_now.fetch_add(ns, std::memory_order_relaxed); }

void Reset() { g_now.store(0, std::memory_order_relaxed); }

}  // namespace vclock
