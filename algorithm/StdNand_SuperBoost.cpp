// StdNand: the super-boost program and verify path.
//
// Placeholders: each operation raises "not supported" (33) through the host
// until this area is built.
#include "SW/SRC/include/FlashAlg.h"
#include "algorithm/StdNand.h"

namespace {
constexpr const char* kFile = "StdNand_SuperBoost.cpp";
}  // namespace

int StdNand::PV_SB(ImagePageInfo&, DEV_OP_E) {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
int StdNand::SB_Seek(uint64_t, int&, int&, int&, uint32_t&) {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
int StdNand::CreatePseudoImagePageInfo(ImagePageInfo&, int, int) {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
void StdNand::DestroyPseudoImagePageInfo(ImagePageInfo&) { UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile); }
