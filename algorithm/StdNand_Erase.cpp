// StdNand: erase, and the passes that write bad-block marks into the devices.
//
// The host's erase either walks every physical block of every die that its
// erase range selects, keeping the sockets on which a block is bad away from
// that block's erase, or, when the device table or the scheme asks for it,
// erases only the physical blocks the scheme maps the logical blocks to.
#include <cstring>

#include "algorithm/LM_Phapi.h"
#include "algorithm/NANDHardwareAPI.h"
#include "algorithm/StdNand.h"
#include "platform/cpu.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kAlgoEraseThroughScheme = 0x1;  // algo_flags bit 0
constexpr uint32_t kOptResetAfterPass = 0x8;       // option_flags bit 3

constexpr uint8_t kCmdEraseSetup = 0x60;
constexpr uint8_t kCmdEraseConfirm = 0xD0;
constexpr uint8_t kCmdStatus = 0x70;
constexpr uint8_t kCmdProgramSetup = 0x80;
constexpr uint8_t kCmdProgramConfirm = 0x10;
constexpr uint16_t kStatusFail = 0x01;
constexpr uint16_t kStatusBit7 = 0x80;
constexpr uint32_t kSettleTurns = 10;
constexpr uint32_t kStatusPollTurns = 100;
constexpr uint32_t kFillEraseTurns = 100;
constexpr uint32_t kFillPages = 2;  // pages filled with zeros in a bad block

constexpr int kResultOk = 0;
constexpr int kResultAborted = 1;
constexpr int kResultEraseFail = 10;

// Mark pattern of the mark pass: 0x00 at byte 5 of each 16-byte quarter of
// the spare area behind a 2048-byte main area.
constexpr uint32_t kMarkMainWords = 2048;
constexpr uint32_t kMarkBytes[] = {2053, 2069, 2085, 2101};

// Handling type 0, the "None" scheme: bad blocks are erased like any other.
constexpr uint32_t kNoneScheme = 0;

constexpr const char* kResetText = "Unknown error calling ResetDie";
constexpr const char* kReportText = "Unknown error calling ReportBadBlock";
constexpr const char* kRefusedText = "unexpected number or position of bad blocks see eventlog";
constexpr const char* kMarkPageText = "MarkBadBlock() can only run with large page device!";
constexpr const char* kNoMemoryText = "No Enough Memory!";

uint8_t HostSocket(int s) { return static_cast<uint8_t>(BadBlockMgr::SocketNumChange(static_cast<uint32_t>(s) + 1)); }

}  // namespace

int StdNand::Erase() {
  if (!InitializedCheck(__LINE__, __FILE__)) return kResultEraseFail;
  SMComparedForget();
  SwitchToDie(0, nullptr);
  if ((m_devparms_p->algo_flags & kAlgoEraseThroughScheme) || m_bb_mgr_p->NeedBBMStyleErase())
    return EraseUsingBBM();
  return EraseFullDevice();
}

int StdNand::EraseFullDevice() {
  dbgprintf("StdNand::EraseFullDevice()\n");
  const uint32_t n = m_bb_mgr_p->NumBlocksProgGet();
  PinSet(m_pinCE, PIN_HIGH);

  int r = kResultOk;
  for (uint32_t d = 0; d < DieCountGet() && r == kResultOk; ++d) {
    SwitchToDie(d, nullptr);
    const uint32_t first = m_pDieInfo[d].first_block;
    const uint32_t last = m_pDieInfo[d].last_block;
    for (uint32_t b = first; b <= last && r == kResultOk; ++b) {
      // Blocks beyond the scheme's range are erased whatever the host says.
      if (b < n && !m_flashapi_p->RangeUnitSelected(RANGE_ERASE, b + m_StartBlk)) continue;
      if (m_flashapi_p->SysEvtChk()) {
        r = kResultAborted;
        break;
      }

      // A block that is bad on a socket is not erased there: its factory
      // mark must survive. Without a scheme bad blocks are erased too.
      bool off[kSockets] = {false, false, false, false};
      bool anyOff = false;
      if (m_BBHandlingType != kNoneScheme) {
        for (int s = 0; s < kSockets; ++s) {
          if (IsBlockBad(static_cast<uint32_t>(s), b) && m_flashapi_p->SocketStateGet(HostSocket(s)) == SKT_ACTIVE) {
            off[s] = true;
            anyOff = true;
            m_flashapi_p->SocketStateSet(SKT_DISABLED, HostSocket(s));
          }
        }
      }

      uint32_t dieBlk4[kSockets];
      uint32_t phys4[kSockets] = {b, b, b, b};
      BlockNumTranslate(b, nullptr, dieBlk4, nullptr);
      // A failure of a block that is bad somewhere does not end the pass,
      // but the host's stop answer always does.
      if (EraseBlock(b, dieBlk4, phys4) != 0 && (!anyOff || m_bEraseStopAnswer)) r = kResultEraseFail;

      for (int s = 0; s < kSockets; ++s)
        if (off[s]) m_flashapi_p->SocketStateSet(SKT_ACTIVE, HostSocket(s));
    }
  }

  if ((m_devparms_p->option_flags & kOptResetAfterPass) && ResetDevice() != 0) r = kResultEraseFail;
  SwitchToDie(0, nullptr);
  return r;
}

int StdNand::EraseUsingBBM() {
  dbgprintf("StdNand::EraseUsingBBM()\n");
  const uint32_t n = m_bb_mgr_p->NumBlocksProgGet();
  PinSet(m_pinCE, PIN_LOW);

  int r = kResultOk;
  for (uint32_t i = 0; i < n && r == kResultOk; ++i) {
    if (!m_flashapi_p->RangeUnitSelected(RANGE_ERASE, i + m_StartBlk)) continue;
    if (m_flashapi_p->SysEvtChk()) {
      r = kResultAborted;
      break;
    }
    uint32_t phys4[kSockets] = {i, i, i, i};
    uint32_t dieBlk4[kSockets];
    uint32_t dieIdx4[kSockets];
    BlockNumTranslate(i, phys4, dieBlk4, dieIdx4);
    for (uint32_t d = 0; d < DieCountGet() && r == kResultOk; ++d) {
      if (CheckDieExist(d, dieIdx4) && SwitchToDie(d, dieIdx4) && EraseBlock(i, dieBlk4, phys4) != 0)
        r = kResultEraseFail;
    }
  }

  if ((m_devparms_p->option_flags & kOptResetAfterPass) && ResetDevice() != 0) r = kResultEraseFail;
  // The die switch may have left sockets off.
  SwitchToDie(0, nullptr);
  return r;
}

int StdNand::EraseBlock(uint32_t block, uint32_t* dieBlk4, uint32_t* /*phys4*/) {
  m_bEraseStopAnswer = false;
  const uint32_t polls = m_devparms_p->erase_timeout;
  CePulse();
  if (BlkAddSet(kCmdEraseSetup, false, block, dieBlk4, 0, m_read_timeout, true) != 0) return kResultEraseFail;
  m_nand_api_p->CmdWrite(kCmdEraseConfirm);
  cpu::SpinLoop(kSettleTurns);
  m_nand_api_p->CmdWrite(kCmdStatus);

  // Fail bit 0, bit 7 and the ready bit are compared: fail clear, bit 7 and
  // ready set. The status command stays in force between the reads.
  *m_gang_cmp_reg_p = static_cast<uint16_t>(m_ReadyBit | kStatusBit7);
  *m_gang_cmp_mask_p = static_cast<uint16_t>(~(m_ReadyBit | kStatusBit7 | kStatusFail));
  uint16_t mismatch = 0;
  uint32_t i = 0;
  do {
    mismatch = *m_nand_api_p->m_gang_port_p;
    if (mismatch == 0) break;
    cpu::SpinLoop(kStatusPollTurns);
  } while (++i < polls);

  if (mismatch != 0) {
    dbgprintf(
        "StdNand::EraseBlock(): Erase fail on logblock = #%d, die blocks num: DUT1=#%d, DUT2=#%d, DUT3=#%d, "
        "DUT4=#%d\n",
        static_cast<int>(block), static_cast<int>(dieBlk4[0]), static_cast<int>(dieBlk4[1]),
        static_cast<int>(dieBlk4[2]), static_cast<int>(dieBlk4[3]));
    const uint16_t expected = *m_gang_cmp_reg_p;
    if (MisCompare(ERASE, static_cast<uint8_t>(mismatch & 0xFF), DeviceAddrCompute(block, 0), expected) == 0) {
      m_bEraseStopAnswer = true;
      return kResultEraseFail;
    }
  }

  if (!(m_devparms_p->option_flags & kOptResetAfterPass) && ResetDie() != 0) return kResultEraseFail;
  return kResultOk;
}

void StdNand::WriteNewBadBlocks() {
  dbgprintf("StdNand::WriteNewBadBlocks(): Marking New Bad Blocks:");
  if (ResetDevice() != 0) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, kResetText);
    return;
  }

  const uint16_t active = theLM_Phapi.ActiveDUTMaskGet();
  const uint32_t progPolls = m_devparms_p->prog_timeout;
  for (int s = 0; s < kSockets; ++s) {
    if (!(active & (1u << s))) continue;
    for (int32_t j = 0; j < m_NewBadCount[s]; ++j) {
      const uint32_t b = m_NewBadList[s][j];
      if (b >= m_DevBlocks) {
        ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
        return;
      }
      if (m_pBBInfoCopy && (m_pBBInfoCopy[b] & (1u << s))) continue;  // bad since power-up: marked already
      dbgprintf("DUT%d-%d, ", s, static_cast<int>(b));

      uint32_t dieBlk4[kSockets];
      uint32_t dieIdx4[kSockets];
      BlockNumTranslate(b, nullptr, dieBlk4, dieIdx4);
      for (uint32_t d = 0; d < DieCountGet(); ++d) {
        if (!CheckDieExist(d, dieIdx4) || !SwitchToDie(d, dieIdx4)) continue;
        for (uint32_t p = 0; static_cast<int32_t>(p) < m_MarkBadInfo; ++p) {
          bool off[kSockets];
          PinSet(m_pinCE, PIN_HIGH);
          DisableAllDutsExcept(s, off);
          PinSet(m_pinCE, PIN_LOW);
          if (BlkAddSet(kCmdProgramSetup, false, b, dieBlk4, p, progPolls, false) == 0) {
            PageProgramGang(m_pPageBuf, m_PageWords);
            m_nand_api_p->CmdWrite(kCmdProgramConfirm);
            cpu::SpinLoop(kSettleTurns);
            BusyWait(static_cast<int>(progPolls), PROGRAM, static_cast<int>(DeviceAddrCompute(b, p)), true);
          }
          PinSet(m_pinCE, PIN_HIGH);
          EnableDutsExcept(s, off);
          PinSet(m_pinCE, PIN_LOW);
        }
      }
    }
  }

  dbgprintf("\n");
  if (ResetDevice() != 0) ErrorRaise(ERR_ALG, __LINE__, __FILE__, kResetText);
}

void StdNand::FillBadBlock() {
  uint8_t* buf = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_PageBytes));
  if (!buf) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
    return;
  }
  std::memset(buf, 0x00, m_PageBytes);

  const bool eraseFirst = m_bb_mgr_p->EraseBadBlockBeforeFillWithZeros() == 1;
  for (uint32_t d = 0; d < DieCountGet(); ++d) {
    SwitchToDie(d, nullptr);
    const uint32_t first = m_pDieInfo[d].first_block;
    const uint32_t last = m_pDieInfo[d].last_block;
    for (uint32_t b = first; b <= last && b < m_DevBlocks; ++b) {
      const uint8_t bad = m_PrimaryBadBlockInfo_p[b];
      if (bad == 0) continue;
      uint32_t dieBlk4[kSockets];
      BlockNumTranslate(b, nullptr, dieBlk4, nullptr);

      // The erase reaches only the sockets on which the block is bad: on the
      // others it is a good block the image may use.
      if (eraseFirst) {
        if (SetDutsState(bad)) {
          CePulse();
          BlkAddSet(kCmdEraseSetup, false, b, dieBlk4, 0, m_read_timeout, true);
          m_nand_api_p->CmdWrite(kCmdEraseConfirm);
          cpu::SpinLoop(kFillEraseTurns);
          BusyWait(static_cast<int>(m_devparms_p->erase_timeout), ERASE, static_cast<int>(DeviceAddrCompute(b, 0)),
                   false);
        }
        SetDutsState(0xFF);
      }

      for (int s = 0; s < kSockets; ++s) {
        if (!IsBlockBad(static_cast<uint32_t>(s), b)) continue;
        for (uint32_t p = 0; p < kFillPages; ++p) {
          PageProgramDut(s, b, dieBlk4, p, buf, m_PageWords);
          CePulse();
        }
      }
    }
  }

  m_flashapi_p->MemFree(buf);
}

void StdNand::MarkBadBlock() {
  if (m_MainWords != kMarkMainWords) {
    ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__, kMarkPageText);
    return;
  }
  uint8_t* buf = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_PageBytes));
  if (!buf) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
    return;
  }
  std::memset(buf, 0xFF, m_PageBytes);
  for (uint32_t at : kMarkBytes)
    if (at < m_PageBytes) buf[at] = 0x00;

  for (uint32_t d = 0; d < DieCountGet(); ++d) {
    SwitchToDie(d, nullptr);
    const uint32_t first = m_pDieInfo[d].first_block;
    const uint32_t last = m_pDieInfo[d].last_block;
    for (uint32_t b = first; b <= last && b < m_DevBlocks; ++b) {
      if (m_PrimaryBadBlockInfo_p[b] == 0) continue;
      uint32_t dieBlk4[kSockets];
      BlockNumTranslate(b, nullptr, dieBlk4, nullptr);
      for (int s = 0; s < kSockets; ++s) {
        if (!IsBlockBad(static_cast<uint32_t>(s), b)) continue;
        for (uint32_t p = 0; p < m_PagesPerBlk; ++p) PageProgramDut(s, b, dieBlk4, p, buf, m_PageWords);
        PinSet(m_pinCE, PIN_LOW);
      }
    }
  }

  m_flashapi_p->MemFree(buf);
  ResetDevice();
  PinSet(m_pinCE, PIN_LOW);
}

int StdNand::SetBadBlockMarks() {
  if (!InitializedCheck(__LINE__, __FILE__)) return 0;
  m_bb_mgr_p->NewDevicesNotify();
  BadBlockMemUpdate(m_PrimaryBadBlockInfo_p);
  for (uint32_t b = 0; b < m_DevBlocks; ++b) {
    const uint8_t bad = m_PrimaryBadBlockInfo_p[b];
    if (bad != 0 && m_bb_mgr_p->ReportBadBlock(bad, b) != 0) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kReportText);
      return 0;
    }
  }
  m_bb_mgr_p->PostBadBlockInfo();
  if (m_bb_mgr_p->BadBlocksReadNotify() != 0) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, kRefusedText);
    return 0;
  }
  static_cast<ZyrAlgorithm*>(this)->Erase();
  PinSet(m_pinCE, PIN_LOW);
  if (ResetDevice() != 0) ErrorRaise(ERR_ALG, __LINE__, __FILE__, kResetText);
  return 0;
}
