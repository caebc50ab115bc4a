// The mass-storage image stream of the super-boost builds, written from the
// hardware's side: it pulls the host's image in 512-byte units straight into
// the super-boost buffer (FpgaMemory), while the engine programs from there.
//
// Registers:
//   0xFA800218 control  bit 10 busy, bits 11-13 errors (read-only: 11 no
//                  stream to load from, 12 a load ran past the buffer's end
//                  without wrap mode, 13 the write position or a start came
//                  while loading); bit 14 the current half (the half the
//                  last half load went to; written, the half the next one
//                  goes to); bit 17 starts a load (a strobe, reads 0); bit
//                  23 wrap mode; bits 24-29 units per load minus 1; bits
//                  30-31 the buffer multiplexer (stored).
//   0xFA800228, 0xFA800240 length  stored; every write of the first is also
//                  added to a count of bytes the engine said it consumed.
//   window 0x250 write position  written as the byte position x 2; reads
//                  the current position x 2 with the low 3 bits clear.
// A load of n units takes n x 512 bytes from the stream's read position on.
// In wrap mode they land at the write position, wrapping at the end of the
// 18432-byte buffer; otherwise at the start of the half bit 14 names (0 or
// 0x2000). The write position then follows the last byte written and the
// read position moves on by the bytes loaded.
//
// Choices where the stream's users leave it open:
// - A load takes 25 us per unit on the virtual clock; its bytes land when it
//   ends. Errors clear when the next load starts.
// - The host's side (ImageStreamSource) says what the stream holds; it
//   positions the stream and asks for the half loads that keep a pass's
//   first bytes ready (HalfLoad), as the host's mass-storage control does.
// - Builds without the super-boost buffer keep the registers, and a load
//   there fails with error 11.
#pragma once

#include <cstdint>

#include "sim/fpga/FpgaBuild.h"
#include "sim/fpga/FpgaMemory.h"

namespace sim {

// The host's end of the stream.
class ImageStreamSource {
 public:
  virtual ~ImageStreamSource() = default;
  // Copies n stream bytes from pos on to dst; false when the stream has no
  // such bytes.
  virtual bool StreamRead(uint64_t pos, uint8_t* dst, uint32_t n) = 0;
};

class ImageStream {
 public:
  static constexpr uint32_t kUnitBytes = 512;
  static constexpr uint64_t kUnitNs = 25000;
  static constexpr uint32_t kHalfStart = 0x2000;
  static constexpr uint64_t kIdle = UINT64_MAX;

  // Register addresses it answers.
  static bool IsRegister(uint32_t addr);

  ImageStream(const FpgaBuild& build, FpgaMemory& memory);

  uint32_t Read(uint32_t addr) const;
  void Write(uint32_t addr, uint32_t value);
  uint32_t PositionRegRead() const;
  void PositionRegWrite(uint32_t value);

  uint64_t DueNs() const { return m_qwDueNs; }
  void Step();  // ends the load in progress

  // The host's side.
  void SourceSet(ImageStreamSource* source) { m_pSource = source; }
  void ReadPositionSet(uint64_t pos) { m_qwReadPos = pos; }
  uint64_t ReadPositionGet() const { return m_qwReadPos; }
  // Starts a load of `units` into the start of `half`, abandoning one in
  // progress; the current half becomes `half`.
  void HalfLoad(int half, uint32_t units);

  bool BusyGet() const { return m_qwDueNs != kIdle; }
  uint32_t WritePositionGet() const { return m_dwWritePos; }
  uint64_t ConsumedBytesGet() const { return m_qwConsumed; }
  uint64_t LoadsGet() const { return m_qwLoads; }

  void Clear();

 private:
  void Start(bool wrap, uint32_t dest, uint32_t units);

  const FpgaBuild& m_build;
  FpgaMemory& m_memory;
  ImageStreamSource* m_pSource = nullptr;

  uint32_t m_dwCtrl = 0;  // stored bits
  uint32_t m_dwErrors = 0;
  uint32_t m_dwLen = 0;
  uint32_t m_dwLen2 = 0;
  uint32_t m_dwWritePos = 0;
  uint64_t m_qwReadPos = 0;
  uint64_t m_qwConsumed = 0;
  uint64_t m_qwLoads = 0;

  // The load in progress.
  uint64_t m_qwDueNs = kIdle;
  bool m_bWrap = false;
  uint32_t m_dwDest = 0;
  uint32_t m_dwBytes = 0;
};

}  // namespace sim
