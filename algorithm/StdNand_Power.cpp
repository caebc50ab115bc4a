// StdNand: power-up, reset, ID check and power-down.
//
// Placeholders: each operation raises "not supported" (33) through the host
// until this area is built.
#include "SW/SRC/include/FlashAlg.h"
#include "algorithm/StdNand.h"

namespace {
constexpr const char* kFile = "StdNand_Power.cpp";
}  // namespace

int StdNand::PowerUp() { return FlashAlg::PowerUp(); }
int StdNand::PowerDown() { return FlashAlg::PowerDown(); }
int StdNand::IDCheck() { return FlashAlg::IDCheck(); }
int StdNand::IDCheckNoDieSwitch(char*) {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
void StdNand::SetUpPrePowerUp() { UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile); }
void StdNand::SetUpPostPowerUp() { UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile); }
int StdNand::ResetDevice() {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
int StdNand::ResetDie() {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
int StdNand::IDCheckLoop(int) {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
