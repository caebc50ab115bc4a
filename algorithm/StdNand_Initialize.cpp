// StdNand::Initialize: the start of every job. The first call builds what
// the object keeps for its life (bad-block information, the FPGA driver,
// the job's scheme); every call reads the job parameters again.
#include <cstdio>
#include <cstring>

#include "SW/SRC/include/HostError.h"
#include "algorithm/LM_Phapi.h"
#include "algorithm/NANDHardwareAPI.h"
#include "algorithm/StdNand.h"
#include "platform/ose.h"

namespace {

constexpr const char* kSchemeSelector = "Bad block handling type";

constexpr uint16_t kMaskNone = 0xFFFF;
constexpr uint16_t kMaskLowByte = 0xFF00;
constexpr uint16_t kMaskHighByte = 0x00FF;
constexpr uint32_t kSmallPageMainWords = 1024;

// Special mark codes (whole word / low byte / high byte; any / all).
constexpr uint16_t kMarkSkip = 0;
constexpr uint16_t kMarkWordAll = 1;
constexpr uint16_t kMarkWordAny = 2;
constexpr uint16_t kMarkLowAll = 3;
constexpr uint16_t kMarkLowAny = 4;
constexpr uint16_t kMarkHighAll = 5;
constexpr uint16_t kMarkHighAny = 6;
constexpr uint16_t kMarkEnd = 15;
constexpr uint32_t kMarkTableWords = 32;

constexpr uint32_t kOptBusyPollShift = 8;
constexpr uint32_t kOptBusyPollMask = 0xF;
constexpr uint32_t kBusyPollUnitUs = 50;

constexpr uint32_t kReadFlagsLargePage = 0x11;
constexpr uint32_t kReadFlagsReadyBitGiven = 0x800000;
constexpr uint32_t kReadFlagsReadyBitShift = 20;
constexpr uint32_t kReadFlagsReadyBitMask = 0x7;
constexpr uint16_t kReadyBitDefault = 0x40;

constexpr uint32_t kAlgoForceStd = 0x4;
constexpr uint32_t kAlgoMarkZeroBad = 0x80;
constexpr uint32_t kAlgoSubtractStartBlk = 0x1000;

constexpr uint32_t kErrorBitsNoLimit = 0x0FFFFFFF;
constexpr uint32_t kPageErrorBitsStdMax = 14;
constexpr uint32_t kPageErrorBitsMax = 254;
constexpr uint16_t kFpgaWithBitErrorRecords1 = 0xF116;
constexpr uint16_t kFpgaWithBitErrorRecords2 = 0xF117;

constexpr uint32_t kJobInfoInitialize = 19;
constexpr uint32_t kSocketDataRegFirstId = 13;
constexpr uint32_t kPreProgSpare = 5;
constexpr uint16_t kExtraIdNotGiven = 0xFFFF;

constexpr uint32_t kBBMarkDefault = 0;
constexpr uint32_t kBBMarkPageCheck = 1;
constexpr uint32_t kBBMarkTable = 2;

}  // namespace

void StdNand::Initialize() {
  dbgprintf("*******StdNand was built at %s*******************\n", __DATE__ " " __TIME__);
  m_bInitializeDone = false;
  if (!m_flashapi_p) {
    // Nothing can be set up without the host; the raise only prints then.
    ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__, "NandAPI initialize failed");
    return;
  }

  if (!m_PrimaryBadBlockInfo_p) {
    m_PrimaryBadBlockInfo_p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_DevBlocks));
    if (!m_PrimaryBadBlockInfo_p) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory m_PrimaryBadBlockInfo_p");
    std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
  }
  if (!m_SecondaryBadBlockInfo_p) {
    m_SecondaryBadBlockInfo_p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_DevBlocks));
    if (!m_SecondaryBadBlockInfo_p)
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory m_SecondaryBadBlockInfo_p");
    std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
  }

  ZyrAlgorithm::Initialize();

  if (!m_nand_api_p) m_nand_api_p = NANDHardwareAPI::CreateObj();
  if (m_nand_api_p->Initialize(m_flashapi_p, m_bLegacyAdapter) != 0)
    ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__, "NandAPI initialize failed");

  InitializeBadBlockParams();

  const uint32_t busyPollExp = (m_devparms_p->option_flags >> kOptBusyPollShift) & kOptBusyPollMask;
  m_uSdelayBusyPoll = kBusyPollUnitUs * ((1u << busyPollExp) - 1);
  dbgprintf("m_uSdelayBusyPoll = #%d(uS)\n", static_cast<int>(m_uSdelayBusyPoll));

  if (m_nand_api_p->SpeedUpInstalled()) {
    NAND_API_PARMS apiParms;
    InitAPIParams(&apiParms);
    m_nand_api_p->SetFPGADefaults();
    m_nand_api_p->SM_InitNandParameters(&apiParms);
  }
  m_nand_api_p->InitPins(m_pinCE, m_pinWE, m_pinOE, m_pinALE, m_pinCLE);

  BadBlockMgr::GetAllBBSchemes();
  InitializeScheme();
  if (!m_bInitialized) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Initialization failed");

  InitializeJobParams();
  InitializeVerifyParams();

  if (!m_pPageBuf) {
    m_pPageBuf = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_PageBytes));
    if (!m_pPageBuf) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory m_pPageBuf");
  }
  std::memset(m_pPageBuf, 0xFF, m_PageBytes);

  InitializeFreePageTables();
  InitializeDetection();
  InitializeDies();

  const int preProg = m_bb_mgr_p->GetNumBlocksPreProg();
  if (preProg > 0) {
    if (m_pPreProgFlags) m_flashapi_p->MemFree(m_pPreProgFlags);
    const uint32_t bytes = static_cast<uint32_t>(preProg) + kPreProgSpare;
    m_pPreProgFlags = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(bytes));
    if (!m_pPreProgFlags) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory m_pPreProgFlags");
    std::memset(m_pPreProgFlags, 0, bytes);
    dbgprintf("#%d blocks needs to be pre-programmed!\n", preProg);
  }

  m_flashapi_p->EvtLogPost("While an addressed error report, The address is formatted as:\n");
  m_flashapi_p->EvtLogPost("BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block\n");

  uint32_t value = 0;
  m_bNoSafetyIDCheck = ParamGet("forcely close safety ID check", &value) && value != 0;
  if (m_bNoSafetyIDCheck) {
    m_flashapi_p->EvtLogPost(
        "safety ID check(what is designed to make sure the chip is properly working while detect BB) had been "
        "forcely closed, NOT recommend!\n");
  }
  value = 0;
  m_bHardwareECC = ParamGet("Hardware ECC", &value) && value == 1;

  InitializeSuperBoost();
  InitializeExtraIds();
  m_bInitializeDone = true;
}

// "BB: max allowed", "BB: mark position", "BB: mark mask".
void StdNand::InitializeBadBlockParams() {
  const bool smallPage16 = m_DataWidth == 16 && m_MainWords < kSmallPageMainWords;
  uint32_t value = 0;
  if (ParamGet("BB: max allowed", &value) && value < m_DevBlocks) m_BlkBadMax = value;

  value = 0;
  if (ParamGet("BB: mark position", &value) && value < m_SpareWords) {
    m_BadBlkmarkOffset = value;
    if (smallPage16) {
      for (uint32_t i = 0; i < kMarkTableWords; ++i) default_BBmark_16bitsmallpage[i] = kMarkSkip;
      // The table describes 32 words; a mark beyond them cannot be in it.
      if (value < kMarkTableWords) default_BBmark_16bitsmallpage[value] = kMarkWordAny;
      default_BBmark_16bitsmallpage[kMarkTableWords] = kMarkEnd;
    }
  }

  // A mask that is absent or refused leaves the data mask in force.
  m_BBMarkCompMask = m_DataCompMask;
  value = 0;
  if (ParamGet("BB: mark mask", &value) && value != kMaskNone && m_DataWidth > 8 && !m_bUse8BitBadBlockMarking) {
    m_BBMarkCompMask = static_cast<uint16_t>(value);
    uint16_t any = 0;
    uint16_t all = 0;
    if (m_BBMarkCompMask == 0) {
      any = kMarkWordAny;
      all = kMarkWordAll;
    } else if (m_BBMarkCompMask == kMaskLowByte) {
      any = kMarkLowAny;
      all = kMarkLowAll;
    } else if (m_BBMarkCompMask == kMaskHighByte) {
      any = kMarkHighAny;
      all = kMarkHighAll;
    }
    if (smallPage16 && any) {
      for (uint16_t& code : default_BBmark_16bitsmallpage) {
        if (code == kMarkWordAny || code == kMarkLowAny || code == kMarkHighAny)
          code = any;
        else if (code == kMarkWordAll || code == kMarkLowAll || code == kMarkHighAll)
          code = all;
      }
    }
  }
  dbgprintf("m_BlkBadMax = #%d, m_BadBlkmarkOffset = #%d, m_BBMarkCompMask = 0x%X\n", static_cast<int>(m_BlkBadMax),
            static_cast<int>(m_BadBlkmarkOffset), m_BBMarkCompMask);
}

// The first call alone builds the scheme; a scheme whose construction or
// initialisation raised is dropped again, so that the next call retries.
void StdNand::InitializeScheme() {
  if (m_bb_mgr_p) return;
  BadBlockMgr::BB_SCHEME_PARAMS params = {};
  params.dev_blocks = m_DevBlocks;
  params.img_blocks = m_ImgBlocks;
  params.pages_per_blk = m_PagesPerBlk;
  params.blk_bad_max = m_BlkBadMax;
  params.page_size = m_MainWords;
  params.spare_sz = m_SpareWords;
  params.flashapi_p = m_flashapi_p;
  params.dev_word_bits = m_devparms_p->data_width;
  params.die_avail_start = static_cast<uint32_t>(m_DieAvailStart);
  params.die_img_start = static_cast<uint32_t>(m_DieImgStart);
  params.die_avail_end = static_cast<uint32_t>(m_DieAvailEnd);
  params.die_img_end = static_cast<uint32_t>(m_DieImgEnd);
  params.dev_avail_max = static_cast<uint32_t>(m_DevAvailMax);

  BadBlockMgr* scheme = BadBlockMgr::Construct(&params, m_BBMParamName);
  if (!scheme) return;
  try {
    const uint32_t offset = scheme->GetBadBlockMarkOffset();
    if (offset) m_BadBlkmarkOffset = offset & 0xFF;
    scheme->Initialize();
    scheme->NewImageDataNotify();
  } catch (const HostError&) {
    scheme->DeleteObj();
    throw;
  }
  m_bb_mgr_p = scheme;
  m_bInitialized = true;
}

// Steps from "Check BB Marker In DataFile" to the ready bit.
void StdNand::InitializeJobParams() {
  m_flashapi_p->JobInfoStringGet(kJobInfoInitialize);

  uint32_t value = 0;
  m_bCheckBBMarkInDataFile = !(ParamGet("Check BB Marker In DataFile", &value) && value == 0);

  value = 0;
  const bool pageBitsGiven = ParamGet("Error bits allowed in one page", &value);
  m_PageErrorBitsAllowed = pageBitsGiven ? value : 0;
  m_PageErrorBitsAllowedSF = m_PageErrorBitsAllowed;
  if (pageBitsGiven) EvtLogPrintf("Error bits allowed in one page=#%d", static_cast<int>(value));

  value = 0;
  m_ErrorBitsAllowedPerChip = kErrorBitsNoLimit;
  if (ParamGet("Error bits allowed per chip", &value) && value != 0) {
    m_ErrorBitsAllowedPerChip = value;
    EvtLogPrintf("Error bits allowed per chip=#%d", static_cast<int>(value));
  }

  const uint16_t fpga = m_nand_api_p->m_fpga_version;
  if (m_PageErrorBitsAllowed > kPageErrorBitsStdMax && fpga != kFpgaWithBitErrorRecords1 &&
      fpga != kFpgaWithBitErrorRecords2)
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Error bits allowed per page exceeds maximum of 14");
  if (m_PageErrorBitsAllowed > kPageErrorBitsMax) {
    if (m_nand_api_p->m_err_bits_per_sector == 0)
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Error bits allowed per page exceeds maximum of 254");
    else
      m_flashapi_p->EvtLogPost("We don't check SF <Error bits allowed in one page>");
  }

  value = 0;
  m_bForceOTPBlankCheck = ParamGet("Force OTP Blank Check", &value) && value != 0;
  if (m_bForceOTPBlankCheck) m_flashapi_p->EvtLogPost("Force OTP Blank Check Enabled \n");

  value = 0;
  m_BBHandlingType = ParamGet(m_BBMParamName ? m_BBMParamName : kSchemeSelector, &value) ? value : 1;
  if (m_BBHandlingType == 0)
    m_flashapi_p->EvtLogPost("Erase Bad Blocks will be allowed in EraseFullDevice as None BBM selected.\n");

  value = 0;
  m_bFill00InitialBB = false;
  if (ParamGet("Fill00 to Initial BB", &value) && value != 0) {
    if (m_flashapi_p->JobTypeGet() != JOB_TYPE_PROGRAM)
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "\"Fill00 to Initial BB\" can only be used in Program Job");
    m_bFill00InitialBB = true;
    m_flashapi_p->EvtLogPost("For intial bad blocks, Fill main area of the pages which exist BB mark to 0x00\n");
  }

  for (int s = 0; s < kSockets; ++s)
    m_socket_data_reg_p[s] = Reg16Ptr(m_flashapi_p->FPGARegAddrGet(kSocketDataRegFirstId + s));

  const uint32_t readFlags = m_devparms_p->read_flags;
  m_ReadyBit = kReadyBitDefault;
  if (readFlags & kReadFlagsReadyBitGiven) {
    m_ReadyBit = static_cast<uint16_t>(1u << ((readFlags >> kReadFlagsReadyBitShift) & kReadFlagsReadyBitMask));
    dbgprintf("Ready Bit status is 0x%X\n", m_ReadyBit);
  }
}

// "Verify After Programming" and "Verify Level".
void StdNand::InitializeVerifyParams() {
  char text[96];
  uint32_t value = 0;
  if (ParamGet(strSFVerfiyAfterProg, &value)) {
    EvtLogPrintf("%s=%d", strSFVerfiyAfterProg, static_cast<int>(value));
    if (value > 1) {
      std::snprintf(text, sizeof text, "Unexpected setting for %s", strSFVerfiyAfterProg);
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, text);
    }
    m_bVerifyAfterProg = value == 1;
  }

  m_VerifyStep = 1;
  value = 0;
  if (ParamGet(strSFVerfiyLevel, &value)) {
    EvtLogPrintf("%s=%d", strSFVerfiyLevel, static_cast<int>(value));
    switch (value) {
      case 10:
        m_VerifyStep = 10;
        break;
      case 25:
        m_VerifyStep = 4;
        break;
      case 50:
        m_VerifyStep = 2;
        break;
      case 100:
        m_VerifyStep = 1;
        break;
      default:
        std::snprintf(text, sizeof text, "Unexpected setting for %s", strSFVerfiyLevel);
        ErrorRaise(ERR_ALG, __LINE__, __FILE__, text);
    }
  }
}

// "Skip Free Pages", "Skip Last Free Space" and their tables.
void StdNand::InitializeFreePageTables() {
  uint32_t value = 0;
  m_bSkipFreePages = ParamGet("Skip Free Pages", &value) && value != 0;
  if (m_bSkipFreePages)
    m_flashapi_p->EvtLogPost("Within a block, Free Pages which is filled with all 0xFF will skip programming\n");
  value = 0;
  m_bSkipLastFreeSpace = ParamGet("Skip Last Free Space", &value) && value != 0;
  if (m_bSkipLastFreeSpace) {
    m_flashapi_p->EvtLogPost(
        "Within a block, The last Free spaces which all pages are filled with all 0xFF will skip programming\n");
  }
  if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return;

  const uint32_t bitmapBytes = m_ImgBlocks * m_PagesPerBlk / 8;
  if (!m_pPageFreeStatus) {
    m_pPageFreeStatus = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(bitmapBytes));
    if (!m_pPageFreeStatus) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough space for m_pPageFreeStatus");
  }
  if (!m_pBlockLastFreeSpaceBgnPage) {
    m_pBlockLastFreeSpaceBgnPage =
        static_cast<uint16_t*>(m_flashapi_p->MemAlloc(m_ImgBlocks * static_cast<uint32_t>(sizeof(uint16_t))));
    if (!m_pBlockLastFreeSpaceBgnPage)
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough space for m_pBlockLastFreeSpaceBgnPage");
  }
  std::memset(m_pPageFreeStatus, 0, bitmapBytes);
  for (uint32_t b = 0; b < m_ImgBlocks; ++b) m_pBlockLastFreeSpaceBgnPage[b] = 0xFFFF;
}

// "bad block detection" and the scheme's detection style.
void StdNand::InitializeDetection() {
  uint32_t value = 0;
  m_BBDetection = 0;
  m_BBMarkStyle = kBBMarkDefault;
  if (ParamGet("bad block detection", &value) && value != 0) {
    m_BBDetection = value;
    m_BBMarkStyle = static_cast<uint32_t>(m_bb_mgr_p->BB_QueryStyle());
    m_flashapi_p->EvtLogPost(
        "WARNNING! Use BBM specified BB mark style, this should normally only be for RE-PROGRAMMING!\n");
    m_flashapi_p->EvtLogPost("Please NOT insert programmed chips and blank chips together!\n");
    switch (m_BBMarkStyle) {
      case kBBMarkDefault:
        m_flashapi_p->EvtLogPost("BBM Use BBMARK_DEFAULT BB mark style\n");
        if (m_devparms_p->algo_flags & kAlgoMarkZeroBad)
          m_flashapi_p->EvtLogPost("value 0x00 of BB mark means bad block, otherwise good block\n");
        break;
      case kBBMarkPageCheck:
        m_flashapi_p->EvtLogPost("BBM Use BBMARK_PAGECHECK BB mark style\n");
        break;
      case kBBMarkTable:
        m_flashapi_p->EvtLogPost("BBM Use BBMARK_TABLE BB mark style\n");
        break;
      default:
        ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Error: Unknown BB MARK STYLE");
    }
  }
}

// The die table, and the debug lines about dies and the page layout.
void StdNand::InitializeDies() {
  const uint32_t dies = DieCountGet();
  if (!m_pDieInfo) {
    if (dies > 1) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Error: No die info while die numbers > 1");
    m_OwnDieInfo = NandDieInfo();
    m_OwnDieInfo.id_dev = static_cast<uint16_t>(m_devparms_p->id_dev);
    m_OwnDieInfo.pin_ce = m_pinCE;
    m_OwnDieInfo.first_block = 0;
    m_OwnDieInfo.last_block = m_DevBlocks - 1;
    m_pDieInfo = &m_OwnDieInfo;
  }
  const uint32_t algoFlags = m_devparms_p->algo_flags;
  dbgprintf("bad block detection is #%d\n", static_cast<int>(m_BBDetection));
  dbgprintf("StdNand::Initialize DieNumber = #%d\n", static_cast<int>(dies));
  if (algoFlags & kAlgoSubtractStartBlk) dbgprintf("SUBTRACT_STARTBLK for die block translate = true\n");
  if (algoFlags & kAlgoForceStd) dbgprintf("Force QZII to use std mode\n");
  if (m_PageBytes % 4) dbgprintf("Warnning, pagesize = #%dB not 4bytes aligned!\n", static_cast<int>(m_PageBytes));
  if (m_bb_mgr_p->BBMDisturbBlankCheck()) {
    dbgprintf(
        "BBMDisturbBlankCheck return true, Please note it might not work properly while multi-die "
        "supportted!\n");
  }
}

// Reasons a job cannot stream its image (each disables super-boost for the
// module's life), and the warning while it still can.
void StdNand::InitializeSuperBoost() {
  if (m_bSkipFreePages || m_bSkipLastFreeSpace) {
    bDisable_SB = true;
    m_flashapi_p->EvtLogPost("Disable SB as Skip Free Pages enabled.\n");
  }
  const uint32_t blocks = m_bb_mgr_p->NumBlocksProgGet();
  for (uint32_t b = 0; b < blocks; ++b) {
    if (m_flashapi_p->RangeUnitSelected(RANGE_PROGRAM, b + m_StartBlk) &&
        QueryExpOnChipECCState(static_cast<int>(b))) {
      bDisable_SB = true;
      m_flashapi_p->EvtLogPost("Disable SB as On-Chip ECC enabled.\n");
      break;
    }
  }
  if (const char* why = m_bb_mgr_p->SuperBoostRefusalGet()) {
    bDisable_SB = true;
    m_flashapi_p->EvtLogPost(why);
  }
  if (DieCountGet() > 1) {
    bDisable_SB = true;
    m_flashapi_p->EvtLogPost("Disable SB as Multi-Dies not supported yet\n");
  }
  uint32_t value = 0;
  if (ParamGet("Disable Super-Boost", &value) && value != 0) {
    bDisable_SB = true;
    m_flashapi_p->EvtLogPost("Disable SB as special feature disabled it\n");
  }
  if (IsSupported(SUPER_BOOST, nullptr)) {
    m_flashapi_p->EvtLogPost("WARNNING: Super-Boost can't fully support checking BB mark within data file\n");
    m_flashapi_p->EvtLogPost("Super-Boost can be disabled via speical feature [Disable Super-Boost]\n");
  }
}

// "extra ID: check extra IDs" and the expected bytes.
void StdNand::InitializeExtraIds() {
  uint32_t value = 0;
  m_ExtraIdCount = 0;
  if (ParamGet("extra ID: check extra IDs", &value) && value >= 1 && value <= kMaxExtraIds) m_ExtraIdCount = value;

  char text[160];
  int len = std::snprintf(text, sizeof text, "check #%d extra IDs: ", static_cast<int>(m_ExtraIdCount));
  for (uint32_t i = 1; i <= m_ExtraIdCount; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "extra ID: %dth ID value", static_cast<int>(i));
    m_ExtraIds[i - 1] = kExtraIdNotGiven;
    value = 0;
    if (ParamGet(name, &value)) m_ExtraIds[i - 1] = static_cast<uint16_t>(value);
    len += std::snprintf(text + len, sizeof text - len, "_0x%X", m_ExtraIds[i - 1]);
  }
  if (m_ExtraIdCount > 0) m_flashapi_p->EvtLogPost(text);
}

void StdNand::InitAPIParams(NAND_API_PARMS* p) {
  p->PageSize = m_PageWords;
  switch (m_AleStyle) {
    case 0:
      p->NumAddrBytes = 3;
      break;
    case 1:
    case 2:
    case 4:
      p->NumAddrBytes = 4;
      break;
    case 3:
    case 5:
    case 6:
    case 7:
      p->NumAddrBytes = 5;
      break;
    default:
      ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__, "m_AleStyle invalid");
      p->NumAddrBytes = 0;
  }
  p->DataWidth = m_DataWidth;
  p->WaitStates = m_WaitStates;
  p->TwoByteReadCmd = (m_devparms_p->read_flags & kReadFlagsLargePage) != 0;
  p->BusyPollDelay = m_uSdelayBusyPoll;
}
