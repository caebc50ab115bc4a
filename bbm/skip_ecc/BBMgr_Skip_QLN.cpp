#include "bbm/skip_ecc/BBMgr_Skip_QLN.h"

#include <cstdio>
#include <cstring>

#include "bbm/ecc/Bch12Gf14Chunk1033.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip QLN";
const char _BBFileName[] = "..\\BBMgr_Skip_QLN.cpp";
const uint32_t _BBUniqueID = 0x10D;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_QLN::Construct;

const char* const kStartNames[BBMgr_Skip_QLN::QLN_AREAS] = {
    "QLN Partition 1 Start", "QLN Partition 2 Start", "QLN Partition 3 Start", "QLN Partition 4 Start",
    "QLN Partition 5 Start", "QLN Partition 6 Start", "QLN Partition 7 Start", "QLN Partition 8 Start"};
const char* const kSizeNames[BBMgr_Skip_QLN::QLN_AREAS] = {
    "QLN Partition 1 Size", "QLN Partition 2 Size", "QLN Partition 3 Size", "QLN Partition 4 Size",
    "QLN Partition 5 Size", "QLN Partition 6 Size", "QLN Partition 7 Size", "QLN Partition 8 Size"};

constexpr uint32_t kAllOnes = 0xFFFFFFFFu;
}  // namespace

const int32_t* BBMgr_Skip_QLN::G14_12() { return Bch12Gf14GeneratorGet(); }

bool BBMgr_Skip_QLN::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_QLN::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Skip_QLN>(p); }

BBMgr_Skip_QLN::BBMgr_Skip_QLN(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                               uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p,
                               uint8_t dev_word_bits, uint32_t die_avail_start, uint32_t die_img_start,
                               uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
                               uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                 die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_pPageBuf(nullptr),
      m_pBlankPage(nullptr) {
  for (int k = 0; k < QLN_AREAS; ++k) {
    m_pszStartName[k] = kStartNames[k];
    m_pszSizeName[k] = kSizeNames[k];
    m_dwSnStart[k] = kAllOnes;
    m_dwSnSize[k] = 0;
    SnUpdateinfo[k] = {kAllOnes, kAllOnes, kAllOnes, kAllOnes};
  }
}

BBMgr_Skip_QLN::~BBMgr_Skip_QLN() {
  dbgprintf("BBMgr_Skip: dtor\n");
  for (void* p : {static_cast<void*>(m_pPageBuf), static_cast<void*>(m_pBlankPage)})
    if (p && m_flashapi_p) m_flashapi_p->MemFree(p);
  m_pPageBuf = m_pBlankPage = nullptr;
}

uint32_t BBMgr_Skip_QLN::NumBlocksProgGet() { return SkipBlocksGet(); }

uint32_t BBMgr_Skip_QLN::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_Skip_QLN::ChunksFit() const {
  const uint64_t chunks = (static_cast<uint64_t>(m_mainarea_sz_bytes) + QLN_CHUNK_DATA - 1) / QLN_CHUNK_DATA;
  return chunks * QLN_CHUNK_BYTES <= m_page_sz_bytes;
}

void* BBMgr_Skip_QLN::ErasedMemTake(uint32_t bytes) {
  void* p = m_flashapi_p->MemAlloc(bytes);
  if (!p) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the SN area buffers");
    return nullptr;
  }
  std::memset(p, 0xFF, bytes);
  return p;
}

void BBMgr_Skip_QLN::Initialize() {
  BBMgr_Skip::Initialize();

  const uint64_t w = m_page_size;
  const uint64_t wp = w * m_pages_per_blk;
  SnArea computed[QLN_AREAS];
  bool anyOn = false;
  for (int k = 0; k < QLN_AREAS; ++k) {
    SFValueGetPrivate(m_pszStartName[k], &m_dwSnStart[k], __LINE__, __FILE__);
    SFValueGetPrivate(m_pszSizeName[k], &m_dwSnSize[k], __LINE__, __FILE__);
    const uint32_t start = m_dwSnStart[k];
    const uint32_t size = m_dwSnSize[k];
    SnArea a = {kAllOnes, kAllOnes, kAllOnes, kAllOnes};
    if (start != kAllOnes && wp != 0) {
      a.StartBlock = static_cast<uint32_t>(start / wp);
      a.StartPage = static_cast<uint32_t>((start - a.StartBlock * wp) / w);
      a.EndBlock = static_cast<uint32_t>(a.StartBlock + size / wp);
      a.EndPage = static_cast<uint32_t>(a.StartPage + (size % wp) / w);
      while (a.EndPage >= m_pages_per_blk) {
        a.EndPage -= m_pages_per_blk;
        ++a.EndBlock;
      }
    }
    computed[k] = a;
    SnUpdateinfo[k] = (start == kAllOnes || size > w) ? SnArea{kAllOnes, kAllOnes, kAllOnes, kAllOnes} : a;
    anyOn = anyOn || SnUpdateinfo[k].StartBlock != kAllOnes;
  }
  for (int k = 0; k < QLN_AREAS; ++k) {
    dbgprintf("SnUpdateinfo[%d].StartBlock = %X\n", k, SnUpdateinfo[k].StartBlock);
    dbgprintf("SnUpdateinfo[%d].EndBlock = %X\n", k, SnUpdateinfo[k].EndBlock);
    dbgprintf("SnUpdateinfo[%d].StartPage = %X\n", k, SnUpdateinfo[k].StartPage);
    dbgprintf("SnUpdateinfo[%d].EndPage = %X\n", k, SnUpdateinfo[k].EndPage);
  }
  for (int k = 0; k < QLN_AREAS; ++k) {
    if (m_dwSnStart[k] == kAllOnes || computed[k].StartBlock == kAllOnes) continue;
    for (uint64_t b = computed[k].StartBlock; b <= computed[k].EndBlock; ++b)
      dbgprintf("PROGRAM_SECTOR_OP = %x\n", static_cast<unsigned>(b));
  }
  m_flashapi_p->RangeUnitCommit();

  // The chunks of a rebuilt page must lie inside the page.
  if (anyOn && !ChunksFit()) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "SN area ECC needs 32 spare bytes for every 1024 main-area bytes");
    return;
  }
  if (!m_pPageBuf) m_pPageBuf = static_cast<uint8_t*>(ErasedMemTake(m_page_sz_bytes));
  if (!m_pPageBuf) return;
  if (!m_pBlankPage) m_pBlankPage = static_cast<uint8_t*>(ErasedMemTake(m_page_sz_bytes));
}

void BBMgr_Skip_QLN::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                 ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  if (!m_pPageBuf || !m_pBlankPage) return;
  for (const SnArea& a : SnUpdateinfo) {
    if (a.StartBlock == kAllOnes) continue;
    const uint64_t at = static_cast<uint64_t>(block) << 32 | page;
    const uint64_t first = static_cast<uint64_t>(a.StartBlock) << 32 | a.StartPage;
    const uint64_t last = static_cast<uint64_t>(a.EndBlock) << 32 | a.EndPage;
    if (at < first || at > last) continue;
    if (std::memcmp(data[0], m_pBlankPage, m_page_sz_bytes) == 0) {
      if (a.StartBlock == a.EndBlock)
        dbgprintf("SN Data is blank : block = %d, page = %d\n", static_cast<int>(block), static_cast<int>(page));
      return;
    }
    dbgprintf("update ECC : block = %d, page = %d\n", static_cast<int>(block), static_cast<int>(page));
    std::memcpy(m_pPageBuf, data[0], m_page_sz_bytes);
    SetSpareAreaValues(m_pPageBuf);
    mode = DATA_MODE_IMAGE;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pPageBuf;
    return;
  }
}

void BBMgr_Skip_QLN::SetSpareAreaValues(uint8_t* page) {
  const uint32_t chunks = (m_mainarea_sz_bytes + QLN_CHUNK_DATA - 1) / QLN_CHUNK_DATA;
  for (uint32_t c = 0; c < chunks; ++c) {
    uint8_t* chunk = page + c * QLN_CHUNK_BYTES;
    std::memset(chunk + QLN_CHUNK_DATA, 0xFF, QLN_CHUNK_SPARE);
    iGenBch(chunk, chunk + QLN_CHUNK_DATA);
  }
}

void BBMgr_Skip_QLN::iGenBch(const uint8_t* data, uint8_t* spare) {
  Bch12Gf14Chunk1033(data, spare, spare + QLN_MSG_SPARE);
  spare[30] = 0xFF;
  spare[31] = 0xFF;
}
