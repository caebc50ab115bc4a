// StdNand: socket control, block addressing and failure reports, shared by
// every page path. Sockets are indexed 0-3 (bit s of a mask); the host
// numbers socket s as 4 - s.
#include <cstdio>

#include "algorithm/LM_Phapi.h"
#include "algorithm/NANDHardwareAPI.h"
#include "algorithm/StdNand.h"
#include "platform/byteorder.h"
#include "platform/cpu.h"

namespace {

constexpr uint32_t kSocketMaskAll = 0xFF;

constexpr uint32_t kOptGangIdleBeforeSwitch = 0x20;
constexpr uint32_t kReadFlagsMaskIntOnWrite = 0x10;
constexpr uint32_t kReadFlagsMaskIntOnAddr = 0x100;
constexpr uint32_t kReadFlagsCePulseAfterCmd = 0x10000;
constexpr uint32_t kAlgoSubtractStartBlk = 0x1000;

constexpr uint8_t kCmdRead = 0x00;
constexpr uint8_t kCmdReadConfirm = 0x30;
constexpr uint8_t kCmdProgram = 0x80;
constexpr uint8_t kCmdProgramConfirm = 0x10;
constexpr uint8_t kCmdReset = 0xFF;
constexpr uint32_t kProgSettleTurns = 10;

constexpr uint32_t kMaxAleStyle = 7;
constexpr size_t kRangeTextMax = 96;
constexpr int kMaxAddrCycles = 5;

uint8_t HostSocket(int s) { return static_cast<uint8_t>(StdNand::kSockets - s); }

uint16_t ActiveMaskGet() {
  if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
  return theLM_Phapi.ActiveDUTMaskGet() & 0xF;
}

int BitCount(uint32_t m) {
  int n = 0;
  for (; m; m &= m - 1) ++n;
  return n;
}

// Address cycles of a style: column cycles, then row bytes 0, 1, (2).
struct AddrCycles {
  int columns;
  int rows;
};

AddrCycles CyclesOf(uint32_t style) {
  switch (style) {
    case 0:
      return {1, 2};
    case 1:
      return {1, 3};
    case 2:
    case 4:
      return {2, 2};
    default:  // 3, 5, 6, 7
      return {2, 3};
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Block translation and dies.

int StdNand::BlockNumTranslate(uint32_t logBlk, uint32_t* phys4, uint32_t* dieBlk4, uint32_t* dieIdx4) {
  if (!InitializedCheck(__LINE__, __FILE__)) return 1;
  const bool inRange = logBlk < m_bb_mgr_p->NumBlocksProgGet() || logBlk < m_bb_mgr_p->NumBlocksReadGet();
  for (int s = 0; s < kSockets; ++s) {
    const uint32_t v = (phys4 && !inRange) ? phys4[s] : logBlk;
    dieBlk4[s] = v;
    if (phys4) phys4[s] = v;
    if (dieIdx4) dieIdx4[s] = 0;
  }
  if (phys4 && inRange) m_bb_mgr_p->BlockNumTranslate(logBlk, phys4);

  const uint32_t dies = DieCountGet();
  const bool subtract = (m_devparms_p->algo_flags & kAlgoSubtractStartBlk) != 0;
  const uint16_t active = ActiveMaskGet();
  for (int s = 0; s < kSockets; ++s) {
    const uint32_t phys = phys4 ? phys4[s] : dieBlk4[s];
    bool hit = false;
    for (uint32_t d = 0; d < dies && !hit; ++d) {
      const uint32_t first = m_pDieInfo[d].first_block;
      const uint32_t last = m_pDieInfo[d].last_block;
      if (first <= phys && phys <= last) {
        hit = true;
        if (dieIdx4) dieIdx4[s] = d;
        dieBlk4[s] = subtract ? phys - first : phys;
      }
    }
    // A block outside every die must never be addressed on a socket that
    // takes part; a socket that does not keeps its value.
    if (!hit && (active & (1u << s))) {
      char text[kRangeTextMax];
      std::snprintf(text, sizeof text, "Logical block %u on SKT %u translated to block %u, which no die holds",
                    static_cast<unsigned>(logBlk), static_cast<unsigned>(HostSocket(s)), static_cast<unsigned>(phys));
      ErrorRaise(ERR_RANGE, __LINE__, __FILE__, text);
      return 1;
    }
  }
  return 1;
}

int StdNand::SwitchToDie(uint32_t die, uint32_t* dieIdx4) {
  const uint32_t dies = DieCountGet();
  if (dies < 2) return 1;
  if (!InitializedCheck(__LINE__, __FILE__)) return 0;
  if (die >= dies) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return 0;
  }
  PinSet(m_pinCE, PIN_HIGH);
  uint32_t wanted = kSocketMaskAll;
  if (dieIdx4) {
    wanted = 0;
    for (int s = 0; s < kSockets; ++s)
      if (dieIdx4[s] == die) wanted |= 1u << s;
  }
  if (!SetDutsState(wanted)) return 0;
  m_pinCE = m_pDieInfo[die].pin_ce;
  PinSet(m_pinCE, PIN_LOW);
  m_devparms_p->id_dev = static_cast<uint16_t>(m_pDieInfo[die].id_dev);
  return 1;
}

// ---------------------------------------------------------------------------
// Socket states.

int StdNand::SetDutsState(uint32_t wanted) {
  if (!InitializedCheck(__LINE__, __FILE__)) return 0;
  if (m_devparms_p->option_flags & kOptGangIdleBeforeSwitch) *m_nand_api_p->m_gang_port_p = 0xFF;
  const uint16_t active = ActiveMaskGet();
  int count = BitCount(active);
  uint32_t switchedOff = 0;
  for (int s = 0; s < kSockets; ++s) {
    const uint32_t bit = 1u << s;
    if (wanted & bit) {
      if (!(active & bit) && (m_DutsOffMask & bit)) {
        m_flashapi_p->SocketStateSet(SKT_ACTIVE, HostSocket(s));
        m_DutsOffMask &= ~bit;
        ++count;
        if (m_bLegacyAdapter) PinSet(m_pinCE, PIN_LOW);
      }
    } else if (active & bit) {
      m_flashapi_p->SocketStateSet(SKT_DISABLED, HostSocket(s));
      m_DutsOffMask |= bit;
      switchedOff |= bit;
      --count;
      // The FPGA's per-socket CE lines follow the new active set.
      if (m_bLegacyAdapter) CePulse();
    }
  }
  if (count > 0) return 1;
  // No socket would remain: put back the ones this call took out, so that a
  // caller that skips the page leaves no socket switched off behind it.
  for (int s = 0; s < kSockets; ++s) {
    const uint32_t bit = 1u << s;
    if (!(switchedOff & bit)) continue;
    m_flashapi_p->SocketStateSet(SKT_ACTIVE, HostSocket(s));
    m_DutsOffMask &= ~bit;
    if (m_bLegacyAdapter) PinSet(m_pinCE, PIN_LOW);
  }
  return 0;
}

void StdNand::DisableAllDutsExcept(int keep, bool off[kSockets]) {
  for (int s = 0; s < kSockets; ++s) {
    off[s] = false;
    if (s != keep && m_flashapi_p->SocketStateGet(HostSocket(s)) == SKT_ACTIVE) {
      m_flashapi_p->SocketStateSet(SKT_DISABLED, HostSocket(s));
      off[s] = true;
    }
  }
}

void StdNand::EnableDutsExcept(int keep, bool off[kSockets]) {
  for (int s = 0; s < kSockets; ++s)
    if (s != keep && off[s]) m_flashapi_p->SocketStateSet(SKT_ACTIVE, HostSocket(s));
}

uint8_t StdNand::CheckDutlife(BadBlockMgr::DATA_MODE_E mode, const uint8_t** data4) {
  if (mode == BadBlockMgr::DATA_MODE_IMAGE) return data4[0] ? 0xFF : 0;
  int given = 0;
  for (int s = 0; s < kSockets; ++s)
    if (data4[s]) ++given;
  if (given == kSockets) return 0xFF;
  if (given == 0) return 0;
  const uint16_t active = ActiveMaskGet();
  uint16_t m = active;
  for (int s = 0; s < kSockets; ++s)
    if (!data4[s]) m &= static_cast<uint16_t>(~(1u << s));
  return m == active ? 0xFF : static_cast<uint8_t>(m);
}

void StdNand::GetDutsValue(uint16_t out[kSockets]) {
  for (int s = 0; s < kSockets; ++s) out[s] = m_socket_data_reg_p[s] ? static_cast<uint16_t>(*m_socket_data_reg_p[s]) : 0;
}

// ---------------------------------------------------------------------------
// Bus sequences.

int StdNand::BlkAddSet(uint8_t cmd, bool confirm, uint32_t logBlk, uint32_t* dieBlk4, uint32_t page,
                       uint32_t polls, bool skipColumn) {
  if (!InitializedCheck(__LINE__, __FILE__)) return 1;
  // A style outside the table would send no address at all and still
  // answer done.
  if (m_AleStyle > kMaxAleStyle) {
    ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__, "m_AleStyle invalid");
    return 1;
  }
  const uint32_t address = DeviceAddrCompute(logBlk, page);
  if (BusyWait(static_cast<int>(polls), READ, static_cast<int>(address), true)) return 1;

  if ((m_bResetBeforeProg && cmd == kCmdProgram) ||
      (m_bResetBeforeRead && (cmd == kCmdRead || cmd == kCmdReadConfirm))) {
    CePulse();
    m_nand_api_p->CmdWrite(kCmdReset);
    if (BusyWait(static_cast<int>(m_BusyTimeout), READ, 0, true)) return 1;
  }

  // Per socket: the column bytes (always 0), then the row bytes.
  const AddrCycles style = CyclesOf(m_AleStyle);
  const int cycles = style.columns + style.rows;
  uint16_t table[kMaxAddrCycles][kSockets] = {};
  for (int s = 0; s < kSockets; ++s) {
    const uint32_t row = dieBlk4[s] * m_PagesPerBlk + (page & 0xFFFF);
    for (int k = 0; k < style.rows; ++k) table[style.columns + k][s] = (row >> (8 * k)) & 0xFF;
  }

  const uint32_t readFlags = m_devparms_p->read_flags;
  m_nand_api_p->CmdWrite(cmd);
  if (readFlags & kReadFlagsCePulseAfterCmd) CePulse();
  for (int c = skipColumn ? style.columns : 0; c < cycles; ++c) {
    if (readFlags & kReadFlagsMaskIntOnAddr) {
      const uint32_t saved = cpu::ExtIntMaskSave();
      m_nand_api_p->AddrWriteSet(table[c]);
      cpu::ExtIntMaskRestore(saved);
    } else {
      m_nand_api_p->AddrWriteSet(table[c]);
    }
  }

  if (confirm) {
    if (BusyWait(static_cast<int>(polls), READ, static_cast<int>(address), true)) return 1;
    // After a read command the status polls left the device in status
    // mode; the command again returns it to data output.
    m_nand_api_p->CmdWrite(cmd);
  }
  return 0;
}

int StdNand::BlkAddSet(uint8_t cmd, bool confirm, uint32_t logBlk, uint32_t page, uint32_t polls, bool skipColumn) {
  uint32_t phys[kSockets] = {logBlk, logBlk, logBlk, logBlk};
  uint32_t dieBlk[kSockets] = {};
  BlockNumTranslate(logBlk, phys, dieBlk, nullptr);
  return BlkAddSet(cmd, confirm, logBlk, dieBlk, page, polls, skipColumn);
}

void StdNand::GenerateDevAddr(uint32_t* dieBlk4, uint32_t page, uint32_t out[5]) {
  if (m_AleStyle > kMaxAleStyle) {
    ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__, "m_AleStyle invalid");
    return;
  }
  // Word k is address cycle k; socket s's byte sits in bits 8s to 8s+7.
  const int firstRow = m_AleStyle <= 1 ? 1 : 2;
  for (int k = 0; k < kMaxAddrCycles; ++k) out[k] = 0;
  for (int s = 0; s < kSockets; ++s) {
    const uint32_t row = dieBlk4[s] * m_PagesPerBlk + (page & 0xFFFF);
    for (int k = 0; k < 3; ++k) out[firstRow + k] |= ((row >> (8 * k)) & 0xFF) << (8 * s);
  }
}

void StdNand::PageProgramGang(uint8_t* data, uint32_t count) {
  if (!InitializedCheck(__LINE__, __FILE__)) return;
  if (m_DataWidth == 8) {
    if (m_devparms_p->read_flags & kReadFlagsMaskIntOnWrite) {
      const uint32_t saved = cpu::ExtIntMaskSave();
      m_nand_api_p->DataWriteBuff8(data, count);
      cpu::ExtIntMaskRestore(saved);
    } else {
      m_nand_api_p->DataWriteBuff8(data, count);
    }
  } else {
    m_nand_api_p->DataWriteBuff16(reinterpret_cast<const uint16_t*>(data), count);
  }
}

void StdNand::PageProgramSet(uint8_t** data4, uint32_t count) {
  if (!InitializedCheck(__LINE__, __FILE__)) return;
  NANDHardwareAPI& api = *m_nand_api_p;
  const bool bus8 = m_DataWidth == 8;
  for (uint32_t i = 0; i < count; ++i) {
    for (int s = 0; s < kSockets; ++s) {
      if (!data4[s]) continue;  // switched off for this page
      *api.m_addr_reg_p[s] = bus8 ? data4[s][i] : LoadBE16(data4[s] + 2 * i);
    }
    const uint16_t savedMask = *api.m_addr_mask_reg_p;
    *api.m_addr_mask_reg_p = 0xFFFF;
    *api.m_gang_port_p = 0;
    *api.m_addr_mask_reg_p = savedMask;
    for (int s = 0; s < kSockets; ++s) *api.m_addr_reg_p[s] = 0;
  }
}

int StdNand::PageProgramDut(int socket, uint32_t logBlk, uint32_t* dieBlk4, uint32_t page, uint8_t* data,
                            uint32_t count) {
  if (!InitializedCheck(__LINE__, __FILE__)) return 2;
  bool off[kSockets];
  PinSet(m_pinCE, PIN_HIGH);
  DisableAllDutsExcept(socket, off);
  CePulse();

  const uint32_t progPolls = m_devparms_p->prog_timeout;
  int result = 0;
  if (BlkAddSet(kCmdProgram, false, logBlk, dieBlk4, page, progPolls, false)) {
    result = 2;
  } else if (m_flashapi_p->SysEvtChk()) {
    result = 1;
  } else {
    PageProgramGang(data, count);
    m_nand_api_p->CmdWrite(kCmdProgramConfirm);
    cpu::SpinLoop(kProgSettleTurns);
    // The callers read the page back or check the status themselves.
    BusyWait(static_cast<int>(progPolls), PROGRAM, static_cast<int>(DeviceAddrCompute(logBlk, page)), false);
  }

  EnableDutsExcept(socket, off);
  CePulse();
  return result;
}

// ---------------------------------------------------------------------------
// Failures.

uint8_t StdNand::MisCompare(DEV_OP_E op, uint8_t dutMask, uint32_t address, uint16_t data) {
  if (dutMask == 0) return m_DutsOffMask ? 1 : 0;
  // The host's answer holds even while this algorithm has sockets switched
  // off: a stop must end the operation.
  return m_flashapi_p->FailureReport(op, dutMask, address, data);
}
