// StdNand: power-up, reset, ID check and power-down.
//
// Pins and supplies go up and down in a fixed order around a job; between
// them every die is reset, each device proves with a repeated ID check that
// it answers reliably, and the bad blocks of every socket are detected and
// handed to the scheme, which may refuse the set.
#include <cstdio>
#include <cstring>

#include "algorithm/AdapterList.h"
#include "algorithm/NANDHardwareAPI.h"
#include "algorithm/StdNand.h"
#include "platform/cpu.h"
#include "platform/ose.h"

namespace {

constexpr uint8_t kCmdReadId = 0x90;
constexpr uint8_t kCmdReset = 0xFF;
constexpr uint8_t kCmdReadMain = 0x00;

constexpr uint32_t kAlgoRepeatStatusCmd = 0x2;    // algo_flags bit 1
constexpr uint32_t kAlgoSupply3First = 0x80000000;  // algo_flags bit 31
constexpr uint32_t kReadFlagsIdLowByte = 0x1000000;  // read_flags bit 24
constexpr uint32_t kOptResetInIdLoop = 0x2;          // option_flags bit 1

constexpr uint32_t kExtraIdAddressBase = 0xED00;
constexpr uint16_t kIdLowByteMask = 0xFF00;

const PIN_NAME_E kPinPower = static_cast<PIN_NAME_E>(12);
const PIN_NAME_E kPin179 = static_cast<PIN_NAME_E>(179);

constexpr uint32_t kPostPowerSettleTurns = 10000;
constexpr uint32_t kPowerDownSettleTurns = 1000;
constexpr OSTIME kPowerUpDelayMs = 10;
constexpr int kIdLoopCount = 256;
constexpr uint32_t kNoBlocksToMark = 2;

constexpr size_t kTextMax = 256;

const char kResetDieError[] = "Unknown error calling ResetDie";
const char kIdLoopText[] = "StdNand::IDCheckLoop(): failed on socket(s): ";
const char kDebugMessagesParam[] = "Debug Messages in Eventlog";

}  // namespace

// ---------------------------------------------------------------------------
// Reset.

int StdNand::ResetDie() {
  CePulse();
  m_nand_api_p->CmdWrite(kCmdReset);
  if (BusyWait(static_cast<int>(m_BusyTimeout), READ, 0, true)) return 1;  // CE stays low
  // A read of block 0, page 0 that also waits for ready.
  uint32_t dieBlk[kSockets] = {0, 0, 0, 0};
  const int result = BlkAddSet(kCmdReadMain, true, 0, dieBlk, 0, m_read_timeout) ? 1 : 0;
  PinSet(m_pinCE, PIN_HIGH);
  return result;
}

int StdNand::ResetDevice() {
  int result = 0;
  const uint32_t dies = DieCountGet();
  for (uint32_t d = 0; d < dies && result == 0; ++d) {
    SwitchToDie(d, nullptr);
    result |= ResetDie();
  }
  SwitchToDie(0, nullptr);
  PinSet(m_pinCE, PIN_HIGH);
  return result;
}

// ---------------------------------------------------------------------------
// ID check.

int StdNand::IDCheckNoDieSwitch(char* failText) {
  PinSet(m_pinCE, PIN_LOW);
  uint16_t failed = 0;
  int result = 1;
  const uint16_t idMfr = m_devparms_p->id_mfr;
  const uint16_t idDev = m_devparms_p->id_dev;
  const uint32_t readFlags = m_devparms_p->read_flags;

  auto readIdCommand = [&] {
    m_nand_api_p->CmdWrite(kCmdReadId);
    m_nand_api_p->SetALE(true);
    *m_nand_api_p->m_gang_port_p = 0x00;
    m_nand_api_p->SetALE(false);
    *m_gang_cmp_reg_p = idMfr;
  };
  // One ID byte against the compare register: a mismatch is reported; false
  // when the host answered stop.
  auto idByteCheck = [&](uint32_t address, uint16_t expected) {
    const uint16_t m = *m_nand_api_p->m_gang_port_p;
    if (m == 0) return true;
    failed |= m;
    return MisCompare(ID_CHECK, static_cast<uint8_t>(m & 0xFF), address, expected) != 0;
  };

  if (m_devparms_p->algo_flags & kAlgoRepeatStatusCmd) readIdCommand();
  readIdCommand();
  *m_gang_cmp_mask_p = (readFlags & kReadFlagsIdLowByte) ? kIdLowByteMask : m_DataCompMask;

  if (!idByteCheck(0, idMfr)) {
    result = 0;
  } else {
    *m_gang_cmp_reg_p = idDev;
    if (!idByteCheck(1, idDev)) result = 0;
    if (!failText) {
      for (uint32_t i = 0; i < m_ExtraIdCount && i < kMaxExtraIds && result == 1; ++i) {
        *m_gang_cmp_reg_p = m_ExtraIds[i];
        if (!idByteCheck(kExtraIdAddressBase + i, m_ExtraIds[i])) result = 0;
      }
    }
  }

  if (failText && failed) {
    char text[kTextMax];
    size_t len = static_cast<size_t>(std::snprintf(text, sizeof text, "%s", failText));
    // Sockets as the host numbers them: DUT s is socket 4 - s.
    for (int s = kSockets - 1; s >= 0; --s) {
      if ((failed & (1u << s)) && len < sizeof text)
        len += static_cast<size_t>(std::snprintf(text + len, sizeof text - len, "%d, ", kSockets - s));
    }
    m_flashapi_p->EvtLogPost(text);
  }

  if (readFlags & kReadFlagsIdLowByte) *m_gang_cmp_mask_p = m_DataCompMask;
  return result;  // CE stays low
}

int StdNand::IDCheck() {
  dbgprintf("StdNand::IDCheck()\n");
  if (!InitializedCheck(__LINE__, __FILE__)) return 0;
  SwitchToDie(0, nullptr);
  const uint32_t dies = DieCountGet();
  for (uint32_t d = 0; d < dies; ++d) {
    SwitchToDie(d, nullptr);
    if (!IDCheckNoDieSwitch(nullptr)) return 0;
  }
  return ResetDevice() == 0 ? 1 : 0;
}

int StdNand::IDCheckLoop(int count) {
  SwitchToDie(0, nullptr);
  *m_gang_cmp_mask_p = m_DataCompMask;
  bool ok = true;
  char text[sizeof kIdLoopText];
  std::memcpy(text, kIdLoopText, sizeof kIdLoopText);
  const uint32_t dies = DieCountGet();
  for (uint32_t d = 0; d < dies && ok; ++d) {
    SwitchToDie(d, nullptr);
    for (int i = 0; i < count && ok; ++i) {
      ok = IDCheckNoDieSwitch(text) != 0;
      if ((m_devparms_p->option_flags & kOptResetInIdLoop) && ok) ok = ResetDie() == 0;
      PinSet(m_pinCE, PIN_HIGH);
    }
  }
  PinSet(m_pinCE, PIN_HIGH);
  if (ResetDevice()) ok = false;
  return ok ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Power-up.

void StdNand::SetUpPrePowerUp() {
  dbgprintf("StdNand::SetUpPrePowerUp\n");
  m_FirstOpFlags = 0xFF;
  m_DutsOffMask = 0;
  SMComparedForget();
  for (int s = 0; s < kSockets; ++s) {
    m_pdwErrorBitsAllowLeftInBlock[s] = 0xFFFFFFFF;
    m_pErrorBitsAllowLeftPerChip[s] = m_ErrorBitsAllowedPerChip;
    for (auto& count : m_BitErrorCount) count[s] = 0;
  }
  if (m_PrimaryBadBlockInfo_p) std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
  if (m_SecondaryBadBlockInfo_p) std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);

  if (m_nand_api_p->SpeedUpInstalled()) {
    NAND_API_PARMS parms = {};
    InitAPIParams(&parms);
    m_nand_api_p->SetFPGADefaults();
    m_nand_api_p->SM_InitNandParameters(&parms);
  }
  m_nand_api_p->InitPins(m_pinCE, m_pinWE, m_pinOE, m_pinALE, m_pinCLE);
  if (m_flashapi_p->PinAvailable(m_pinSE)) PinSet(m_pinSE, PIN_LOW);
  PinSet(kPinPower, PIN_LOW);
  if (!g_Pin179KeptAdapters.Holds(m_devparms_p->adapter_no)) PinSet(kPin179, PIN_LOW);
  PinSet(m_pinCE, PIN_HIGH);
}

int StdNand::PowerUp() {
  dbgprintf("StdNand::PowerUp()\n");
  if (!InitializedCheck(__LINE__, __FILE__)) return 1;
  SetUpPrePowerUp();
  const uint16_t vcc1 = m_devparms_p->vcc1;
  const uint16_t vcc2 = m_devparms_p->vcc2;
  const uint16_t vcc3 = m_devparms_p->vcc3;
  if (m_devparms_p->algo_flags & kAlgoSupply3First) {
    m_flashapi_p->Supply3Set(vcc3, 0);
    m_flashapi_p->Supply1Set(vcc1, 0);
  } else {
    m_flashapi_p->Supply1Set(vcc1, 0);
    m_flashapi_p->Supply3Set(vcc3, 0);
  }
  m_flashapi_p->Supply2Set(vcc2, 1);  // applies all three levels at once
  SetUpPostPowerUp();
  m_SBStreamPos = ~uint64_t{0};
  return 0;
}

void StdNand::SetUpPostPowerUp() {
  dbgprintf("StdNand::SetUpPostPowerUp\n");
  cpu::SpinLoop(kPostPowerSettleTurns);
  SwitchToDie(0, nullptr);
  PinSet(kPinPower, PIN_HIGH);
  if (!g_Pin179KeptAdapters.Holds(m_devparms_p->adapter_no)) PinSet(kPin179, PIN_LOW);
  PinSet(m_pinCE, PIN_HIGH);
  m_flashapi_p->PowerStateSet(1);
  delay(kPowerUpDelayMs);

  if (ResetDevice()) ErrorRaise(ERR_ALG, __LINE__, __FILE__, kResetDieError);
  // The sockets that fail the loop were reported: the host has switched them
  // off or stopped the job, so its result is not needed here.
  if (!m_bNoSafetyIDCheck) IDCheckLoop(kIdLoopCount);
  if (BadBlockMemUpdate(m_PrimaryBadBlockInfo_p))
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Unknown error calling BadBlockMemUpdate");

  m_MarkBadResult = static_cast<uint32_t>(
      m_bb_mgr_p->GetBlocksToMarkBad(m_NewBadCount, m_NewBadList, m_pPageBuf, &m_MarkBadInfo));
  if (m_MarkBadResult != kNoBlocksToMark) {
    if (m_pBBInfoCopy) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Memory Leak Detected");
    m_pBBInfoCopy = new uint8_t[m_DevBlocks];
    std::memcpy(m_pBBInfoCopy, m_PrimaryBadBlockInfo_p, m_DevBlocks);
    AddNewBadBlocksToTable(m_PrimaryBadBlockInfo_p);
  }

  m_bb_mgr_p->NewDevicesNotify();
  for (uint32_t b = 0; b < m_DevBlocks; ++b) {
    if (m_PrimaryBadBlockInfo_p[b] && m_bb_mgr_p->ReportBadBlock(m_PrimaryBadBlockInfo_p[b], b))
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Unknown error calling ReportBadBlock");
  }
  m_bb_mgr_p->ReportBackBadBlock(m_PrimaryBadBlockInfo_p);
  m_bb_mgr_p->PostBadBlockInfo();
  if (m_bb_mgr_p->BadBlocksReadNotify())
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "unexpected number or position of bad blocks see eventlog");

  if (ResetDevice()) ErrorRaise(ERR_ALG, __LINE__, __FILE__, kResetDieError);
  PreProgVeriBlocksFlagRestore();
}

// ---------------------------------------------------------------------------
// Power-down.

int StdNand::PowerDown() {
  dbgprintf("StdNand::PowerDown()\n");
  if (!InitializedCheck(__LINE__, __FILE__)) return 1;

  uint32_t debugMessages = 0;
  if (ParamGet(kDebugMessagesParam, &debugMessages) && debugMessages) {
    for (int s = 0; s < kSockets; ++s)
      EvtLogPrintf("BitErrors Skt%d-> 1:%03d 2:%03d 3:%03d 4:%03d\n", kSockets - s,
                   static_cast<int>(m_BitErrorCount[0][s]), static_cast<int>(m_BitErrorCount[1][s]),
                   static_cast<int>(m_BitErrorCount[2][s]), static_cast<int>(m_BitErrorCount[3][s]));
  }

  SwitchToDie(0, nullptr);
  ResetDevice();

  // Read the marks again: a block whose state changed during the job is
  // reported on the sockets still taking part.
  uint8_t failMask = 0;
  if (m_bCheckBBMarkInDataFile && m_flashapi_p->SysEvtChk() == 0 &&
      BadBlockMemUpdate(m_SecondaryBadBlockInfo_p) == 0) {
    if (m_MarkBadResult != kNoBlocksToMark && (m_MarkBadResult == 1 || m_bReadRun))
      AddNewBadBlocksToTable(m_SecondaryBadBlockInfo_p);
    m_bReadRun = false;
    const uint16_t active = ActiveDutsGet();
    for (uint32_t b = 0; b < m_DevBlocks; ++b) {
      const uint8_t was = m_PrimaryBadBlockInfo_p[b];
      const uint8_t now = m_SecondaryBadBlockInfo_p[b];
      const uint8_t diff = static_cast<uint8_t>((was ^ now) & active);
      if (!diff) continue;
      EvtLogPrintf("Inconsistent Bad Block Info: Block %d was 0x%X, now it's 0x%X\n", static_cast<int>(b), was,
                   now);
      failMask |= diff;
    }
  }
  if (failMask) MisCompare(READ, failMask, 0, 0);

  if (m_PrimaryBadBlockInfo_p) std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
  if (m_SecondaryBadBlockInfo_p) std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
  delete[] m_pBBInfoCopy;
  m_pBBInfoCopy = nullptr;
  if (m_pPageBuf) std::memset(m_pPageBuf, 0xFF, m_PageBytes);
  m_bb_mgr_p->CleanUpGetBlocksToMarkBad(m_NewBadCount, m_NewBadList);

  PinSet(m_pinCE, PIN_HIGH);
  PinSet(kPinPower, PIN_LOW);
  cpu::SpinLoop(kPowerDownSettleTurns);
  m_flashapi_p->PowerStateSet(0);
  m_flashapi_p->Supply1Set(0, 0);
  m_flashapi_p->Supply2Set(0, 0);
  m_flashapi_p->Supply3Set(0, 1);
  if (m_nand_api_p->SpeedUpInstalled()) m_nand_api_p->SB_Reset();
  return 0;
}
