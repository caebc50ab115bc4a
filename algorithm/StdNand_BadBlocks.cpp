// StdNand: bad-block detection and bad-block marks.
//
// Placeholders: each operation raises "not supported" (33) through the host
// until this area is built.
#include "SW/SRC/include/FlashAlg.h"
#include "algorithm/StdNand.h"

namespace {
constexpr const char* kFile = "StdNand_BadBlocks.cpp";
}  // namespace

int StdNand::BadBlockMemUpdate(uint8_t*) {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
uint16_t StdNand::SpecialBBmarkCompare(const uint16_t*) {
  return static_cast<uint16_t>(UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile));
}
int StdNand::CheckImageBadBlkmark(uint32_t, uint8_t**, BadBlockMgr::DATA_MODE_E, uint32_t, uint32_t, const uint16_t*) {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
bool StdNand::IsBlockBad(uint32_t, uint32_t) { return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile) != 0; }
void StdNand::AddNewBadBlocksToTable(uint8_t*) { UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile); }
int StdNand::GetBBMarkPages(int) {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
int StdNand::GetRealBBMarkPage(int, int) {
  return UnsupportedOpRaise(m_flashapi_p, __LINE__, kFile);
}
