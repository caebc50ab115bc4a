#include "bbm/mpf_table_ecc/BBMgr_GMPF_MPC8313_ECC_BBT.h"

#include <cstdio>
#include <cstring>

#include "bbm/ecc/Hamming3Byte512.h"
#include "bbm/framework/BBSchemeRegistry.h"

namespace {
const char _BBSchemeName[] = "Generic MPF NFC BBT ECC";
const char _BBFileName[] = "..\\BBMgr_GMPF_MPC8313_ECC_BBT.cpp";
const uint32_t _BBUniqueID = 0x123;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_GMPF_MPC8313_ECC_BBT::Construct;

constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kSlotBytes = 16;
constexpr uint32_t kSlotCode = 6;
constexpr uint32_t kSlotRecord = 11;
constexpr uint32_t kSlotVersion = 15;
}  // namespace

bool BBMgr_GMPF_MPC8313_ECC_BBT::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_GMPF_MPC8313_ECC_BBT::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_GMPF_MPC8313_ECC_BBT>(p);
}

const char* BBMgr_GMPF_MPC8313_ECC_BBT::ClassNameGet() const { return "BBMgr_GMPF_MPC8313_ECC_BBT"; }

// A slot of 16 spare bytes for every sector.
uint32_t BBMgr_GMPF_MPC8313_ECC_BBT::PageBytesNeededGet() const {
  const uint32_t sectors = m_mainarea_sz_bytes / kSectorBytes;
  return sectors && m_spare_sz_bytes >= sectors * kSlotBytes ? kSectorBytes + kSlotBytes : 0xFFFFFFFFu;
}

uint32_t BBMgr_GMPF_MPC8313_ECC_BBT::SlotGet(uint32_t k) const { return m_mainarea_sz_bytes + kSlotBytes * k; }

void BBMgr_GMPF_MPC8313_ECC_BBT::Compute512_MPC8313(const uint8_t* data, uint8_t* ecc, int offset) {
  EccGen3(data + offset, true);
  std::memcpy(ecc, ecc_gen, 3);
}

void BBMgr_GMPF_MPC8313_ECC_BBT::SpareTablePageBuild(int s, uint8_t* buf, bool mirror) {
  TableRecordWrite(buf, SlotGet(0) + kSlotRecord, SlotGet(0) + kSlotVersion, mirror);
  TableMapMark(s, buf, m_mainarea_sz_bytes, mirror);
  if (m_dev_word_size == 2) SwapEndianBuff(buf, m_page_sz_bytes);
  char text[100];
  for (uint32_t k = 0; k < m_mainarea_sz_bytes / kSectorBytes; ++k) {
    uint8_t code[3];
    Compute512_MPC8313(buf, code, static_cast<int>(kSectorBytes * k));
    std::memcpy(buf + SlotGet(k) + kSlotCode, code, 3);
    if (m_alg_debug) {
      std::snprintf(text, sizeof text, "ecc-tbl0Check %X %X %X %X   %X %X %X", buf[0], buf[1], buf[2], buf[3], code[0],
                    code[1], code[2]);
      m_flashapi_p->EvtLogPost(text);
    }
  }
}
