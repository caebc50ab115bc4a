// The FPGA's registers as the host's FPGARegAddrGet numbers them, and the
// bits the FPGA gives a meaning. Register id n sits at the window base +
// 4 n (simmap::FpgaRegAddr); a register takes accesses of its own width only.
#pragma once

#include <cstdint>

namespace simfpga {

// 16-bit unless marked 32.
constexpr uint32_t kRegOverride0 = 0;  // ids 0-3: per-socket override value
constexpr uint32_t kRegControl = 4;    // 32: ALE / CLE lines, legacy CE lines
constexpr uint32_t kRegMode = 5;       // extra-pin routing, stored
constexpr uint32_t kRegSocket = 6;     // bits 12-15: active sockets
constexpr uint32_t kRegOverrideMask = 7;
constexpr uint32_t kRegPinConfig = 8;   // 32, stored
constexpr uint32_t kRegPinConfig2 = 9;  // stored
constexpr uint32_t kRegVersion = 12;    // 32, read-only
constexpr uint32_t kRegData0 = 13;      // ids 13-16: per-socket read data, read-only
constexpr uint32_t kRegPinRoute = 21;   // strobe routing, stored
constexpr uint32_t kRegNandMode = 26;

constexpr uint32_t kSocketActiveShift = 12;

// NAND-mode register.
constexpr uint16_t kNandModePerSocketCompare = 0x0008;
constexpr uint16_t kNandModeLegacy = 0x0100;

// Control register in legacy wiring: CE lines of sockets 0-3 in bits 0-3
// (1 = inactive), CLE and ALE.
constexpr uint32_t kLegacyCeBits = 0x0000000F;
constexpr uint32_t kLegacyCleBit = 0x10;
constexpr uint32_t kLegacyAleBit = 0x20;

// Host pin resources 160-191 are the FPGA's address lines A0-A31; routed to
// ALE or CLE, line An is bit n of the control register.
constexpr uint32_t kAddressLinePin0 = 160;
constexpr uint32_t kAddressLines = 32;
constexpr uint32_t kDefaultAlePin = 188;
constexpr uint32_t kDefaultClePin = 189;

// Offsets in the window of the engine registers (32-bit) that the later
// builds give a meaning; a standard build keeps what is written there.
constexpr uint32_t kEngineRegsFirst = 0x80;
constexpr uint32_t kEngineRegsLast = 0xB0;
constexpr uint32_t kStreamAddrReg = 0x250;
// Buffer memories of the sequencer builds (FpgaMemory), by window offset.
constexpr uint32_t kPageBuf0First = 0x10000;
constexpr uint32_t kSlotsFirst = 0x12000;
constexpr uint32_t kPageBuf1First = 0x14000;
constexpr uint32_t kRecordsFirst = 0x16000;
constexpr uint32_t kSuperBoostFirst = 0x18000;

}  // namespace simfpga
