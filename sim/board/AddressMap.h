// Where the simulated board puts things on its bus. The system finds every
// FPGA register through the host's address getters; only the board, the FPGA
// model and the simulated host use these numbers.
#pragma once

#include <cstdint>

namespace simmap {

// Internal memory map of the controller (special register 638) and the
// memory controller's chip-select base and option registers inside it.
constexpr uint32_t kImmrBase = 0xFF000000u;
constexpr uint32_t kMemCtlBR0 = 0x100;
constexpr uint32_t kMemCtlOR0 = 0x104;
constexpr uint32_t kMemCtlBR3 = 0x118;
constexpr uint32_t kMemCtlOR3 = 0x11C;

// The FPGA's 64 KiB register window and the memory behind it.
constexpr uint32_t kFpgaBase = 0xFA400000u;
constexpr uint32_t kFpgaWindowSize = 0x20000u;  // registers, page buffers, super-boost memory

// Register id n of the host's FPGARegAddrGet sits at base + 4n, so that the
// 32-bit registers among them stay aligned.
constexpr uint32_t FpgaRegAddr(uint32_t id) { return kFpgaBase + 4u * id; }
constexpr uint32_t kFpgaRegIdCount = 32;

// Data ports the host's getters hand out.
constexpr uint32_t kDataPort = kFpgaBase + 0x200;
constexpr uint32_t kGangDataPort = kFpgaBase + 0x204;
constexpr uint32_t kGangCompareReg = kFpgaBase + 0x208;
constexpr uint32_t kGangCompareMask = kFpgaBase + 0x20C;
constexpr uint32_t kSingleDataPort = kFpgaBase + 0x210;

// Free-running timer of the board; mass-storage stream registers.
constexpr uint32_t kTimerCounter = 0xFA20099Cu;
constexpr uint32_t kMsCtrlReg = 0xFA800218u;
constexpr uint32_t kMsLenReg = 0xFA800228u;
constexpr uint32_t kMsLen2Reg = 0xFA800240u;

// The processor's read window on the super-boost buffer.
constexpr uint32_t kSbCpuWindow = 0xFA824000u;
constexpr uint32_t kSbCpuWindowSize = 0x4800u;

// The stream area: the stream registers and the super-boost window, which
// the board hands to the same handler as the FPGA window.
constexpr uint32_t kStreamAreaBase = 0xFA800000u;
constexpr uint32_t kStreamAreaSize = kSbCpuWindow + kSbCpuWindowSize - kStreamAreaBase;

}  // namespace simmap
