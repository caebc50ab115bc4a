#include "algorithm/LM_Phapi.h"

#include <cstdio>
#include <cstring>

#include "platform/cpu.h"
#include "platform/ose.h"

LM_Phapi theLM_Phapi;

bool LM_Phapi::m_initialized = false;
FlashProgAPI* LM_Phapi::m_flashapi_p = nullptr;

namespace {

// FPGA register ids of the host's FPGARegAddrGet.
constexpr uint32_t kSocketRegId = 6;
constexpr uint32_t kNandModeRegId = 26;
constexpr uint16_t kNandModeLegacy = 0x10;

// Memory controller inside the internal memory map: the chip-select base and
// option registers that may hold the FPGA.
constexpr uint32_t kImmrMask = 0xFFFF0000u;
constexpr uint32_t kBR0 = 0x100;
constexpr uint32_t kOR0 = 0x104;
constexpr uint32_t kBR3 = 0x118;
constexpr uint32_t kOR3 = 0x11C;
constexpr uint32_t kFpgaBase = 0xFA400000u;
constexpr uint32_t kBaseCompareMask = 0xFFF00000u;  // top 12 bits
constexpr uint32_t kWsMask = 0xF0;                  // cycle length, bits 4-7
constexpr uint32_t kWsShift = 4;
constexpr uint32_t kOrPatchBit = 0x8000;

constexpr int kBoardUnknown = 0;
constexpr int kBoardCs3 = 1;
constexpr int kBoardCs0 = 2;
constexpr int kWsBeforeInit = 8;
constexpr int kWsMax = 15;
constexpr int kWsRestore = -1;

// The pool. Its start is aligned beyond 4 bytes so that objects placed in it
// keep the alignment they need here; every size taken is rounded to 4 as on
// the board.
constexpr uint32_t kPoolBytes = 14336;
constexpr uint32_t kPoolMaxElements = 14;
alignas(16) uint8_t PsHeapBuff[kPoolBytes];
uint8_t* pPsElements[kPoolMaxElements + 1];  // pool start, then the end of each live buffer
uint32_t pPSCurPtrNum = 0;

Reg32Ptr MemCtlReg(uint32_t offset) { return Reg32Ptr((cpu::SprImmrGet() & kImmrMask) + offset); }

bool HoldsFpga(uint32_t offset) { return (*MemCtlReg(offset) & kBaseCompareMask) == (kFpgaBase & kBaseCompareMask); }

int WsOf(uint32_t optionReg) { return static_cast<int>((*MemCtlReg(optionReg) & kWsMask) >> kWsShift); }

uint64_t RoundUp4(uint64_t offset) { return (offset + 3) & ~static_cast<uint64_t>(3); }

}  // namespace

LM_Phapi::LM_Phapi() : m_ws_saved(kWsBeforeInit), m_board_type(kBoardUnknown) {}

void LM_Phapi::ModuleInit() {
  theLM_Phapi = LM_Phapi();
  m_initialized = false;
  m_flashapi_p = nullptr;
  std::memset(PsHeapBuff, 0, sizeof PsHeapBuff);
  std::memset(pPsElements, 0, sizeof pPsElements);
  pPSCurPtrNum = 0;
}

void LM_Phapi::LMRegisterAPI(FlashProgAPI* api) {
  if (!api) return;
  m_flashapi_p = api;
  if (!m_initialized) Initialize();
}

void LM_Phapi::Initialize() {
  // Everything here comes from the host; without one there is nothing to
  // locate, and the next use tries again.
  if (!m_flashapi_p) return;
  m_socket_reg_p = Reg16Ptr(m_flashapi_p->FPGARegAddrGet(kSocketRegId));
  m_nand_mode_reg_p = Reg16Ptr(m_flashapi_p->FPGARegAddrGet(kNandModeRegId));

  if (HoldsFpga(kBR3)) {
    m_board_type = kBoardCs3;
    m_ws_saved = WsOf(kOR3);
  } else if (HoldsFpga(kBR0)) {
    m_board_type = kBoardCs0;
    m_ws_saved = WsOf(kOR0);
  } else {
    m_board_type = kBoardUnknown;
    ExceptionThrow(ERR_BOARD_TYPE, __LINE__, __FILE__, "unable to determine Controller Board type");
    return;
  }
  m_initialized = true;
}

void LM_Phapi::ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* text) {
  if (m_flashapi_p) m_flashapi_p->ExceptionThrow(code, line, file, text);
  ErrorPrint(line, file, text);
}

void LM_Phapi::ErrorPrint(uint16_t line, const char* file, const char* text) {
  if (text)
    dbgprintf("Error at %s line %d: %s\n", file, line, text);
  else
    dbgprintf("Error at %s line %d\n", file, line);
}

uint16_t LM_Phapi::ActiveDUTMaskGet() {
  if (!m_socket_reg_p) return 0;  // not located: no host yet
  return static_cast<uint16_t>(*m_socket_reg_p >> 12);
}

void LM_Phapi::SetNandLegacyMode(bool on) {
  if (!m_nand_mode_reg_p) return;
  if (on)
    *m_nand_mode_reg_p |= kNandModeLegacy;
  else
    *m_nand_mode_reg_p &= static_cast<uint16_t>(~kNandModeLegacy);
}

void LM_Phapi::SetFPGAAccessWS(int ws) {
  if (m_board_type == kBoardUnknown) {
    ExceptionThrow(ERR_BOARD_TYPE, __LINE__, __FILE__, "unknown Controller Board type");
    return;
  }
  if (ws == kWsRestore) ws = m_ws_saved;
  if (ws < 0 || ws > kWsMax) {
    ExceptionThrow(ERR_ARGUMENT, __LINE__, __FILE__, nullptr);
    return;
  }
  Reg32Ptr option = MemCtlReg(m_board_type == kBoardCs3 ? kOR3 : kOR0);
  *option = (*option & ~kWsMask) | (static_cast<uint32_t>(ws) << kWsShift);
  if (m_board_type == kBoardCs3 && (*option & kOrPatchBit)) {
    dbgprintf("LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n");
    *option &= ~kOrPatchBit;
  }
}

void* LM_Phapi::AlignedBufGet(uint32_t size) {
  if (pPSCurPtrNum == 0) pPsElements[0] = PsHeapBuff;  // already 4-byte aligned
  if (pPSCurPtrNum >= kPoolMaxElements) {
    ExceptionThrow(ERR_POOL, __LINE__, __FILE__, "too many elements allocated");
    return nullptr;  // the raise only printed: no host
  }
  if (size == 0) size = 1;
  // Offsets in 64 bits, so that no size can wrap past the end of the pool.
  uint64_t end = RoundUp4(static_cast<uint64_t>(pPsElements[pPSCurPtrNum] - PsHeapBuff) + size);
  if (end > kPoolBytes) {
    char text[48];
    std::snprintf(text, sizeof text, "unable to alloc %d bytes", static_cast<int>(size));
    ExceptionThrow(ERR_POOL, __LINE__, __FILE__, text);
    return nullptr;
  }
  ++pPSCurPtrNum;
  pPsElements[pPSCurPtrNum] = PsHeapBuff + end;
  return pPsElements[pPSCurPtrNum - 1];
}

void LM_Phapi::AlignedBufFree(void*) {
  if (pPSCurPtrNum > 0) --pPSCurPtrNum;
}

uint32_t LM_Phapi::AlignedBufCountGet() { return pPSCurPtrNum; }

void ExcErrorMsg(uint32_t code, uint16_t line, const char* file, const char* text) {
  if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
  LM_Phapi::ExceptionThrow(code, line, file, text);
}
