#include "bbm/ftl/BBMgr_QX3315E_MICRON_UBI.h"

#include <cstdio>
#include <cstring>

#include "bbm/ecc/Bch8Imx28Unit.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/partition_skip/PartitionSkipMap.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Trelvon QX3315E Ubi Style";
const char _BBFileName[] = "..\\BBMgr_QX3315E_MICRON_UBI.cpp";
const uint32_t _BBUniqueID = 0xfd;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_QX3315E_MICRON_UBI::Construct;

// What the target's boot loader expects around the two partition starts.
const uint8_t kDescriptorHead[24] = {0x53, 0x34, 0x35, 0x33, 0x1F, 0x0B, 0x0E, 0x0E, 0x0F, 0x0E, 0x00, 0x00,
                                     0x33, 0x00, 0x00, 0x00, 0x05, 0x03, 0x03, 0x01, 0x40, 0x40, 0x01, 0x01};
const uint8_t kDescriptorAt48[4] = {0x00, 0x04, 0x00, 0x00};
const uint32_t kDescriptorBytes = 60;
}  // namespace

bool BBMgr_QX3315E_MICRON_UBI::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_QX3315E_MICRON_UBI::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_QX3315E_MICRON_UBI>(p);
}

BBMgr_QX3315E_MICRON_UBI::~BBMgr_QX3315E_MICRON_UBI() {
  dbgprintf("BBMgr_TrelvonUBI: dtor\n");
  for (uint8_t*& page : m_pDescriptor)
    if (page && m_flashapi_p) {
      m_flashapi_p->MemFree(page);
      page = nullptr;
    }
}

void BBMgr_QX3315E_MICRON_UBI::Initialize() {
  dbgprintf("BBMgr_QX3315E_MICRON_UBI::Initialize\n");
  blankdatacheck = currentblocknum = 0;
  BadBlockMgr::Initialize();
  HeaderRead();
  // Block 0 holds the descriptor on every socket: no partition may use it.
  for (uint32_t i = 0; i < m_dwPartitions; ++i)
    if (m_entry[i].PStart <= m_dwDescriptorBlock) {
      char text[100];
      std::snprintf(text, sizeof text, "Image Error: Partition %d overlaps the boot descriptor block.",
                    static_cast<int>(i));
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, text);
    }
  RangeSet(RANGE_DESCRIPTOR);
  MapsTake();
  for (uint8_t*& page : m_pDescriptor)
    if (!page) page = MemTake(m_page_sz_bytes);
  for (uint32_t i = 0; i < m_dwPartitions; ++i) {
    if (!IsUbi(i)) {
      dbgprintf("UBIFSNONE[%d]\n", static_cast<int>(i));
      continue;
    }
    uint8_t seq[4];
    ImageSeqRead(i, seq);
    dbgprintf("UBI[%d]'s img_seq = %02X%02X%02X%02X\n", static_cast<int>(i), seq[0], seq[1], seq[2], seq[3]);
    uint8_t* page = HeaderPageTake(i);
    std::memset(page, 0xFF, m_page_sz_bytes);
    EcHeaderBuild(page, seq);
    Bch8Qx3315eSpareSet(page, m_mainarea_sz_bytes, page + m_mainarea_sz_bytes, m_spare_sz_bytes);
    if (m_dev_word_size == 2) BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 16);
  }
  dbgprintf("UBI Loading complite\n");
  FFPageTake();
}

void BBMgr_QX3315E_MICRON_UBI::MapsDone() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* page = m_pDescriptor[s];
    std::memset(page, 0xFF, m_page_sz_bytes);
    uint8_t record[kDescriptorBytes];
    std::memset(record, 0xFF, sizeof record);
    std::memcpy(record, kDescriptorHead, sizeof kDescriptorHead);
    // The first page of entries 1 and 2 on this socket: their start pushed
    // up by the socket's bad blocks below it. The entries are the header's
    // little-endian words whether or not they are partitions.
    for (uint32_t k = 0; k < 2; ++k) {
      const uint32_t start = m_entry[1 + k].PStart;
      const uint32_t below = start ? PartitionBadCount(m_bad_blk_tbl[s], m_num_bad_listed[s], 0, start - 1) : 0;
      StoreLE32(record + 24 + 4 * k, (start + below) * m_pages_per_blk);
    }
    std::memcpy(record + 48, kDescriptorAt48, sizeof kDescriptorAt48);
    std::memcpy(page, record, sizeof record);
    Bch8Qx3315eSpareSet(page, m_mainarea_sz_bytes, page + m_mainarea_sz_bytes, m_spare_sz_bytes);
    m_dwBlockMap[s][m_dwDescriptorBlock] = m_dwDescriptorBlock;
  }
  UbiImageScheme::MapsDone();
}

void BBMgr_QX3315E_MICRON_UBI::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                           ImagePageInfo& window) {
  if (block != m_dwDescriptorBlock) {
    UbiImageScheme::PageDataGet(block, page, mode, data, window);
    return;
  }
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    data[s] = page == 0 ? m_pDescriptor[s] : nullptr;
    if (page == 0)
      dbgprintf("zero block : block_num == %d && page_num == %d on Skt = %d\n", static_cast<int>(block),
                static_cast<int>(page), s);
  }
}
