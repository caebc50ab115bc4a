#include "platform/bus.h"

#include <atomic>
#include <cstdio>

namespace bus {
namespace {

BusInterface* g_bus = nullptr;
bool g_tracing = false;
size_t g_trace_limit = 0;
uint64_t g_trace_count = 0;
std::vector<TraceEntry> g_trace;
std::atomic<uint64_t> g_accesses{0};

BusInterface& Target(uint32_t addr) {
  if (!g_bus) throw BusFault("bus access with no bus installed", addr);
  return *g_bus;
}

void Record(bool write, Width width, uint32_t addr, uint32_t value) {
  if (!g_tracing) return;
  ++g_trace_count;
  if (g_trace.size() < g_trace_limit) g_trace.push_back({write, width, addr, value});
}

}  // namespace

BusInterface* Install(BusInterface* b) {
  BusInterface* old = g_bus;
  g_bus = b;
  return old;
}

BusInterface* Installed() { return g_bus; }

uint32_t Read(uint32_t addr, Width width) {
  g_accesses.fetch_add(1, std::memory_order_relaxed);
  uint32_t v = Target(addr).Read(addr, width);
  Record(false, width, addr, v);
  return v;
}

void Write(uint32_t addr, Width width, uint32_t value) {
  g_accesses.fetch_add(1, std::memory_order_relaxed);
  Target(addr).Write(addr, width, value);
  Record(true, width, addr, value);
}

std::string ToString(const TraceEntry& e) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%c%d %08X %0*X", e.write ? 'W' : 'R', static_cast<int>(e.width) * 8,
                e.addr, static_cast<int>(e.width) * 2, e.value);
  return buf;
}

void TraceStart(size_t limit) {
  g_trace.clear();
  g_trace_limit = limit;
  g_trace_count = 0;
  g_tracing = true;
}

void TraceStop() { g_tracing = false; }
bool TraceActive() { return g_tracing; }
const std::vector<TraceEntry>& TraceEntries() { return g_trace; }
uint64_t TraceCount() { return g_trace_count; }
uint64_t AccessCount() { return g_accesses.load(std::memory_order_relaxed); }

}  // namespace bus
