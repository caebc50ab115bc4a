// StdNand: blank check on the standard path.
//
// Every page of every selected block of the scheme's program range must read
// as all ones on every active socket. A scheme that disturbs the blank check
// is asked, per block, which sockets it has data for; the others are left
// out of that block.
#include <cstring>

#include "algorithm/NANDHardwareAPI.h"
#include "algorithm/StdNand.h"
#include "platform/cpu.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kAlgoForceStd = 0x4;      // algo_flags bit 2
constexpr uint32_t kReadTwoCommand = 0x11;  // read_flags: read with a confirm cycle
constexpr uint8_t kCmdRead = 0x00;
constexpr uint8_t kCmdReadConfirm = 0x30;
constexpr uint32_t kReadSettleTurns = 10;
constexpr uint16_t kErased = 0xFFFF;
constexpr uint8_t kAllSockets = 0xF;
constexpr uint32_t kDisturbPages = 2;  // pages of the scheme's private window

constexpr int kResultBlank = 0;
constexpr int kResultAborted = 1;
constexpr int kResultNotBlank = 3;
constexpr int kResultResetFailed = 12;

constexpr const char* kNoMemoryText = "No Enough Memory!";

}  // namespace

int StdNand::BlankCheck() {
  if (!InitializedCheck(__LINE__, __FILE__)) return kResultNotBlank;
  SwitchToDie(0, nullptr);
  int r;
  if ((m_devparms_p->algo_flags & kAlgoForceStd) || !m_nand_api_p->SpeedUpInstalled())
    r = BlankCheck_Std();
  else
    r = BlankCheck_SM();
  if (r == kResultBlank && m_pOtpInfo) {
    r = BlankCheckOTP();
    if (r == kResultBlank && ResetDevice() != 0) r = kResultNotBlank;
  }
  return r;
}

int StdNand::BlankCheck_Std() {
  dbgprintf("StdNand::BlankCheck_Std()\n");

  // The scheme's private window holds the two pages it really has, erased:
  // the scheme may look at any byte the descriptor claims.
  uint8_t* disturbBuf = nullptr;
  ImagePageInfo window{};
  if (!BlankCheckWindowOpen(window, &disturbBuf)) return kResultNotBlank;

  const uint32_t n = m_bb_mgr_p->NumBlocksProgGet();
  const uint32_t words = m_MainWords + m_SpareWords;
  SwitchToDie(0, nullptr);
  PinSet(m_pinCE, PIN_LOW);

  int r = kResultBlank;
  for (uint32_t b = 0; b < n && r == kResultBlank; ++b) {
    if (!m_flashapi_p->RangeUnitSelected(RANGE_PROGRAM, b + m_StartBlk)) continue;
    if (m_flashapi_p->SysEvtChk()) {
      r = kResultAborted;
      break;
    }

    bool partial = false;
    if (disturbBuf && !BlankCheckSocketsSelect(window, b, &partial)) continue;

    uint32_t phys4[kSockets] = {b, b, b, b};
    uint32_t dieBlk4[kSockets];
    uint32_t dieIdx4[kSockets];
    BlockNumTranslate(b, phys4, dieBlk4, dieIdx4);
    for (uint32_t d = 0; d < DieCountGet() && r == kResultBlank; ++d) {
      if (!CheckDieExist(d, dieIdx4) || !SwitchToDie(d, dieIdx4)) continue;
      for (uint32_t p = 0; p < m_PagesPerBlk && r == kResultBlank; ++p) r = BlankCheckPage(b, dieBlk4, p, words);
    }

    if (partial) SetDutsState(0xFF);
  }

  if (ResetDevice() != 0) r = kResultResetFailed;
  if (disturbBuf) m_flashapi_p->MemFree(disturbBuf);
  return r;
}

bool StdNand::BlankCheckWindowOpen(ImagePageInfo& window, uint8_t** buf) {
  *buf = nullptr;
  if (!m_bb_mgr_p->BBMDisturbBlankCheck()) return true;
  const uint32_t bytes = kDisturbPages * m_PageBytes;
  uint8_t* p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(bytes));
  if (!p) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
    return false;
  }
  std::memset(p, 0xFF, bytes);
  window = ImagePageInfo{};
  window.beg_data_p = p;
  window.end_data_p = p + bytes - 1;
  window.num_sectors = 1;
  window.paging_mode = 0;
  window.stream_offset = STREAM_OFFSET_FROM_WINDOW;
  *buf = p;
  return true;
}

bool StdNand::BlankCheckSocketsSelect(ImagePageInfo& window, uint32_t block, bool* partial) {
  *partial = false;
  const uint64_t offset = uint64_t{block} * m_PagesPerBlk * m_PageBytes;
  window.beg_offset = static_cast<uint32_t>(offset);
  window.beg_offset_hi = static_cast<uint32_t>(offset >> 32);
  window.beg_sector = block;
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_IMAGE;
  uint8_t* data4[kSockets] = {};
  m_bb_mgr_p->PageDataGet(block, 0, mode, data4, window);
  const uint8_t m = CheckDutlife(mode, const_cast<const uint8_t**>(data4)) & kAllSockets;
  if (m == 0) return false;
  if (m == kAllSockets) return true;
  *partial = true;
  if (SetDutsState(m)) return true;
  SetDutsState(0xFF);
  *partial = false;
  return false;
}

int StdNand::BlankCheckPage(uint32_t block, uint32_t* dieBlk4, uint32_t page, uint32_t words) {
  const uint32_t address = DeviceAddrCompute(block, page);
  if (m_devparms_p->read_flags & kReadTwoCommand) {
    if (BlkAddSet(kCmdRead, false, block, dieBlk4, page, m_read_timeout, false) != 0) return kResultNotBlank;
    m_nand_api_p->CmdWrite(kCmdReadConfirm);
    if (BusyWait(static_cast<int>(m_read_timeout), READ, static_cast<int>(address), true) != 0)
      return kResultNotBlank;
    m_nand_api_p->CmdWrite(kCmdRead);
    cpu::SpinLoop(kReadSettleTurns);
  } else if (BlkAddSet(kCmdRead, true, block, dieBlk4, page, m_read_timeout, false) != 0) {
    return kResultNotBlank;
  }

  *m_gang_cmp_mask_p = m_BBMarkCompMask;
  *m_gang_cmp_reg_p = kErased;

  // Each failing socket is reported once for the page: its later words tell
  // the host nothing new.
  uint8_t reported = 0;
  for (uint32_t i = 0; i < words; ++i) {
    const uint16_t w = *m_nand_api_p->m_gang_port_p;
    const uint8_t fresh = static_cast<uint8_t>(w & 0xFF & ~reported);
    if (fresh == 0) continue;
    reported |= fresh;
    if (MisCompare(BLANK_CHECK, fresh, address, kErased) == 0) return kResultNotBlank;
  }
  return kResultBlank;
}
