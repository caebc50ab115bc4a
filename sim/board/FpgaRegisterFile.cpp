/*
 * Keeps registers as a zero-filled byte array in big-endian order and turns bus addresses into
 * offsets in it. The bus accesses and the direct accessors share OffsetOf, so both throw a
 * BusFault for the same bad addresses.
 */
#include "sim/board/FpgaRegisterFile.h"

#include <cstdio>
#include <string>

#include "platform/byteorder.h"

namespace sim {

FpgaRegisterFile::FpgaRegisterFile(uint32_t base, uint32_t size) : m_base(base), m_bytes(size, 0) {}

uint32_t FpgaRegisterFile::OffsetOf(uint32_t addr, bus::Width width) const {
  uint32_t n = static_cast<uint32_t>(width);
  char what[80];
  if (width == bus::Width::W8) {
    std::snprintf(what, sizeof what, "FPGA register at 0x%08X has no 8-bit access", addr);
    throw bus::BusFault(what, addr);
  }
  // Subtracting the width from the size keeps the whole register inside: with 0x100 bytes, the
  // last 32-bit offset is 0xFC.
  if (addr < m_base || addr - m_base > m_bytes.size() - n) {
    std::snprintf(what, sizeof what, "no FPGA register at 0x%08X", addr);
    throw bus::BusFault(what, addr);
  }
  // Alignment is judged on the bus address, not on the offset, so the base should be a multiple of
  // 4.
  if (addr % n != 0) {
    std::snprintf(what, sizeof what, "misaligned %u-bit FPGA access at 0x%08X", n * 8, addr);
    throw bus::BusFault(what, addr);
  }
  return addr - m_base;
}

uint32_t FpgaRegisterFile::Read(uint32_t addr, bus::Width width) {
  uint32_t off = OffsetOf(addr, width);
  // OffsetOf has already thrown for W8, which leaves W32 as the other case.
  return width == bus::Width::W16 ? LoadBE16(&m_bytes[off]) : LoadBE32(&m_bytes[off]);
}

void FpgaRegisterFile::Write(uint32_t addr, bus::Width width, uint32_t value) {
  uint32_t off = OffsetOf(addr, width);
  if (width == bus::Width::W16)
    StoreBE16(&m_bytes[off], static_cast<uint16_t>(value));
  else
    StoreBE32(&m_bytes[off], value);
}

uint16_t FpgaRegisterFile::Reg16(uint32_t addr) const { return LoadBE16(&m_bytes[OffsetOf(addr, bus::Width::W16)]); }
uint32_t FpgaRegisterFile::Reg32(uint32_t addr) const { return LoadBE32(&m_bytes[OffsetOf(addr, bus::Width::W32)]); }
void FpgaRegisterFile::Reg16Set(uint32_t addr, uint16_t value) { StoreBE16(&m_bytes[OffsetOf(addr, bus::Width::W16)], value); }
void FpgaRegisterFile::Reg32Set(uint32_t addr, uint32_t value) { StoreBE32(&m_bytes[OffsetOf(addr, bus::Width::W32)], value); }

}  // namespace sim
