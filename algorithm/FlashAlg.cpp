#include "SW/SRC/include/FlashAlg.h"

#include "algorithm/LM_Phapi.h"

namespace {
constexpr const char* kHeader = "FlashAlg.h";
}

int UnsupportedOpRaise(FlashProgAPI* api, uint16_t line, const char* file) {
  if (api) api->ExceptionThrow(ERR_NOT_SUPPORTED, line, file, nullptr);
  LM_Phapi::ExceptionThrow(ERR_NOT_SUPPORTED, line, file, nullptr);
  return 0;
}

FlashAlg::FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, ALGO_TYPE_E algoType,
                   PROG_API_TYPE_E apiType)
    : ZyrAlgorithm(parms, pins, algoType, apiType), m_flashapi_p(nullptr), m_devsectors_p(sectors) {}

FlashAlg::~FlashAlg() = default;

void FlashAlg::ProgApiPtrSet(ProgAPI* api) {
  // Kept before the registration, which may raise (an unknown board): the
  // object must still raise its errors through the host afterwards instead
  // of answering them as success.
  m_flashapi_p = dynamic_cast<FlashProgAPI*>(api);
  ZyrAlgorithm::ProgApiPtrSet(api);
}

int FlashAlg::PowerUp() { return UnsupportedOpRaise(m_flashapi_p, __LINE__, kHeader); }
int FlashAlg::PowerDown() { return UnsupportedOpRaise(m_flashapi_p, __LINE__, kHeader); }
int FlashAlg::IDCheck() { return UnsupportedOpRaise(m_flashapi_p, __LINE__, kHeader); }
int FlashAlg::BlankCheck() { return UnsupportedOpRaise(m_flashapi_p, __LINE__, kHeader); }
int FlashAlg::Erase() { return UnsupportedOpRaise(m_flashapi_p, __LINE__, kHeader); }
int FlashAlg::Program() { return UnsupportedOpRaise(m_flashapi_p, __LINE__, kHeader); }
int FlashAlg::Protect() { return UnsupportedOpRaise(m_flashapi_p, __LINE__, kHeader); }
int FlashAlg::Verify() { return UnsupportedOpRaise(m_flashapi_p, __LINE__, kHeader); }
int FlashAlg::Read() { return UnsupportedOpRaise(m_flashapi_p, __LINE__, kHeader); }

DEVSECTORS* FlashAlg::GetDevSectors() { return m_devsectors_p; }
uint32_t FlashAlg::GetNumSectors() { return m_devparms_p->sector_count; }
