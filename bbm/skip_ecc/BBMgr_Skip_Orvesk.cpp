#include "bbm/skip_ecc/BBMgr_Skip_Orvesk.h"

#include <cstdio>
#include <cstring>

#include "bbm/ecc/BchGf13Sector512.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip Orvesk";
const char _BBFileName[] = "..\\BBMgr_Skip_Orvesk.cpp";
const uint32_t _BBUniqueID = 0x10B;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_Orvesk::Construct;

constexpr uint32_t kAllOnes = 0xFFFFFFFFu;
constexpr uint32_t kPageBufSlack = 100;
constexpr uint32_t kHeadBufBytes = 1812;
constexpr uint32_t kHeadZeroBytes = 1712;
constexpr uint32_t kEntryBytes = 28;
constexpr int kSectorBytes = 512;
constexpr int kParityBytes = 13;
constexpr int kStrength = 8;
constexpr uint32_t kParityAt = 3;  // in each quarter of the spare area
const char* const kEntryNames[BBMgr_Skip_Orvesk::ORVESK_ENTRIES] = {"boot1", "boot2", "ctrl",  "nvdata",  "k0",
                                                                    "k1",    "root0", "root1", "OrveskFS"};
}  // namespace

bool BBMgr_Skip_Orvesk::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_Orvesk::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Skip_Orvesk>(p); }

BBMgr_Skip_Orvesk::BBMgr_Skip_Orvesk(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                     uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                     FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                     uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                     uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                 die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_pPageBuf{nullptr, nullptr, nullptr, nullptr},
      m_blocksize(0),
      m_pHead(nullptr) {
  for (int k = 0; k < ORVESK_PARTITIONS; ++k) {
    m_dwPartStart[k] = kAllOnes;
    m_dwPartEnd[k] = kAllOnes;
    m_dwPartLength[k] = 0;
    m_dwGapBlocks[k] = 0;
  }
}

BBMgr_Skip_Orvesk::~BBMgr_Skip_Orvesk() {
  for (uint8_t*& buf : m_pPageBuf) {
    if (buf && m_flashapi_p) m_flashapi_p->MemFree(buf);
    buf = nullptr;
  }
  if (m_pHead && m_flashapi_p) m_flashapi_p->MemFree(m_pHead);
  m_pHead = nullptr;
  dbgprintf("BBMgr_Skip: dtor\n");
}

uint32_t BBMgr_Skip_Orvesk::NumBlocksProgGet() { return SkipBlocksGet(); }

uint32_t BBMgr_Skip_Orvesk::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_Orvesk::RangeCutToEnd(uint64_t first) {
  for (uint64_t b = m_dev_blocks; b > first; --b)
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, static_cast<uint32_t>(b - 1), 0);
}

void* BBMgr_Skip_Orvesk::MemTake(uint32_t bytes, int fill) {
  void* p = m_flashapi_p->MemAlloc(bytes);
  if (!p) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the partition header");
    return nullptr;
  }
  std::memset(p, fill, bytes);
  return p;
}

void BBMgr_Skip_Orvesk::Initialize() {
  BBMgr_Skip::Initialize();

  for (int k = 0; k < ORVESK_PARTITIONS; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "QMP Partition %d Start", k + 1);
    if (!m_flashapi_p->SFValueGet(name, &m_dwPartStart[k])) m_dwPartStart[k] = kAllOnes;
    std::snprintf(name, sizeof name, "QMP Partition %d End", k + 1);
    if (!m_flashapi_p->SFValueGet(name, &m_dwPartEnd[k])) m_dwPartEnd[k] = kAllOnes;
    std::snprintf(name, sizeof name, "QMP Partition %d Length", k + 1);
    if (!m_flashapi_p->SFValueGet(name, &m_dwPartLength[k])) m_dwPartLength[k] = 0;
  }

  // Partition data ends in 64 bits: a start near the top must not wrap.
  auto dataEnd = [this](int k) { return static_cast<uint64_t>(m_dwPartStart[k]) + m_dwPartLength[k]; };
  for (int k = ORVESK_PARTITIONS - 1; k >= 0; --k) {
    m_dwGapBlocks[k] = 0;
    if (m_dwPartStart[k] == kAllOnes) {
      if (k >= 1 && m_dwPartStart[k - 1] != kAllOnes) RangeCutToEnd(dataEnd(k - 1));
    } else {
      if (k == ORVESK_PARTITIONS - 1 && dataEnd(k) != m_dev_blocks) RangeCutToEnd(dataEnd(k));
      // Behind an unused partition the gap has no extent: it stays.
      if (k == 0 || m_dwPartStart[k - 1] != kAllOnes) {
        const uint64_t from = k == 0 ? 0 : dataEnd(k - 1);
        if (from < m_dwPartStart[k]) {
          m_dwGapBlocks[k] = static_cast<uint32_t>(m_dwPartStart[k] - from);
          // Only blocks the device has are units of the range.
          const uint64_t top = m_dwPartStart[k] < m_dev_blocks ? m_dwPartStart[k] : m_dev_blocks;
          for (uint64_t b = top; b > from; --b)
            m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, static_cast<uint32_t>(b - 1), 0);
        }
      }
    }
    m_flashapi_p->RangeUnitCommit();
  }

  m_blocksize = m_pages_per_blk * m_mainarea_sz_bytes;
  dbgprintf("m_blocksize = 0x%X\n", m_blocksize);
  m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, 0, 1);
  m_flashapi_p->RangeUnitCommit();

  for (int n = 1; n < ORVESK_PARTITIONS && m_dwPartStart[n - 1] != kAllOnes; ++n) {
    if (m_dwPartStart[n] == kAllOnes || m_dwPartStart[n] == m_dwPartEnd[n - 1] + 1) continue;
    char text[128];
    m_flashapi_p->EvtLogPost("BBMgr_Skip_Orvesk::Initialize===> Partition table check failed!");
    std::snprintf(text, sizeof text, "Partition %d start %d not contiguous with Parition %d end %d\n", n,
                  static_cast<int>(m_dwPartStart[n]), n - 1, static_cast<int>(m_dwPartEnd[n - 1]));
    m_flashapi_p->EvtLogPost(text);
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return;
  }

  // Each quarter's parity is taken over 512 main-area bytes and needs 16
  // spare bytes.
  if (m_mainarea_sz_bytes / 4 < static_cast<uint32_t>(kSectorBytes) ||
      m_spare_sz_bytes / 4 < kParityAt + kParityBytes) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Header page needs 512 main-area and 16 spare bytes per quarter");
    return;
  }
  if (!m_pHead) {
    m_pHead = static_cast<uint8_t*>(MemTake(kHeadBufBytes, 0xFF));
    if (!m_pHead) return;
    std::memset(m_pHead, 0, kHeadZeroBytes);
  }
  for (uint8_t*& buf : m_pPageBuf) {
    if (!buf) buf = static_cast<uint8_t*>(MemTake(m_page_sz_bytes + kPageBufSlack, 0xFF));
    if (!buf) return;
  }
}

int BBMgr_Skip_Orvesk::BadBlocksReadNotify() {
  const int result = BBMgr_Skip::BadBlocksReadNotify();
  if (result != 0) return result;
  GenerateHead();
  return 0;
}

void BBMgr_Skip_Orvesk::GenerateHead() {
  if (!m_pHead) return;  // not initialised
  uint32_t start[MAX_SOCKET_NUM] = {};
  uint32_t size[MAX_SOCKET_NUM] = {};
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* h = m_pHead + s * ORVESK_HEAD_BYTES;
    std::memset(h, 0, ORVESK_HEAD_BYTES);
    StoreLE32(h, ORVESK_MAGIC);
    StoreLE32(h + 4, ORVESK_ENTRIES);
  }
  for (int j = 0; j < ORVESK_ENTRIES; ++j) {
    uint32_t first[MAX_SOCKET_NUM] = {};
    if (j == 0) {
      uint32_t phys[MAX_SOCKET_NUM] = {m_dwPartStart[0], m_dwPartStart[0], m_dwPartStart[0], m_dwPartStart[0]};
      BBMgr_Skip::BlockNumTranslate(m_dwPartStart[0], phys, 0);
      for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        first[s] = phys[s];
        start[s] = phys[s] * m_blocksize;
      }
    } else {
      for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        start[s] += size[s];
        first[s] = m_blocksize ? start[s] / m_blocksize : 0;
      }
    }
    uint32_t last[MAX_SOCKET_NUM] = {m_dwPartEnd[j], m_dwPartEnd[j], m_dwPartEnd[j], m_dwPartEnd[j]};
    BBMgr_Skip::BlockNumTranslate(m_dwPartEnd[j], last, 0);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      // An end before the entry's first block would wrap the size.
      if (static_cast<uint64_t>(last[s]) + 1 < first[s]) {
        ErrorRaise(ERR_RANGE, __LINE__, __FILE__, "Partition end lies before the start of its header entry");
        return;
      }
      size[s] = m_blocksize * (last[s] - first[s] + 1);
      uint8_t* e = m_pHead + s * ORVESK_HEAD_BYTES + 8 + j * kEntryBytes;
      StoreLE32(e, start[s]);
      StoreLE32(e + 4, m_blocksize * m_dwPartLength[j]);
      StoreLE32(e + 8, size[s]);
      std::memcpy(e + 12, kEntryNames[j], std::strlen(kEntryNames[j]));  // the rest stays 0x00
    }
  }
}

void BBMgr_Skip_Orvesk::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                    ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  if (block != 0 || page != 0) return;
  mode = DATA_MODE_SCHEME;
  const uint32_t m = m_mainarea_sz_bytes;
  const uint32_t sp = m_spare_sz_bytes;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* buf = m_pPageBuf[s];
    if (!buf || !m_pHead) {
      data[s] = nullptr;  // without Initialize there is no header
      continue;
    }
    std::memset(buf, 0xFF, m_page_sz_bytes);
    std::memcpy(buf, m_pHead + s * ORVESK_HEAD_BYTES, ORVESK_HEAD_BYTES);
    buf[m + 1] = 0x85;
    buf[m + 2] = 0x19;
    for (uint32_t q = 0; q < 4; ++q)
      bch_ecc(buf + q * m / 4, kSectorBytes, buf + m + q * sp / 4 + kParityAt, kParityBytes, kStrength);
    data[s] = buf;
  }
}
