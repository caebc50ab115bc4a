/*
 * Runs the stream's loads as timed events: a start notes the destination, size and due time, and
 * Step moves the bytes from the source into the super-boost buffer when the load ends. A due time
 * of kIdle means no load is running, and BusyGet tests just that. The owner has to call Step once
 * DueNs is reached.
 */
#include "sim/fpga/ImageStream.h"

#include <vector>

#include "platform/clock.h"
#include "sim/board/AddressMap.h"

namespace sim {

namespace {

constexpr uint32_t kBusy = 0x400;
constexpr uint32_t kErrNoStream = 0x800;
constexpr uint32_t kErrOverrun = 0x1000;
constexpr uint32_t kErrWhileBusy = 0x2000;
constexpr uint32_t kStatus = kBusy | kErrNoStream | kErrOverrun | kErrWhileBusy;
constexpr uint32_t kHalf = 0x4000;
constexpr uint32_t kStart = 0x20000;
constexpr uint32_t kWrap = 0x800000;
constexpr uint32_t kUnitsShift = 24;
constexpr uint32_t kUnitsMask = 0x3F;

}  // namespace

bool ImageStream::IsRegister(uint32_t addr) {
  return addr == simmap::kMsCtrlReg || addr == simmap::kMsLenReg || addr == simmap::kMsLen2Reg;
}

ImageStream::ImageStream(const FpgaBuild& build, FpgaMemory& memory) : m_build(build), m_memory(memory) {}

uint32_t ImageStream::Read(uint32_t addr) const {
  // m_dwCtrl never holds status or strobe bits, so the errors and the busy bit can simply be
  // merged in.
  if (addr == simmap::kMsCtrlReg) return m_dwCtrl | m_dwErrors | (BusyGet() ? kBusy : 0);
  if (addr == simmap::kMsLenReg) return m_dwLen;
  return m_dwLen2;
}

void ImageStream::Write(uint32_t addr, uint32_t value) {
  if (addr == simmap::kMsLenReg) {
    m_dwLen = value;
    m_qwConsumed += value;
    return;
  }
  if (addr == simmap::kMsLen2Reg) {
    m_dwLen2 = value;
    return;
  }
  // The other bits are stored even when the start below is refused, while the running load keeps
  // the settings it began with.
  m_dwCtrl = value & ~(kStatus | kStart);
  if (!(value & kStart)) return;
  if (BusyGet()) {
    m_dwErrors |= kErrWhileBusy;
    return;
  }
  const bool wrap = (value & kWrap) != 0;
  const uint32_t dest = wrap ? m_dwWritePos : ((value & kHalf) ? kHalfStart : 0);
  // The field holds units minus 1: a 7 loads 8 units, 4096 bytes in 200 us.
  Start(wrap, dest, ((value >> kUnitsShift) & kUnitsMask) + 1);
}

// Example: position 0x1003 doubles to 0x2006 and reads as 0x2000.
uint32_t ImageStream::PositionRegRead() const { return (m_dwWritePos * 2) & ~7u; }

void ImageStream::PositionRegWrite(uint32_t value) {
  if (BusyGet()) {
    m_dwErrors |= kErrWhileBusy;
    return;
  }
  m_dwWritePos = (value / 2) % FpgaMemory::kSuperBoostBytes;
}

void ImageStream::HalfLoad(int half, uint32_t units) {
  // Start returns early when it has no source or no super-boost buffer; without this line the
  // abandoned load would then still land.
  m_qwDueNs = kIdle;
  if (half)
    m_dwCtrl |= kHalf;
  else
    m_dwCtrl &= ~kHalf;
  Start(false, half ? kHalfStart : 0, units);
}

void ImageStream::Start(bool wrap, uint32_t dest, uint32_t units) {
  m_dwErrors = 0;
  if (!m_build.HasSuperBoost() || !m_pSource) {
    m_dwErrors = kErrNoStream;
    return;
  }
  m_bWrap = wrap;
  m_dwDest = dest;
  m_dwBytes = units * kUnitBytes;
  m_qwDueNs = vclock::NowNs() + units * kUnitNs;
}

void ImageStream::Step() {
  m_qwDueNs = kIdle;
  uint32_t n = m_dwBytes;
  // Example: 64 units into the half at 0x2000 would need 0x8000 bytes, so the load is cut to the
  // remaining 0x2800 and flagged.
  if (!m_bWrap && m_dwDest + n > FpgaMemory::kSuperBoostBytes) {
    n = FpgaMemory::kSuperBoostBytes - m_dwDest;
    m_dwErrors |= kErrOverrun;
  }
  std::vector<uint8_t> data(n);
  // On failure nothing is stored and both positions stay where they were.
  if (!m_pSource || !m_pSource->StreamRead(m_qwReadPos, data.data(), n)) {
    m_dwErrors |= kErrNoStream;
    return;
  }
  m_memory.SuperBoostWrite(m_dwDest, data.data(), n);
  m_qwReadPos += n;
  ++m_qwLoads;
  m_dwWritePos = (m_dwDest + n) % FpgaMemory::kSuperBoostBytes;
}

// The source and the read position survive, since they belong to the host's side.
void ImageStream::Clear() {
  m_dwCtrl = m_dwErrors = m_dwLen = m_dwLen2 = m_dwWritePos = 0;
  m_qwConsumed = m_qwLoads = 0;
  m_qwDueNs = kIdle;
}

}  // namespace sim
