// StdNand: the program operation, the standard page-program path with its
// pipelined status check, free-page skipping and the pre-programmed blocks.
#include <cstdlib>
#include <cstring>

#include "algorithm/NANDHardwareAPI.h"
#include "algorithm/StdNand.h"
#include "platform/cpu.h"
#include "platform/ose.h"

namespace {

constexpr uint8_t kCmdProgram = 0x80;
constexpr uint8_t kCmdProgramConfirm = 0x10;
constexpr uint8_t kCmdStatus = 0x70;

constexpr uint8_t kFirstOpNoProgram = 0x01;
constexpr uint32_t kAlgoStatusRepeat = 0x2;         // repeat 0x70 before every status read
constexpr uint32_t kAlgoForceStd = 0x4;             // force the standard path
constexpr uint32_t kReadWaitAfterConfirm = 0x1000;  // collect a page's status right after it
constexpr uint16_t kStatusFail = 0x01;
constexpr uint16_t kStatusNotProtected = 0x80;
constexpr uint32_t kIdleTurns = 10;
constexpr uint32_t kSchemeKorrelin = 0x58;
constexpr uint32_t kNoBlock = 0xFFFFFFFF;
constexpr uint16_t kNoFreeSpace = 0xFFFF;
constexpr uint8_t kSocketBits = 0x0F;

const char kParamFillZero[] = "Fill bad block with zero";

// Every byte of the page is 0xFF.
bool AllErased(const uint8_t* data, uint32_t bytes) {
  for (uint32_t k = 0; k < bytes; ++k)
    if (data[k] != 0xFF) return false;
  return true;
}

}  // namespace

uint32_t StdNand::s_FreePagesLastBlk = 0;

bool StdNand::StdPathUsed() const {
  return (m_devparms_p->algo_flags & kAlgoForceStd) || !m_nand_api_p->SpeedUpInstalled();
}

StdNand::PagePath StdNand::PagePathChoose(const ImagePageInfo& info) {
  if (StdPathUsed()) return PATH_STD;
  if (IsSupported(SUPER_BOOST, nullptr) && info.paging_mode == PAGING_MODE_SUPER_BOOST) return PATH_SUPER_BOOST;
  return PATH_SEQUENCER;
}

int StdNand::ImagePassRun(ImagePageInfo& info, DEV_OP_E op, int failCode) {
  const bool program = op == AlgorithmTypes::PROGRAM;
  int r;
  switch (PagePathChoose(info)) {
    case PATH_STD: r = program ? Program_Std(info) : Verify_Std(info); break;
    case PATH_SUPER_BOOST: r = PV_SB(info, op); break;
    default: r = program ? Program_SM(info) : Verify_SM(info); break;
  }
  if (r == 0 && m_pOtpInfo) r = program ? ProgramOTP(info) : VerifyOTP(info);
  if (r == 0 && ResetDevice()) r = failCode;
  return r;
}

uint32_t StdNand::WindowEndGet(const ImagePageInfo& info, uint32_t schemeBlocks) {
  uint32_t end = info.beg_sector + info.num_sectors;
  return schemeBlocks < end ? schemeBlocks : end;
}

int StdNand::Program(ImagePageInfo& info) {
  if (!InitializedCheck(__LINE__, __FILE__)) return 6;
  SwitchToDie(0, nullptr);
  // The one-time jobs touch the devices at most once per power-up: running
  // them again after a failure would program their pages a second time.
  bool first = (m_FirstOpFlags & kFirstOpNoProgram) != 0;
  if (first && m_MarkBadResult == 0) {
    m_FirstOpFlags &= static_cast<uint8_t>(~kFirstOpNoProgram);
    WriteNewBadBlocks();
  }
  if (ResetDevice()) return 6;
  PinSet(m_pinCE, PIN_LOW);
  int r = 0;
  if (first) {
    m_FirstOpFlags &= static_cast<uint8_t>(~kFirstOpNoProgram);
    uint32_t fill = 0;
    m_prog_api_p->SFValueGet(kParamFillZero, &fill);
    if (m_bb_mgr_p->FillBadBlocksWithZeros() == 1) fill = 1;
    if (fill == 1) FillBadBlock();
    if (m_BBHandlingType == kSchemeKorrelin) MarkBadBlock();
    r = PreProgVeriBlocks();
    if (r) return r;
  }
  r = ImagePassRun(info, AlgorithmTypes::PROGRAM, 6);
  m_FirstOpFlags &= static_cast<uint8_t>(~kFirstOpNoProgram);
  return r;
}

int StdNand::Program_Std(ImagePageInfo& info) {
  uint32_t first = info.beg_sector;
  dbgprintf("StdNand::Program() blk %d to %d (same as paging end block)\n", first, first + info.num_sectors - 1);
  const uint32_t end = WindowEndGet(info, m_bb_mgr_p->NumBlocksProgGet());

  int r = ResetDevice() ? 6 : 0;
  PinSet(m_pinCE, PIN_LOW);
  m_bProgDone = false;
  m_bProgPending = false;
  uint32_t phys4[kSockets], dieBlk4[kSockets], dieIdx4[kSockets];
  uint32_t dies = DieCountGet();
  for (uint32_t b = first; b < end && r == 0; ++b) {
    if (m_prog_api_p->SysEvtChk()) {
      r = 1;
      break;
    }
    if (!m_prog_api_p->RangeUnitSelected(RANGE_PROGRAM, b + m_StartBlk)) continue;
    BlockNumTranslate(b, phys4, dieBlk4, dieIdx4);
    for (uint32_t j = 0; j < dies && r == 0; ++j)
      if (CheckDieExist(j, dieIdx4) && SwitchToDie(j, dieIdx4) && ProgramBlock_Std(info, b, dieBlk4)) r = 6;
  }
  if (r == 0) {
    r = ProgStatusCheck();
  } else if (r == 1 && m_bProgPending) {
    // The last page is still programming; the reset below would cut it short.
    ProgStatusCheck();
  }
  if (ResetDevice()) r = 6;
  if (r == 0) m_bProgDone = true;
  return r;
}

int StdNand::ProgramBlock_Std(ImagePageInfo& info, uint32_t logBlk, uint32_t* dieBlk4) {
  const uint32_t polls = m_devparms_p->prog_timeout;
  const bool waitEachPage = (m_devparms_p->read_flags & kReadWaitAfterConfirm) != 0;
  CheckBlockFreePages(info, logBlk);
  int r = 0;
  for (uint32_t i = 0; i < m_PagesPerBlk && r == 0; ++i) {
    if (SkipPageAsFree(logBlk, i)) continue;
    uint32_t words = m_bb_mgr_p->NumWordsProgPerPageGet(logBlk, i);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_IMAGE;
    uint8_t* data4[kSockets] = {nullptr, nullptr, nullptr, nullptr};
    m_bb_mgr_p->PageDataGet(logBlk, i, mode, data4, info);
    uint8_t m = CheckDutlife(mode, const_cast<const uint8_t**>(data4)) & kSocketBits;
    if (m == 0) continue;

    ImageMarkPageCheck(words, data4, mode, logBlk, i);

    // The previous page's status, collected while every socket that
    // programmed it still takes part.
    r = GetProgResult(logBlk, dieBlk4, i);
    if (r) break;

    bool partial = m != kSocketBits;
    if (partial) SetDutsState(m);
    if (BlkAddSet(kCmdProgram, false, logBlk, dieBlk4, i, polls, false)) {
      r = 2;
    } else {
      if (mode == BadBlockMgr::DATA_MODE_IMAGE)
        PageProgramGang(data4[0], words);
      else if (mode == BadBlockMgr::DATA_MODE_SCHEME)
        PageProgramSet(data4, words);
      m_nand_api_p->CmdWrite(kCmdProgramConfirm);
      cpu::SpinLoop(kIdleTurns);
      ProgPendingSet(logBlk, i, false);
      if (waitEachPage) r = GetProgResult(logBlk, dieBlk4, i);
    }
    if (partial) SetDutsState(0xFF);
  }
  return r;
}

void StdNand::ImageMarkPageCheck(uint32_t words, uint8_t** data4, BadBlockMgr::DATA_MODE_E mode, uint32_t logBlk,
                                 uint32_t page) {
  if (!m_bCheckBBMarkInDataFile || m_bProgDone) return;
  int markPages = GetBBMarkPages(static_cast<int>(logBlk));
  for (int j = 0; j < markPages; ++j) {
    if (GetRealBBMarkPage(static_cast<int>(logBlk), j) != static_cast<int>(page)) continue;
    const uint16_t* table = nullptr;
    if (m_bb_mgr_p->HasSpecialBBmark())
      table = m_bb_mgr_p->GetSpecialBBmark();
    else if (m_DataWidth == 16 && words < 1024)
      table = default_BBmark_16bitsmallpage;
    CheckImageBadBlkmark(words, data4, mode, logBlk, page, table);
    return;
  }
}

void StdNand::ProgStatusCompareSet() {
  *m_nand_api_p->m_gang_cmp_p = static_cast<uint16_t>(m_ReadyBit | kStatusNotProtected);
  *m_gang_cmp_mask_p = static_cast<uint16_t>(~(m_ReadyBit | kStatusNotProtected | kStatusFail));
}

uint16_t StdNand::ProgStatusPoll() {
  int32_t polls = static_cast<int32_t>(static_cast<uint32_t>(m_devparms_p->prog_timeout));
  if (polls <= 0) return 0;
  const bool repeat = (m_devparms_p->algo_flags & kAlgoStatusRepeat) != 0;
  uint16_t mismatch = 0;
  for (int32_t k = 0; k < polls; ++k) {
    mismatch = *m_nand_api_p->m_gang_port_p;
    if (mismatch == 0) return 0;
    if (repeat) m_nand_api_p->CmdWrite(kCmdStatus);
    cpu::SpinLoop(kIdleTurns);
  }
  return mismatch;
}

uint32_t StdNand::ProgPendingAddressTake(uint32_t fallback) {
  uint32_t address = m_bProgPending ? DeviceAddrCompute(m_ProgPendingBlk, m_ProgPendingPage) : fallback;
  m_bProgPending = false;
  return address;
}

void StdNand::ProgPendingSet(uint32_t logBlk, uint32_t page, bool engine) {
  m_bProgPending = true;
  m_bProgPendingEngine = engine;
  m_ProgPendingBlk = logBlk;
  m_ProgPendingPage = page;
}

int StdNand::GetProgResult(uint32_t logBlk, uint32_t* dieBlk4, uint32_t page) {
  (void)dieBlk4;
  uint16_t mask;
  // A page the CPU programmed answers with its status on every build (the
  // bad-block marking and the pre-programmed blocks run so on the engine
  // builds too); the engine holds no result of it. With no page pending,
  // the path's own way, which on the engine paths drives no bus cycle.
  const bool engine = m_bProgPending ? m_bProgPendingEngine : !StdPathUsed();
  if (!engine) {
    ProgStatusCompareSet();
    if (m_uSdelayBusyPoll) cpu::SpinLoop(m_uSdelayBusyPoll * kIdleTurns);
    m_nand_api_p->CmdWrite(kCmdStatus);
    mask = ProgStatusPoll();
  } else {
    // The engine compares with the gang compare mask while it reads a page
    // back: the status set-up waits until it is done.
    mask = m_nand_api_p->SM_ProgData_GetResult();
    ProgStatusCompareSet();
  }
  uint32_t address = ProgPendingAddressTake(DeviceAddrCompute(logBlk, page));
  // The engine's result repeats the failing sockets in its time-out flags
  // (bits 4-7); the report names the sockets.
  const uint8_t sockets = static_cast<uint8_t>(mask & kSocketBits);
  if (sockets == 0) return 0;
  dbgprintf("Program fail, log_blk %d, page %d\n", address >> 12, address & 0xFFF);
  uint16_t expected = *m_nand_api_p->m_gang_cmp_p;
  return MisCompare(AlgorithmTypes::PROGRAM, sockets, address, expected) ? 0 : 6;
}

int StdNand::ProgStatusCheck() {
  m_nand_api_p->CmdWrite(kCmdStatus);
  ProgStatusCompareSet();
  uint16_t mask = ProgStatusPoll();
  uint32_t address = ProgPendingAddressTake(0);
  if (mask == 0) return 0;
  uint16_t expected = *m_nand_api_p->m_gang_cmp_p;
  return MisCompare(AlgorithmTypes::PROGRAM, static_cast<uint8_t>(mask & 0xFF), address, expected) ? 0 : 6;
}

// --- free pages ---------------------------------------------------------------

int StdNand::CheckBlockFreePages(ImagePageInfo& info, uint32_t logBlk) {
  if (!(m_bSkipFreePages || m_bSkipLastFreeSpace)) return 1;
  if (!m_pPageFreeStatus || !m_pBlockLastFreeSpaceBgnPage || logBlk >= m_ImgBlocks) return 1;
  if (s_FreePagesLastBlk > logBlk) {
    ++s_FreePagesLastBlk;  // examined in an earlier ascending pass
    return 1;
  }
  s_FreePagesLastBlk = logBlk;
  const uint32_t bytesPerWord = m_DataWidth / 8;
  for (uint32_t i = 0; i < m_PagesPerBlk; ++i) {
    uint32_t words = m_bb_mgr_p->NumWordsProgPerPageGet(logBlk, i);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_IMAGE;
    uint8_t* data4[kSockets] = {nullptr, nullptr, nullptr, nullptr};
    m_bb_mgr_p->PageDataGet(logBlk, i, mode, data4, info);
    if (mode != BadBlockMgr::DATA_MODE_IMAGE || !data4[0]) continue;
    if (AllErased(data4[0], words * bytesPerWord)) {
      uint32_t bit = logBlk * m_PagesPerBlk + i;
      m_pPageFreeStatus[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
    }
  }
  if (m_bSkipLastFreeSpace) {
    for (uint32_t i = m_PagesPerBlk; i-- > 0;) {
      uint32_t bit = logBlk * m_PagesPerBlk + i;
      if (!(m_pPageFreeStatus[bit / 8] & (1u << (bit % 8)))) break;
      m_pBlockLastFreeSpaceBgnPage[logBlk] = static_cast<uint16_t>(i);
    }
  }
  return 1;
}

bool StdNand::SkipPageAsFree(uint32_t logBlk, uint32_t page) {
  if (!m_pPageFreeStatus || !m_pBlockLastFreeSpaceBgnPage || logBlk >= m_ImgBlocks) return false;
  if (m_bSkipFreePages) {
    uint32_t bit = logBlk * m_PagesPerBlk + page;
    return (m_pPageFreeStatus[bit / 8] & (1u << (bit % 8))) != 0;
  }
  if (m_bSkipLastFreeSpace) {
    uint16_t from = m_pBlockLastFreeSpaceBgnPage[logBlk];
    return from != kNoFreeSpace && page >= from;
  }
  return false;
}

int StdNand::CheckPageFree(uint8_t* data, uint32_t logBlk, uint32_t page, uint16_t words) {
  if (!(m_bSkipFreePages || m_bSkipLastFreeSpace)) return 1;
  if (!m_pPageFreeStatus || !data || logBlk >= m_ImgBlocks) return 1;
  if (AllErased(data, static_cast<uint32_t>(words) * (m_DataWidth / 8))) {
    uint32_t bit = logBlk * m_PagesPerBlk + page;
    m_pPageFreeStatus[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
  }
  return 1;
}

// --- pre-programmed blocks ------------------------------------------------------

int StdNand::PreProgVeriBlocks() {
  int n = m_bb_mgr_p->GetNumBlocksPreProg();
  if (n <= 0) return 0;
  dbgprintf("STDNAND::PreProgVeriBlocks()\n");
  SwitchToDie(0, nullptr);

  const uint32_t blockBytes = m_PageBytes * m_PagesPerBlk;
  const char* sizeText = m_prog_api_p->JobInfoStringGet(JOB_INFO_IMAGE_SIZE);
  const uint64_t imageSize = sizeText ? std::strtoull(sizeText, nullptr, 10) : 0;

  uint8_t* buf = static_cast<uint8_t*>(m_prog_api_p->MemAlloc(blockBytes));
  if (!buf) {
    ErrorRaise(553, __LINE__, __FILE__, "No Enough Memory!");
    return 6;
  }
  ImagePageInfo info;
  std::memset(&info, 0, sizeof info);
  info.beg_data_p = buf;
  info.end_data_p = buf + blockBytes - 1;
  info.num_sectors = 1;
  info.paging_mode = 0;
  info.stream_offset = STREAM_OFFSET_FROM_WINDOW;

  uint32_t phys4[kSockets], dieBlk4[kSockets], dieIdx4[kSockets];
  const uint32_t dies = DieCountGet();
  int r = 0;
  for (int i = 0; i < n && r == 0; ++i) {
    uint32_t blk = m_bb_mgr_p->GetPreProgBlock(static_cast<uint32_t>(i), phys4);
    EvtLogPrintf("PreProgVeriBlocks() LogicBlock %d, ImageSize 0x%X", blk, static_cast<uint32_t>(imageSize));
    if (blk == kNoBlock) continue;

    // The block's place in the image, from the sector groups.
    uint64_t start = 0;
    uint64_t size = 0;
    uint32_t index = 0;
    for (const DEVSECTORGROUPS* g = m_sector_groups_p; g; ++g) {
      uint32_t count = g->sect_count;
      uint32_t sectSize = g->sect_size;
      if (count == 0 || sectSize == 0) break;
      if (blk < index + count) {
        start = static_cast<uint64_t>(g->start_addr) + static_cast<uint64_t>(blk - index) * sectSize;
        size = sectSize;
        break;
      }
      index += count;
    }

    if (size == 0 || start >= imageSize) {
      std::memset(buf, 0xFF, blockBytes);  // beyond the image
    } else {
      if (!m_prog_api_p->RangeUnitSelected(RANGE_PROGRAM, blk)) continue;
      // A block at the image's end gets the bytes the image has, 0xFF after.
      uint64_t have = imageSize - start;
      uint32_t length = have < blockBytes ? static_cast<uint32_t>(have) : blockBytes;
      std::memset(buf + length, 0xFF, blockBytes - length);
      uint64_t offset;
      if (m_DataWidth % 8) {
        dbgprintf("STDNAND::PreProgVeriBlocks() (m_DataWidth %% 0x08) != 0x00, maybe cause problem\n");
        offset = start / 8 * m_DataWidth;
      } else {
        offset = start * (m_DataWidth / 8);
      }
      uint8_t* dst = buf;
      if (m_prog_api_p->ImageBufGet(static_cast<uint32_t>(offset), &dst, length) < length) {
        m_prog_api_p->MemFree(buf);
        ErrorRaise(552, __LINE__, __FILE__, "ImageBufGet Failed");
        return 6;
      }
      m_prog_api_p->RangeUnitSelect(RANGE_PROGRAM, blk, 0);  // the main pass leaves it
      if (m_pPreProgFlags) m_pPreProgFlags[i] = 1;
    }

    if (m_prog_api_p->SysEvtChk()) {
      r = 1;
      break;
    }
    uint64_t windowOffset = static_cast<uint64_t>(blk) * blockBytes;
    info.beg_offset = static_cast<uint32_t>(windowOffset);
    info.beg_offset_hi = static_cast<uint32_t>(windowOffset >> 32);
    info.beg_sector = blk;
    BlockNumTranslate(kNoBlock, phys4, dieBlk4, dieIdx4);
    for (uint32_t j = 0; j < dies && r == 0; ++j) {
      if (!(CheckDieExist(j, dieIdx4) && SwitchToDie(j, dieIdx4))) continue;
      if (ProgramBlock_Std(info, blk, dieBlk4))
        r = 6;
      else if (ProgStatusCheck())  // the block's last page, before it is read back
        r = 6;
      else if (VerifyBlock_Std(info, blk, dieBlk4))
        r = 11;
    }
  }
  m_prog_api_p->MemFree(buf);
  if (r) return r;
  r = ProgStatusCheck();
  if (r) return r;
  SwitchToDie(0, nullptr);
  if (ResetDevice()) return 6;
  PinSet(m_pinCE, PIN_LOW);
  return 0;
}

void StdNand::PreProgVeriBlocksFlagRestore() {
  int n = m_bb_mgr_p->GetNumBlocksPreProg();
  uint32_t phys4[kSockets];
  for (int i = 0; i < n; ++i) {
    uint32_t blk = m_bb_mgr_p->GetPreProgBlock(static_cast<uint32_t>(i), phys4);
    if (blk < m_ImgBlocks && m_pPreProgFlags && m_pPreProgFlags[i]) {
      m_prog_api_p->RangeUnitSelect(RANGE_PROGRAM, blk, 1);
      m_pPreProgFlags[i] = 0;
    }
  }
}
