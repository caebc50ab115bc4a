// StdNand: the page-sequencer program, verify and blank-check paths.
//
// Program and verify are pipelined over the engine's two page buffers and
// address slots: while the engine works on one page, the CPU fills the other
// buffer and slot, then collects the previous page's result and starts the
// next. Pages whose data the scheme builds per socket are still driven by
// the CPU, between engine pages, with the bus taken back for them.
//
// At most one engine page is in flight; it is always collected before the
// block ends, so neither a CPU cycle nor a device reset meets a busy engine.
// Its failures are reported with the address of the page that failed.
#include <cstring>

#include "algorithm/NANDHardwareAPI.h"
#include "algorithm/SequencerBusGuard.h"
#include "algorithm/StdNand.h"
#include "platform/cpu.h"
#include "platform/ose.h"

namespace {

constexpr uint8_t kCmdProgram = 0x80;
constexpr uint8_t kCmdProgramConfirm = 0x10;
constexpr uint32_t kIdleTurns = 10;
constexpr uint8_t kSocketBits = 0x0F;
constexpr uint16_t kErased = 0xFFFF;
constexpr uint32_t kFillSlack = 10;  // bytes beyond the page in the 0xFF buffer
constexpr int kMuxPageBuffers = 2;
constexpr int kInputEngine = 1;

constexpr int kResultAborted = 1;
constexpr int kResultNotReady = 2;
constexpr int kResultNotBlank = 3;
constexpr int kResultProgramFail = 6;
constexpr int kResultVerifyFail = 11;

constexpr const char* kNoMemoryText = "No Enough Memory!";

}  // namespace

void StdNand::SequencerPassSetUp() {
  (void)static_cast<uint16_t>(*m_nand_api_p->m_gang_port_p);
  PinSet(m_pinCE, PIN_LOW);
  m_nand_api_p->SM_Clear();
  m_nand_api_p->SM_SetSwitchMask(kMuxPageBuffers, kInputEngine);
  *m_gang_cmp_mask_p = m_DataCompMask;
}

// --- program ----------------------------------------------------------------------

int StdNand::Program_SM(ImagePageInfo& info) {
  const uint32_t first = info.beg_sector;
  const uint32_t end = WindowEndGet(info, m_bb_mgr_p->NumBlocksProgGet());
  dbgprintf("StdNand::Program_SM() blk %d to %d (paging end block is %d)\n", first, end - 1,
            first + info.num_sectors - 1);
  if (first >= end) return 0;

  NANDHardwareAPI& hw = *m_nand_api_p;
  SequencerBusGuard busBack(hw);
  int r = ResetDevice() ? kResultProgramFail : 0;
  // The discarded read while CE is still high, as in every pass set-up: a
  // selected device may have no data left to put out.
  (void)static_cast<uint16_t>(*hw.m_gang_port_p);
  PinSet(m_pinCE, PIN_LOW);
  if (m_prog_api_p->SysEvtChk()) r = kResultAborted;
  m_bProgPending = false;

  hw.SM_Clear();
  hw.SM_SetInterleavedVerify(m_bVerifyAfterProg);
  *m_gang_cmp_mask_p = m_DataCompMask;

  uint32_t phys4[kSockets], dieBlk4[kSockets], dieIdx4[kSockets];
  const uint32_t dies = DieCountGet();
  for (uint32_t b = first; b < end && r == 0; ++b) {
    if (m_prog_api_p->SysEvtChk()) {
      r = kResultAborted;
      break;
    }
    if (!m_prog_api_p->RangeUnitSelected(RANGE_PROGRAM, b)) continue;
    BlockNumTranslate(b, phys4, dieBlk4, dieIdx4);
    hw.SM_ResetSwitchMask();
    for (uint32_t d = 0; d < dies && r == 0; ++d)
      if (CheckDieExist(d, dieIdx4) && SwitchToDie(d, dieIdx4) && ProgramBlock_SM(info, b, dieBlk4))
        r = kResultProgramFail;
  }
  hw.SM_ResetSwitchMask();
  if (r == 0) r = ProgStatusCheck();
  if (ResetDevice()) r = kResultProgramFail;
  if (r == 0 && m_bVerifyAfterProg) {
    // Windows come in ascending order: a window that joins the blocks
    // compared so far extends them, any other starts them afresh.
    const bool joins = m_SMComparedFirst < m_SMComparedEnd && first >= m_SMComparedFirst && first <= m_SMComparedEnd;
    if (!joins) {
      m_SMComparedFirst = first;
      m_SMComparedEnd = end;
    } else if (end > m_SMComparedEnd) {
      m_SMComparedEnd = end;
    }
  }
  return r;
}

int StdNand::ProgramBlock_SM(ImagePageInfo& info, uint32_t logBlk, uint32_t* dieBlk4) {
  NANDHardwareAPI& hw = *m_nand_api_p;
  const uint32_t busBytes = m_DataWidth / 8;
  CheckBlockFreePages(info, logBlk);
  hw.SM_SetSwitchMask(kMuxPageBuffers, kInputEngine);
  bool buffer1 = false;
  int err = 0;
  uint32_t i = 0;
  for (; i < m_PagesPerBlk && err == 0; ++i) {
    if (SkipPageAsFree(logBlk, i)) continue;
    const uint32_t words = m_bb_mgr_p->NumWordsProgPerPageGet(logBlk, i);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_IMAGE;
    uint8_t* data4[kSockets] = {nullptr, nullptr, nullptr, nullptr};
    m_bb_mgr_p->PageDataGet(logBlk, i, mode, data4, info);
    const uint8_t m = CheckDutlife(mode, const_cast<const uint8_t**>(data4)) & kSocketBits;
    if (m == 0) continue;
    ImageMarkPageCheck(words, data4, mode, logBlk, i);

    uint32_t addr[5];
    GenerateDevAddr(dieBlk4, i, addr);
    hw.SM_SetNandAddr(addr, buffer1);
    if (mode == BadBlockMgr::DATA_MODE_IMAGE) hw.CopyData2BRAM(data4[0], buffer1, words * busBytes);

    // The previous page, collected while every socket that programmed it
    // still takes part; a stop answer starts nothing more.
    err = GetProgResult(logBlk, dieBlk4, i);
    if (err) break;

    const bool partial = m != kSocketBits;
    if (partial) SetDutsState(m);
    if (mode == BadBlockMgr::DATA_MODE_IMAGE) {
      // The status collection set the compare mask for status bytes; the
      // engine's interleaved verify compares data.
      *m_gang_cmp_mask_p = m_DataCompMask;
      hw.SM_DataWriteBuff8(words, buffer1);
      ProgPendingSet(logBlk, i, true);
    } else if (mode == BadBlockMgr::DATA_MODE_SCHEME) {
      hw.SM_ResetSwitchMask();
      err = SchemePageProgram(logBlk, dieBlk4, i, data4, words);
      hw.SM_SetSwitchMask(kMuxPageBuffers, kInputEngine);
    }
    buffer1 = !buffer1;
    if (partial) SetDutsState(0xFF);
  }
  if (err) {
    hw.SM_ResetSwitchMask();
    return err;
  }
  err = GetProgResult(logBlk, dieBlk4, i);
  hw.SM_ResetSwitchMask();
  return err;
}

int StdNand::SchemePageProgram(uint32_t logBlk, uint32_t* dieBlk4, uint32_t page, uint8_t** data4, uint32_t words) {
  const uint32_t polls = m_devparms_p->prog_timeout;
  // A device not ready for the command gets nothing and ends nothing.
  if (BlkAddSet(kCmdProgram, false, logBlk, dieBlk4, page, polls, false)) return 0;
  PageProgramSet(data4, words);
  m_nand_api_p->CmdWrite(kCmdProgramConfirm);
  cpu::SpinLoop(kIdleTurns);
  // A time-out answered with stop ends the pass, as a failing status does.
  if (BusyWait(static_cast<int>(polls), AlgorithmTypes::PROGRAM, static_cast<int>(DeviceAddrCompute(logBlk, page)),
               true))
    return kResultProgramFail;
  // The engine never sees this page: its status is checked here.
  ProgPendingSet(logBlk, page, false);
  return ProgStatusCheck();
}

// --- verify -----------------------------------------------------------------------

int StdNand::Verify_SM(ImagePageInfo& info) {
  const uint32_t first = info.beg_sector;
  const uint32_t n = m_PagesPerBlk / m_VerifyStep;
  const uint32_t* op = m_prog_api_p->CurrentOperationGet();
  const uint32_t hostOp = op ? op[0] : 0;
  const uint32_t end = WindowEndGet(
      info, hostOp == HOST_OP_VERIFY_READ ? m_bb_mgr_p->NumBlocksReadGet() : m_bb_mgr_p->NumBlocksProgGet());
  dbgprintf("StdNand::Verify_SM() blk %d to %d (paging end block is %d)\n", first, end - 1,
            first + info.num_sectors - 1);
  if (n != m_PagesPerBlk) dbgprintf("StdNand::Verify_SM() - Verifying %d device pages per device block\n", n);
  if (first >= end) return 0;
  if (m_bVerifyAfterProg && hostOp == HOST_OP_VERIFY) {
    // The engine compared every page right after programming it; a window
    // it did not program so since power-up is verified here, or nothing
    // would have been compared.
    if (first >= m_SMComparedFirst && end <= m_SMComparedEnd) {
      dbgprintf("%s - Skip separate Verify\n", strSFVerfiyAfterProg);
      return 0;
    }
    dbgprintf("%s - blk %d to %d not compared while programming, verifying\n", strSFVerfiyAfterProg, first,
              end - 1);
  }

  NANDHardwareAPI& hw = *m_nand_api_p;
  SequencerBusGuard busBack(hw);
  int r = ResetDevice() ? kResultVerifyFail : 0;
  if (m_prog_api_p->SysEvtChk()) r = kResultAborted;
  SequencerPassSetUp();
  uint32_t phys4[kSockets], dieBlk4[kSockets], dieIdx4[kSockets];
  const uint32_t dies = DieCountGet();
  for (uint32_t b = first; b < end && r == 0; ++b) {
    if (!m_prog_api_p->RangeUnitSelected(RANGE_PROGRAM, b)) continue;
    if (m_prog_api_p->SysEvtChk()) {
      r = kResultAborted;
      break;
    }
    BlockNumTranslate(b, phys4, dieBlk4, dieIdx4);
    hw.SM_ResetSwitchMask();
    hw.SM_SetSwitchMask(kMuxPageBuffers, kInputEngine);
    for (uint32_t d = 0; d < dies && r == 0; ++d)
      if (CheckDieExist(d, dieIdx4) && SwitchToDie(d, dieIdx4) && VerifyBlock_SM(info, b, dieBlk4))
        r = kResultVerifyFail;
  }
  hw.SM_ResetSwitchMask();
  if (ResetDevice()) r = kResultVerifyFail;
  return r;
}

namespace {

// The engine's compare in flight, if any, and the page it is comparing.
struct CompareInFlight {
  bool bRunning = false;
  uint32_t dwPage = 0;
};

}  // namespace

int StdNand::VerifyBlock_SM(ImagePageInfo& info, uint32_t logBlk, uint32_t* dieBlk4) {
  NANDHardwareAPI& hw = *m_nand_api_p;
  const uint32_t schemePage = m_bb_mgr_p->ErrorBitsAllowedPerPage(static_cast<int>(logBlk));
  m_PageErrorBitsAllowed = schemePage > m_PageErrorBitsAllowedSF ? m_PageErrorBitsAllowedSF : schemePage;
  const uint32_t blockBudget = m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(static_cast<int>(logBlk));
  for (uint32_t& left : m_pdwErrorBitsAllowLeftInBlock) left = blockBudget;

  const uint32_t n = m_PagesPerBlk / m_VerifyStep;
  const uint32_t spareCut = QueryExpOnChipECCState(static_cast<int>(logBlk)) ? m_SpareWords : 0;
  const uint32_t busBytes = m_DataWidth / 8;
  CompareInFlight flight;

  // The result of the compare in flight: 0 passed or go on, else 11.
  auto collect = [&]() -> int {
    if (!flight.bRunning) return 0;
    flight.bRunning = false;
    const uint8_t v = hw.SM_VerData_GetResult();
    if (v == 0) return 0;
    // Bits 4-7 are the engine's time-out flags of the same sockets.
    const uint8_t f = static_cast<uint8_t>(ProcessVerifyBitFail(logBlk, flight.dwPage, v, nullptr) & kSocketBits);
    if (f == 0) return 0;
    dbgprintf("Verify fail, blk %d, page %d\n", logBlk, flight.dwPage);
    const uint16_t expected = *hw.m_gang_cmp_p;
    return MisCompare(AlgorithmTypes::VERIFY, f, DeviceAddrCompute(logBlk, flight.dwPage), expected)
               ? 0
               : kResultVerifyFail;
  };

  bool buffer1 = false;
  int err = 0;
  for (uint32_t i = 0; i < n && err == 0; ++i) {
    const uint32_t words = m_bb_mgr_p->NumWordsProgPerPageGet(logBlk, i);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_IMAGE;
    uint8_t* data4[kSockets] = {nullptr, nullptr, nullptr, nullptr};
    m_bb_mgr_p->PageDataGet(logBlk, i, mode, data4, info);
    const uint8_t m = CheckDutlife(mode, const_cast<const uint8_t**>(data4)) & kSocketBits;
    if (m == 0) continue;
    const uint32_t count = words > spareCut ? words - spareCut : 0;

    uint32_t addr[5];
    GenerateDevAddr(dieBlk4, i, addr);
    hw.SM_SetNandAddr(addr, buffer1);
    if (mode == BadBlockMgr::DATA_MODE_IMAGE) hw.CopyData2BRAM(data4[0], buffer1, words * busBytes);

    err = collect();
    if (err) break;

    const bool partial = m != kSocketBits;
    if (partial) SetDutsState(m);
    if (mode == BadBlockMgr::DATA_MODE_IMAGE) {
      hw.SM_DataCompareBuff8(count, buffer1, true);
      flight.bRunning = true;
      flight.dwPage = i;
    } else if (mode == BadBlockMgr::DATA_MODE_SCHEME) {
      hw.SM_ResetSwitchMask();
      if (PageReadStart(logBlk, dieBlk4, i, false)) {
        err = kResultNotReady;  // the bus stays with the CPU
      } else {
        err = PageVerifySet(logBlk, i, data4, count);
        hw.SM_SetSwitchMask(kMuxPageBuffers, kInputEngine);
        *m_gang_cmp_mask_p = m_DataCompMask;
      }
    }
    buffer1 = !buffer1;
    if (partial) SetDutsState(0xFF);
  }
  if (err) return err;
  return collect();
}

// --- blank check --------------------------------------------------------------------

int StdNand::BlankCheck_SM() {
  dbgprintf("StdNand::BlankCheck_SM()\n");
  const uint32_t n = m_bb_mgr_p->NumBlocksProgGet();
  uint8_t* disturbBuf = nullptr;
  ImagePageInfo window{};
  if (!BlankCheckWindowOpen(window, &disturbBuf)) return kResultNotBlank;

  // Every page, whatever "Verify Level" says, as on the standard path: the
  // level thins out the compare of what was programmed, and a programmed
  // page the blank check missed would be programmed over.
  const uint32_t pages = m_PagesPerBlk;
  const uint32_t words = m_MainWords + m_SpareWords;
  const uint32_t bytes = words * (m_DataWidth / 8);

  int r = ResetDevice() ? kResultNotBlank : 0;
  if (m_prog_api_p->SysEvtChk()) r = kResultAborted;
  if (r) {
    if (disturbBuf) m_flashapi_p->MemFree(disturbBuf);
    return r;
  }

  NANDHardwareAPI& hw = *m_nand_api_p;
  SequencerBusGuard busBack(hw);
  SequencerPassSetUp();
  // Page buffer 0 holds the erased page for the whole pass.
  uint8_t* erased = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(bytes + kFillSlack));
  if (!erased) {
    hw.SM_ResetSwitchMask();
    if (disturbBuf) m_flashapi_p->MemFree(disturbBuf);
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
    return kResultNotBlank;
  }
  std::memset(erased, 0xFF, bytes + kFillSlack);
  hw.CopyData2BRAM(erased, false, bytes);
  m_flashapi_p->MemFree(erased);
  // The set-up's gang read is a bus cycle: the CPU takes the bus for it.
  hw.SM_ResetSwitchMask();
  SequencerPassSetUp();

  uint32_t phys4[kSockets], dieBlk4[kSockets], dieIdx4[kSockets];
  const uint32_t dies = DieCountGet();
  for (uint32_t b = 0; b < n && r == 0; ++b) {
    if (!m_prog_api_p->RangeUnitSelected(RANGE_PROGRAM, b)) continue;
    if (m_prog_api_p->SysEvtChk()) {
      r = kResultAborted;
      break;
    }
    bool partial = false;
    if (disturbBuf && !BlankCheckSocketsSelect(window, b, &partial)) continue;
    BlockNumTranslate(b, phys4, dieBlk4, dieIdx4);
    for (uint32_t d = 0; d < dies && r == 0; ++d) {
      if (!CheckDieExist(d, dieIdx4) || !SwitchToDie(d, dieIdx4)) continue;
      for (uint32_t p = 0; p < pages; ++p) {
        uint32_t addr[5];
        GenerateDevAddr(dieBlk4, p, addr);
        hw.SM_SetNandAddr(addr, false);
        hw.SM_DataCompareBuff8(words, false, true);
        // Bits 4-7 are the engine's time-out flags of the same sockets.
        const uint8_t v = hw.SM_VerData_GetResult() & kSocketBits;
        if (v == 0) continue;
        dbgprintf("BlankCheck fail, blk %d, page %d\n", b, p);
        if (MisCompare(AlgorithmTypes::BLANK_CHECK, v, DeviceAddrCompute(b, p), kErased) == 0) {
          r = kResultNotBlank;
          break;
        }
      }
    }
    if (partial) SetDutsState(0xFF);
  }
  hw.SM_ResetSwitchMask();
  if (ResetDevice()) r = kResultNotBlank;
  if (disturbBuf) m_flashapi_p->MemFree(disturbBuf);
  return r;
}
