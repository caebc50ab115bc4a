// StdNand: verify and read, standard path, and the bit-error budgets.
//
// Placeholders: each operation raises "not supported" (33) through the host
// until this area is built.
#include "SW/SRC/include/FlashAlg.h"
#include "algorithm/StdNand.h"

namespace {
constexpr const char* kFile = "StdNand_Verify.cpp";
}  // namespace

int StdNand::Verify(ImagePageInfo& info) { return FlashAlg64::Verify(info); }
int StdNand::Read(ImagePageInfo& info) { return FlashAlg64::Read(info); }
int StdNand::Verify_Std(ImagePageInfo&) {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
int StdNand::VerifyBlock_Std(ImagePageInfo&, uint32_t, uint32_t*) {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
int StdNand::PageVerifyGang(uint32_t, uint32_t, uint8_t*, uint32_t) {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
int StdNand::PageVerifySet(uint32_t, uint32_t, uint8_t**, uint32_t) {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
uint16_t StdNand::ProcessVerifyBitFail(uint32_t, uint32_t, uint16_t, int*) {
  return static_cast<uint16_t>(UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile));
}
