// StdNand: the generic OTP area operations.
//
// Placeholders: each OTP page operation raises "not supported" (33) through the host
// until this area is built.
#include "SW/SRC/include/FlashAlg.h"
#include "algorithm/StdNand.h"
#include "platform/ose.h"

namespace {
constexpr const char* kFile = "StdNand_Otp.cpp";
}  // namespace

int StdNand::BlankCheckOTP() {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
int StdNand::ProgramOTP(ImagePageInfo&) {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
int StdNand::VerifyOTP(ImagePageInfo&) {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
int StdNand::ReadOTP(ImagePageInfo&) {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}

// The generic device has no lock.
int StdNand::Protect() {
  dbgprintf("StdNand::Protect()\n");
  SwitchToDie(0, nullptr);
  return 0;
}
