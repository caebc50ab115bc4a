// StdNand_MT29FOTP: construction, and the OTP area through the family's
// command sets (OTP mode or the dedicated commands) with its lock.
#include "algorithm/StdNand_MT29FOTP.h"

#include <new>

#include "algorithm/LM_Phapi.h"
#include "algorithm/NANDHardwareAPI.h"
#include "platform/cpu.h"
#include "platform/ose.h"

StdNand_MT29FOTP::StdNand_MT29FOTP(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups,
                                   StdNandParamsPins* params, NAND_OTP_Info* otpInfo, NandDieInfo* dieInfo,
                                   DEVPARMS_64* parms64, ALGO_TYPE_E algoType, uint64_t dieAvailStart,
                                   uint64_t dieImgStart, uint64_t devAvailMax, uint64_t dieAvailEnd,
                                   uint64_t dieImgEnd, bool use8BitBadBlockMarking)
    : StdNand(parms, pins, groups, params, otpInfo, dieInfo, parms64, algoType, dieAvailStart, dieImgStart,
              devAvailMax, dieAvailEnd, dieImgEnd, use8BitBadBlockMarking) {}

StdNand_MT29FOTP::~StdNand_MT29FOTP() = default;

StdNand_MT29FOTP* StdNand_MT29FOTP::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups,
                                              StdNandParamsPins* params, NAND_OTP_Info* otpInfo,
                                              NandDieInfo* dieInfo, DEVPARMS_64* parms64, ALGO_TYPE_E algoType,
                                              uint64_t dieAvailStart, uint64_t dieImgStart, uint64_t devAvailMax,
                                              uint64_t dieAvailEnd, uint64_t dieImgEnd,
                                              bool use8BitBadBlockMarking) {
  if (!SePinAccepted(parms, params)) {
    SePinRefusalRaise();
    return nullptr;
  }
  void* mem = theLM_Phapi.AlignedBufGet(sizeof(StdNand_MT29FOTP));
  if (!mem) return nullptr;
  return new (mem) StdNand_MT29FOTP(parms, pins, groups, params, otpInfo, dieInfo, parms64, algoType,
                                    dieAvailStart, dieImgStart, devAvailMax, dieAvailEnd, dieImgEnd,
                                    use8BitBadBlockMarking);
}

// ---------------------------------------------------------------------------
// The OTP area through the family's command sets and the lock.

namespace {

constexpr const char* kParamCommandSet = "MT29FCMD";

constexpr uint8_t kCmdRead = 0x00;
constexpr uint8_t kCmdReadConfirm = 0x30;
constexpr uint8_t kCmdProgram = 0x80;
constexpr uint8_t kCmdProgramConfirm = 0x10;
constexpr uint8_t kCmdStatus = 0x70;
constexpr uint8_t kCmdSetFeatures = 0xEF;
constexpr uint8_t kCmdGetFeatures = 0xEE;
constexpr uint8_t kCmdOtpRead = 0xAF;
constexpr uint8_t kCmdOtpProgram = 0xA0;
constexpr uint8_t kCmdOtpLock = 0xA5;

constexpr uint8_t kFeatureOperationMode = 0x90;
constexpr uint8_t kFeatureOtpMode = 0x01;
constexpr uint8_t kFeatureNormalMode = 0x00;

constexpr uint32_t kLockBlock = 0;
constexpr uint16_t kLockPage = 1;

// Expected status: ready and array ready, no fail; a program also expects
// write protection off.
constexpr uint16_t kLockStatus = 0x60;
constexpr uint16_t kLockStatusMask = 0xFF9C;
constexpr uint16_t kProgramStatus = 0xE0;
constexpr uint16_t kProgramStatusMask = 0xFF1C;

constexpr uint32_t kIdleTurns = 10;
constexpr uint32_t kReadWaitExtra = 20;
// Well past the device's busy time after a feature read (about 1 us).
constexpr uint32_t kFeatureReadTurns = 100;

constexpr int kResultNotBlank = 3;
constexpr int kResultProgramFailed = 6;
constexpr int kResultProtectFailed = 7;
constexpr int kResultVerifyFailed = 11;
constexpr int kResultReadFailed = 12;

constexpr const char* kProtectedText = "MT29OTP pages are protected.";

void FeatureAddressWrite(NANDHardwareAPI& api) {
  api.SetALE(true);
  *api.m_gang_port_p = kFeatureOperationMode;
  api.SetALE(false);
}

void OperationModeSet(NANDHardwareAPI& api, uint8_t mode) {
  api.CmdWrite(kCmdSetFeatures);
  FeatureAddressWrite(api);
  alignas(4) uint8_t params[4] = {mode, 0, 0, 0};
  api.DataWriteBuff8(params, sizeof params);
}

}  // namespace

void StdNand_MT29FOTP::EnterOTPMode() { OperationModeSet(*m_nand_api_p, kFeatureOtpMode); }

void StdNand_MT29FOTP::ExitOTPMode() { OperationModeSet(*m_nand_api_p, kFeatureNormalMode); }

void StdNand_MT29FOTP::CmdAddrLatch(uint8_t cmd, const uint32_t dieBlocks[kSockets], uint16_t page,
                                    uint16_t column, bool skipColumn) {
  CmdAddrCycles(cmd, dieBlocks, page, column, skipColumn, false);
}

bool StdNand_MT29FOTP::OtpModeSelected() {
  uint32_t value = 0;
  return ParamGet(kParamCommandSet, &value) && value != 0;
}

void StdNand_MT29FOTP::OtpFrameBegin(bool otpMode) {
  SwitchToDie(0, nullptr);
  PinSet(m_pinCE, PIN_LOW);
  if (otpMode) EnterOTPMode();
}

void StdNand_MT29FOTP::OtpFrameEnd(bool otpMode) {
  if (otpMode) ExitOTPMode();
}

void StdNand_MT29FOTP::OtpReadStart(bool otpMode, const NAND_OTP_SECTOR& rec) {
  const uint32_t blocks[kSockets] = {rec.block, rec.block, rec.block, rec.block};
  CmdAddrLatch(otpMode ? kCmdRead : kCmdOtpRead, blocks, static_cast<uint16_t>(rec.page),
               static_cast<uint16_t>(rec.column), false);
  m_nand_api_p->CmdWrite(kCmdReadConfirm);
  // A fixed wait instead of a status poll, which would leave data output.
  cpu::SpinLoop((m_read_timeout + kReadWaitExtra) * kIdleTurns);
}

StdNand_MT29FOTP::OtpModeCheck StdNand_MT29FOTP::OtpModeConfirm(DEV_OP_E op, uint8_t* switchedOff) {
  m_nand_api_p->CmdWrite(kCmdGetFeatures);
  FeatureAddressWrite(*m_nand_api_p);
  cpu::SpinLoop(kFeatureReadTurns);
  *m_gang_cmp_mask_p = m_DataCompMask;
  *m_gang_cmp_reg_p = kFeatureOtpMode;
  const uint8_t failed = static_cast<uint8_t>(*m_nand_api_p->m_gang_port_p & 0xFF);
  if (failed == 0) return OTP_MODE_GO_ON;

  const uint8_t answer = MisCompare(op, failed, 0, kFeatureOtpMode);
  // Whatever the host answered, such a socket gets no OTP write.
  const uint16_t active = ActiveDutsGet();
  const uint8_t still = static_cast<uint8_t>(active & failed);
  if (still) {
    if (!SetDutsState(active & ~still)) return answer ? OTP_MODE_NO_SOCKET : OTP_MODE_STOP;
    *switchedOff |= still;
  }
  if (!answer) return OTP_MODE_STOP;
  return ActiveDutsGet() ? OTP_MODE_GO_ON : OTP_MODE_NO_SOCKET;
}

void StdNand_MT29FOTP::OtpModeSocketsRestore(uint8_t switchedOff) {
  if (switchedOff) SetDutsState(ActiveDutsGet() | switchedOff);
}

uint8_t StdNand_MT29FOTP::StatusWait(bool lock) {
  m_nand_api_p->CmdWrite(kCmdStatus);
  *m_gang_cmp_reg_p = lock ? kLockStatus : kProgramStatus;
  *m_gang_cmp_mask_p = lock ? kLockStatusMask : kProgramStatusMask;
  const uint32_t polls = m_devparms_p->prog_timeout;
  uint8_t mismatch = 0;
  for (uint32_t k = 0; k < polls; ++k) {
    mismatch = static_cast<uint8_t>(*m_nand_api_p->m_gang_port_p & 0xFF);
    cpu::SpinLoop(kIdleTurns);
    if (mismatch == 0) return 0;
  }
  return mismatch;
}

uint8_t StdNand_MT29FOTP::StatusCheck(bool lock) {
  const uint8_t s = StatusWait(lock);
  if (s && !lock) m_flashapi_p->EvtLogPost(kProtectedText);
  return s;
}

// The final status of a main-array pass: a failure there is a program
// failure of the page, not a sign of protected OTP pages.
int StdNand_MT29FOTP::ProgStatusCheck() {
  const uint8_t s = StatusWait(false);
  const uint32_t address = ProgPendingAddressTake(0);
  if (s == 0) return 0;
  return MisCompare(PROGRAM, s, address, *m_gang_cmp_reg_p) ? 0 : kResultProgramFailed;
}

int StdNand_MT29FOTP::ReadOTP(ImagePageInfo& info) { return ReadOTP(info, false); }

// A visit's answer that ends the walk as done.
constexpr int kWalkDone = -1;

template <class Visit>
int StdNand_MT29FOTP::OtpWindowWalk(ImagePageInfo& info, bool all, int failCode, Visit visit) {
  if (!InitializedCheck(__LINE__, __FILE__) || !OtpWindowCheck(info)) return failCode;
  const bool otpMode = OtpModeSelected();
  OtpFrameBegin(otpMode);
  uint8_t switchedOff = 0;
  int r = 0;
  for (uint32_t i = 0; r == 0; ++i) {
    const NAND_OTP_SECTOR* rec = nullptr;
    uint8_t* data = nullptr;
    uint32_t words = 0;
    const int found = OtpWindowSectorNext(info, all, &i, &rec, &data, &words);
    if (found <= 0) {
      if (found < 0) r = failCode;
      break;
    }
    r = visit(otpMode, i, *rec, data, words, &switchedOff);
  }
  if (r == kWalkDone) r = 0;
  OtpModeSocketsRestore(switchedOff);
  OtpFrameEnd(otpMode);
  return r;
}

int StdNand_MT29FOTP::ReadOTP(ImagePageInfo& info, bool all) {
  return OtpWindowWalk(info, all, kResultReadFailed,
                       [this](bool otpMode, uint32_t i, const NAND_OTP_SECTOR& rec, uint8_t* data, uint32_t words,
                              uint8_t*) {
                         dbgprintf("StdNand_MT29FOTP::ReadOTP() sector #%d\n", i);
                         OtpReadStart(otpMode, rec);
                         OtpWordsRead(data, words);
                         return 0;
                       });
}

int StdNand_MT29FOTP::VerifyOTP(ImagePageInfo& info) {
  return OtpWindowWalk(info, false, kResultVerifyFailed,
                       [this](bool otpMode, uint32_t i, const NAND_OTP_SECTOR& rec, uint8_t* data, uint32_t words,
                              uint8_t*) {
                         dbgprintf("StdNand_MT29FOTP::VerifyOTP() sector #%d\n", i);
                         OtpReadStart(otpMode, rec);
                         return OtpWordsCompare(VERIFY, rec, data, words) ? 0 : kResultVerifyFailed;
                       });
}

int StdNand_MT29FOTP::BlankCheckOTP() {
  if (!InitializedCheck(__LINE__, __FILE__)) return kResultNotBlank;
  dbgprintf("StdNand_MT29FOTP::BlankCheckOTP()\n");
  const bool otpMode = OtpModeSelected();
  OtpFrameBegin(otpMode);
  int r = 0;
  for (uint32_t i = 0; r == 0; ++i) {
    const NAND_OTP_SECTOR* rec = OtpSectorGet(i);
    if (!rec) break;
    if (!m_bForceOTPBlankCheck && !m_flashapi_p->RangeUnitSelected(RANGE_PROGRAM, rec->sector)) continue;
    uint64_t start = 0;
    uint32_t words = 0;
    if (!SectorStartGet(rec->sector, &start, &words)) {
      OtpFrameEnd(otpMode);
      ErrorRaise(ERR_RANGE, __LINE__, __FILE__, "OTP sector outside the sector groups");
      return kResultNotBlank;
    }
    OtpReadStart(otpMode, *rec);
    if (!OtpWordsCompare(BLANK_CHECK, *rec, nullptr, words)) r = kResultNotBlank;
  }
  OtpFrameEnd(otpMode);
  if (r == 0) dbgprintf("StdNand_MT29FOTP::BlankCheck()  BlankCheck OTP pages finished\n");
  return r;
}

int StdNand_MT29FOTP::ProgramOTP(ImagePageInfo& info) {
  bool confirmed = false;
  return OtpWindowWalk(
      info, false, kResultProgramFailed,
      [this, &confirmed](bool otpMode, uint32_t i, const NAND_OTP_SECTOR& rec, uint8_t* data, uint32_t words,
                         uint8_t* switchedOff) {
        // The dedicated commands cannot reach the array: only OTP mode is
        // confirmed, once before the first sector.
        if (otpMode && !confirmed) {
          confirmed = true;
          const OtpModeCheck c = OtpModeConfirm(PROGRAM, switchedOff);
          if (c == OTP_MODE_STOP) return kResultProgramFailed;
          if (c != OTP_MODE_GO_ON) return kWalkDone;
        }
        dbgprintf("StdNand_MT29FOTP::ProgramOTP() sector #%d\n", i);
        const uint32_t blocks[kSockets] = {rec.block, rec.block, rec.block, rec.block};
        CmdAddrLatch(otpMode ? kCmdProgram : kCmdOtpProgram, blocks, static_cast<uint16_t>(rec.page),
                     static_cast<uint16_t>(rec.column), false);
        if (m_DataWidth == 8)
          m_nand_api_p->DataWriteBuff8(data, words);
        else
          m_nand_api_p->DataWriteBuff16(reinterpret_cast<const uint16_t*>(data), words);
        m_nand_api_p->CmdWrite(kCmdProgramConfirm);
        cpu::SpinLoop(kIdleTurns);
        const uint8_t s = StatusCheck(false);
        return s && MisCompare(PROGRAM, s, 0, *m_gang_cmp_reg_p) == 0 ? kResultProgramFailed : 0;
      });
}

int StdNand_MT29FOTP::Protect() {
  if (!InitializedCheck(__LINE__, __FILE__)) return kResultProtectFailed;
  dbgprintf("StdNand_MT29FOTP::Protect()\n");
  bool selected = false;
  for (uint32_t i = 0; !selected; ++i) {
    const NAND_OTP_SECTOR* rec = OtpSectorGet(i);
    if (!rec) break;
    selected = m_flashapi_p->RangeUnitSelected(RANGE_PROTECT, rec->sector);
  }
  if (!selected) return 0;

  const bool otpMode = OtpModeSelected();
  OtpFrameBegin(otpMode);
  uint8_t switchedOff = 0;
  int r = 0;
  const OtpModeCheck c = otpMode ? OtpModeConfirm(PROTECT, &switchedOff) : OTP_MODE_GO_ON;
  if (c == OTP_MODE_STOP) {
    r = kResultProtectFailed;
  } else if (c == OTP_MODE_GO_ON) {
    const uint32_t blocks[kSockets] = {kLockBlock, kLockBlock, kLockBlock, kLockBlock};
    CmdAddrLatch(otpMode ? kCmdProgram : kCmdOtpLock, blocks, kLockPage, 0, false);
    if (otpMode) {
      const uint8_t lockByte = 0x00;
      m_nand_api_p->DataWriteBuff8(&lockByte, 1);
    }
    m_nand_api_p->CmdWrite(kCmdProgramConfirm);
    cpu::SpinLoop(kIdleTurns);
    const uint8_t s = StatusCheck(true);
    if (s && MisCompare(PROTECT, s, 0, *m_gang_cmp_reg_p) == 0) r = kResultProtectFailed;
  }
  OtpModeSocketsRestore(switchedOff);
  OtpFrameEnd(otpMode);
  if (r == 0) dbgprintf("StdNand_MT29FOTP::Protect() Done\n");
  return r;
}
