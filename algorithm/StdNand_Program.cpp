// StdNand: the program operation and the standard page-program path.
//
// Placeholders: each operation raises "not supported" (33) through the host
// until this area is built.
#include "SW/SRC/include/FlashAlg.h"
#include "algorithm/StdNand.h"

namespace {
constexpr const char* kFile = "StdNand_Program.cpp";
}  // namespace

int StdNand::Program(ImagePageInfo& info) { return FlashAlg64::Program(info); }
int StdNand::Program_Std(ImagePageInfo&) {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
int StdNand::ProgramBlock_Std(ImagePageInfo&, uint32_t, uint32_t*) {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
int StdNand::GetProgResult(uint32_t, uint32_t*, uint32_t) {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
int StdNand::ProgStatusCheck() {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
int StdNand::CheckBlockFreePages(ImagePageInfo&, uint32_t) {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
bool StdNand::SkipPageAsFree(uint32_t, uint32_t) { return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile) != 0; }
int StdNand::CheckPageFree(uint8_t*, uint32_t, uint32_t, uint16_t) {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
int StdNand::PreProgVeriBlocks() {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
void StdNand::PreProgVeriBlocksFlagRestore() { UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile); }
