// StdNand: the page-sequencer program, verify and blank-check paths.
//
// Placeholders: each operation raises "not supported" (33) through the host
// until this area is built.
#include "SW/SRC/include/FlashAlg.h"
#include "algorithm/StdNand.h"

namespace {
constexpr const char* kFile = "StdNand_Sequencer.cpp";
}  // namespace

int StdNand::Program_SM(ImagePageInfo&) {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
int StdNand::ProgramBlock_SM(ImagePageInfo&, uint32_t, uint32_t*) {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
int StdNand::Verify_SM(ImagePageInfo&) {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
int StdNand::VerifyBlock_SM(ImagePageInfo&, uint32_t, uint32_t*) {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
int StdNand::BlankCheck_SM() {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
