/*
 * Holds the one time counter that the header's inline functions share.
 */
#include "platform/clock.h"

namespace vclock {

namespace detail {
std::atomic<uint64_t> g_now{0};
}

void Reset() { detail::g_now.store(0, std::memory_order_relaxed); }

}  // namespace vclock
