// StdNand: erase and bad-block mark writing.
//
// Placeholders: each operation raises "not supported" (33) through the host
// until this area is built.
#include "SW/SRC/include/FlashAlg.h"
#include "algorithm/StdNand.h"

namespace {
constexpr const char* kFile = "StdNand_Erase.cpp";
}  // namespace

int StdNand::Erase() { return FlashAlg::Erase(); }
int StdNand::EraseFullDevice() {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
int StdNand::EraseUsingBBM() {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
int StdNand::EraseBlock(uint32_t, uint32_t*, uint32_t*) {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
void StdNand::WriteNewBadBlocks() { UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile); }
void StdNand::FillBadBlock() { UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile); }
void StdNand::MarkBadBlock() { UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile); }
int StdNand::SetBadBlockMarks() {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
