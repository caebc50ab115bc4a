#include "bbm/mediatek/BBMgr_MTK_FDM45.h"

#include <cstdio>
#include <cstring>

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/mediatek/MtkSpareLayout.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "MTK NAND FDM 4.5";
const char _BBFileName[] = "..\\BBMgr_MTK_FDM45.cpp";
const uint32_t _BBUniqueID = 0x9D;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_MTK_FDM45::Construct;

const uint32_t kFourSectorWords = 2048;
const char kFotaHeaderText[] = "MTK_FOTA_SUPER_BLOCK_HEADER_V01";
const char* const kParamKinds[5] = {"Start", "Size", "CodeFlag", "MRFlag", "Max blocks"};
}  // namespace

bool BBMgr_MTK_FDM45::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_MTK_FDM45::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_MTK_FDM45>(p); }

BBMgr_MTK_FDM45::BBMgr_MTK_FDM45(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                 uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                 FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                 uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                 uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : MtkFileTransScheme(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                         dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                         bb_mark_offset),
      m_maxb(),
      m_version(0),
      m_feature(0),
      m_dwResFirst(0),
      m_dwResLast(0) {
  m_bFsLog = false;
  dbgprintf("BBMgr_MTK_FDM45: ctor\n");
}

BBMgr_MTK_FDM45::~BBMgr_MTK_FDM45() { dbgprintf("BBMgr_MTK_FDM45: dtor\n"); }

void BBMgr_MTK_FDM45::ParamsRead() {
  uint32_t* const tables[5] = {m_start, m_size, m_codeflag, m_mflag, m_maxb};
  PartitionsRead(kParamKinds, tables, 5);
  SFValueGetPrivate("Version", &m_version, __LINE__, __FILE__);
  SFValueGetPrivate("Feature set", &m_feature, __LINE__, __FILE__);

  // The partitions from partition 3 on that go behind their predecessors'
  // reservations, from the first with a maximum.
  m_dwResFirst = m_dwResLast = 2;
  if (FotaLayout()) {
    uint32_t last = 2;
    if (m_codeflag[2] == 1) {
      last = 3;
      while (last < MTK_PARTITIONS && m_codeflag[last] == 1) ++last;
    }
    uint32_t first = 2;
    while (first < last && m_maxb[first] == 0) ++first;
    m_dwResFirst = first;
    m_dwResLast = last;
  }
  // Each of them starts behind the one before it, which its reservation
  // must hold: otherwise two partitions would share blocks on the device.
  char text[100];
  for (uint32_t p = m_dwResFirst; p < m_dwResLast; ++p) {
    const uint32_t q = p - 1;
    const bool held = m_maxb[q] == 0 || m_maxb[q] >= m_size[q];
    const bool after = m_start[q] != 0xFFFFFFFFu && m_start[p] != 0xFFFFFFFFu &&
                       uint64_t{m_start[q]} + m_size[q] <= m_start[p];
    // The placement looks up the block of the one before's start, even
    // when that one is empty.
    if (uint64_t{m_start[p]} + m_size[p] > m_dev_blocks || (m_start[q] != 0xFFFFFFFFu && m_start[q] >= m_dev_blocks))
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition Address exceeds device size.");
    if (!held || !after) {
      std::snprintf(text, sizeof text, "Partition %d overlaps partition %d.", static_cast<int>(p + 1),
                    static_cast<int>(q + 1));
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, text);
    }
  }
}

bool BBMgr_MTK_FDM45::CodeAreaMap(int s) {
  if (!FotaLayout() || m_dwResFirst == m_dwResLast) {
    SkipRunMap(s, m_FS_Start);
    return true;
  }
  SkipRunMap(s, m_start[m_dwResFirst]);
  // Every block below the skip run's end is taken.
  uint64_t used = 0;
  for (uint32_t l = 0; l < m_start[m_dwResFirst] && l < m_dev_blocks; ++l)
    if (m_blk_map[s][l] != MTK_UNMAPPED && m_blk_map[s][l] + uint64_t{1} > used) used = m_blk_map[s][l] + uint64_t{1};
  const uint64_t limit = m_FS_Start < m_dev_blocks ? m_FS_Start : m_dev_blocks;
  const BadBlkTable* list = m_bad_blk_tbl[s];
  const uint32_t listed = m_num_bad_listed[s];
  for (uint32_t p = m_dwResFirst; p < m_dwResLast; ++p) {
    const uint32_t q = p - 1;
    const uint32_t base = m_blk_map[s][m_start[q]];
    const uint32_t lastOfPrev = m_blk_map[s][m_start[q] + (m_size[q] ? m_size[q] - 1 : 0)];
    uint64_t c = m_maxb[q] != 0 ? uint64_t{base} + m_maxb[q] : uint64_t{lastOfPrev} + 1;
    bool fits = base != MTK_UNMAPPED && lastOfPrev != MTK_UNMAPPED && c >= used;
    uint32_t k = 0;
    while (k < listed && list[k].bad_blk < c) ++k;
    for (uint32_t l = m_start[p]; fits && l < m_start[p] + m_size[p]; ++l) {
      while (k < listed && list[k].bad_blk == c) {
        ++c;
        ++k;
      }
      if (c >= limit) {
        fits = false;
        break;
      }
      m_blk_map[s][l] = static_cast<uint32_t>(c++);
    }
    if (m_maxb[q] != 0 && uint64_t{base} + m_maxb[q] > used) used = uint64_t{base} + m_maxb[q];
    if (c > used) used = c;
    if (fits) continue;
    // Its blocks would meet those before it or leave the code area.
    char text[100];
    std::snprintf(text, sizeof text, "Partition %d does not fit behind partition %d on DUT%d\n",
                  static_cast<int>(p + 1), static_cast<int>(q + 1), static_cast<int>(SocketNumChange(s + 1)));
    m_flashapi_p->EvtLogPost(text);
    return false;
  }
  return true;
}

MtkFileTransScheme::PageKind BBMgr_MTK_FDM45::PageKindGet(uint32_t block, uint32_t page, uint32_t& part) const {
  if (FotaLayout() && !(block == 0 && page == 0) && block < m_FS_Start && block == m_start[1] && page < 3)
    return page == 0 ? kFotaHeader : page == 1 ? kFotaSpace : kFotaList;
  return MtkFileTransScheme::PageKindGet(block, page, part);
}

bool BBMgr_MTK_FDM45::PartitionTablePageIs(uint32_t block, uint32_t page) const {
  return !FotaLayout() && MtkFileTransScheme::PartitionTablePageIs(block, page);
}

void BBMgr_MTK_FDM45::SpareLayoutApply(uint8_t* page, bool pattern, uint32_t value) const {
  const bool four = m_page_size == kFourSectorWords;
  if (m_version == 2)
    MtkSpareV2Set(page, m_mainarea_sz_bytes, four, pattern, MTK_MARKED_SECTORS_FILE_TRANS);
  else
    MtkSpareV1Set(page, m_mainarea_sz_bytes, m_spare_sz_bytes, four, pattern, MTK_MARKED_SECTORS_FILE_TRANS, true,
                  value);
}

void BBMgr_MTK_FDM45::PartitionTagSet(uint8_t* slot, uint32_t j) const {
  if (m_mflag[j] == 1) std::memcpy(slot + 4, "ENFB", 4);
  else if (m_mflag[j] == 2) std::memcpy(slot + 4, "RESB", 4);
}

void BBMgr_MTK_FDM45::PartitionTablePageBuild(int s, uint8_t* page) const {
  MtkFileTransScheme::PartitionTablePageBuild(s, page);
  StoreLE32(page + 160, m_Codepart_num - 1);
}

void BBMgr_MTK_FDM45::FotaSpacePageBuild(int s, uint8_t* page) const {
  const uint32_t cp = m_Codepart_num;
  StoreLE32(page + 4, cp - 2);
  for (uint32_t j = 2; j < MTK_PARTITIONS; ++j) {
    uint8_t* e = page + (j < 12 ? 8 + 12 * (j - 2) : 144 + 12 * (j - 12));
    if (j >= cp) {
      std::memset(e, 0, 12);
      continue;
    }
    const uint32_t first = MappedBlockGet(s, m_start[j]);
    const uint32_t last = MappedBlockGet(s, m_start[j] + (m_size[j] ? m_size[j] - 1 : 0));
    StoreLE32(e, first);
    StoreLE32(e + 4, last);
    StoreLE32(e + 8, m_maxb[j] != 0 ? first + m_maxb[j] - 1 : last);
  }
  std::memset(page + 128, 0xFF, 16);
  std::memset(page + 192, 0, 268 - 192);
  uint32_t sum = 0;
  for (uint32_t w = 0; w < 67; ++w) sum += LoadLE32(page + 4 * w);
  StoreLE32(page + 268, sum);
}

void BBMgr_MTK_FDM45::FotaListPageBuild(int s, uint8_t* page) const {
  const uint32_t cp = m_Codepart_num;
  for (uint32_t j = 2; j < 12; ++j) {
    uint8_t* slot = page + 8 + 16 * (j - 2);
    StoreLE32(slot, j < cp ? MappedBlockGet(s, m_start[j]) : 0);
    PartitionTagSet(slot, j);
  }
  StoreLE32(page + 160, cp - 2);
}

void BBMgr_MTK_FDM45::PageBuild(PageKind kind, int s, uint8_t* page, uint32_t part, uint32_t pageNo,
                                uint32_t region) const {
  switch (kind) {
    case kFotaHeader:
      std::memcpy(page, kFotaHeaderText, sizeof kFotaHeaderText - 1);  // the spare area stays the image's
      return;
    case kFotaSpace:
      FotaSpacePageBuild(s, page);
      SpareLayoutApply(page, false, 0);
      return;
    case kFotaList:
      FotaListPageBuild(s, page);
      SpareLayoutApply(page, false, 0);
      return;
    default:
      MtkFileTransScheme::PageBuild(kind, s, page, part, pageNo, region);
  }
}
