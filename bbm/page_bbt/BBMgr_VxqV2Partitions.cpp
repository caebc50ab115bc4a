#include "bbm/page_bbt/BBMgr_VxqV2Partitions.h"

namespace {
constexpr uint32_t kV2ZeroBytes = 64;
}  // namespace

BBMgr_VxqV2Partitions::~BBMgr_VxqV2Partitions() { m_rb.InfoRelease(m_flashapi_p); }

bool BBMgr_VxqV2Partitions::FrameInitialize() {
  BadBlockMgr::Initialize();
  if (!m_flashapi_p) return false;
  m_szText[0] = '\0';
  if (!m_rb.InfoTake(m_flashapi_p, m_dev_blocks)) {
    ErrorRaise(ERR_NO_MEMORY, __LINE__, __FILE__, "No engoht memory for m_pBadBlockInfo\n");
    return false;
  }
  if (!MapLengthCheck(true)) return false;
  PartitionsRead();
  if (!PartitionLayoutCheck(true, true)) return false;
  if (!MapsTake(ERR_NO_MEMORY, "No engoht memory for m_dwBlockMap\n")) return false;
  RangeGapsRemove();
  return true;
}

void BBMgr_VxqV2Partitions::Initialize() {
  if (!FrameInitialize()) return;
  TableBlocksSelect();
  if (!WorkSpaceTake(WorkSpaceNeeded())) return;
  m_rb.FoundClear();
}

uint64_t BBMgr_VxqV2Partitions::WorkSpaceNeeded() { return RegionsBytesGet(); }

void BBMgr_VxqV2Partitions::TablesBlank() { TemplateBlank(kV2ZeroBytes); }

void BBMgr_VxqV2Partitions::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  m_rb.NewDevices();
  TablesBlank();
}

int BBMgr_VxqV2Partitions::BB_QueryStyle() { return BBMARK_TABLE; }

int BBMgr_VxqV2Partitions::BB_InitialHandleBBMark() {
  m_rb.Start();
  return 1;
}

bool BBMgr_VxqV2Partitions::BB_GetBadBlockInfo(uint8_t* info) { return m_rb.InfoGet(info, m_flashapi_p); }
