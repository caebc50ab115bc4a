// StdNand_MT29FOTP: the OTP area through the family's commands and the lock.
//
// Placeholders: each operation raises "not supported" (33) through the host
// until this area is built.
#include "SW/SRC/include/FlashAlg.h"
#include "algorithm/StdNand_MT29FOTP.h"

namespace {
constexpr const char* kFile = "StdNand_MT29FOTP_Otp.cpp";
}  // namespace

int StdNand_MT29FOTP::Protect() { return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile); }
int StdNand_MT29FOTP::ProgStatusCheck() { return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile); }
int StdNand_MT29FOTP::BlankCheckOTP() { return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile); }
int StdNand_MT29FOTP::ProgramOTP(ImagePageInfo&) { return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile); }
int StdNand_MT29FOTP::VerifyOTP(ImagePageInfo&) { return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile); }
int StdNand_MT29FOTP::ReadOTP(ImagePageInfo& info) { return ReadOTP(info, false); }
int StdNand_MT29FOTP::ReadOTP(ImagePageInfo&, bool) { return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile); }
void StdNand_MT29FOTP::EnterOTPMode() { UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile); }
void StdNand_MT29FOTP::ExitOTPMode() { UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile); }
void StdNand_MT29FOTP::CmdAddrLatch(uint8_t, const uint32_t[kSockets], uint16_t, uint16_t, bool) {
  UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
uint8_t StdNand_MT29FOTP::StatusCheck(bool) {
  return static_cast<uint8_t>(UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile));
}
