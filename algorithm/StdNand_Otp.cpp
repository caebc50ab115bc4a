// StdNand: the OTP area, generic versions driven by the OTP description,
// and the sector geometry and cycles the device family's versions share.
//
// The host sees the OTP pages as sectors after the blocks; each record of
// the OTP sector table names the block, page and column of one sector.
#include <cstring>

#include "algorithm/NANDHardwareAPI.h"
#include "algorithm/StdNand.h"
#include "platform/cpu.h"
#include "platform/ose.h"

namespace {

constexpr uint8_t kCmdRead = 0x00;
constexpr uint8_t kCmdProgram = 0x80;
constexpr uint32_t kReadFlagsMaskIntOnAddr = 0x100;
constexpr uint32_t kReadFlagsCePulseAfterCmd = 0x10000;
constexpr uint32_t kMaxAleStyle = 7;
constexpr int kMaxAddrBytes = 6;
constexpr uint32_t kFirstReadDelayUs = 50000;
constexpr uint32_t kSectorDelayMs = 5;
constexpr uint16_t kErased = 0xFFFF;
constexpr uint32_t kPreCmdMax = sizeof(NAND_OTP_Info::pre_cmd);

constexpr int kResultNotBlank = 3;
constexpr int kResultProgramFailed = 6;
constexpr int kResultVerifyFailed = 11;
constexpr int kResultReadFailed = 12;

// Address cycles of a style and where its row bytes start.
struct OtpAddrStyle {
  int cycles;
  int firstRow;
};

OtpAddrStyle OtpAddrStyleOf(uint32_t style) {
  switch (style) {
    case 0: return {3, 1};
    case 1: return {4, 1};
    case 2:
    case 4: return {4, 2};
    default: return {5, 2};  // 3, 5, 6, 7
  }
}

int OtpFailureCode(AlgorithmTypes::DEV_OP_E op) {
  switch (op) {
    case AlgorithmTypes::PROGRAM: return kResultProgramFailed;
    case AlgorithmTypes::VERIFY: return kResultVerifyFailed;
    case AlgorithmTypes::BLANK_CHECK: return kResultNotBlank;
    default: return kResultReadFailed;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Sector table and geometry.

const NAND_OTP_SECTOR* StdNand::OtpSectorGet(uint32_t i) const {
  if (!m_pOtpInfo || !m_pOtpInfo->otp_sectors || i >= m_pOtpInfo->num_otp) return nullptr;
  const NAND_OTP_SECTOR* rec = &m_pOtpInfo->otp_sectors[i];
  // A count beyond the table must not walk past its end record.
  if (rec->sector == 0 && rec->block == 0 && rec->page == 0 && rec->column == 0) return nullptr;
  return rec;
}

bool StdNand::OtpSectorInWindow(const ImagePageInfo& info, uint32_t sector) {
  return sector >= info.beg_sector && sector - info.beg_sector < info.num_sectors;
}

bool StdNand::SectorStartGet(uint32_t sector, uint64_t* start, uint32_t* size) const {
  uint32_t index = 0;
  for (const DEVSECTORGROUPS* g = m_sector_groups_p; g; ++g) {
    const uint32_t count = g->sect_count;
    if (count == 0) break;
    if (sector - index < count) {
      *start = static_cast<uint64_t>(g->start_addr) + static_cast<uint64_t>(sector - index) * g->sect_size;
      *size = g->sect_size;
      return true;
    }
    index += count;
  }
  return false;
}

bool StdNand::OtpSectorPlace(const ImagePageInfo& info, uint32_t sector, uint8_t** data, uint32_t* words) {
  uint64_t start = 0;
  uint64_t windowStart = 0;
  uint32_t size = 0;
  uint32_t windowSize = 0;
  const uint32_t bytesPerWord = m_DataWidth / 8;
  bool placed = SectorStartGet(sector, &start, &size) &&
                SectorStartGet(info.beg_sector, &windowStart, &windowSize) &&
                start >= windowStart && info.beg_data_p && info.end_data_p >= info.beg_data_p;
  if (placed) {
    const uint64_t offset = (start - windowStart) * bytesPerWord;
    const uint64_t bytes = static_cast<uint64_t>(size) * bytesPerWord;
    const uint64_t windowBytes = static_cast<uint64_t>(info.end_data_p - info.beg_data_p) + 1;
    // The host's window must hold the whole sector: reading or writing past
    // it would touch memory the host did not lend.
    placed = offset <= windowBytes && bytes <= windowBytes - offset;
    if (placed) {
      *data = info.beg_data_p + offset;
      *words = size;
      return true;
    }
  }
  ErrorRaise(ERR_RANGE, __LINE__, __FILE__, "OTP sector outside the image window");
  return false;
}

bool StdNand::OtpWindowCheck(const ImagePageInfo& info) {
  for (uint32_t i = 0;; ++i) {
    const NAND_OTP_SECTOR* rec = OtpSectorGet(i);
    if (!rec) return true;
    if (!OtpSectorInWindow(info, rec->sector)) continue;
    uint8_t* data = nullptr;
    uint32_t words = 0;
    if (!OtpSectorPlace(info, rec->sector, &data, &words)) return false;
  }
}

// ---------------------------------------------------------------------------
// Cycles.

void StdNand::CmdAddrCycles(uint8_t cmd, const uint32_t dieBlk4[kSockets], uint32_t page, uint32_t column,
                            bool skipColumn, bool maskInts) {
  // Per socket: column low, (column high,) then the row bytes.
  const bool shortColumn = m_AleStyle <= 1;
  uint16_t bytes[kMaxAddrBytes][kSockets] = {};
  for (int s = 0; s < kSockets; ++s) {
    const uint32_t row = dieBlk4[s] * m_PagesPerBlk + page;
    int k = 0;
    bytes[k++][s] = column & 0xFF;
    if (!shortColumn) bytes[k++][s] = (column >> 8) & 0xFF;
    for (int r = 0; k < kMaxAddrBytes; ++r) bytes[k++][s] = (row >> (8 * r)) & 0xFF;
  }

  m_nand_api_p->CmdWrite(cmd);
  if (m_devparms_p->read_flags & kReadFlagsCePulseAfterCmd) CePulse();
  if (m_AleStyle > kMaxAleStyle) return;
  const OtpAddrStyle style = OtpAddrStyleOf(m_AleStyle);
  for (int c = skipColumn ? style.firstRow : 0; c < style.cycles; ++c) {
    if (maskInts) {
      const uint32_t saved = cpu::ExtIntMaskSave();
      m_nand_api_p->AddrWriteSet(bytes[c]);
      cpu::ExtIntMaskRestore(saved);
    } else {
      m_nand_api_p->AddrWriteSet(bytes[c]);
    }
  }
}

void StdNand::OtpWordsRead(uint8_t* data, uint32_t words) {
  Reg16Ptr port = m_nand_api_p->m_single_port_p;
  const bool wide = m_DataWidth == 16;
  for (uint32_t k = 0; k < words; ++k) {
    const uint16_t v = *port;
    if (wide)
      std::memcpy(data + 2 * k, &v, sizeof v);
    else
      data[k] = static_cast<uint8_t>(v);
  }
}

bool StdNand::OtpWordsCompare(DEV_OP_E op, const NAND_OTP_SECTOR& rec, const uint8_t* data, uint32_t words) {
  const bool wide = m_DataWidth == 16;
  const uint32_t base = DeviceAddrCompute(rec.block, rec.page) + rec.column;
  *m_gang_cmp_mask_p = m_DataCompMask;
  for (uint32_t k = 0; k < words; ++k) {
    uint16_t expected = kErased;
    if (data && wide)
      std::memcpy(&expected, data + 2 * k, sizeof expected);
    else if (data)
      expected = data[k];
    *m_gang_cmp_reg_p = expected;
    const uint8_t m = static_cast<uint8_t>(*m_nand_api_p->m_gang_port_p & 0xFF);
    if (m && MisCompare(op, m, base + k, expected) == 0) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Generic versions: the description's command bytes and fixed delays.

int StdNand::OtpSectorGeneric(DEV_OP_E op, const NAND_OTP_SECTOR& rec, uint8_t* data, uint32_t words,
                              bool* delayed) {
  const bool program = op == PROGRAM;
  uint32_t phys4[kSockets], dieBlk4[kSockets], dieIdx4[kSockets];
  for (int s = 0; s < kSockets; ++s) phys4[s] = rec.block;
  BlockNumTranslate(rec.block, phys4, dieBlk4, dieIdx4);

  const uint32_t flags = m_pOtpInfo->otp_flags;
  const uint32_t preLen = m_pOtpInfo->pre_len < kPreCmdMax ? m_pOtpInfo->pre_len : kPreCmdMax;
  const bool maskInts = (m_devparms_p->read_flags & kReadFlagsMaskIntOnAddr) != 0;
  const uint32_t dies = DieCountGet();
  for (uint32_t d = 0; d < dies; ++d) {
    if (!CheckDieExist(d, dieIdx4) || !SwitchToDie(d, dieIdx4)) continue;
    PinSet(m_pinCE, PIN_LOW);
    if (ResetDie()) return program ? kResultProgramFailed : kResultReadFailed;
    if (!program && !*delayed) {
      m_flashapi_p->DelayUs(kFirstReadDelayUs);
      *delayed = true;
    }
    PinSet(m_pinCE, PIN_LOW);
    for (uint32_t j = 0; j < preLen; ++j) m_nand_api_p->CmdWrite(m_pOtpInfo->pre_cmd[j]);
    CmdAddrCycles(program ? kCmdProgram : kCmdRead, dieBlk4, rec.page, rec.column, false, maskInts);
    if (program) {
      PageProgramGang(data, words);
      if (flags & OTP_FLAG_PROG_CONFIRM) m_nand_api_p->CmdWrite(m_pOtpInfo->prog_confirm);
    } else if (flags & OTP_FLAG_READ_CONFIRM) {
      m_nand_api_p->CmdWrite(m_pOtpInfo->read_confirm);
    }
    PinSet(m_pinCE, PIN_LOW);
    m_flashapi_p->DelayMs(kSectorDelayMs);
    if (op == READ)
      OtpWordsRead(data, words);
    else if (!program && !OtpWordsCompare(op, rec, data, words))
      return OtpFailureCode(op);
  }
  return 0;
}

int StdNand::OtpWindowSectorNext(const ImagePageInfo& info, bool all, uint32_t* i, const NAND_OTP_SECTOR** rec,
                                 uint8_t** data, uint32_t* words) {
  for (;; ++*i) {
    *rec = OtpSectorGet(*i);
    if (!*rec) return 0;
    if (!OtpSectorInWindow(info, (*rec)->sector)) continue;
    if (!all && !m_flashapi_p->RangeUnitSelected(RANGE_PROGRAM, (*rec)->sector)) continue;
    *data = nullptr;
    *words = 0;
    return OtpSectorPlace(info, (*rec)->sector, data, words) ? 1 : -1;
  }
}

int StdNand::OtpWindowGeneric(DEV_OP_E op, ImagePageInfo& info, int failCode, const char* trace) {
  if (!InitializedCheck(__LINE__, __FILE__) || !OtpWindowCheck(info)) return failCode;
  bool delayed = false;
  for (uint32_t i = 0;; ++i) {
    const NAND_OTP_SECTOR* rec = nullptr;
    uint8_t* data = nullptr;
    uint32_t words = 0;
    const int found = OtpWindowSectorNext(info, false, &i, &rec, &data, &words);
    if (found <= 0) return found < 0 ? failCode : 0;
    if (trace) dbgprintf("StdNand::%s() sector #%d\n", trace, i);
    const int r = OtpSectorGeneric(op, *rec, data, words, &delayed);
    if (r) return r;
  }
}

int StdNand::ReadOTP(ImagePageInfo& info) { return OtpWindowGeneric(READ, info, kResultReadFailed, "ReadOTP"); }

int StdNand::VerifyOTP(ImagePageInfo& info) { return OtpWindowGeneric(VERIFY, info, kResultVerifyFailed, nullptr); }

int StdNand::ProgramOTP(ImagePageInfo& info) {
  return OtpWindowGeneric(PROGRAM, info, kResultProgramFailed, "ProgramOTP");
}

int StdNand::BlankCheckOTP() {
  if (!InitializedCheck(__LINE__, __FILE__)) return kResultNotBlank;
  dbgprintf("StdNand::BlankCheckOTP()\n");
  bool delayed = false;
  for (uint32_t i = 0;; ++i) {
    const NAND_OTP_SECTOR* rec = OtpSectorGet(i);
    if (!rec) break;
    if (!m_bForceOTPBlankCheck && !m_flashapi_p->RangeUnitSelected(RANGE_PROGRAM, rec->sector)) continue;
    uint64_t start = 0;
    uint32_t words = 0;
    if (!SectorStartGet(rec->sector, &start, &words)) {
      ErrorRaise(ERR_RANGE, __LINE__, __FILE__, "OTP sector outside the sector groups");
      return kResultNotBlank;
    }
    const int r = OtpSectorGeneric(BLANK_CHECK, *rec, nullptr, words, &delayed);
    if (r) return r;
  }
  dbgprintf("StdNand::BlankCheck()  BlankCheck OTP pages finished\n");
  return 0;
}

// The generic device has no lock.
int StdNand::Protect() {
  dbgprintf("StdNand::Protect()\n");
  SwitchToDie(0, nullptr);
  return 0;
}
