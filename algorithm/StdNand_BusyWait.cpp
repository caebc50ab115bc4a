// StdNand::BusyWait: the bounded wait on the devices' ready bit that every
// command sequence uses.
#include "algorithm/NANDHardwareAPI.h"
#include "algorithm/StdNand.h"
#include "platform/cpu.h"

namespace {
constexpr uint8_t kCmdReadStatus = 0x70;
constexpr uint32_t kAlgoRepeatStatusCmd = 0x2;
constexpr uint32_t kPollTurns = 10;
}  // namespace

int StdNand::BusyWait(int polls, DEV_OP_E op, int address, bool report) {
  if (!InitializedCheck(__LINE__, __FILE__)) return 1;
  // Only the ready bit is compared: a read answers the sockets not ready.
  *m_gang_cmp_reg_p = m_ReadyBit;
  *m_gang_cmp_mask_p = static_cast<uint16_t>(~m_ReadyBit);
  m_nand_api_p->CmdWrite(kCmdReadStatus);
  if (polls <= 0) return 0;

  const bool repeatCmd = (m_devparms_p->algo_flags & kAlgoRepeatStatusCmd) != 0;
  uint16_t notReady = 0;
  for (int i = 0; i < polls; ++i) {
    notReady = *m_nand_api_p->m_gang_port_p;
    if (notReady == 0) return 0;
    if (repeatCmd) m_nand_api_p->CmdWrite(kCmdReadStatus);
    cpu::SpinLoop(kPollTurns);
  }
  if (!report) return 0;
  return MisCompare(op, static_cast<uint8_t>(notReady & 0xFF), static_cast<uint32_t>(address), 0) == 0 ? 1 : 0;
}
