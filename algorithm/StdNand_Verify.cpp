// StdNand: verify on the standard path, the bit-error budgets shared by all
// verify paths, and the read operation.
#include <cstring>

#include "algorithm/NANDHardwareAPI.h"
#include "algorithm/StdNand.h"
#include "platform/cpu.h"
#include "platform/ose.h"

namespace {

constexpr uint8_t kCmdRead = 0x00;
constexpr uint8_t kCmdReadConfirm = 0x30;

constexpr uint8_t kFirstOpNoVerify = 0x02;
// This mask covers two flag bits, and either one selects the two-command read. With read_flags
// 0x01 the confirm is sent once; with 0x10 PageReadStart repeats it after the wait.
constexpr uint32_t kReadTwoCommands = 0x11;
constexpr uint32_t kReadRepeatConfirm = 0x10;
constexpr uint32_t kAlgoMaskReadInts = 0x40000000;
constexpr uint32_t kOptionResetDieAfterBlock = 0x10;
constexpr uint16_t kNandModeSocketCompare = 0x8;
constexpr uint32_t kIdleTurns = 10;
// Error-bit limits at or above this value count as no limit, so the standard path accepts them.
constexpr uint32_t kNoLimit = 0x0FFFFFFF;
constexpr uint8_t kSocketBits = 0x0F;
constexpr int kSectors = 16;
constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kByteIndexMask = 0xFFFFFF;

// Element j of a page buffer as the bus carries it.
uint16_t ElementGet(const uint8_t* data, uint32_t j, bool wide) {
  // In wide mode j counts 16-bit words, so j = 3 takes bytes 6 and 7. memcpy keeps the load valid
  // when data is not 2-byte aligned.
  if (!wide) return data[j];
  uint16_t w;
  std::memcpy(&w, data + 2 * j, sizeof w);
  return w;
}

}  // namespace

int StdNand::Verify(ImagePageInfo& info) {
  if (!InitializedCheck(__LINE__, __FILE__)) return 11;
  SwitchToDie(0, nullptr);
  int r = ImagePassRun(info, AlgorithmTypes::VERIFY, 11);
  // Cleared whatever the run returned, so a flag set before this call does not carry over into the
  // next one.
  m_FirstOpFlags &= static_cast<uint8_t>(~kFirstOpNoVerify);
  return r;
}

// Returns 0 for a pass, 1 when a system event stopped the loop and 11 for a failure. The first
// non-zero result ends both loops, but the device reset below still runs.
int StdNand::Verify_Std(ImagePageInfo& info) {
  uint32_t first = info.beg_sector;
  dbgprintf("StdNand::Verify() blk %d to %d (same as paging end block)\n", first, first + info.num_sectors - 1);
  const uint32_t* op = m_prog_api_p->CurrentOperationGet();
  // A verify that belongs to a read is bounded by the readable block count, any other by the
  // programmable one.
  const bool readBound = op && op[0] == HOST_OP_VERIFY_READ;
  const uint32_t end =
      WindowEndGet(info, readBound ? m_bb_mgr_p->NumBlocksReadGet() : m_bb_mgr_p->NumBlocksProgGet());

  PinSet(m_pinCE, PIN_LOW);
  // This path keeps no running limit for the whole chip, so a limit from 1 to 0x0FFFFFFE is
  // refused before any block is read. Zero and values from kNoLimit upwards go on.
  if (m_ErrorBitsAllowedPerChip > 0 && m_ErrorBitsAllowedPerChip < kNoLimit) {
    dbgprintf("Error bits allowed per chip needs to run with FPGA.\n");
    ErrorRaise(552, __LINE__, __FILE__, "Error bits allowed per chip not supported on QZI");
    return 11;
  }
  int r = 0;
  uint32_t phys4[kSockets], dieBlk4[kSockets], dieIdx4[kSockets];
  const uint32_t dies = DieCountGet();
  for (uint32_t b = first; b < end && r == 0; ++b) {
    if (!m_prog_api_p->RangeUnitSelected(RANGE_PROGRAM, b + m_StartBlk)) continue;
    if (m_prog_api_p->SysEvtChk()) {
      r = 1;
      break;
    }
    // Fills the per-socket block and die numbers that the die loop uses, so it has to run first
    // for each block.
    BlockNumTranslate(b, phys4, dieBlk4, dieIdx4);
    for (uint32_t j = 0; j < dies && r == 0; ++j)
      if (CheckDieExist(j, dieIdx4) && SwitchToDie(j, dieIdx4) && VerifyBlock_Std(info, b, dieBlk4)) r = 11;
  }
  if (ResetDevice()) r = 11;
  return r;
}

// Leaves the addressed page ready to be clocked out, and returns 1 if addressing or the wait
// fails. maskInts matters only on the two-command path, where interrupts stay masked from the
// address cycles through the confirm command. Both ways out of that stretch must restore the saved
// mask, and the long busy wait runs with it already restored.
int StdNand::PageReadStart(uint32_t logBlk, uint32_t* dieBlk4, uint32_t page, bool maskInts) {
  const uint32_t readFlags = m_devparms_p->read_flags;
  if (!(readFlags & kReadTwoCommands))
    return BlkAddSet(kCmdRead, true, logBlk, dieBlk4, page, m_read_timeout, false) ? 1 : 0;
  uint32_t saved = maskInts ? cpu::ExtIntMaskSave() : 0;
  if (BlkAddSet(kCmdRead, false, logBlk, dieBlk4, page, m_read_timeout, false)) {
    if (maskInts) cpu::ExtIntMaskRestore(saved);
    return 1;
  }
  m_nand_api_p->CmdWrite(kCmdReadConfirm);
  if (maskInts) cpu::ExtIntMaskRestore(saved);
  if (BusyWait(static_cast<int>(m_read_timeout), AlgorithmTypes::READ,
               static_cast<int>(DeviceAddrCompute(logBlk, page)), true))
    return 1;
  // On NAND parts command 00h selects data output again, so the data cycles that follow deliver
  // page data rather than status.
  m_nand_api_p->CmdWrite(kCmdRead);
  if (readFlags & kReadRepeatConfirm) m_nand_api_p->CmdWrite(kCmdReadConfirm);
  cpu::SpinLoop(kIdleTurns);
  return 0;
}

// Checks one block on the die already selected and stops at the first page that returns non-zero.
// Each page is fetched with PageReadStart and then consumed by one of the two PageVerify methods,
// which read the data from the bus.
int StdNand::VerifyBlock_Std(ImagePageInfo& info, uint32_t logBlk, uint32_t* dieBlk4) {
  uint32_t schemePage = m_bb_mgr_p->ErrorBitsAllowedPerPage(static_cast<int>(logBlk));
  // The smaller limit wins: a scheme value of 8 against a device value of 4 gives 4.
  // PageVerifyGang, PageVerifySet and ProcessVerifyBitFail all read this member, so it must be set
  // before the first page.
  m_PageErrorBitsAllowed = schemePage > m_PageErrorBitsAllowedSF ? m_PageErrorBitsAllowedSF : schemePage;
  if (m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(static_cast<int>(logBlk)) < kNoLimit) {
    dbgprintf("TotallyErrorBitsAllowedInBlock needs to run with FPGA.\n");
    ErrorRaise(552, __LINE__, __FILE__, "TotallyErrorBitsAllowedInBlock not supported on QZI");
    return 11;
  }
  // The device corrects such a page itself: its spare area is not compared.
  const bool mainOnly = QueryExpOnChipECCState(static_cast<int>(logBlk)) != 0;
  const bool maskInts = (m_devparms_p->algo_flags & kAlgoMaskReadInts) != 0;

  int r = 0;
  for (uint32_t i = 0; i < m_PagesPerBlk && r == 0; ++i) {
    uint32_t words = m_bb_mgr_p->NumWordsProgPerPageGet(logBlk, i);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_IMAGE;
    uint8_t* data4[kSockets] = {nullptr, nullptr, nullptr, nullptr};
    m_bb_mgr_p->PageDataGet(logBlk, i, mode, data4, info);
    // One bit per socket that takes part in this page. With none left the page is not even read.
    uint8_t m = CheckDutlife(mode, const_cast<const uint8_t**>(data4)) & kSocketBits;
    if (m == 0) continue;
    bool partial = m != kSocketBits;
    // For example m = 0x0B leaves socket 2 out. The selection outlasts this page, so it has to be
    // widened again after the compare, on failure too.
    if (partial) SetDutsState(m);

    if (PageReadStart(logBlk, dieBlk4, i, maskInts)) {
      r = 2;
    } else {
      // With on-chip correction the compare stops at the end of the main area: 2112 words with
      // m_MainWords 2048 gives 2048.
      uint32_t count = (mainOnly && words > m_MainWords) ? m_MainWords : words;
      // Image data is the same for all sockets, so data4[0] serves them in one gang compare.
      // Scheme data may differ per socket and needs the element-by-element path.
      if (mode == BadBlockMgr::DATA_MODE_IMAGE)
        r = PageVerifyGang(logBlk, i, data4[0], count);
      else if (mode == BadBlockMgr::DATA_MODE_SCHEME)
        r = PageVerifySet(logBlk, i, data4, count);
    }
    if (partial) SetDutsState(0xFF);
  }
  if ((m_devparms_p->option_flags & kOptionResetDieAfterBlock) && ResetDie()) r = 11;
  return r;
}

// Compares all sockets against one buffer. A zero budget uses the plain compare, where a single
// wrong bit fails; otherwise the counting compare tolerates up to maxBits, and its counts are
// charged to the block and chip budgets.
int StdNand::PageVerifyGang(uint32_t logBlk, uint32_t page, uint8_t* data, uint32_t words) {
  *m_gang_cmp_mask_p = m_BBMarkCompMask;
  const uint32_t budget = m_PageErrorBitsAllowed;
  const bool wide = m_DataWidth == 16;
  uint16_t mask;
  uint32_t first4[kSockets] = {0, 0, 0, 0};
  if (budget == 0) {
    mask = wide ? m_nand_api_p->DataCompareBuff16(reinterpret_cast<const uint16_t*>(data), words)
                : m_nand_api_p->DataCompareBuff8(data, words);
  } else {
    int counts[kSockets] = {0, 0, 0, 0};
    // The compare takes a signed limit, so a budget of 0x80000000 or more is clamped instead of
    // turning negative.
    int maxBits = budget > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(budget);
    mask = wide ? m_nand_api_p->DataCompareCountBuff16(reinterpret_cast<const uint16_t*>(data), words, maxBits,
                                                       first4, counts)
                : m_nand_api_p->DataCompareCountBuff8(data, words, maxBits, first4, counts);
    ProcessVerifyBitFail(logBlk, page, 0, counts);
  }
  mask &= kSocketBits;
  if (mask == 0) return 0;
  // Fetched before MisCompare is called, since it is one of the values reported there.
  uint16_t expected = *m_nand_api_p->m_gang_cmp_p;
  uint8_t go = MisCompare(AlgorithmTypes::VERIFY, static_cast<uint8_t>(mask), DeviceAddrCompute(logBlk, page),
                          expected);
  // first4 is filled only by the counting compare. It packs the count in the top byte and the
  // position in the low 24 bits: 0x05000123 means 5 bits by byte 291.
  if (budget)
    for (int s = 0; s < kSockets; ++s)
      if (mask & (1u << s))
        EvtLogPrintf("Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page=#%d\n", s,
                     first4[s] >> 24, first4[s] & kByteIndexMask, logBlk, page);
  // A non-zero answer from MisCompare means carry on, so a reported mismatch then still returns 0.
  return go ? 0 : 11;
}

int StdNand::PageVerifySet(uint32_t logBlk, uint32_t page, uint8_t** data4, uint32_t words) {
  NANDHardwareAPI& hw = *m_nand_api_p;
  *m_gang_cmp_mask_p = m_BBMarkCompMask;
  const bool wide = m_DataWidth == 16;
  const uint32_t laneBits = wide ? 0xFFFF : 0xFF;
  const uint32_t budget = m_PageErrorBitsAllowed;
  // Whole counts of the page, and where each socket first went over budget.
  int counts[kSockets] = {0, 0, 0, 0};
  int countAt[kSockets] = {0, 0, 0, 0};
  uint32_t elementAt[kSockets] = {0, 0, 0, 0};
  // Each element is driven to the sockets as expected data, compared by one gang port read, and
  // counted bit by bit only where a socket differs. The order of register accesses is part of the
  // method.
  for (uint32_t j = 0; j < words; ++j) {
    uint16_t expected[kSockets];
    for (int s = 0; s < kSockets; ++s) {
      expected[s] = data4[s] ? ElementGet(data4[s], j, wide) : 0;
      *hw.m_addr_reg_p[s] = expected[s];
    }
    // The compare bit is set just for the one port read, and the earlier mode value is put back
    // before anything else uses the bus.
    uint16_t mode = *hw.m_nand_mode_reg_p;
    *hw.m_nand_mode_reg_p = static_cast<uint16_t>(mode | kNandModeSocketCompare);
    uint16_t m = *hw.m_gang_port_p;
    *hw.m_nand_mode_reg_p = mode;
    for (int s = 0; s < kSockets; ++s) *hw.m_addr_reg_p[s] = 0;
    if (!(m & kSocketBits)) continue;
    for (int s = 0; s < kSockets; ++s) {
      // A socket without data was driven with 0 as a filler, so its mismatch bit carries no
      // meaning and is ignored.
      if (!(m & (1u << s)) || !data4[s]) continue;
      bool within = static_cast<uint32_t>(counts[s]) <= budget;
      // Each differing bit counts as one error: expected 0xF0 and read 0xF1 adds 1. laneBits drops
      // the upper byte on 8-bit devices.
      counts[s] += __builtin_popcount((expected[s] ^ static_cast<uint16_t>(*m_socket_data_reg_p[s])) & laneBits);
      // Only the step across the limit is recorded. With a budget of 4, going from 3 to 5 at
      // element 100 stores 5 and 100; later errors still raise counts but leave the mark alone.
      if (within && static_cast<uint32_t>(counts[s]) > budget) {
        countAt[s] = counts[s];
        elementAt[s] = j;
      }
    }
  }
  // Each socket is charged its page's count once.
  uint16_t fail = ProcessVerifyBitFail(logBlk, page, 0, counts) & kSocketBits;
  if (fail == 0) return 0;
  if (budget)
    for (int s = 0; s < kSockets; ++s)
      if (fail & (1u << s))
        EvtLogPrintf("Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page =#%d\n", s,
                     countAt[s], elementAt[s], logBlk, page);
  return MisCompare(AlgorithmTypes::VERIFY, static_cast<uint8_t>(fail), DeviceAddrCompute(logBlk, page), 0) ? 0
                                                                                                            : 11;
}

// Turns bit-error counts into a fail mask and charges them to the budgets, so it must run once per
// page. With counts given, failMask is ignored and the result is built from zero. With a null
// counts, the numbers come from the hardware status and failMask is the starting point.
uint16_t StdNand::ProcessVerifyBitFail(uint32_t logBlk, uint32_t page, uint16_t failMask, int* counts) {
  uint8_t perSector[kSectors][kSockets];
  std::memset(perSector, 0, sizeof perSector);
  const uint32_t mainBytes = m_MainWords * m_DataWidth / 8;
  const uint32_t spareBytes = m_SpareWords * m_DataWidth / 8;
  const bool records = !m_nand_api_p->m_BITERR_REC_p.IsNull();

  uint16_t result;
  bool examined[kSockets] = {false, false, false, false};
  uint32_t errors[kSockets] = {0, 0, 0, 0};
  if (counts) {
    result = 0;
    for (int s = 0; s < kSockets; ++s)
      if (counts[s] > 0) {
        examined[s] = true;
        errors[s] = static_cast<uint32_t>(counts[s]);
      }
  } else {
    uint32_t reg = m_nand_api_p->GetBitErrStatus(perSector, static_cast<uint16_t>(mainBytes),
                                                 static_cast<uint16_t>(spareBytes));
    // No bit errors reported: the caller's mask stands and no budget is touched.
    if (reg == 0) return failMask;
    result = failMask;
    for (int s = 0; s < kSockets; ++s) {
      if (!(failMask & (1u << s)) || (failMask & (1u << (s + 4)))) continue;  // a time-out is no bit error
      examined[s] = true;
      // The field width depends on the records: 0x0300 means 3 errors on socket 1 with 8-bit
      // fields, but on socket 2 with 4-bit fields.
      errors[s] = records ? (reg >> (8 * s)) & 0xFF : (reg >> (4 * s)) & 0xF;
    }
  }

  for (int s = 0; s < kSockets; ++s) {
    if (!examined[s]) continue;
    const uint32_t e = errors[s];
    // Messages number the sockets in reverse, so index 0 is printed as Skt4.
    const uint32_t skt = 4 - s;
    const bool pagePass = e <= m_PageErrorBitsAllowed;
    const bool blockPass = e <= m_pdwErrorBitsAllowLeftInBlock[s];
    // The chip allowance is reduced below without a floor, so it can pass zero. With 3 left and 5
    // errors it becomes -2, and the signed compare makes later pages fail too; unsigned, it would
    // look like a huge allowance.
    const bool chipPass = static_cast<int32_t>(e) <= static_cast<int32_t>(m_pErrorBitsAllowLeftPerChip[s]);
    if (pagePass && blockPass && chipPass) {
      result &= static_cast<uint16_t>(~(1u << s));
      dbgprintf("Verify blk %d page %d - pass Skt%d (%d bit-errors)\n", logBlk, page, skt, e);
    } else {
      if (counts) result |= static_cast<uint16_t>(1u << s);
      if (!pagePass)
        EvtLogPrintf("Verify blk %d page %d - fail Skt%d (%d bit-errors) - PageErrorBitsAllowed %d\n", logBlk, page,
                     skt, e, m_PageErrorBitsAllowedSF);
      if (!blockPass)
        EvtLogPrintf("Verify blk %d page %d - fail Skt%d (%d bit-errors) - m_pdwErrorBitsAllowLeftInBlock left #%d\n",
                     logBlk, page, skt, e, m_pdwErrorBitsAllowLeftInBlock[s]);
      if (!chipPass)
        EvtLogPrintf("Verify blk %d page %d - fail Skt%d (%d bit-errors) - m_pErrorBitsAllowLeftPerChip left #%d\n",
                     logBlk, page, skt, e, m_pErrorBitsAllowLeftPerChip[s]);
    }
    // Passing and failing pages are both charged. The block allowance stops at 0 because it is
    // compared unsigned and must not wrap.
    if (m_pdwErrorBitsAllowLeftInBlock[s] >= e) {
      m_pdwErrorBitsAllowLeftInBlock[s] -= e;
    } else {
      EvtLogPrintf(
          "Verify blk %d page %d - fail Skt%d (%d bit-errors, only %d bit-errors left allowed in this block)\n",
          logBlk, page, skt, e, m_pdwErrorBitsAllowLeftInBlock[s]);
      m_pdwErrorBitsAllowLeftInBlock[s] = 0;
    }
    m_pErrorBitsAllowLeftPerChip[s] -= e;
    // Histogram of pages with 1 to 4 wrong bits, at index e - 1; larger counts are not tallied.
    if (e >= 1 && e <= 4) ++m_BitErrorCount[e - 1][s];
  }

  const uint32_t sectorBudget = m_nand_api_p->m_err_bits_per_sector;
  // A second check that can fail a socket already passed above. It covers only the main area: 2048
  // bytes give 4 sectors, capped at the 16 rows of perSector. When counts was passed in, perSector
  // is all zero and nothing is added here.
  if (records && sectorBudget) {
    uint32_t sectors = mainBytes / kSectorBytes;
    if (sectors > kSectors) sectors = kSectors;
    for (int s = 0; s < kSockets; ++s)
      for (uint32_t k = 0; k < sectors; ++k)
        if (perSector[k][s] > sectorBudget) {
          result |= static_cast<uint16_t>(1u << s);
          EvtLogPrintf("Verify blk %d page %d sector %d - fail Skt%d (%d bit-errors)- ErrBitsAllowedPerSector %d\n",
                       logBlk, page, k, 4 - s, perSector[k][s], sectorBudget);
          break;
        }
  }
  return result;
}

// Copies the window into the image buffers, returning 0, 1 for a system event or 12 for a failure.
// Phase 1 is set around device commands and phase 2 around data transfer.
int StdNand::Read(ImagePageInfo& info) {
  if (!InitializedCheck(__LINE__, __FILE__)) return 12;
  uint32_t first = info.beg_sector;
  const uint32_t end = WindowEndGet(info, m_bb_mgr_p->NumBlocksReadGet());
  dbgprintf("StdNand::Read()  blk %d to %d (paging end block is %d)\n", first, end - 1,
            first + info.num_sectors - 1);
  m_bReadRun = true;
  SwitchToDie(0, nullptr);
  PinSet(m_pinCE, PIN_LOW);

  const bool wide = m_DataWidth == 16;
  Reg16Ptr port = m_nand_api_p->m_single_port_p;
  int r = 0;
  uint32_t phys4[kSockets], dieBlk4[kSockets], dieIdx4[kSockets];
  const uint32_t dies = DieCountGet();
  for (uint32_t b = first; b < end && r == 0; ++b) {
    if (m_prog_api_p->SysEvtChk()) {
      r = 1;
      break;
    }
    BlockNumTranslate(b, phys4, dieBlk4, dieIdx4);
    for (uint32_t j = 0; j < dies && r == 0; ++j) {
      if (!(CheckDieExist(j, dieIdx4) && SwitchToDie(j, dieIdx4))) continue;
      for (uint32_t k = 0; k < m_PagesPerBlk && r == 0; ++k) {
        uint8_t* buf = nullptr;
        uint32_t words = m_bb_mgr_p->NumWordsReadPerPageGet(b, k);
        m_bb_mgr_p->PageDataGetRead(b, k, buf, info);
        // A page without a buffer is skipped before any command reaches the device.
        if (!buf) continue;
        m_prog_api_p->ReadPhaseSet(1);
        if (PageReadStart(b, dieBlk4, k, false)) {
          r = 12;
          break;
        }
        m_prog_api_p->ReadPhaseSet(2);
        for (uint32_t w = 0; w < words; ++w) {
          // Each access to the port takes the next element from the device, so it must be read
          // exactly once per turn.
          uint16_t v = *port;
          if (wide)
            std::memcpy(buf + 2 * w, &v, sizeof v);
          else
            buf[w] = static_cast<uint8_t>(v);
        }
      }
    }
  }
  if (r == 0 && m_pOtpInfo) r = ReadOTP(info);
  m_prog_api_p->ReadPhaseSet(1);
  if (ResetDevice()) r = 12;
  m_prog_api_p->ReadPhaseSet(2);
  // Announced only after the blocks, the OTP read and the reset have all succeeded, so a partial
  // image is not reported as new.
  if (r == 0) m_bb_mgr_p->NewImageDataNotify();
  return r;
}
