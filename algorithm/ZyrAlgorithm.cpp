/*
 * Holds what the device algorithms have in common: the parameter and pin pointers, the register
 * pointers taken from the programming API, the three supplies and the destruction of an algorithm
 * object. An object is constructed first, then given its API through ProgApiPtrSet, and only then
 * can Initialize fetch the ports. AlgorithmDestruct releases it according to its type and to
 * whether it lives in the pool.
 */
#include "SW/SRC/include/ZyrAlgorithm.h"

#include "SW/SRC/include/AlgImagePaging.h"
#include "algorithm/LM_Phapi.h"
#include "platform/ose.h"

namespace {
constexpr uint32_t kAlgoTypeMask = 0xFFFF;
constexpr uint32_t kSupplyApply = 1;
}  // namespace

ZyrAlgorithm::ZyrAlgorithm(DEVPARMS* parms, DEVPINS* pins, ALGO_TYPE_E algoType, PROG_API_TYPE_E apiType)
    : m_prog_api_p(nullptr),
      m_devparms_p(parms),
      m_devpins_p(pins),
      m_algo_type(algoType),
      m_api_type(apiType),
      m_port_pair(),
      m_gang_cmp_reg_p(),
      m_gang_cmp_mask_p() {
  dbgprintf("ZyrAlgorithm Constructed\n");
}

ZyrAlgorithm::~ZyrAlgorithm() = default;

void ZyrAlgorithm::ProgApiPtrSet(ProgAPI* api) {
  m_prog_api_p = api;
  // The cast yields null if the object is not a FlashProgAPI.
  if (APITypeGet() == PROG_API_FLASH) theLM_Phapi.LMRegisterAPI(dynamic_cast<FlashProgAPI*>(api));
}

void ZyrAlgorithm::Initialize() {
  // Without an API the register pointers stay as constructed.
  if (!m_prog_api_p) return;
  m_port_pair.m_data_port_p = Reg16Ptr(m_prog_api_p->DataPortGet());
  m_port_pair.m_gang_data_port_p = Reg16Ptr(m_prog_api_p->GangDataPortGet());
  m_gang_cmp_reg_p = Reg16Ptr(m_prog_api_p->GangCompareRegGet());
  m_gang_cmp_mask_p = Reg16Ptr(m_prog_api_p->GangCompareMaskGet());
  dbgprintf("ZyrAlgorithm Initialized\n");
}

DEVPARMS* ZyrAlgorithm::GetDevParms() { return m_devparms_p; }
DEVPINS* ZyrAlgorithm::GetDevPins() { return m_devpins_p; }

// The pool mark in bit 31 is the object's own business.
AlgorithmTypes::ALGO_TYPE_E ZyrAlgorithm::AlgoTypeGet() { return static_cast<ALGO_TYPE_E>(m_algo_type & kAlgoTypeMask); }

PROG_API_TYPE_E ZyrAlgorithm::APITypeGet() { return m_api_type; }

// Needs the API to be set already, as does PowerDown.
int ZyrAlgorithm::PowerUp() {
  m_prog_api_p->Supply1Set(m_devparms_p->vcc1, kSupplyApply);
  m_prog_api_p->Supply2Set(m_devparms_p->vcc2, kSupplyApply);
  return m_prog_api_p->Supply3Set(m_devparms_p->vcc3, kSupplyApply);
}

int ZyrAlgorithm::PowerDown() {
  m_prog_api_p->Supply1Set(0, kSupplyApply);
  m_prog_api_p->Supply2Set(0, kSupplyApply);
  return m_prog_api_p->Supply3Set(0, kSupplyApply);
}

void ZyrAlgorithm::AlgorithmDestruct(ZyrAlgorithm* p) {
  if (!p) return;
  switch (p->AlgoTypeGet()) {
    case ALGO_TYPE_FAMILY3:
    case ALGO_TYPE_FAMILY4:
      delete p;
      break;
    case ALGO_TYPE_FAMILY6:
      // If the cast fails, this deletes null, which does nothing.
      delete dynamic_cast<AlgImagePaging*>(p);
      break;
    case ALGO_TYPE_NAND:
    case ALGO_TYPE_FAMILY8:
    case ALGO_TYPE_FAMILY9:
      if (p->m_algo_type & ALGO_TYPE_IN_POOL) {
        dbgprintf("ZyrAlg Destruct: manual delete from LM_Phapi buffer\n");
        // Finds the start of the most derived object. This must precede the destructor, because
        // the cast needs a live object.
        void* whole = dynamic_cast<void*>(p);  // the buffer the pool handed out
        p->~ZyrAlgorithm();
        theLM_Phapi.AlignedBufFree(whole);
      } else {
        delete p;
      }
      break;
    default:
      break;
  }
}
