// StdNand: blank check, standard path.
//
// Placeholders: each operation raises "not supported" (33) through the host
// until this area is built.
#include "SW/SRC/include/FlashAlg.h"
#include "algorithm/StdNand.h"

namespace {
constexpr const char* kFile = "StdNand_BlankCheck.cpp";
}  // namespace

int StdNand::BlankCheck() { return FlashAlg::BlankCheck(); }
int StdNand::BlankCheck_Std() {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
