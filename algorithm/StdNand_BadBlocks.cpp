// StdNand: bad-block detection and bad-block marks.
//
// At power-up every block of every socket is judged by its factory mark (or
// by the scheme's page checks or on-device table) into the information
// array, one byte per block with bit s set when the block is bad on socket
// s; power-down reads the marks again to find blocks whose state changed.
// The marks are compared by the FPGA for all four sockets in one bus read.
#include <cstdio>
#include <cstring>

#include "algorithm/LM_Phapi.h"
#include "algorithm/NANDHardwareAPI.h"
#include "algorithm/StdNand.h"
#include "bbm/framework/SpecialBBMarkTable.h"
#include "platform/byteorder.h"
#include "platform/cpu.h"
#include "platform/ose.h"

namespace {

constexpr uint8_t kCmdReadMain = 0x00;
constexpr uint8_t kCmdReadConfirm = 0x30;
constexpr uint8_t kCmdReadSpare = 0x50;
constexpr uint8_t kCmdReset = 0xFF;

constexpr uint32_t kAlgoSkipIdAfterMark = 0x2;  // algo_flags bit 1
constexpr uint32_t kAlgoMarkPageFirst = 0x40;    // bit 6: page 0
constexpr uint32_t kAlgoMarkZeroIsBad = 0x80;    // bit 7: only 0x00 marks a block bad
constexpr uint32_t kAlgoMarkPageSecond = 0x2000;  // bit 13: page 1
constexpr uint32_t kAlgoMarkPageBeforeLast = 0x20;  // bit 5
constexpr uint32_t kAlgoMarkPageLast = 0x10;        // bit 4
constexpr uint32_t kReadFlagsLargePage = 0x11;
constexpr uint32_t kReadFlagsConfirmAfterData = 0x10;  // read_flags bit 4
constexpr uint32_t kReadFlagsCePulseAfterCmd = 0x10000;  // bit 16
constexpr uint32_t kReadFlagsCePulseBeforeId = 0x20000;  // bit 17
constexpr uint32_t kOptResetBeforeMark = 0x40;           // option_flags bit 6

constexpr uint32_t kDetectStart = 0;
constexpr uint32_t kDetectEnd = 1;
constexpr uint32_t kDetectSettleTurns = 5000;
constexpr uint32_t kReadSettleTurns = 10;
constexpr uint32_t kSmallPageMainWords = 1024;

constexpr uint16_t kMaskLowByte = 0xFF00;
constexpr uint16_t kMaskHighByte = 0x00FF;

const char kFlagTypeParam[] = "Bad Block Flag Type";
const char kSpecialFlagParam[] = "Special BB flag";
const char kNoMemoryText[] = "No enough memory allocated\n";

constexpr size_t kTextMax = 256;

// Address cycles of a style; 0 for a style outside the table.
int AddressCyclesOf(uint32_t style) {
  switch (style) {
    case 0:
      return 3;
    case 1:
    case 2:
    case 4:
      return 4;
    case 3:
    case 5:
    case 6:
    case 7:
      return 5;
    default:
      return 0;
  }
}

// Page buffers from the host, all returned when the set goes out of scope.
class HostBuffers {
 public:
  HostBuffers(FlashProgAPI* api, uint32_t bytes, int count) : m_api(api), m_count(count) {
    for (int i = 0; i < m_count; ++i) m_bufs[i] = static_cast<uint16_t*>(api->MemAlloc(bytes));
  }
  ~HostBuffers() {
    for (int i = 0; i < m_count; ++i)
      if (m_bufs[i]) m_api->MemFree(m_bufs[i]);
  }
  HostBuffers(const HostBuffers&) = delete;
  HostBuffers& operator=(const HostBuffers&) = delete;
  uint16_t* operator[](int i) const { return m_bufs[i]; }
  uint16_t** All() { return m_bufs; }

 private:
  FlashProgAPI* m_api;
  int m_count;
  uint16_t* m_bufs[4] = {};
};

// The failure lines of a detection page read, by the step that failed: the
// address, the wait after the confirm, the address with its wait.
const char* const kTableReadLines[3] = {
    "BBMARK_TABLE BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, checkpageindex, m_read_timeout) != 0\n",
    "BusyWait(m_read_timeout, READ, addr) != 0\n",
    "BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, checkpage, m_read_timeout) != 0\n",
};
const char* const kPageCheckReadLines[3] = {
    "BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, checkpageindex, m_read_timeout) != 0\n",
    "BusyWait(m_read_timeout, READ, addr) != 0\n",
    "BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, checkpageindex, m_read_timeout) != 0\n",
};

}  // namespace

// ---------------------------------------------------------------------------
// Detection.

int StdNand::BadBlockMemUpdate(uint8_t* info) {
  if (!InitializedCheck(__LINE__, __FILE__)) return 1;
  const int byteLane = m_flashapi_p->ByteLaneGet(8);
  m_flashapi_p->BBDetectStateSet(kDetectStart);
  cpu::SpinLoop(kDetectSettleTurns);
  const int result = BadBlockDetect(info, byteLane);
  m_flashapi_p->BBDetectStateSet(kDetectEnd);
  return result;
}

int StdNand::BadBlockDetect(uint8_t* info, int byteLane) {
  if (ResetDevice()) return 1;
  m_bb_mgr_p->BB_InitialHandleBBMark();
  uint32_t marks = 0;

  bool schemeFilled = false;
  if (m_BBDetection) {
    PinSet(m_pinCE, PIN_LOW);
    if (m_BBMarkStyle == BadBlockMgr::BBMARK_TABLE)
      BadBlockDetectTable();
    else if (m_BBMarkStyle == BadBlockMgr::BBMARK_PAGECHECK)
      BadBlockDetectPageCheck(&marks);

    if (m_BBMarkStyle != BadBlockMgr::BBMARK_DEFAULT) {
      const uint16_t active = ActiveDutsGet();
      if (!active) {
        dbgprintf("No active sockets left!\n");
        return 1;
      }
      if (m_bb_mgr_p->BB_GetBadBlockInfo(info)) {
        dbgprintf("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n");
        schemeFilled = true;
      } else if (m_BBDetection < 2) {
        m_flashapi_p->EvtLogPost("BB mark style As error met\n");
        MisCompare(BB_READ, static_cast<uint8_t>(active), 0, 0);
        return 1;
      } else {
        m_flashapi_p->EvtLogPost("Use BBMARK_DEFAULT BB mark style As error met\n");
        if (ResetDevice()) return 1;
      }
    }
  }

  bool readStopped = false;
  if (!schemeFilled && BadBlockDetectDefault(info, byteLane, &marks, &readStopped)) return 1;
  if (ResetDevice()) return 1;
  return readStopped ? 1 : 0;
}

int StdNand::BadBlockPageRead(uint32_t block, uint32_t* dieBlk4, uint32_t page, const char* const lines[3]) {
  if (m_devparms_p->read_flags & kReadFlagsLargePage) {
    if (BlkAddSet(kCmdReadMain, false, block, dieBlk4, page, m_read_timeout)) {
      dbgprintf("%s", lines[0]);
      return 1;
    }
    m_nand_api_p->CmdWrite(kCmdReadConfirm);
    if (BusyWait(static_cast<int>(m_read_timeout), READ, static_cast<int>(DeviceAddrCompute(block, page)), true)) {
      dbgprintf("%s", lines[1]);
      return 1;
    }
    m_nand_api_p->CmdWrite(kCmdReadMain);
    cpu::SpinLoop(kReadSettleTurns);
    return 0;
  }
  if (BlkAddSet(kCmdReadMain, true, block, dieBlk4, page, m_read_timeout)) {
    dbgprintf("%s", lines[2]);
    return 1;
  }
  return 0;
}

void StdNand::BadBlockDetectTable() {
  HostBuffers bufs(m_flashapi_p, m_PageWords * 2, kSockets);
  for (int s = 0; s < kSockets; ++s) {
    if (!bufs[s]) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
      return;
    }
  }

  const uint32_t pages = m_PagesPerBlk * m_DevBlocks;
  for (uint32_t index = 0;
       index < pages && static_cast<int64_t>(index) < static_cast<int64_t>(m_bb_mgr_p->BB_TableGetNumPages());
       ++index) {
    int block = 0;
    int page = 0;
    m_bb_mgr_p->BB_TableQueryPage(static_cast<int>(index), block, page);
    uint32_t dieBlk[kSockets] = {};
    uint32_t dieIdx[kSockets] = {};
    BlockNumTranslate(static_cast<uint32_t>(block), nullptr, dieBlk, dieIdx);
    SwitchToDie(dieIdx[0], nullptr);
    if (!m_bNoSafetyIDCheck) {
      char text[kTextMax];
      std::snprintf(text, sizeof text,
                    "StdNand::BadBlockMemUpdate() BBMARK_TABLE : ID read failed at pageindex=%d on socket(s): ",
                    static_cast<int>(index));
      if (!IDCheckNoDieSwitch(text)) break;
    }
    SwitchToDie(dieIdx[0], nullptr);
    if (BadBlockPageRead(static_cast<uint32_t>(block), dieBlk, static_cast<uint32_t>(page), kTableReadLines)) break;
    for (uint32_t i = 0; i < m_PageWords; ++i) {
      m_nand_api_p->SetDataPins(0xFFFF, true);
      (void)static_cast<uint16_t>(*m_nand_api_p->m_gang_port_p);
      for (int s = 0; s < kSockets; ++s) bufs[s][i] = *m_socket_data_reg_p[s];
    }
    if (m_bb_mgr_p->BB_TableAnalyzeResult(static_cast<int>(index), bufs.All()) == 0) break;
  }
}

void StdNand::BadBlockDetectPageCheck(uint32_t* marks) {
  HostBuffers bufs(m_flashapi_p, m_PageWords * 2, 3);
  static const char* const kNoMemory[3] = {"NO enough memory for pcompdata\n", "NO enough memory for pcompmask\n",
                                           "NO enough memory for pcompresult\n"};
  for (int i = 0; i < 3; ++i) {
    if (!bufs[i]) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemory[i]);
      return;
    }
  }
  uint16_t* compData = bufs[0];
  uint16_t* compMask = bufs[1];
  uint16_t* results = bufs[2];

  bool stop = false;
  const uint32_t dies = DieCountGet();
  for (uint32_t d = 0; d < dies && !stop; ++d) {
    SwitchToDie(d, nullptr);
    for (uint32_t b = m_pDieInfo[d].first_block; b <= m_pDieInfo[d].last_block && !stop; ++b) {
      if (m_devparms_p->read_flags & kReadFlagsCePulseBeforeId) CePulse();
      if (!BadBlockIdCheck(b, marks, "StdNand::BadBlockMemUpdate() BBMARK_PAGECHECK: ID read failed at blk=%d on socket(s): ")) {
        stop = true;
        break;
      }
      uint32_t dieBlk[kSockets] = {};
      BlockNumTranslate(b, nullptr, dieBlk, nullptr);
      for (int j = 0; j < static_cast<int>(m_PagesPerBlk) && j < m_bb_mgr_p->BB_MarkGetNumPages(static_cast<int>(b));
           ++j) {
        int page = 0;
        m_bb_mgr_p->BB_MarkQueryPage(j, static_cast<int>(b), page, compData, compMask);
        if (BadBlockPageRead(b, dieBlk, static_cast<uint32_t>(page), kPageCheckReadLines)) break;
        for (uint32_t i = 0; i < m_PageWords; ++i) {
          *m_gang_cmp_mask_p = compMask[i];
          *m_gang_cmp_reg_p = compData[i];
          m_nand_api_p->SetDataPins(0xFFFF, true);
          results[i] = *m_nand_api_p->m_gang_port_p;
        }
        const int r = m_bb_mgr_p->BB_MarkAnalyzePageResult(j, static_cast<int>(b), results);
        if (r & 0xFF) ++*marks;
        if ((static_cast<uint32_t>(r) >> 8) & ActiveDutsGet()) {
          stop = true;
          break;
        }
      }
    }
  }
}

bool StdNand::BadBlockIdCheck(uint32_t block, uint32_t* marks, const char* format) {
  // After a block that showed a mark the next block's check may be skipped.
  if ((m_devparms_p->algo_flags & kAlgoSkipIdAfterMark) && *marks) {
    *marks = 0;
    return true;
  }
  if (m_bNoSafetyIDCheck) return true;
  char text[kTextMax];
  std::snprintf(text, sizeof text, format, static_cast<int>(block));
  return IDCheckNoDieSwitch(text) != 0;
}

uint16_t StdNand::BadBlockMarkMaskGet(int byteLane) const {
  if (m_DataWidth == 16 && m_bUse8BitBadBlockMarking) return byteLane ? kMaskLowByte : kMaskHighByte;
  return m_BBMarkCompMask;
}

void StdNand::BadBlockMarkReadCommand(uint32_t* dieBlk4, uint32_t page, uint32_t column) {
  const bool largePage = (m_devparms_p->read_flags & kReadFlagsLargePage) != 0;
  m_nand_api_p->CmdWrite(largePage ? kCmdReadMain : kCmdReadSpare);
  // The rows as the sequencer words give them, with the column in front.
  uint32_t words[5] = {};
  GenerateDevAddr(dieBlk4, page, words);
  const int cycles = AddressCyclesOf(m_AleStyle);
  const int columns = m_AleStyle <= 1 ? 1 : 2;
  for (int k = 0; k < cycles; ++k) {
    uint16_t bytes[kSockets];
    for (int s = 0; s < kSockets; ++s) {
      bytes[s] = k < columns ? static_cast<uint16_t>((column >> (8 * k)) & 0xFF)
                             : static_cast<uint16_t>((words[k] >> (8 * s)) & 0xFF);
    }
    m_nand_api_p->AddrWriteSet(bytes);
  }
  if (largePage) m_nand_api_p->CmdWrite(kCmdReadConfirm);
  if (m_devparms_p->read_flags & kReadFlagsCePulseAfterCmd) CePulse();
}

int StdNand::BadBlockDetectDefault(uint8_t* info, int byteLane, uint32_t* marks, bool* readStopped) {
  PinSet(m_pinCE, PIN_LOW);
  const uint32_t algoFlags = m_devparms_p->algo_flags;
  const uint32_t readFlags = m_devparms_p->read_flags;
  const bool largePage = (readFlags & kReadFlagsLargePage) != 0;
  const bool zeroIsBad = (algoFlags & kAlgoMarkZeroIsBad) != 0;
  const uint16_t markMask = BadBlockMarkMaskGet(byteLane);
  const bool special = m_bb_mgr_p->HasSpecialBBmark() != 0;
  const uint16_t* table = special ? m_bb_mgr_p->GetSpecialBBmark()
                          : (m_DataWidth == 16 && m_MainWords < kSmallPageMainWords) ? default_BBmark_16bitsmallpage
                                                                                    : nullptr;
  uint32_t column = table ? 0 : m_BadBlkmarkOffset;
  if (largePage) column += m_MainWords;

  const uint32_t dies = DieCountGet();
  for (uint32_t d = 0; d < dies; ++d) {
    SwitchToDie(d, nullptr);
    for (uint32_t b = m_pDieInfo[d].first_block; b <= m_pDieInfo[d].last_block && b < m_DevBlocks; ++b) {
      if (!BadBlockIdCheck(b, marks, "StdNand::BadBlockMemUpdate(): ID read failed at blk=%d on socket(s): ")) {
        *m_gang_cmp_mask_p = m_DataCompMask;
        return 1;
      }
      const uint16_t active = ActiveDutsGet();
      uint32_t dieBlk[kSockets] = {};
      BlockNumTranslate(b, nullptr, dieBlk, nullptr);
      uint8_t bits = 0;

      const int markPages = GetBBMarkPages(static_cast<int>(b));
      for (int j = 0; j < markPages; ++j) {
        const uint32_t page = static_cast<uint32_t>(GetRealBBMarkPage(static_cast<int>(b), j));
        if (m_devparms_p->option_flags & kOptResetBeforeMark) {
          CePulse();
          m_nand_api_p->CmdWrite(kCmdReset);
          if (BusyWait(static_cast<int>(m_BusyTimeout), READ, 0, true)) return 1;
        }
        BadBlockMarkReadCommand(dieBlk, page, column);
        if (BusyWait(static_cast<int>(m_read_timeout), READ,
                     static_cast<int>(DeviceAddrCompute(dieBlk[0], page) + column), true)) {
          // The detection as a whole has failed; what this block showed so
          // far is still kept.
          *readStopped = true;
          break;
        }
        cpu::SpinLoop(kReadSettleTurns);
        if (largePage) {
          m_nand_api_p->CmdWrite(kCmdReadMain);
          if (readFlags & kReadFlagsConfirmAfterData) m_nand_api_p->CmdWrite(kCmdReadConfirm);
        } else {
          m_nand_api_p->CmdWrite(kCmdReadSpare);
        }

        *m_gang_cmp_mask_p = m_DataCompMask;
        const uint16_t savedMask = m_DataCompMask;
        *m_gang_cmp_mask_p = markMask;
        *m_gang_cmp_reg_p = zeroIsBad ? 0x0000 : 0xFFFF;
        m_nand_api_p->SetDataPins(0xFFFF, true);
        uint16_t m = table ? SpecialBBmarkCompare(table) : static_cast<uint16_t>(*m_nand_api_p->m_gang_port_p);
        if (zeroIsBad) m = static_cast<uint16_t>(active & ~m);
        *m_gang_cmp_mask_p = savedMask;

        if (m) {
          ++*marks;
          for (int s = 0; s < kSockets; ++s) {
            if (!(m & (1u << s))) continue;
            uint16_t v = *m_socket_data_reg_p[s];
            if (m_DataWidth == 8) v &= 0xFF;
            if (v)
              dbgprintf("StdNand::BadBlockMemUpdate(): read 0x%X on blk %d, page %d on DUT%d\n", v,
                        static_cast<int>(b), static_cast<int>(page), s + 1);
          }
        }
        bits = static_cast<uint8_t>(bits | (m & 0xF));
      }

      if (m_bFill00InitialBB && bits) BadBlockFillZeros(b, bits);
      info[b] = bits;
    }
    SetDutsState(0xFF);
  }
  return 0;
}

void StdNand::BadBlockFillZeros(uint32_t block, uint8_t sockets) {
  uint8_t* zeros = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_PageBytes));
  // Without the buffer the fill would silently not happen.
  if (!zeros) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
    return;
  }
  std::memset(zeros, 0, m_PageBytes);
  uint32_t dieBlk[kSockets] = {block, block, block, block};
  const int markPages = GetBBMarkPages(static_cast<int>(block));
  for (int s = 0; s < kSockets; ++s) {
    if (!(sockets & (1u << s))) continue;
    for (int j = 0; j < markPages; ++j)
      PageProgramDut(s, block, dieBlk, static_cast<uint32_t>(GetRealBBMarkPage(static_cast<int>(block), j)), zeros,
                     m_PageWords);
  }
  m_flashapi_p->MemFree(zeros);
}

// ---------------------------------------------------------------------------
// Special marks.

bool StdNand::SpecialBBFlagGet(uint16_t* flag) {
  uint32_t type = 0;
  if (!ParamGet(kFlagTypeParam, &type) || type == 0) return false;
  uint32_t value = 0;
  if (!ParamGet(kSpecialFlagParam, &value)) {
    ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__, "Cannot find Special BB mark");
    return false;
  }
  *flag = static_cast<uint16_t>(value);
  return true;
}

namespace {

// Where a walk along a special mark table ended.
struct MarkWalkEnd {
  uint16_t result;  // the combined compare bits
  int at;           // the table position reached
  bool stopped;     // an AND code left nothing to combine
  bool compared;    // a compare code was read
};

// The one walk that judges both the devices' marks and the image's pages,
// so that a page the image check lets through never reads as bad: `read`
// (code, position) reads the word under each code in turn and answers, for
// a compare code, the bits that differ from the compare value (any other
// code's answer is ignored). At most `words` words are read; after each
// code past the first compare the result keeps only `keep`.
template <typename Read>
MarkWalkEnd SpecialBBMarkWalk(const uint16_t* table, uint32_t words, uint16_t keep, Read read) {
  int at = 0;
  while (!SpecialBBMarkIsCompare(table[at])) {
    if (table[at] == BBMK_END || words == 0) return {0, at, false, false};
    (void)read(table[at], at);
    --words;
    ++at;
  }
  if (words == 0) return {0, at, false, false};
  uint16_t result = read(table[at], at);
  --words;
  uint16_t used = table[at];
  for (;;) {
    if (SpecialBBMarkIsAnd(used) && result == 0) return {0, at, true, true};
    const uint16_t code = table[++at];
    if (code == BBMK_END || words == 0) return {result, at, false, true};
    const uint16_t v = read(code, at);
    --words;
    if (SpecialBBMarkIsCompare(code))
      result = SpecialBBMarkIsAnd(code) ? static_cast<uint16_t>(result & v) : static_cast<uint16_t>(result | v);
    result &= keep;
    used = code;
  }
}

}  // namespace

uint16_t StdNand::SpecialBBmarkCompare(const uint16_t* table) {
  const uint16_t savedMask = *m_gang_cmp_mask_p;
  uint16_t flag = 0;
  const bool inverted = SpecialBBFlagGet(&flag);
  if (inverted) *m_gang_cmp_reg_p = flag;
  // In flag mode a match means bad: the sockets the host has switched off
  // must not count.
  uint16_t hostActive = 0xFFFF;
  if (inverted) {
    hostActive = 0;
    for (int s = 0; s < kSockets; ++s)
      if (m_flashapi_p->SocketStateGet(static_cast<uint16_t>(BadBlockMgr::SocketNumChange(s + 1))) == 1)
        hostActive = static_cast<uint16_t>(hostActive | (1u << s));
  }
  // One spare word per code: a table longer than the spare area ends with
  // it, as at its end code, and never reads past the page end.
  const MarkWalkEnd end = SpecialBBMarkWalk(table, m_SpareWords, hostActive, [&](uint16_t code, int) {
    if (!SpecialBBMarkIsCompare(code)) return static_cast<uint16_t>(*m_nand_api_p->m_gang_port_p);
    *m_gang_cmp_mask_p = SpecialBBMarkCompareMask(code);
    const uint16_t v = static_cast<uint16_t>(*m_nand_api_p->m_gang_port_p);
    return inverted ? static_cast<uint16_t>(~v & 0xF) : v;
  });
  *m_gang_cmp_mask_p = savedMask;
  if (!end.stopped) *m_gang_cmp_reg_p = 0xFFFF;
  return end.result;
}

int StdNand::CheckImageBadBlkmark(uint32_t words, uint8_t** data, BadBlockMgr::DATA_MODE_E mode, uint32_t block,
                                  uint32_t page, const uint16_t* table) {
  if (m_bProgDone || words <= m_MainWords) return 0;
  const uint32_t wordBytes = m_DataWidth / 8;
  const uint32_t spareStart = m_MainWords * wordBytes;
  const uint32_t dataBytes = words * wordBytes;
  const int buffers = mode == BadBlockMgr::DATA_MODE_IMAGE ? 1 : kSockets;
  // A page is marked when the detection would call a device page carrying
  // it bad: with algo_flags bit 7 it compares with 0 and the walk's result
  // is then the good pages, otherwise with all ones and the bad ones.
  const bool zeroIsBad = (m_devparms_p->algo_flags & kAlgoMarkZeroIsBad) != 0;
  const uint16_t compareValue = zeroIsBad ? 0x0000 : 0xFFFF;
  uint32_t spareWords = (dataBytes - spareStart) / wordBytes;
  if (spareWords > m_SpareWords) spareWords = m_SpareWords;

  for (int s = 0; s < buffers; ++s) {
    const uint8_t* buf = data[s];
    if (!buf) continue;
    char text[kTextMax];
    if (table) {
      // A mark word lying past the page data given is not looked at.
      const MarkWalkEnd end = SpecialBBMarkWalk(table, spareWords, 0xFFFF, [&](uint16_t code, int at) {
        if (!SpecialBBMarkIsCompare(code)) return static_cast<uint16_t>(0);
        const uint8_t* w = buf + spareStart + static_cast<uint32_t>(at) * wordBytes;
        // An 8-bit bus has its one byte in every code's place.
        const uint16_t v = wordBytes == 1 ? w[0] : LoadBE16(w);
        const uint16_t compared =
            wordBytes == 1 ? 0x00FF : static_cast<uint16_t>(~SpecialBBMarkCompareMask(code));
        return static_cast<uint16_t>(((v ^ compareValue) & compared) ? 1 : 0);
      });
      // A table that compares nothing leaves no page unmarked.
      const bool marked = !end.compared || (zeroIsBad ? end.result == 0 : end.result != 0);
      if (!marked) continue;
      if (mode == BadBlockMgr::DATA_MODE_IMAGE)
        std::snprintf(text, sizeof text,
                      "Datafile has invalid bad block mark: blk=%d, page=%d BBmark != NULL i =  %d\n",
                      static_cast<int>(block), static_cast<int>(page), end.at);
      else
        std::snprintf(text, sizeof text,
                      "Datafile has invalid bad block mark: blk=%d, page=%d skt=%d BBmark != NULL i =  %d\n",
                      static_cast<int>(block), static_cast<int>(page), s, end.at);
      m_flashapi_p->EvtLogPost(text);
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, text);
      return 1;
    }

    bool marked = false;
    uint32_t adjusted = 0;
    if (m_DataWidth == 8) {
      const uint32_t pos = spareStart + m_BadBlkmarkOffset;
      marked = pos < dataBytes && buf[pos] != 0xFF;
    } else if (m_bUse8BitBadBlockMarking) {
      adjusted = 2 * m_BadBlkmarkOffset + (m_flashapi_p->ByteLaneGet(8) ? 1 : 0);
      const uint32_t pos = spareStart + adjusted;
      marked = pos < dataBytes && buf[pos] != 0xFF;
    } else {
      const uint32_t pos = spareStart + 2 * m_BadBlkmarkOffset;
      const uint16_t good = static_cast<uint16_t>(~m_BBMarkCompMask);
      marked = pos + 2 <= dataBytes && (LoadBE16(buf + pos) & good) != good;
    }
    if (!marked) continue;
    std::snprintf(text, sizeof text, "Datafile has invalid bad block mark: blk=%d, page=%d\n", static_cast<int>(block),
                  static_cast<int>(page));
    m_flashapi_p->EvtLogPost(text);
    std::snprintf(text, sizeof text,
                  "m_DataWidth = %d, m_bUse8BitBadBlockMarking = %d, adjustedBBMarkOffset = %d, m_BadBlkmarkOffset = "
                  "%d\n",
                  m_DataWidth, m_bUse8BitBadBlockMarking ? 1 : 0, static_cast<int>(adjusted),
                  static_cast<int>(m_BadBlkmarkOffset));
    m_flashapi_p->EvtLogPost(text);
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, text);
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Mark pages.

namespace {

// Pages 0, 1, second-last and last, each when its flag is set, in this order.
void BBMarkPagesCompute(uint32_t algoFlags, uint32_t pagesPerBlk) {
  const uint32_t flags[4] = {kAlgoMarkPageFirst, kAlgoMarkPageSecond, kAlgoMarkPageBeforeLast, kAlgoMarkPageLast};
  const int pages[4] = {0, 1, static_cast<int>(pagesPerBlk) - 2, static_cast<int>(pagesPerBlk) - 1};
  int count = 0;
  for (int& p : StdNand::s_BBMarkPages) p = -1;
  for (int k = 0; k < 4; ++k)
    if (algoFlags & flags[k]) StdNand::s_BBMarkPages[count++] = pages[k];
  if (count == 0) {
    // Without flags the index-th page is page index, two of them counted.
    for (int k = 0; k < 4; ++k) StdNand::s_BBMarkPages[k] = k;
    count = 2;
  }
  StdNand::s_BBMarkPageCount = count;
  StdNand::s_bBBMarkPagesKnown = true;
}

}  // namespace

int StdNand::GetBBMarkPages(int) {
  if (!s_bBBMarkPagesKnown) BBMarkPagesCompute(m_devparms_p->algo_flags, m_PagesPerBlk);
  return s_BBMarkPageCount;
}

int StdNand::GetRealBBMarkPage(int, int index) {
  if (!s_bBBMarkPagesKnown) BBMarkPagesCompute(m_devparms_p->algo_flags, m_PagesPerBlk);
  if (index < 0 || index > 3) {
    dbgprintf("GetRealBBMarkPage non right condition met!\n");
    return index;
  }
  return s_BBMarkPages[index];
}

// ---------------------------------------------------------------------------
// The information array.

uint16_t StdNand::ActiveDutsGet() {
  if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
  return theLM_Phapi.ActiveDUTMaskGet() & 0xF;
}

bool StdNand::IsBlockBad(uint32_t socket, uint32_t block) {
  if (block >= m_DevBlocks) {
    ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, "assert failed: nBlockNum<m_DevBlocks");
    return false;
  }
  return ((m_PrimaryBadBlockInfo_p[block] >> socket) & 1) != 0;
}

void StdNand::AddNewBadBlocksToTable(uint8_t* info) {
  const uint16_t active = ActiveDutsGet();
  for (int s = 0; s < kSockets; ++s) {
    if (!(active & (1u << s)) || !m_NewBadList[s]) continue;
    for (int32_t i = 0; i < m_NewBadCount[s]; ++i) {
      const uint32_t block = m_NewBadList[s][i];
      if (block < m_DevBlocks) info[block] = static_cast<uint8_t>(info[block] | (1u << s));
    }
  }
}
