// StdNand: the super-boost program and verify path. The host streams the
// image in 512-byte units straight into the FPGA's circular super-boost
// buffer and the page sequencer programs or compares each page from there;
// the CPU only sets each page's address slot, collects the previous page's
// result, tops up the stream and starts the page. Pages the scheme builds
// per socket are still done by the CPU between engine pages.
#include <cstdint>
#include <cstring>

#include "algorithm/LM_Phapi.h"
#include "algorithm/NANDHardwareAPI.h"
#include "algorithm/SequencerBusGuard.h"
#include "algorithm/StdNand.h"
#include "platform/ose.h"

namespace {

using AT = AlgorithmTypes;

constexpr uint32_t kMsQuery = 1;
constexpr uint32_t kMsDone = 2;
constexpr uint32_t kMsSeek = 3;
constexpr int kUnitBytes = 512;
constexpr int kHalfBytes = 0x2000;
constexpr int kUnitsPerLoad = 16; // the load size between passes
constexpr int kMuxSuperBoost = 2;
constexpr int kInputSuperBoost = 0;
constexpr uint8_t kSocketBits = 0x0F;
constexpr uint8_t kPseudoFill = 0xDE;
constexpr uint32_t kPseudoEdge =
    8; // bytes of fill at either end that show the scheme left it
constexpr int kNotReady = 2;

struct SbOpEntry {
  AT::DEV_OP_E op;
  const char *name;
  int failCode;
};
constexpr SbOpEntry kSbOps[] = {
    {AT::PROGRAM, "Program", 6},
    {AT::VERIFY, "Verify ", 11},
    {AT::BLANK_CHECK, "Blank  ", 11},
};

const SbOpEntry *SbOpFind(AT::DEV_OP_E op) {
  for (const SbOpEntry &e : kSbOps)
    if (e.op == op)
      return &e;
  return nullptr;
}

bool FilledWith(const uint8_t *p, uint32_t n, uint8_t value) {
  for (uint32_t k = 0; k < n; ++k)
    if (p[k] != value)
      return false;
  return true;
}

} // namespace

int StdNand::SB_Seek(uint64_t pos, int &loaded, int &needed, int &third,
                     uint32_t &engineOffset) {
  (void)third;
  NANDHardwareAPI &hw = *m_nand_api_p;
  hw.SD_MassStorageWaitDone();
  uint32_t state[2] = {0, 0};
  uint32_t current[2] = {0, 0};
  uint32_t extra[2] = {0, 0};
  m_prog_api_p->MassStorageControl(kMsQuery, state, current, extra);
  if (state[0] != 0 || state[1] != 1) {
    ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__, nullptr);
    return 1;
  }
  if ((uint64_t{current[0]} << 32 | current[1]) != pos) {
    dbgprintf("StdNand::PV_SB: runnning Seek\n");
    uint32_t seekState[2] = {0, 1};
    uint32_t to[2] = {static_cast<uint32_t>(pos >> 32),
                      static_cast<uint32_t>(pos)};
    uint32_t seekExtra[2] = {0, 0};
    if (!m_prog_api_p->MassStorageControl(kMsSeek, seekState, to, seekExtra)) {
      ErrorRaise(689, __LINE__, __FILE__, nullptr);
      return 1;
    }
  }
  loaded = kHalfBytes;
  needed = 0;
  engineOffset = 0;
  if (hw.SB_MassStorageGetCurrentBRAMBuffer() == 1) {
    loaded += kHalfBytes;
    needed += kHalfBytes;
    engineOffset += kHalfBytes;
  }
  hw.SD_MassStorageWaitDone();
  hw.SB_MassStorageSetAddrWrapMode(1);
  hw.SB_MassStorageSetBRAMAddr(static_cast<uint32_t>(loaded));
  return 1;
}

void StdNand::SB_GangReadDiscard() {
  PinSet(m_pinCE, PIN_HIGH);
  (void)static_cast<uint16_t>(*m_nand_api_p->m_gang_port_p);
  PinSet(m_pinCE, PIN_LOW);
}

void StdNand::SB_TopUp(SBPassState &s) {
  if (s.needed <= s.loaded)
    return;
  const int units = (s.needed - s.loaded + kUnitBytes - 1) / kUnitBytes;
  if (units <= 0) {
    ErrorRaise(ERR_ASSERT, __LINE__, __FILE__,
               "assert failed: nNumPages_MS > 0");
    return;
  }
  m_nand_api_p->SD_MassStorageWaitDone();
  m_nand_api_p->SD_MassStorageLoad(units);
  s.loaded += units * kUnitBytes;
  s.units += static_cast<uint32_t>(units);
}

int StdNand::CreatePseudoImagePageInfo(ImagePageInfo &info, int block,
                                       int page) {
  const uint64_t o =
      uint64_t{m_PageBytes} * (static_cast<uint64_t>(block) * m_PagesPerBlk +
                               static_cast<uint32_t>(page));
  dbgprintf("blk_idx = #%d page_idx = #%d i = 0x%X\n", block, page,
            static_cast<uint32_t>(o));
  std::memset(&info, 0, sizeof info);
  info.beg_data_p = static_cast<uint8_t *>(m_flashapi_p->MemAlloc(m_PageBytes));
  if (!info.beg_data_p) {
    ExcErrorMsg(ERR_ASSERT, __LINE__, __FILE__,
                "assert failed: impi.beg_data_p != NULL");
    return 1;
  }
  std::memset(info.beg_data_p, kPseudoFill, m_PageBytes);
  info.end_data_p = info.beg_data_p + m_PageBytes - 1;
  info.beg_offset = static_cast<uint32_t>(o);
  info.beg_offset_hi = static_cast<uint32_t>(o >> 32);
  info.beg_sector = static_cast<uint32_t>(block);
  info.num_sectors = 1;
  info.host_attr_b1 = 0;
  info.host_attr_b2 = 1;
  info.host_attr_h1 = 1;
  info.host_attr_h2 = 1;
  info.host_attr_b3 = 0;
  info.paging_mode = 1;
  info.stream_offset = o;
  return 1;
}

void StdNand::DestroyPseudoImagePageInfo(ImagePageInfo &info) {
  if (!info.beg_data_p)
    return;
  const uint32_t bytes =
      static_cast<uint32_t>(info.end_data_p - info.beg_data_p) + 1;
  const uint32_t edge = bytes < kPseudoEdge ? bytes : kPseudoEdge;
  const bool untouched =
      FilledWith(info.beg_data_p, edge, kPseudoFill) ||
      FilledWith(info.end_data_p + 1 - edge, edge, kPseudoFill);
  uint8_t *window = info.beg_data_p;
  info.end_data_p = nullptr;
  info.beg_data_p = nullptr;
  // Released before the refusal, which does not come back.
  m_flashapi_p->MemFree(window);
  if (untouched)
    ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__,
               "SB not compatible with this BBM\n");
}

int StdNand::SB_SchemePage(AT::DEV_OP_E op, uint32_t logBlk, uint32_t *dieBlk4,
                           uint32_t page, uint8_t **data4, uint32_t words,
                           uint32_t spareCut) {
  // Sockets the scheme gave nothing for are left out of this page, as on
  // the other paths; a NULL socket would otherwise be programmed with 0x00.
  const uint8_t m = CheckDutlife(BadBlockMgr::DATA_MODE_SCHEME,
                                 const_cast<const uint8_t **>(data4)) &
                    kSocketBits;
  if (m == 0)
    return 0;
  if (m != kSocketBits)
    SetDutsState(m);
  int r = 0;
  if (op == AT::PROGRAM) {
    r = SchemePageProgram(logBlk, dieBlk4, page, data4, words);
  } else if (op == AT::VERIFY) {
    if (PageReadStart(logBlk, dieBlk4, page, false))
      r = kNotReady;
    else
      r = PageVerifySet(logBlk, page, data4, words - spareCut);
  }
  if (m != kSocketBits)
    SetDutsState(0xFF);
  return r;
}

int StdNand::SB_BlockRun(ImagePageInfo &info, AT::DEV_OP_E op, int failCode,
                         uint32_t logBlk, uint32_t *dieBlk4, uint32_t spareCut,
                         SBPassState &s, uint32_t *next) {
  NANDHardwareAPI &hw = *m_nand_api_p;
  SB_GangReadDiscard();
  hw.SM_SetSwitchMask(kMuxSuperBoost, kInputSuperBoost);
  *m_gang_cmp_mask_p = m_DataCompMask;
  s.needed += static_cast<int>(m_PageBytes);
  SB_TopUp(s);

  const uint64_t window = uint64_t{info.beg_offset_hi} << 32 | info.beg_offset;
  const uintptr_t base = reinterpret_cast<uintptr_t>(info.beg_data_p);
  // The page the engine runs, so that its failure names that page even
  // when the CPU did a page in between; none is in flight at a block's
  // start, the last one having been collected at the previous block's end.
  bool inFlight = false;
  uint32_t enginePage = 0;
  // The engine page's result: true when a failure was reported and the host
  // answered stop.
  auto collect = [&](const char *line) {
    if (!inFlight)
      return false;
    inFlight = false;
    uint16_t v = hw.SM_VerData_GetResult();
    if (v != 0 && op == AT::VERIFY)
      v = ProcessVerifyBitFail(logBlk, enginePage, v, nullptr);
    // Bits 4-7 are the engine's time-out flags of the same sockets.
    const uint8_t sockets = static_cast<uint8_t>(v & kSocketBits);
    if (sockets == 0)
      return false;
    dbgprintf(line, logBlk, enginePage);
    return m_flashapi_p->FailureReport(
               op, sockets, DeviceAddrCompute(logBlk, enginePage), 0) == 0;
  };
  int r = 0;
  uint32_t p = 0;
  for (; p < m_PagesPerBlk && r == 0; ++p) {
    const uint32_t words = m_bb_mgr_p->NumWordsProgPerPageGet(logBlk, p);
    if (words != m_PageWords) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__,
                 "SB des not support  partial page yet\n");
      return failCode;
    }
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_IMAGE;
    uint8_t *data4[kSockets] = {nullptr, nullptr, nullptr, nullptr};
    m_bb_mgr_p->PageDataGet(logBlk, p, mode, data4, info);
    if (mode == BadBlockMgr::DATA_MODE_IMAGE) {
      // The engine takes the page from the stream: the scheme's page must be
      // the window's own bytes of it.
      const uint64_t at =
          uint64_t{m_PageBytes} * (uint64_t{logBlk} * m_PagesPerBlk + p) -
          window;
      if (reinterpret_cast<uintptr_t>(data4[0]) - base != at) {
        dbgprintf("This special BBM might can't run with SB\n");
        ErrorRaise(ERR_ALG, __LINE__, __FILE__, "buf_p != data_pp[0]");
        return failCode;
      }
    } else if (mode == BadBlockMgr::DATA_MODE_SCHEME) {
      ImagePageInfo pseudo;
      CreatePseudoImagePageInfo(pseudo, static_cast<int>(logBlk),
                                static_cast<int>(p));
      if (!pseudo.beg_data_p)
        return failCode;
      BadBlockMgr::DATA_MODE_E probeMode = mode;
      uint8_t *scratch4[kSockets] = {nullptr, nullptr, nullptr, nullptr};
      m_bb_mgr_p->PageDataGet(logBlk, p, probeMode, scratch4, pseudo);
      DestroyPseudoImagePageInfo(pseudo);
      // The probe may have rebuilt the scheme's buffers from the pseudo
      // window: ask for the real page again.
      BadBlockMgr::DATA_MODE_E again = mode;
      for (uint8_t *&d : data4)
        d = nullptr;
      m_bb_mgr_p->PageDataGet(logBlk, p, again, data4, info);
    } else {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, nullptr);
      return failCode;
    }

    uint32_t addr[5];
    GenerateDevAddr(dieBlk4, p, addr);
    hw.SM_SetNandAddr(addr, s.second);

    // A stop ends the pass here whether or not the stream is new: no page
    // is started after it, and a new stream is drained by the caller.
    if (collect("Prog/Verify fail @ blk %d, page %d\n")) {
      r = failCode;
      break;
    }

    hw.SD_MassStorageWaitDone();
    if (mode == BadBlockMgr::DATA_MODE_IMAGE) {
      hw.SB_StartOp(op, words - spareCut, s.engineOffset, true, s.newStream,
                    s.second);
      inFlight = true;
      enginePage = p;
    } else {
      hw.SM_ResetSwitchMask();
      const int e =
          SB_SchemePage(op, logBlk, dieBlk4, p, data4, words, spareCut);
      if (e == kNotReady) {
        r = failCode; // the bus stays with the CPU
      } else {
        if (e)
          r = e;
        hw.SM_SetSwitchMask(kMuxSuperBoost, kInputSuperBoost);
      }
    }

    if (p < m_PagesPerBlk - 1) {
      s.needed += static_cast<int>(m_PageBytes);
      SB_TopUp(s);
    }
    s.engineOffset += m_PageBytes;
    s.second = !s.second;
  }
  *next = p;

  // Only a block that ran through has a page in flight here.
  if (collect("Final Prog/Verify fail @ blk %d, page %d\n"))
    r = failCode;
  // A block taken to its end leaves the stream on a unit boundary; one that
  // stopped early is drained from where it stopped.
  if (p == m_PagesPerBlk && s.loaded != s.needed) {
    ErrorRaise(
        ERR_ASSERT, __LINE__, __FILE__,
        "assert failed: nFillLevel_MassStorage == nRequiredFillLevel_MS");
    return failCode;
  }
  return r;
}

void StdNand::SB_StreamPassThrough(uint32_t logBlk, uint32_t page,
                                   uint32_t stop, SBPassState &s) {
  NANDHardwareAPI &hw = *m_nand_api_p;
  const int pageBytes = static_cast<int>(m_PageBytes);
  // The pages land in the object's own page buffer, never in the host's
  // window: the window is the host's copy of the image.
  for (uint32_t b = logBlk; b < stop; ++b) {
    uint32_t p = b == logBlk ? page : 0;
    if (p == 0) {
      s.needed += pageBytes;
      SB_TopUp(s);
    }
    for (; p < m_PagesPerBlk; ++p) {
      if (p < m_PagesPerBlk - 1) {
        s.needed += pageBytes;
        SB_TopUp(s);
      }
      hw.SD_MassStorageWaitDone();
      hw.SB_CopyBRAMBuffer(m_pPageBuf, m_PageBytes, s.engineOffset, true);
      s.engineOffset += m_PageBytes;
    }
    if (s.loaded != s.needed) {
      ErrorRaise(
          ERR_ASSERT, __LINE__, __FILE__,
          "assert failed: nFillLevel_MassStorage == nRequiredFillLevel_MS");
      break;
    }
  }
  std::memset(m_pPageBuf, 0xFF, m_PageBytes);
}

int StdNand::PV_SB(ImagePageInfo &info, AT::DEV_OP_E op) {
  const SbOpEntry *entry = SbOpFind(op);
  if (!entry) {
    ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, nullptr);
    return 11;
  }
  NANDHardwareAPI &hw = *m_nand_api_p;
  const uint32_t first = info.beg_sector;
  const uint32_t stop = first + info.num_sectors;
  const uint32_t *current = m_prog_api_p->CurrentOperationGet();
  const bool readBound = current && current[0] == HOST_OP_VERIFY_READ;
  const uint32_t end =
      WindowEndGet(info, readBound ? m_bb_mgr_p->NumBlocksReadGet()
                                   : m_bb_mgr_p->NumBlocksProgGet());
  dbgprintf("StdNand::PV_SB runs blk %d to %d (paging end block is %d)\n",
            first, end - 1, stop - 1);

  const uint64_t pos =
      info.stream_offset != STREAM_OFFSET_FROM_WINDOW
          ? info.stream_offset
          : uint64_t{info.beg_offset_hi} << 32 | info.beg_offset;
  SBPassState s{};
  s.newStream = pos != m_SBStreamPos;
  SequencerBusGuard busBack(hw);
  SB_Seek(pos, s.loaded, s.needed, s.third, s.engineOffset);

  // A device that does not come out of reset fails the operation with its
  // own code: a verify answers 11 as on the other paths.
  int r = ResetDevice() ? entry->failCode : 0;
  PinSet(m_pinCE, PIN_LOW);
  if (m_prog_api_p->SysEvtChk())
    r = 1;
  if (first < end)
    dbgprintf("StdNand::%s_SB() blk %d to %d\n", entry->name, first, end - 1);
  hw.SM_Clear();

  uint32_t phys4[kSockets], dieBlk4[kSockets], dieIdx4[kSockets];
  const uint32_t dies = DieCountGet();
  uint32_t b = first;
  uint32_t stopPage =
      0; // first page of block b not taken when the pass stopped inside it
  while (b < end && r == 0) {
    if (m_prog_api_p->SysEvtChk()) {
      r = 1;
      break;
    }
    if (!m_prog_api_p->RangeUnitSelected(RANGE_PROGRAM, b)) {
      // The stream still carries the block: pass it so that the next
      // selected block gets its own bytes.
      SB_StreamPassThrough(b, 0, b + 1, s);
      ++b;
      continue;
    }
    uint32_t spareCut = 0;
    if (op == AT::VERIFY) {
      SB_GangReadDiscard();
      const uint32_t schemePage =
          m_bb_mgr_p->ErrorBitsAllowedPerPage(static_cast<int>(b));
      m_PageErrorBitsAllowed = schemePage < m_PageErrorBitsAllowedSF
                                   ? schemePage
                                   : m_PageErrorBitsAllowedSF;
      const uint32_t blockBudget =
          m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(static_cast<int>(b));
      for (uint32_t &left : m_pdwErrorBitsAllowLeftInBlock)
        left = blockBudget;
      if (m_bb_mgr_p->QueryExpOnChipECCState(static_cast<int>(b)))
        spareCut = m_SpareWords;
    }
    BlockNumTranslate(b, phys4, dieBlk4, dieIdx4);
    bool ran = false;
    uint32_t next = m_PagesPerBlk;
    for (uint32_t d = 0; d < dies && r == 0; ++d) {
      if (!CheckDieExist(d, dieIdx4) || !SwitchToDie(d, dieIdx4))
        continue;
      r = SB_BlockRun(info, op, entry->failCode, b, dieBlk4, spareCut, s,
                      &next);
      ran = true;
      hw.SM_ResetSwitchMask();
    }
    if (!ran)
      SB_StreamPassThrough(b, 0, b + 1, s);
    if (next < m_PagesPerBlk) {
      stopPage = next;
      break;
    }
    ++b;
  }

  if (s.newStream && b < stop) {
    dbgprintf("StdNand::%s_SB() blk %d to %d - Calc CRC\n", entry->name, b,
              stop - 1);
    SB_StreamPassThrough(b, stopPage, stop, s);
  }

  hw.SD_MassStorageWaitDone();
  hw.SB_MassStorageSetAddrWrapMode(0);
  hw.SD_MassStorageSetNumPages(kUnitsPerLoad);
  hw.SM_ResetSwitchMask();
  m_SBStreamPos = pos;
  if (s.units > 0) {
    const uint64_t done = pos + uint64_t{s.units} * kUnitBytes;
    uint32_t state[2] = {0, 1};
    uint32_t at[2] = {static_cast<uint32_t>(done >> 32),
                      static_cast<uint32_t>(done)};
    uint32_t extra[2] = {0, 0};
    m_prog_api_p->MassStorageControl(kMsDone, state, at, extra);
  }
  if (r == 0 && ProgStatusCheck())
    r = entry->failCode;
  if (ResetDevice())
    r = entry->failCode;
  return r;
}
