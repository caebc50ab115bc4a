// Register access seam.
//
// On the board registers are volatile memory. Here every register is reached
// through a typed pointer value holding a 32-bit bus address; dereferencing it
// gives a proxy whose assignment is one bus write and whose read is one bus
// read, so `|=` and `&=` are a read and a write exactly as a volatile access.
// One bus interface is installed at start-up (the simulated FPGA and board);
// a trace of every access lets tests check exact cycle sequences.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace bus {

enum class Width : uint8_t { W8 = 1, W16 = 2, W32 = 4 };

// What sits behind the bus. Implementations decode addresses and throw
// BusFault for an address they do not know or a width it does not take.
class BusInterface {
 public:
  virtual ~BusInterface() = default;
  virtual uint32_t Read(uint32_t addr, Width width) = 0;
  virtual void Write(uint32_t addr, Width width, uint32_t value) = 0;
};

// The board's answer to an access nothing decodes (a machine check there).
class BusFault : public std::runtime_error {
 public:
  BusFault(const std::string& what, uint32_t addr) : std::runtime_error(what), m_addr(addr) {}
  uint32_t Address() const { return m_addr; }

 private:
  uint32_t m_addr;
};

// Installs the bus every access goes to; NULL removes it. Returns the old one.
BusInterface* Install(BusInterface* bus);
BusInterface* Installed();

// The seam's state, kept here so that an access costs one call through the
// installed bus and nothing more. Only the functions below touch it.
namespace detail {
extern BusInterface* g_bus;
extern bool g_tracing;
extern std::atomic<uint64_t> g_accesses;
[[noreturn]] void NoBus(uint32_t addr);
void Record(bool write, Width width, uint32_t addr, uint32_t value);
// One thread makes accesses at a time (the module's process and the host
// hand over through their signals), so a load and a store count an access
// without a locked read-modify-write.
inline void Count() {
  g_accesses.store(g_accesses.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}
}  // namespace detail

inline uint32_t Read(uint32_t addr, Width width) {
  detail::Count();
  if (!detail::g_bus) detail::NoBus(addr);
  const uint32_t v = detail::g_bus->Read(addr, width);
  if (detail::g_tracing) detail::Record(false, width, addr, v);
  return v;
}

inline void Write(uint32_t addr, Width width, uint32_t value) {
  detail::Count();
  if (!detail::g_bus) detail::NoBus(addr);
  detail::g_bus->Write(addr, width, value);
  if (detail::g_tracing) detail::Record(true, width, addr, value);
}

struct TraceEntry {
  bool write;
  Width width;
  uint32_t addr;
  uint32_t value;  // written, or read back
  bool operator==(const TraceEntry& o) const {
    return write == o.write && width == o.width && addr == o.addr && value == o.value;
  }
};

std::string ToString(const TraceEntry& e);

// Records accesses from now on (clearing what was recorded), up to `limit`
// entries; later accesses are counted but not kept.
void TraceStart(size_t limit = 1u << 20);
void TraceStop();
bool TraceActive();
const std::vector<TraceEntry>& TraceEntries();
// Accesses made while tracing, kept or not.
uint64_t TraceCount();

// Counts every access, traced or not; for benchmarks.
inline uint64_t AccessCount() { return detail::g_accesses.load(std::memory_order_relaxed); }

template <typename T>
struct WidthOf;
template <>
struct WidthOf<uint8_t> {
  static constexpr Width value = Width::W8;
};
template <>
struct WidthOf<uint16_t> {
  static constexpr Width value = Width::W16;
};
template <>
struct WidthOf<uint32_t> {
  static constexpr Width value = Width::W32;
};

}  // namespace bus

// One register of type T at a bus address, as an lvalue.
template <typename T>
class RegRef {
 public:
  explicit RegRef(uint32_t addr) : m_addr(addr) {}
  operator T() const { return static_cast<T>(bus::Read(m_addr, bus::WidthOf<T>::value)); }
  RegRef& operator=(T v) {
    bus::Write(m_addr, bus::WidthOf<T>::value, v);
    return *this;
  }
  // Register to register: a read of one and a write of the other.
  RegRef& operator=(const RegRef& o) { return *this = static_cast<T>(o); }
  RegRef& operator|=(T v) { return *this = static_cast<T>(static_cast<T>(*this) | v); }
  RegRef& operator&=(T v) { return *this = static_cast<T>(static_cast<T>(*this) & v); }
  RegRef& operator^=(T v) { return *this = static_cast<T>(static_cast<T>(*this) ^ v); }
  uint32_t Address() const { return m_addr; }

 private:
  uint32_t m_addr;
};

// Pointer to registers of type T: a bus address with pointer arithmetic in
// units of T.
template <typename T>
class RegPtr {
 public:
  constexpr RegPtr() : m_addr(0) {}
  constexpr explicit RegPtr(uint32_t addr) : m_addr(addr) {}

  constexpr uint32_t Address() const { return m_addr; }
  constexpr bool IsNull() const { return m_addr == 0; }
  constexpr explicit operator bool() const { return m_addr != 0; }

  RegRef<T> operator*() const { return RegRef<T>(m_addr); }
  RegRef<T> operator[](ptrdiff_t i) const { return RegRef<T>(Offset(i)); }

  constexpr RegPtr operator+(ptrdiff_t n) const { return RegPtr(Offset(n)); }
  constexpr RegPtr operator-(ptrdiff_t n) const { return RegPtr(Offset(-n)); }
  constexpr ptrdiff_t operator-(RegPtr o) const {
    return (static_cast<ptrdiff_t>(m_addr) - static_cast<ptrdiff_t>(o.m_addr)) /
           static_cast<ptrdiff_t>(sizeof(T));
  }
  RegPtr& operator+=(ptrdiff_t n) {
    m_addr = Offset(n);
    return *this;
  }
  RegPtr& operator-=(ptrdiff_t n) {
    m_addr = Offset(-n);
    return *this;
  }
  RegPtr& operator++() { return *this += 1; }
  RegPtr operator++(int) {
    RegPtr old = *this;
    *this += 1;
    return old;
  }
  RegPtr& operator--() { return *this -= 1; }

  constexpr bool operator==(RegPtr o) const { return m_addr == o.m_addr; }
  constexpr bool operator!=(RegPtr o) const { return m_addr != o.m_addr; }
  constexpr bool operator<(RegPtr o) const { return m_addr < o.m_addr; }
  constexpr bool operator<=(RegPtr o) const { return m_addr <= o.m_addr; }
  constexpr bool operator>(RegPtr o) const { return m_addr > o.m_addr; }
  constexpr bool operator>=(RegPtr o) const { return m_addr >= o.m_addr; }

 private:
  constexpr uint32_t Offset(ptrdiff_t n) const {
    return static_cast<uint32_t>(m_addr + static_cast<uint32_t>(n * static_cast<ptrdiff_t>(sizeof(T))));
  }
  uint32_t m_addr;
};

using Reg8Ptr = RegPtr<uint8_t>;
using Reg16Ptr = RegPtr<uint16_t>;
using Reg32Ptr = RegPtr<uint32_t>;
