#include "bbm/mpf_table_ecc/BBMgr_GMPF_BCH24_45_ECC_BBT.h"

#include "bbm/framework/BBSchemeRegistry.h"

namespace {
const char _BBSchemeName[] = "Generic MPF NFC BBT ECC";
const char _BBFileName[] = "..\\BBMgr_GMPF_BCH24_45_ECC_BBT.cpp";
const uint32_t _BBUniqueID = 0x130;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_GMPF_BCH24_45_ECC_BBT::Construct;
}  // namespace

bool BBMgr_GMPF_BCH24_45_ECC_BBT::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_GMPF_BCH24_45_ECC_BBT::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_GMPF_BCH24_45_ECC_BBT>(p);
}

const char* BBMgr_GMPF_BCH24_45_ECC_BBT::ClassNameGet() const { return "BBMgr_GMPF_BCH24_45_ECC_BBT"; }

uint32_t BBMgr_GMPF_BCH24_45_ECC_BBT::PageBytesNeededGet() const { return BCH24_RECORD_AT + 5; }

void BBMgr_GMPF_BCH24_45_ECC_BBT::SpareTablePageBuild(int s, uint8_t* buf, bool mirror) {
  TableRecordWrite(buf, BCH24_RECORD_AT, BCH24_RECORD_AT + 4, mirror);
  TableMapMark(s, buf, m_mainarea_sz_bytes < BCH24_RECORD_AT ? m_mainarea_sz_bytes : BCH24_RECORD_AT, mirror);
  if (m_dev_word_size == 2 && m_flashapi_p->ByteLaneGet(8) == 0) SwapEndianBuff(buf, m_page_sz_bytes);
}
