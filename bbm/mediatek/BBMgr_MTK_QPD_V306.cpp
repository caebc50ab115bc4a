#include "bbm/mediatek/BBMgr_MTK_QPD_V306.h"

#include <cstring>

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "MTK QPD/RW7/TJ3 Style V306";
const char _BBFileName[] = "..\\BBMgr_MTK_QPD_V306.cpp";
const uint32_t _BBUniqueID = 0xB9;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_MTK_QPD_V306::Construct;
}  // namespace

bool BBMgr_MTK_QPD_V306::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_MTK_QPD_V306::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_MTK_QPD_V306>(p); }

BBMgr_MTK_QPD_V306::~BBMgr_MTK_QPD_V306() { dbgprintf("BBMgr_MTK_QPD_V306: dtor\n"); }

void BBMgr_MTK_QPD_V306::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  if (!Fdm5()) return;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    if (m_pRemapRecords[s]) {
      std::memset(m_pRemapRecords[s], 0xFF, m_blk_bad_max * 10);
      m_dwRemapCount[s] = 0;
    }
}

void BBMgr_MTK_QPD_V306::ImageKindsCheck() {
  const uint32_t nc = m_num_code_partitions;
  const bool bImage = (m_dwPartitionAttr[nc - 1] & 0x80) != 0;
  m_dwUImage = QPD_NONE;
  for (uint32_t i = 0; i + 1 < nc; ++i) {
    if (m_dwPartitionAttr[i] & 0x80) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "B-Image is not the last code image");
    if (!(m_dwPartitionAttr[i] & 0x10)) continue;
    if (!bImage) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "U-Image is not the last code image");
    m_dwUImage = i;
  }
}

void BBMgr_MTK_QPD_V306::ListLimitsGet(bool space, uint32_t& f0, uint32_t& lim, uint32_t& cnt,
                                       uint32_t& skip) const {
  if (Layout() != 1) {
    MtkQpdScheme::ListLimitsGet(space, f0, lim, cnt, skip);
    return;
  }
  const uint32_t nc = m_num_code_partitions;
  const bool bImage = (m_dwPartitionAttr[nc - 1] & 0x80) != 0;
  f0 = space ? 3 : 2;
  lim = bImage ? nc - 1 : nc;
  cnt = bImage ? nc - f0 - 1 : nc - f0;
  skip = QPD_NONE;
  if (m_dwUImage != QPD_NONE && m_dwUImage > 0 && m_dwUImage < lim) {
    --cnt;
    skip = m_dwUImage;
  }
}

void BBMgr_MTK_QPD_V306::SpaceSpecialSlotSet(int s, uint8_t* slot) const {
  if (Layout() != 1) {
    MtkQpdScheme::SpaceSpecialSlotSet(s, slot);
    return;
  }
  std::memset(slot, 0xFF, 16);
  const uint32_t nc = m_num_code_partitions;
  auto record = [&](uint8_t* at, uint32_t i) {
    StoreLE32(at, ValueGet(s, m_dwPartitionStartBlock[i]));
    StoreLE32(at + 4, ValueGet(s, m_dwPartitionStartBlock[i] + m_dwPartitionSize[i] - 1));
  };
  if (m_dwUImage != QPD_NONE) record(slot, m_dwUImage);
  if (m_dwPartitionAttr[nc - 1] & 0x80) record(slot + 8, nc - 1);
}

void BBMgr_MTK_QPD_V306::CodePartitionMapped(int s, uint32_t b) {
  const uint32_t size = m_dwPartitionSize[b];
  if (!(m_dwPartitionAttr[b] & 0x40) || size < 2) return;
  // Each block takes its successor's place, the last block the first's.
  uint32_t* map = m_dwBlockMap[s];
  uint32_t* remap = m_dwRemapIndex[s];
  const uint32_t start = m_dwPartitionStartBlock[b];
  const uint32_t firstMap = map[start], firstRemap = remap[start];
  for (uint32_t l = start; l + 1 < start + size; ++l) {
    map[l] = map[l + 1];
    remap[l] = remap[l + 1];
  }
  map[start + size - 1] = firstMap;
  remap[start + size - 1] = firstRemap;
}
