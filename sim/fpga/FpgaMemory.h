// The buffer memories of the sequencer builds, as the FPGA holds them:
// the two page buffers, the sequencer's address slots, the bit-error
// records and the super-boost buffer. The processor reaches them through
// the window (and the super-boost buffer also through its own read window),
// the engine and the image stream from inside. Bytes are kept in bus order:
// a 32-bit word written by the processor lands most significant byte first,
// and the engine sends a page's bytes in address order.
//
// Nothing is allocated until a memory is first written, so standard builds
// and worlds that never use the engine cost nothing.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/bus.h"
#include "platform/byteorder.h"

namespace sim {

class FpgaMemory {
 public:
  enum class Region : uint8_t { kPageBuf0, kPageBuf1, kSlots, kRecords, kSuperBoost };

  static constexpr uint32_t kPageBufBytes = 0x2000;   // each page buffer memory
  static constexpr uint32_t kSlotWords = 16;          // two slots of 5 words, at word 0 and 8
  static constexpr uint32_t kRecordWords = 255;
  static constexpr uint32_t kSuperBoostBytes = 0x4800;

  static uint32_t RegionBytes(Region r);

  // The processor's accesses by region offset (aligned to the width). A
  // page is hundreds of them, so the buffers' are inline.
  uint32_t Read(Region r, uint32_t offset, bus::Width width) const {
    if (!IsBuffer(r) || !m_vStuck.empty()) return ByteWiseRead(r, offset, width);
    const std::vector<uint8_t>& b = BufferOf(r);
    if (b.empty()) return 0;
    const uint8_t* p = b.data() + offset;
    return width == bus::Width::W16 ? LoadBE16(p) : width == bus::Width::W32 ? LoadBE32(p) : *p;
  }
  void Write(Region r, uint32_t offset, bus::Width width, uint32_t value) {
    if (!IsBuffer(r)) return WordWrite(r, offset, value);
    uint8_t* p = Bytes(r).data() + offset;
    if (width == bus::Width::W16)
      StoreBE16(p, static_cast<uint16_t>(value));
    else if (width == bus::Width::W32)
      StoreBE32(p, value);
    else
      *p = static_cast<uint8_t>(value);
  }

  // The engine's and the stream's side. Offsets wrap inside the memory.
  uint8_t ByteGet(Region r, uint32_t offset) const;
  // n bytes from offset on, `step` bytes apart: out[i] = ByteGet(r, offset
  // + i x step).
  void BytesGet(Region r, uint32_t offset, uint32_t step, uint32_t n, uint8_t* out) const;
  uint32_t SlotWordGet(uint32_t index) const { return m_adwSlots[index % kSlotWords]; }
  // Stores n bytes from offset on, wrapping at the end of the super-boost
  // buffer.
  void SuperBoostWrite(uint32_t offset, const uint8_t* data, uint32_t n);

  // Bit-error records: cleared, or one more when there is room.
  void RecordsClear();
  bool RecordAdd(uint32_t record);
  uint32_t RecordCountGet() const { return m_dwRecords; }

  // A byte of a region whose bits of mask always read as value.
  void StuckSet(Region r, uint32_t offset, uint8_t mask, uint8_t value);
  void StuckClear() { m_vStuck.clear(); }

  // Every memory back to zero (faults stay).
  void Clear();

 private:
  struct Stuck {
    Region eRegion;
    uint32_t dwOffset;
    uint8_t ucMask;
    uint8_t ucValue;
  };

  static bool IsBuffer(Region r) { return r != Region::kSlots && r != Region::kRecords; }
  // A buffer's bytes; empty until first written.
  const std::vector<uint8_t>& BufferOf(Region r) const {
    return r == Region::kPageBuf0 ? m_vBuf0 : r == Region::kPageBuf1 ? m_vBuf1 : m_vSuperBoost;
  }
  std::vector<uint8_t>& Bytes(Region r) {
    std::vector<uint8_t>& v = r == Region::kPageBuf0 ? m_vBuf0 : r == Region::kPageBuf1 ? m_vBuf1 : m_vSuperBoost;
    if (v.empty()) v.assign(RegionBytes(r), 0);
    return v;
  }
  uint32_t ByteWiseRead(Region r, uint32_t offset, bus::Width width) const;
  void WordWrite(Region r, uint32_t offset, uint32_t value);
  uint8_t Faulted(Region r, uint32_t offset, uint8_t v) const;

  std::vector<uint8_t> m_vBuf0;
  std::vector<uint8_t> m_vBuf1;
  std::vector<uint8_t> m_vSuperBoost;
  std::array<uint32_t, kSlotWords> m_adwSlots{};
  std::array<uint32_t, kRecordWords> m_adwRecords{};
  uint32_t m_dwRecords = 0;
  std::vector<Stuck> m_vStuck;
};

}  // namespace sim
