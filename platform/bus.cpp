/*
 * Keeps the installed bus and the trace state that the header's inline Read and Write use. They
 * call Record only after the bus returns, so an access that throws is never traced.
 */
#include "platform/bus.h"

#include <cstdio>

namespace bus {

namespace detail {

BusInterface* g_bus = nullptr;
bool g_tracing = false;
std::atomic<uint64_t> g_accesses{0};

}  // namespace detail

namespace {

size_t g_trace_limit = 0;
uint64_t g_trace_count = 0;
std::vector<TraceEntry> g_trace;

}  // namespace

void detail::NoBus(uint32_t addr) { throw BusFault("bus access with no bus installed", addr); }

void detail::Record(bool write, Width width, uint32_t addr, uint32_t value) {
  ++g_trace_count;
  if (g_trace.size() < g_trace_limit) g_trace.push_back({write, width, addr, value});
}

// The bus is not owned: the caller keeps it alive while installed and can pass the returned
// pointer back to restore it.
BusInterface* Install(BusInterface* b) {
  BusInterface* old = detail::g_bus;
  detail::g_bus = b;
  return old;
}

BusInterface* Installed() { return detail::g_bus; }

std::string ToString(const TraceEntry& e) {
  char buf[64];
  // A 16-bit read of 0x1F at 0x10 gives "R16 00000010 001F".
  std::snprintf(buf, sizeof buf, "%c%d %08X %0*X", e.write ? 'W' : 'R', static_cast<int>(e.width) * 8,
                e.addr, static_cast<int>(e.width) * 2, e.value);
  return buf;
}

void TraceStart(size_t limit) {
  g_trace.clear();
  g_trace_limit = limit;
  g_trace_count = 0;
  detail::g_tracing = true;
}

// Entries and count stay readable until the next TraceStart.
void TraceStop() { detail::g_tracing = false; }
bool TraceActive() { return detail::g_tracing; }
const std::vector<TraceEntry>& TraceEntries() { return g_trace; }
uint64_t TraceCount() { return g_trace_count; }

}  // namespace bus
