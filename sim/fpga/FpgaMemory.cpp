/*
 * Stores the buffer memories and serves them bytewise, in runs or as big-endian words. Buffers are
 * byte vectors that stay empty until written and read as zero, while slots and records are word
 * arrays. Stuck bits are applied when a byte is read, so the stored contents stay as written.
 */
#include "sim/fpga/FpgaMemory.h"

#include <algorithm>
#include <cstring>

#include "platform/byteorder.h"

namespace sim {

uint32_t FpgaMemory::RegionBytes(Region r) {
  switch (r) {
    case Region::kPageBuf0:
    case Region::kPageBuf1: return kPageBufBytes;
    case Region::kSlots: return kSlotWords * 4;
    case Region::kRecords: return kRecordWords * 4;
    case Region::kSuperBoost: return kSuperBoostBytes;
  }
  return 0;
}

uint8_t FpgaMemory::Faulted(Region r, uint32_t offset, uint8_t v) const {
  // Faults on the same byte apply in the order they were added, so the last wins. Example: 0x5A
  // with mask 0x0F and value 0x03 reads 0x53.
  for (const Stuck& s : m_vStuck)
    if (s.eRegion == r && s.dwOffset == offset) v = static_cast<uint8_t>((v & ~s.ucMask) | (s.ucValue & s.ucMask));
  return v;
}

uint8_t FpgaMemory::ByteGet(Region r, uint32_t offset) const {
  uint8_t v;
  if (!IsBuffer(r)) {
    offset %= RegionBytes(r);
    const uint32_t w = r == Region::kSlots ? m_adwSlots[offset / 4] : m_adwRecords[offset / 4];
    // Byte 0 is the most significant: offset 1 of word 0x11223344 shifts by 16 and gives 0x22.
    v = static_cast<uint8_t>(w >> (8 * (3 - offset % 4)));
  } else {
    offset %= RegionBytes(r);
    const std::vector<uint8_t>& b = BufferOf(r);
    v = b.empty() ? 0 : b[offset];
  }
  return m_vStuck.empty() ? v : Faulted(r, offset, v);
}

void FpgaMemory::BytesGet(Region r, uint32_t offset, uint32_t step, uint32_t n, uint8_t* out) const {
  const uint32_t size = RegionBytes(r);
  // Word regions and stuck bits need ByteGet's handling of each byte. A step as large as the
  // memory would break the single subtraction that wraps the offset below.
  if (!IsBuffer(r) || !m_vStuck.empty() || step == 0 || step >= size) {
    for (uint32_t i = 0; i < n; ++i) out[i] = ByteGet(r, offset + i * step);
    return;
  }
  const std::vector<uint8_t>& b = BufferOf(r);
  if (b.empty()) {
    std::memset(out, 0, n);
    return;
  }
  uint32_t at = offset % size;
  if (step == 1) {
    // Whole runs up to the end of the memory, where the offset wraps.
    while (n) {
      // Example: 0x20 bytes from 0x1FF0 of a page buffer are copied as 0x10 up to the end and 0x10
      // from offset 0.
      const uint32_t run = size - at < n ? size - at : n;
      std::memcpy(out, &b[at], run);
      out += run;
      n -= run;
      at = 0;
    }
    return;
  }
  for (uint32_t i = 0; i < n; ++i) {
    out[i] = b[at];
    at += step;
    if (at >= size) at -= size;
  }
}

uint32_t FpgaMemory::ByteWiseRead(Region r, uint32_t offset, bus::Width width) const {
  uint32_t v = 0;
  for (uint32_t i = 0; i < static_cast<uint32_t>(width); ++i) v = v << 8 | ByteGet(r, offset + i);
  return v;
}

void FpgaMemory::WordWrite(Region r, uint32_t offset, uint32_t value) {
  if (r == Region::kSlots) m_adwSlots[(offset / 4) % kSlotWords] = value;
  // The records are the engine's alone.
}

void FpgaMemory::SuperBoostWrite(uint32_t offset, const uint8_t* data, uint32_t n) {
  std::vector<uint8_t>& b = Bytes(Region::kSuperBoost);
  offset %= kSuperBoostBytes;
  while (n) {
    uint32_t run = kSuperBoostBytes - offset < n ? kSuperBoostBytes - offset : n;
    std::copy(data, data + run, b.begin() + offset);
    data += run;
    n -= run;
    offset = 0;
  }
}

void FpgaMemory::RecordsClear() {
  // Words at and beyond the count are zero already, so an empty list needs no fill.
  if (m_dwRecords) m_adwRecords.fill(0);
  m_dwRecords = 0;
}

bool FpgaMemory::RecordAdd(uint32_t record) {
  // A full list of 255 drops the new record and keeps the old ones.
  if (m_dwRecords >= kRecordWords) return false;
  m_adwRecords[m_dwRecords++] = record;
  return true;
}

void FpgaMemory::StuckSet(Region r, uint32_t offset, uint8_t mask, uint8_t value) {
  // Reads compare against the wrapped offset, so an offset beyond the region's size would never
  // match.
  m_vStuck.push_back({r, offset, mask, value});
}

void FpgaMemory::Clear() {
  m_vBuf0.clear();
  m_vBuf1.clear();
  m_vSuperBoost.clear();
  m_adwSlots.fill(0);
  RecordsClear();
}

}  // namespace sim
