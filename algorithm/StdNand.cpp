// StdNand: construction, destruction, the capability query and the small
// helpers every area shares.
#include "algorithm/StdNand.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "SW/SRC/include/HostError.h"
#include "algorithm/AdapterList.h"
#include "algorithm/LM_Phapi.h"
#include "algorithm/NANDHardwareAPI.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kMarkPosGiven = 0x8000;  // bbmark_pos bit 15: offset in bits 0-14
constexpr uint32_t kMarkPosMask = 0x7FFF;
constexpr uint32_t kOptResetBeforeProg = 0x1;
constexpr uint32_t kOptResetBeforeRead = 0x4;
constexpr uint16_t kLowByteCompare = 0xFF00;  // compare mask: only the low byte compared
constexpr uint16_t kReadyBitDefault = 0x40;
constexpr uint32_t kErrorBitsNoLimit = 0x0FFFFFFF;
constexpr uint32_t kDieCountShift = 8;
constexpr uint32_t kDieCountMask = 0xF;
constexpr size_t kEvtLineMax = 256;

// The default special mark table: code 2 (whole word, any) for spare word
// 0, five skip codes, then the end code.
constexpr uint16_t kBBMarkWordAny = 2;
constexpr uint16_t kBBMarkEnd = 15;

constexpr const char* kNotInitializedText = "not intialized";
constexpr const char* kSePinText = "m_pinSE must be A9 on adapter K317";

}  // namespace

uint16_t StdNand::default_BBmark_16bitsmallpage[kSpecialMarkCodes] = {kBBMarkWordAny, 0, 0, 0, 0, 0, kBBMarkEnd};
bool StdNand::bDisable_SB = false;
bool StdNand::s_bBBMarkPagesKnown = false;
int StdNand::s_BBMarkPageCount = 0;
int StdNand::s_BBMarkPages[4] = {-1, -1, -1, -1};
const char* const StdNand::strSFVerfiyAfterProg = "Verify After Programming";
const char* const StdNand::strSFVerfiyLevel = "Verify Level";

void StdNand::ModuleStateReset() {
  static const uint16_t kDefault[kSpecialMarkCodes] = {kBBMarkWordAny, 0, 0, 0, 0, 0, kBBMarkEnd};
  std::memcpy(default_BBmark_16bitsmallpage, kDefault, sizeof kDefault);
  bDisable_SB = false;
  s_bBBMarkPagesKnown = false;
  s_BBMarkPageCount = 0;
  for (int& p : s_BBMarkPages) p = -1;
  s_FreePagesLastBlk = 0;
}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* params,
                 NAND_OTP_Info* otpInfo, NandDieInfo* dieInfo, DEVPARMS_64* parms64, ALGO_TYPE_E algoType,
                 uint64_t dieAvailStart, uint64_t dieImgStart, uint64_t devAvailMax, uint64_t dieAvailEnd,
                 uint64_t dieImgEnd, bool use8BitBadBlockMarking)
    : FlashAlg64(parms, pins, groups, parms64, algoType),
      m_bb_mgr_p(nullptr),
      m_nand_api_p(nullptr),
      m_AleStyle(params->ale_style),
      m_DevBlocks(params->dev_blocks),
      m_ImgBlocks(params->img_blocks),
      m_BlkBadMax(params->blk_bad_max),
      m_DieAvailStart(dieAvailStart),
      m_DieImgStart(dieImgStart),
      m_DevAvailMax(devAvailMax),
      m_DieAvailEnd(dieAvailEnd),
      m_DieImgEnd(dieImgEnd),
      m_StartBlk(params->start_blk),
      m_SBStreamPos(~uint64_t{0}),
      m_pOtpInfo(otpInfo),
      m_PagesPerBlk(params->pages_per_blk),
      m_MainWords(params->main_words),
      m_SpareWords(params->spare_words),
      m_PageWords(0),
      m_PageBytes(0),
      m_read_timeout(params->read_timeout),
      m_BusyTimeout(params->busy_timeout),
      m_WaitStates(params->wait_states),
      m_PageErrorBitsAllowed(0),
      m_PageErrorBitsAllowedSF(0),
      m_pdwErrorBitsAllowLeftInBlock(),
      m_ErrorBitsAllowedPerChip(kErrorBitsNoLimit),
      m_pErrorBitsAllowLeftPerChip(),
      m_BitErrorCount(),
      m_pinCE(params->pin_ce),
      m_pinWE(params->pin_we),
      m_pinOE(params->pin_oe),
      m_pinALE(params->pin_ale),
      m_pinCLE(params->pin_cle),
      m_pinSE(params->pin_se),
      m_BBMParamName(params->bbm_param_name),
      m_DataCompMask(0),
      m_ReadyBit(kReadyBitDefault),
      m_DataWidth(parms->data_width),
      m_BadBlkmarkOffset(0),
      m_BBMarkCompMask(0),
      m_VerifyStep(1),
      m_bUse8BitBadBlockMarking(use8BitBadBlockMarking),
      m_bLegacyAdapter(false),
      m_bCheckBBMarkInDataFile(true),
      m_bInitialized(false),
      m_bVerifyAfterProg(false),
      m_bResetBeforeProg(false),
      m_bResetBeforeRead(false),
      m_bForceOTPBlankCheck(false),
      m_bReadRun(false),
      m_bProgDone(false),
      m_PrimaryBadBlockInfo_p(nullptr),
      m_SecondaryBadBlockInfo_p(nullptr),
      m_socket_data_reg_p(),
      m_MarkBadResult(2),
      m_NewBadCount(nullptr),
      m_NewBadList(nullptr),
      m_pPageBuf(nullptr),
      m_MarkBadInfo(0),
      m_pBBInfoCopy(nullptr),
      m_DutsOffMask(0),
      m_pDieInfo(dieInfo),
      m_FirstOpFlags(0xFF),
      m_BBHandlingType(0),
      m_bFill00InitialBB(false),
      m_pPageFreeStatus(nullptr),
      m_pBlockLastFreeSpaceBgnPage(nullptr),
      m_bSkipFreePages(false),
      m_bSkipLastFreeSpace(false),
      m_uSdelayBusyPoll(0),
      m_BBMarkStyle(0),
      m_BBDetection(0),
      m_pPreProgFlags(nullptr),
      m_bHardwareECC(false),
      m_bNoSafetyIDCheck(false),
      m_ExtraIdCount(0),
      m_ExtraIds(),
      m_OwnDieInfo(),
      m_bInitializeDone(false) {
  CtorInit();
  if (!SePinAccepted(parms, params)) ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__, kSePinText);
}

bool StdNand::SePinAccepted(const DEVPARMS* parms, const StdNandParamsPins* params) {
  return parms->adapter_no != ADAPTER_K317 || params->pin_se == PIN_A9;
}

// Before a host is registered this reaches the debug console only.
void StdNand::SePinRefusalRaise() { LM_Phapi::ExceptionThrow(ERR_INTERNAL, __LINE__, __FILE__, kSePinText); }

void StdNand::CtorInit() {
  dbgprintf("StdNand CtorInit\n");
  PoolResidentSet();

  m_BBHandlingType = 0;
  m_bFill00InitialBB = false;
  m_pPageFreeStatus = nullptr;
  m_pBlockLastFreeSpaceBgnPage = nullptr;
  m_BBMarkStyle = 0;
  m_BBDetection = 0;
  m_pPreProgFlags = nullptr;
  m_bNoSafetyIDCheck = false;
  m_bReadRun = false;
  m_pBBInfoCopy = nullptr;
  m_uSdelayBusyPoll = 0;
  m_ExtraIdCount = 0;
  m_PrimaryBadBlockInfo_p = nullptr;
  m_SecondaryBadBlockInfo_p = nullptr;
  m_PageErrorBitsAllowed = 0;
  m_PageErrorBitsAllowedSF = 0;
  m_ErrorBitsAllowedPerChip = kErrorBitsNoLimit;

  const uint32_t markPos = m_devparms_p->bbmark_pos;
  const bool bus8 = m_DataWidth == 8;
  if (markPos & kMarkPosGiven) {
    m_DataCompMask = bus8 ? kLowByteCompare : 0;
    m_BadBlkmarkOffset = markPos & kMarkPosMask;
  } else if (bus8) {
    m_DataCompMask = kLowByteCompare;
    m_BadBlkmarkOffset = 5;
  } else if (m_bUse8BitBadBlockMarking) {
    m_DataCompMask = 0;
    m_BadBlkmarkOffset = 2;
  } else {
    m_DataCompMask = 0;
    m_BadBlkmarkOffset = 0;
  }
  m_BBMarkCompMask = m_DataCompMask;

  const uint32_t options = m_devparms_p->option_flags;
  m_bResetBeforeProg = (options & kOptResetBeforeProg) != 0;
  m_bResetBeforeRead = (options & kOptResetBeforeRead) != 0;
  m_bLegacyAdapter = g_LegacyAdapters.Holds(m_devparms_p->adapter_no);

  m_NewBadCount = new int32_t[kSockets]();
  m_NewBadList = new uint32_t*[kSockets]();
  m_PageWords = m_MainWords + m_SpareWords;
  m_PageBytes = m_PageWords * m_DataWidth / 8;
}

StdNand::~StdNand() {
  dbgprintf("StdNand dtor\n");
  // Power-up's copy of the bad-block information lives until power-down;
  // a job destroyed in between must not leak it.
  delete[] m_pBBInfoCopy;
  m_pBBInfoCopy = nullptr;
  // The driver restores the hardware and the scheme may call the host: what
  // they raise must not leave a destructor.
  if (m_nand_api_p) {
    NANDHardwareAPI* api = m_nand_api_p;
    m_nand_api_p = nullptr;
    try {
      api->DeleteObj();
    } catch (const HostError& e) {
      LM_Phapi::ErrorPrint(e.Line(), e.File().c_str(), e.HasText() ? e.Text().c_str() : nullptr);
    }
  }
  if (m_bb_mgr_p) {
    BadBlockMgr* scheme = m_bb_mgr_p;
    m_bb_mgr_p = nullptr;
    try {
      scheme->DeleteObj();
    } catch (const HostError& e) {
      LM_Phapi::ErrorPrint(e.Line(), e.File().c_str(), e.HasText() ? e.Text().c_str() : nullptr);
    }
  }
  auto hostFree = [this](auto*& p) {
    if (p && m_prog_api_p) m_prog_api_p->MemFree(p);
    p = nullptr;
  };
  hostFree(m_PrimaryBadBlockInfo_p);
  hostFree(m_SecondaryBadBlockInfo_p);
  m_pOtpInfo = nullptr;
  hostFree(m_pPageBuf);
  delete[] m_NewBadCount;
  m_NewBadCount = nullptr;
  delete[] m_NewBadList;
  m_NewBadList = nullptr;
  hostFree(m_pPageFreeStatus);
  hostFree(m_pBlockLastFreeSpaceBgnPage);
  hostFree(m_pPreProgFlags);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* params,
                            NAND_OTP_Info* otpInfo, NandDieInfo* dieInfo, DEVPARMS_64* parms64,
                            ALGO_TYPE_E algoType, uint64_t dieAvailStart, uint64_t dieImgStart,
                            uint64_t devAvailMax, uint64_t dieAvailEnd, uint64_t dieImgEnd,
                            bool use8BitBadBlockMarking) {
  // A refused adapter gives no object: before a host is registered the
  // error only reaches the debug console.
  if (!SePinAccepted(parms, params)) {
    SePinRefusalRaise();
    return nullptr;
  }
  void* mem = theLM_Phapi.AlignedBufGet(sizeof(StdNand));
  if (!mem) return nullptr;
  return new (mem) StdNand(parms, pins, groups, params, otpInfo, dieInfo, parms64, algoType, dieAvailStart,
                           dieImgStart, devAvailMax, dieAvailEnd, dieImgEnd, use8BitBadBlockMarking);
}

AlgorithmTypes::ALGO_TYPE_E StdNand::AlgoTypeGet() { return ZyrAlgorithm::AlgoTypeGet(); }

bool StdNand::IsSupported(ALG_SUPPORT_QUERY_E query, void** out) {
  if (out) *out = nullptr;
  switch (query) {
    case IMAGE_PAGING:
      return true;
    case SUPER_BOOST:
      if (!m_nand_api_p) {
        ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__, nullptr);
        return false;
      }
      return m_nand_api_p->IsSBSupported() && !bDisable_SB;
    default:
      return false;
  }
}

int StdNand::VerifySecProt() {
  SwitchToDie(0, nullptr);
  return 0;
}

int StdNand::ReadSecProt() {
  SwitchToDie(0, nullptr);
  return 0;
}

bool StdNand::CheckDieExist(uint32_t id, uint32_t* ids) {
  if (DieCountGet() == 1 || !ids) return true;
  for (int s = 0; s < kSockets; ++s)
    if (ids[s] == id) return true;
  return false;
}

uint8_t StdNand::QueryExpOnChipECCState(int block) {
  // Initialize asks this before it has completed: the scheme is all it needs.
  if (!m_bb_mgr_p) {
    ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, kNotInitializedText);
    return 0;
  }
  uint8_t state = static_cast<uint8_t>(m_bb_mgr_p->QueryExpOnChipECCState(block));
  if (m_bHardwareECC) state |= 0xF;
  return state;
}

uint16_t StdNand::GetSocketEnumFromWord(uint16_t w) { return w <= 4 ? w : 0; }

// ---------------------------------------------------------------------------
// Shared helpers.

bool StdNand::InitializedCheck(uint16_t line, const char* file) {
  if (m_bInitializeDone && m_bb_mgr_p && m_nand_api_p) return true;
  ErrorRaise(ERR_ASSERT, line, file, kNotInitializedText);
  return false;
}

void StdNand::ErrorRaise(uint32_t code, uint16_t line, const char* file, const char* text) {
  if (m_flashapi_p) m_flashapi_p->ExceptionThrow(code, line, file, text);
  LM_Phapi::ExceptionThrow(code, line, file, text);
}

void StdNand::PinSet(PIN_NAME_E pin, PIN_LEVEL_E level) { m_nand_api_p->PinSet(pin, level); }

void StdNand::CePulse() {
  PinSet(m_pinCE, PIN_HIGH);
  PinSet(m_pinCE, PIN_LOW);
}

uint32_t StdNand::DieCountGet() const {
  return ((m_devparms_p->algo_flags >> kDieCountShift) & kDieCountMask) + 1;
}

bool StdNand::ParamGet(const char* name, uint32_t* value) { return m_flashapi_p->SFValueGet(name, value); }

void StdNand::EvtLogPrintf(const char* fmt, ...) {
  char line[kEvtLineMax];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  m_flashapi_p->EvtLogPost(line);
}
