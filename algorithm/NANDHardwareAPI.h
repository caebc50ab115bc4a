// Driver of the programmer FPGA's NAND bus engine: locates its registers,
// identifies the FPGA build, routes the NAND control lines, and offers the
// command, address, data-write and data-compare cycles of the page paths.
// Sequencer builds add the page sequencer, the super-boost page buffer with
// the host's mass-storage stream, and the bit-error counter.
//
// The page paths reach the registers directly for command cycles, per-socket
// data and reads, so every register is a public member. Until Initialize the
// register pointers are NULL: only the capability queries may be used then.
#pragma once

#include <cstdint>

#include "SW/SRC/include/AlgorithmTypes.h"
#include "SW/SRC/include/DeviceTables.h"
#include "SW/SRC/include/ProgAPI.h"
#include "platform/bus.h"

class NANDHardwareAPI {
 public:
  NANDHardwareAPI();
  virtual ~NANDHardwareAPI();

  // --- lifecycle -----------------------------------------------------------

  // A driver constructed in a buffer of the service layer's pool.
  static NANDHardwareAPI* CreateObj();
  // Destroys the driver and returns its pool buffer.
  void DeleteObj();
  // 1 when api is NULL (nothing done), else 0 once the registers are located,
  // the build accepted and the per-sector job parameters read. A refused
  // build raises; should the raise return (the service layer knows no host
  // yet), the answer is 1 as well.
  int Initialize(FlashProgAPI* api, bool legacy);

  // --- capabilities --------------------------------------------------------

  bool SpeedUpInstalled() const { return m_bSpeedUp; }
  bool IsDUTSpecificCESupported() const { return m_bSpeedUp && m_fpga_revision >= 5; }
  bool IsSBSupported() const { return m_sb_revision > 1 || m_fpga_version == 0xF117; }

  // --- pins ----------------------------------------------------------------

  void InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle);
  void PinSet(PIN_NAME_E pin, PIN_LEVEL_E level);
  // Level of an extra pin on the sockets given (bit s = socket s).
  void ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, uint8_t sockets);
  void ExtPinEnable(bool on);
  // Legacy adapters: drives value on the data pins, or strobes one read.
  void SetDataPins(uint16_t value, bool drive);

  // --- bus cycles ----------------------------------------------------------

  void SetCLE(bool on) {
    if (on)
      *m_ctrl_reg_p |= m_cle_bit;
    else
      *m_ctrl_reg_p &= ~m_cle_bit;
  }
  void SetALE(bool on) {
    if (on)
      *m_ctrl_reg_p |= m_ale_bit;
    else
      *m_ctrl_reg_p &= ~m_ale_bit;
  }
  // One command cycle to every active socket.
  void CmdWrite(uint8_t cmd) {
    SetCLE(true);
    *m_gang_port_p = cmd;
    SetCLE(false);
  }
  // One address cycle giving socket s the byte addr[s].
  void AddrWriteSet(const uint16_t addr[4]) {
    for (int s = 0; s < 4; ++s) *m_addr_reg_p[s] = addr[s];
    uint16_t mask = *m_addr_mask_reg_p;
    *m_addr_mask_reg_p = 0xFFFF;
    SetALE(true);
    *m_gang_port_p = 0;
    SetALE(false);
    *m_addr_mask_reg_p = mask;
    for (int s = 0; s < 4; ++s) *m_addr_reg_p[s] = 0;
  }

  // --- data ----------------------------------------------------------------

  void DataWriteBuff8(const uint8_t* data, uint32_t count);
  void DataWriteBuff16(const uint16_t* data, uint32_t count);
  // OR of the mismatch words: bit s set when socket s differed somewhere.
  uint16_t DataCompareBuff8(const uint8_t* data, uint32_t count);
  uint16_t DataCompareBuff16(const uint16_t* data, uint32_t count);
  // With bit-error counting: bit s set when socket s has more than maxBits
  // differing bits; first4[s] (when given) gets the element index at which
  // that happened ORed with the count then << 24.
  uint16_t DataCompareBuff8(const uint8_t* data, uint32_t count, int maxBits, uint32_t* first4);
  uint16_t DataCompareBuff16(const uint16_t* data, uint32_t count, int maxBits, uint32_t* first4);
  // The counting compare that also gives every socket's whole count:
  // counts4[s] = the differing bits of socket s over all count elements,
  // counted on past maxBits. Answer and first4 as the counting compare's.
  uint16_t DataCompareCountBuff8(const uint8_t* data, uint32_t count, int maxBits, uint32_t* first4, int* counts4);
  uint16_t DataCompareCountBuff16(const uint16_t* data, uint32_t count, int maxBits, uint32_t* first4,
                                  int* counts4);

  // --- sequencer (sequencer builds only) -----------------------------------

  void SM_InitNandParameters(NAND_API_PARMS* parms);
  void SetFPGADefaults();
  void SM_Clear();
  void SM_SetNandAddr(const uint32_t addr[5], bool second);
  void SM_SetInterleavedVerify(bool on);
  void SM_SetSwitchMask(int mux, int input);
  void SM_ResetSwitchMask();
  // The engine stopped and the bus given to the processor, by register
  // writes alone: nothing here raises, so an error path may call it while
  // the error unwinds.
  void SM_Abandon();
  void SB_DataInputSel(int input);
  void SB_SetBRAM_Mux(int mux);

  void CopyData2BRAM(const uint8_t* src, bool buffer1, uint32_t bytes);
  void SM_DataWriteBuff8(uint32_t words, bool buffer1);
  uint16_t SM_DataCompareBuff8(uint32_t words, bool buffer1, bool firstMode);
  // Failing sockets in the low 4 bits; 0xFF when the engine itself stuck.
  uint8_t SM_ProgData_GetResult();
  uint8_t SM_VerData_GetResult();
  void SB_StartOp(AlgorithmTypes::DEV_OP_E op, uint32_t words, uint32_t offset, bool firstMode, bool setLength,
                  bool flag29);
  void SB_CopyBRAMBuffer(uint8_t* dst, uint32_t bytes, uint32_t offset, bool setLength);

  // --- mass-storage stream (super-boost builds) ----------------------------

  void SD_MassStorageLoad(int pages);
  void SD_MassStorageLoad(bool half);
  void SD_MassStorageSetNumPages(int pages);
  void SD_MassStorageWaitDone();
  void SB_MassStorageSetBRAMAddr(uint32_t position);
  void SB_MassStorageSetAddrWrapMode(int on);
  int SB_MassStorageGetCurrentBRAMBuffer();
  void SB_Reset();

  // --- bit errors and self-tests -------------------------------------------

  // The bit-error register; adds the recorded errors to perSector[sector][s].
  uint32_t GetBitErrStatus(uint8_t (*perSector)[4], uint16_t mainBytes, uint16_t spareBytes);
  void FPGARegisterTest();
  void FPGATest_BRAM();

  // --- restoring and errors ------------------------------------------------

  void RestoreHWDefaults();
  // Raises through the host; does not return while a host is known.
  void ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* text);

  // --- registers -----------------------------------------------------------

  Reg16Ptr m_single_port_p;    // read: data word of the socket selected for reading
  Reg16Ptr m_gang_port_p;      // write: one cycle to all sockets; read: mismatch bits
  Reg16Ptr m_gang_cmp_p;       // expected value of the gang compare
  Reg32Ptr m_ctrl_reg_p;       // ALE and CLE bits; legacy: CE bits 0-3, data drive bit 6
  Reg16Ptr m_addr_reg_p[4];    // per-socket override values
  Reg16Ptr m_data_reg_p[4];    // per-socket word of the last gang read
  Reg16Ptr m_addr_mask_reg_p;  // 0xFFFF: the next gang write takes the overrides
  Reg16Ptr m_nand_mode_reg_p;  // bit 8 legacy NAND mode, bit 3 per-socket compare
  Reg16Ptr m_pin_route_reg_p;  // strobe routing of OE and WE
  Reg32Ptr m_pin_cfg_reg_p;
  Reg16Ptr m_pin_cfg2_reg_p;
  Reg16Ptr m_mode_reg_p;       // bits 2-6, 15 extra pins routed; bit 14 per-socket levels
  Reg32Ptr m_ext_pin_reg_p;    // per-socket extra pin levels, 4 bits a pin
  Reg32Ptr m_FPGA_BRAM_p;      // page buffer 0
  Reg32Ptr m_SM_ADDR_p;        // the sequencer's two address slots
  Reg32Ptr m_FPGA_BRAM3_p;     // page buffer 1
  Reg32Ptr m_SM_CTRL_REG;
  Reg32Ptr m_SM_PARAM_REG;
  Reg32Ptr m_SM_XFER_REG;
  Reg32Ptr m_SM_SWITCH_REG[3];
  Reg32Ptr m_SM_PIN_REG;
  Reg32Ptr m_SM_COMP_Q_REG;
  Reg32Ptr m_BITERR_REG;
  Reg32Ptr m_BITERR_REC_p;     // NULL on builds without bit-error records
  Reg32Ptr m_SM_BUSYWAIT_REG;
  Reg32Ptr m_MS_CTRL_REG;
  Reg32Ptr m_MS_LEN_REG;
  Reg32Ptr m_MS_LEN2_REG;
  Reg32Ptr m_SB_BRAM_ADDR_REG;
  Reg32Ptr m_SB_OFFSET_REG;

  uint32_t m_sb_half_words;     // second super-boost half, in bus words
  uint32_t m_switch_mask[3];    // data, pin and strobe masks of the sequencer
  uint32_t m_ale_bit;
  uint32_t m_cle_bit;
  uint32_t m_second_buf_start;  // page buffer 1 in bus words
  FlashProgAPI* m_flashapi_p;
  PIN_NAME_E m_pin_ce;
  PIN_NAME_E m_pin_we;
  PIN_NAME_E m_pin_oe;
  PIN_NAME_E m_pin_ale;
  PIN_NAME_E m_pin_cle;
  uint16_t m_fpga_version;
  uint8_t m_fpga_revision;      // accelerated builds
  uint8_t m_sb_revision;        // super-boost builds
  uint8_t m_data_width;         // bus width in bits
  bool m_bLegacyMode;
  bool m_bSpeedUp;
  uint8_t m_err_bits_per_sector;
  uint8_t m_sector_structure;
};

// The control-register bit of an FPGA address line A0-A31; 0 for any other pin.
uint32_t GetAdxRegValue(PIN_NAME_E pin);

// The register self-test's pattern values: every run advances them, and
// they live as long as the module. The reset gives tests a fresh module's.
constexpr int kRegTestPatternCount = 11;
const uint16_t* FPGARegisterTestPatternsGet();
void FPGARegisterTestPatternsReset();
