// The module-wide service layer between the algorithm code, the host and the
// controller board: the registered host, error raising, the board type and
// the FPGA's chip-select timing, the active-socket mask, the legacy NAND
// mode, and the aligned buffer pool the algorithm object, the FPGA driver and
// the schemes live in. Reached through the one global object theLM_Phapi.
#pragma once

#include <cstdint>

#include "SW/SRC/include/ProgAPI.h"
#include "platform/bus.h"

class LM_Phapi {
 public:
  LM_Phapi();

  // The module's first initialiser: the service layer as a freshly loaded
  // module has it (no host, not initialised, an empty pool).
  static void ModuleInit();

  // Stores the host (NULL is ignored) and initialises if not yet done.
  void LMRegisterAPI(FlashProgAPI* api);
  // Locates the FPGA registers and detects the board; needs a host.
  void Initialize();

  // With a host: its ExceptionThrow, which does not return. Without: prints
  // the error to the debug console and returns.
  static void ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* text);
  // The debug-console form of an error, as printed while no host is known.
  static void ErrorPrint(uint16_t line, const char* file, const char* text);

  // Bits 0-3: the active DUTs.
  uint16_t ActiveDUTMaskGet();
  void SetNandLegacyMode(bool on);
  // Chip-select cycle length of the FPGA, 0-15; -1 restores the value found
  // at initialisation.
  void SetFPGAAccessWS(int ws);

  // A 4-byte aligned buffer contiguous with the previous one; NULL when the
  // pool cannot serve it and the raise returned (no host).
  void* AlignedBufGet(uint32_t size);
  // Releases the most recently taken buffer, whatever p is.
  void AlignedBufFree(void* p);
  // Live buffers in the pool.
  static uint32_t AlignedBufCountGet();

  static bool m_initialized;
  static FlashProgAPI* m_flashapi_p;

 private:
  int m_ws_saved;       // FPGA wait states found at initialisation
  int m_board_type;     // 0 not recognised, 1 FPGA on chip select 3, 2 on chip select 0
  Reg16Ptr m_socket_reg_p;     // FPGA register 6; bits 12-15 active DUTs
  Reg16Ptr m_nand_mode_reg_p;  // FPGA register 26; bit 4 legacy NAND mode
};

extern LM_Phapi theLM_Phapi;

// Raises an error through the host without a host pointer at hand,
// initialising the service layer first if needed. Does not return while a
// host is registered; without one it only prints, like
// LM_Phapi::ExceptionThrow.
void ExcErrorMsg(uint32_t code, uint16_t line, const char* file, const char* text);
