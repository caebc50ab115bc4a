#include "bbm/skip_ecc/BBMgr_MirelkorY7_Skip.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "bbm/ecc/Rs10ChunkEcc.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Mirelkor Bad Block Management";
const char _BBFileName[] = "..\\BBMgr_MirelkorY7_Skip.cpp";
const uint32_t _BBUniqueID = 0x76;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_MirelkorY7_Skip::Construct;

constexpr uint32_t kAllOnes = 0xFFFFFFFFu;
constexpr uint32_t kBootLimit = 384;
constexpr uint32_t kData1Limit = 640;
constexpr uint32_t kData2Limit = 1023;
constexpr uint32_t kData1Start = 384;
constexpr uint32_t kData2Start = 1024;
constexpr uint32_t kData2End = 2047;
constexpr uint32_t kUnitsPerBlock = 16;

// Parameter image layout.
constexpr uint32_t kVerTail = 15872;
constexpr uint32_t kHeadWords = 512;     // 3, 13, 11
constexpr uint32_t kDriveDesc = 528;     // drive d at 528 + 164d: 0x00010001, start, size
constexpr uint32_t kDriveDescStep = 164;
constexpr uint32_t kDriveRecord = 2560;  // drive d at 2560 + 2048d
constexpr uint32_t kDriveRecordStep = 2048;
constexpr uint32_t kDriveEntries = 12;  // offset of the entries in a record
constexpr uint32_t kDriveRecordEnd = 2040;
const uint32_t kDriveStart[3] = {16, 6144, 16384};
const uint32_t kDriveSize[3] = {6128, 10240, 16384};

// Page layout.
constexpr uint32_t kChunkData = 512;
constexpr uint32_t kChunkIn = 520;
constexpr uint32_t kChunkOut = 528;
constexpr uint32_t kChunks = 4;
constexpr uint32_t kMovedFrom = 2000;  // parameter bytes under page bytes 2048..2051
constexpr uint32_t kMovedAt = 464;     // their place in chunk 3
}  // namespace

const char* const BBMgr_MirelkorY7_Skip::m_sBootDMSSSize = "Mirelkor_Skip: Boot and DMSS Size (in blocks)";
const char* const BBMgr_MirelkorY7_Skip::m_sData1Size = "Mirelkor_Skip: Data 1 Size (in blocks)";
const char* const BBMgr_MirelkorY7_Skip::m_sData2Size = "Mirelkor_Skip: Data 2 Size (in blocks)";
const char* const BBMgr_MirelkorY7_Skip::m_nand_nfs_id = "DUVFS1S0";
const char* const BBMgr_MirelkorY7_Skip::m_DUVFS_SYS_VER = "DUVFS_SYS_FAT_100S";

bool BBMgr_MirelkorY7_Skip::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_MirelkorY7_Skip::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_MirelkorY7_Skip>(p); }

BBMgr_MirelkorY7_Skip::BBMgr_MirelkorY7_Skip(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                             uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                             FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                             uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                             uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_dwData1Start(kData1Start),
      m_dwData2Start(kData2Start),
      m_dwData2End(kData2End),
      m_dwBootDMSSBlocks(0),
      m_dwData1Blocks(0),
      m_dwData2Blocks(0),
      m_pdwBlockMap{nullptr, nullptr, nullptr, nullptr},
      m_pSysParam{nullptr, nullptr, nullptr, nullptr},
      m_pSysImage{nullptr, nullptr, nullptr, nullptr},
      m_pCurSysParam(nullptr),
      m_dwDriveCount{0, 0, 0},
      m_pRs(nullptr) {}

BBMgr_MirelkorY7_Skip::~BBMgr_MirelkorY7_Skip() {
  dbgprintf("BBMgr_MirelkorY7_Skip: dtor\n");
  if (!m_flashapi_p) return;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    for (void* p : {static_cast<void*>(m_pdwBlockMap[s]), static_cast<void*>(m_pSysParam[s]),
                    static_cast<void*>(m_pSysImage[s])})
      if (p) m_flashapi_p->MemFree(p);
  if (m_pRs) {
    m_pRs->~Rs10ChunkEcc();
    m_flashapi_p->MemFree(m_pRs);
  }
}

void* BBMgr_MirelkorY7_Skip::MemTake(uint32_t bytes) {
  void* p = m_flashapi_p->MemAlloc(bytes);
  if (!p) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the system block");
  return p;
}

void BBMgr_MirelkorY7_Skip::Initialize() {
  struct Size {
    const char* name;
    uint32_t* value;
    uint32_t limit;
    const char* text;
  } sizes[] = {{m_sBootDMSSSize, &m_dwBootDMSSBlocks, kBootLimit, "Too many bytes in Boot and DMSS Code"},
               {m_sData1Size, &m_dwData1Blocks, kData1Limit, "Data 1 Size too large"},
               {m_sData2Size, &m_dwData2Blocks, kData2Limit, "Data 2 Size too large"}};
  for (const Size& z : sizes) {
    SFValueGetPrivate(z.name, z.value, __LINE__, __FILE__);
    if (*z.value > z.limit) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, z.text);
      return;
    }
  }
  // The system block is laid out for 2048 + 64 byte pages and the areas
  // reach to block 2047.
  if (m_page_sz_bytes != Y7_PAGE_BYTES || m_pages_per_blk < Y7_PAGES) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Mirelkor system block needs 2048 + 64 byte pages");
    return;
  }
  if (m_dev_blocks < kData2End + 1) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Mirelkor areas need 2048 device blocks");
    return;
  }

  m_dwData1Start = kData1Start;
  m_dwData2Start = kData2Start;
  m_dwData2End = kData2End;
  for (uint32_t*& map : m_pdwBlockMap) {
    if (!map) {
      map = static_cast<uint32_t*>(MemTake(m_dev_blocks * sizeof(uint32_t)));
      if (!map) return;
      std::memset(map, 0xFF, m_dev_blocks * sizeof(uint32_t));
    }
  }
  if (!m_pRs) {
    void* mem = MemTake(sizeof(Rs10ChunkEcc));
    if (!mem) return;
    m_pRs = new (mem) Rs10ChunkEcc();
  }

  for (uint32_t b = m_dwBootDMSSBlocks; b < m_dwData1Start; ++b) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 0);
  for (uint32_t b = m_dwData1Start + m_dwData1Blocks; b < m_dwData2Start; ++b)
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 0);
  for (uint32_t b = m_dwData2Start + m_dwData2Blocks; b < m_dwData2End; ++b)
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 0);
  m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, 0, 1);
  m_flashapi_p->RangeUnitCommit();

  BadBlockMgr::Initialize();
  dbgprintf("Initialize Function Out\n");
}

uint32_t BBMgr_MirelkorY7_Skip::NumBlocksProgGet() { return SkipBlocksGet(); }

uint32_t BBMgr_MirelkorY7_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_MirelkorY7_Skip::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  if (logical >= m_dev_blocks) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return 0;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint32_t p = m_pdwBlockMap[s] ? m_pdwBlockMap[s][logical] : kAllOnes;
    if (p == kAllOnes) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "A bad block (unused) padding sector is being translated.");
      return 0;
    }
    phys[s] = p;
  }
  return 0;
}

int BBMgr_MirelkorY7_Skip::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  BMPBufferGenerate();
  return 0;
}

void BBMgr_MirelkorY7_Skip::BMPBufferGenerate() {
  if (!m_pRs) return;  // not initialised
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    init_system_block(s);
    if (!m_pSysParam[s] || !m_pSysImage[s]) return;
    fill_y7_system_parameters(s);
    MapBlocks(s);
    gen_nand_system_block_image(s);
  }
}

void BBMgr_MirelkorY7_Skip::init_system_block(int s) {
  if (!m_pSysParam[s]) m_pSysParam[s] = static_cast<uint8_t*>(MemTake(Y7_PARAM_BYTES));
  if (!m_pSysParam[s]) return;
  if (!m_pSysImage[s]) m_pSysImage[s] = static_cast<uint8_t*>(MemTake(Y7_IMAGE_BYTES));
  if (!m_pSysImage[s]) return;
  std::memset(m_pSysParam[s], 0xFF, Y7_PARAM_BYTES);
  std::memset(m_pSysImage[s], 0xFF, Y7_IMAGE_BYTES);
}

void BBMgr_MirelkorY7_Skip::fill_y7_system_parameters(int s) {
  m_pCurSysParam = m_pSysParam[s];
  uint8_t* p = m_pCurSysParam;
  const size_t verBytes = std::strlen(m_DUVFS_SYS_VER) + 1;
  std::memcpy(p, m_DUVFS_SYS_VER, verBytes);
  std::memcpy(p + kVerTail, m_DUVFS_SYS_VER, verBytes);
  StoreLE32(p + kHeadWords, 3);
  StoreLE32(p + kHeadWords + 4, 13);
  StoreLE32(p + kHeadWords + 8, 11);
  for (uint32_t d = 0; d < Y7_DRIVES; ++d) {
    uint8_t* desc = p + kDriveDesc + kDriveDescStep * d;
    StoreLE32(desc, 0x00010001);
    StoreLE32(desc + 4, kDriveStart[d]);
    StoreLE32(desc + 8, kDriveSize[d]);
    uint8_t* rec = p + kDriveRecord + kDriveRecordStep * d;
    std::memcpy(rec, m_nand_nfs_id, 8);
    StoreLE32(rec + 8, 0);
    std::memcpy(rec + kDriveRecordEnd, m_nand_nfs_id, 8);
    m_dwDriveCount[d] = 0;
  }
}

uint32_t BBMgr_MirelkorY7_Skip::getLogicalPartion(uint32_t block) {
  if (block >= kData2Start) return 2;
  if (block >= kData1Start) return 1;
  return 0;
}

void BBMgr_MirelkorY7_Skip::add_bad_block(uint32_t drive, uint32_t block) {
  dbgprintf("add_bad_block drive = %d, bad_block = %d\n", static_cast<int>(drive), static_cast<int>(block));
  // A full record would run into its end marker.
  if (m_dwDriveCount[drive] >= Y7_DRIVE_ENTRIES) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Too many bad blocks for a drive record");
    return;
  }
  uint8_t* rec = m_pCurSysParam + kDriveRecord + kDriveRecordStep * drive;
  StoreLE32(rec + kDriveEntries + 4 * m_dwDriveCount[drive], block * kUnitsPerBlock);
  ++m_dwDriveCount[drive];
}

void BBMgr_MirelkorY7_Skip::MapArea(int s, uint32_t i, uint32_t iEnd, uint32_t& j, uint32_t& a) {
  const uint32_t n = m_num_bad_listed[s];
  const BadBlkTable* bad = m_bad_blk_tbl[s];
  uint32_t* map = m_pdwBlockMap[s];
  for (; i < iEnd; ++i, ++j) {
    while (a < n && bad[a].bad_blk < j) ++a;
    while (a < n && bad[a].bad_blk == j) {
      add_bad_block(getLogicalPartion(j), j);
      ++a;
      ++j;
    }
    map[i] = j;
  }
}

void BBMgr_MirelkorY7_Skip::MapBlocks(int s) {
  dbgprintf("MapBlocks Function In Socket Count = %d\n", static_cast<int>(SocketNumChange(s + 1)));
  uint32_t* map = m_pdwBlockMap[s];
  std::memset(map, 0xFF, m_dev_blocks * sizeof(uint32_t));
  uint32_t a = 0;
  uint32_t j = 0;
  MapArea(s, 0, m_dwBootDMSSBlocks, j, a);
  if (j > m_dwData1Start) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Device Block in block map exceeds device FS start.");
    return;
  }
  j = m_dwData1Start;
  MapArea(s, m_dwData1Start, m_dwData1Start + m_dwData1Blocks, j, a);
  if (j > m_dwData2Start) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Device Block in block map exceeds device FS start.");
    return;
  }
  j = m_dwData2Start;
  MapArea(s, m_dwData2Start, NumBlocksProgGet(), j, a);
  for (uint32_t d = 0; d < Y7_DRIVES; ++d)
    StoreLE32(m_pCurSysParam + kDriveRecord + kDriveRecordStep * d + 8, m_dwDriveCount[d]);
}

void BBMgr_MirelkorY7_Skip::gen_nand_system_block_image(int s) {
  const uint8_t* param = m_pSysParam[s];
  uint8_t in[kChunkOut];
  for (uint32_t i = 0; i < Y7_PAGES; ++i) {
    for (uint32_t c = 0; c < kChunks; ++c) {
      std::memcpy(in, param + 2048 * i + kChunkData * c, kChunkData);
      std::memset(in + kChunkData, 0xFF, kChunkOut - kChunkData);
      if (i < 2 && c == 0) std::memcpy(in + kChunkData, param + 2048 * i + kMovedFrom, 4);
      if (i < 2 && c == kChunks - 1) std::memset(in + kMovedAt, 0xFF, 4);
      m_pRs->ecc_gen_ecc(in, m_pSysImage[s] + Y7_PAGE_BYTES * i + kChunkOut * c);
    }
  }
  static_assert(kChunkIn + 8 == kChunkOut, "a chunk is 520 data bytes and 8 parity bytes");
}

void BBMgr_MirelkorY7_Skip::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                        ImagePageInfo& window) {
  // The default's range tests raise 40 before anything is printed.
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  dbgprintf("PageDataGet Function Out BlockNum = %d, PageNum = %d\n", static_cast<int>(block),
            static_cast<int>(page));
  if (block != 0 || page >= Y7_PAGES) return;
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    data[s] = m_pSysImage[s] ? m_pSysImage[s] + Y7_PAGE_BYTES * page : nullptr;
    dbgprintf("\n\n\n SKT num = %d\n\n", static_cast<int>(SocketNumChange(s + 1)));
    if (!data[s]) continue;
    for (uint32_t at = 0; at < Y7_PAGE_BYTES; at += 16) {
      char line[16 + 16 * 3 + 2];
      int len = std::snprintf(line, sizeof line, "%08X :", static_cast<unsigned>(at));
      for (uint32_t k = 0; k < 16; ++k)
        len += std::snprintf(line + len, sizeof line - static_cast<size_t>(len), "%02X ", data[s][at + k]);
      dbgprintf("%s\n", line);
    }
  }
}
