#include "bbm/skip_ecc/BBMgr_Skip_MX31.h"

#include <cstring>

#include "bbm/skip_ecc/BootStructCopies.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/skip_ecc/KvtBootStructure.h"
#include "bbm/framework/NfcHamming.h"
#include "bbm/framework/SpecialBBMarkParams.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip_MX31";
const char _BBFileName[] = "..\\BBMgr_Skip_MX31.cpp";
const uint32_t _BBUniqueID = 0x86;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_MX31::Construct;

constexpr uint32_t kAllOnes = 0xFFFFFFFFu;
constexpr uint32_t kBootBlocks = 4;
constexpr uint32_t kStructPages = 8;
constexpr uint32_t kCodedPages = 3;  // pages whose sector codes are recomputed
constexpr uint32_t kCopies = 1 + BadBlockMgr::MAX_SOCKET_NUM;
constexpr uint32_t kSpareGap = 16;
constexpr uint32_t kSectorBytes = 528;
constexpr uint32_t kSectorData = 512;
constexpr uint32_t kEccAt = 518;
constexpr uint32_t kSpareEccAt = 521;
constexpr uint32_t kProgramRange = 1;

const BBMarkerOffsetChoice kMarkerOffsets[] = {{1, 48}};
constexpr uint32_t kMarkerPageSize = 2048;
}  // namespace

bool BBMgr_Skip_MX31::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_MX31::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Skip_MX31>(p); }

BBMgr_Skip_MX31::BBMgr_Skip_MX31(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                 uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                 FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                 uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                 uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                 die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_main_bytes(m_mainarea_sz_bytes),
      m_page_bytes(m_page_sz_bytes),
      m_map{nullptr, nullptr, nullptr, nullptr},
      m_phys{0, 0, 0, 0},
      m_rec_flag{},
      m_rec_block{},
      m_work(nullptr) {
  const uint32_t offset = BBMarkerOffsetSelect(m_flashapi_p, m_page_size, kMarkerPageSize, kMarkerOffsets,
                                               sizeof kMarkerOffsets / sizeof kMarkerOffsets[0]);
  if (offset) m_bb_mark_offset = offset;
}

BBMgr_Skip_MX31::~BBMgr_Skip_MX31() {
  dbgprintf("BBMgr_Skip_MX31: dtor\n");
  for (uint32_t*& m : m_map) {
    if (m) m_flashapi_p->MemFree(m);
    m = nullptr;
  }
}

uint32_t BBMgr_Skip_MX31::CopyBytesGet() const { return kStructPages * m_page_bytes; }

uint8_t* BBMgr_Skip_MX31::CopyGet(int socket) { return bootcopies::CopyGet(m_work, CopyBytesGet(), socket); }

void BBMgr_Skip_MX31::CopiesReset() { bootcopies::CopiesReset(m_work, CopyBytesGet()); }

uint32_t BBMgr_Skip_MX31::GetWordOutOfWorkspace(uint32_t offset) { return LoadLE32(m_work + offset); }

void BBMgr_Skip_MX31::PutWordIntoWorkspace(uint32_t offset, uint32_t value) { StoreLE32(m_work + offset, value); }

bool BBMgr_Skip_MX31::CompareWordOutOfWorkspace(uint32_t offset, uint32_t value) {
  return bootcopies::WordMatches(m_work + offset, value);
}

void BBMgr_Skip_MX31::Initialize() {
  BBMgr_Skip::Initialize();
  for (uint32_t*& m : m_map) {
    if (m) continue;
    m = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(m_dev_blocks * static_cast<uint32_t>(sizeof(uint32_t))));
    if (!m) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No Enough memory allocated\n");
      return;
    }
    for (uint32_t i = 0; i < m_dev_blocks; ++i) m[i] = kAllOnes;
  }

  // The reserve between the upward range and the boot blocks holds nothing.
  const uint64_t upwardEnd = static_cast<uint64_t>(m_dev_blocks) > uint64_t{m_blk_bad_max} + kBootBlocks
                                 ? m_dev_blocks - m_blk_bad_max - kBootBlocks
                                 : 0;
  const uint32_t bootFirst = m_dev_blocks > kBootBlocks ? m_dev_blocks - kBootBlocks : 0;
  for (uint32_t i = 0; i < m_dev_blocks; ++i)
    m_flashapi_p->RangeUnitSelect(kProgramRange, i, (i < upwardEnd || i >= bootFirst) ? 1 : 0);
  m_flashapi_p->RangeUnitCommit();

  void* base = nullptr;
  const uint32_t size = m_flashapi_p->WorkSpaceGet(&base);
  if (!base || static_cast<uint64_t>(size) < static_cast<uint64_t>(CopyBytesGet()) * kCopies) {
    ErrorRaise(ERR_NO_MEMORY, __LINE__, __FILE__, "Work Space not large enough, check Database !!!");
    return;
  }
  m_work = static_cast<uint8_t*>(base);

  const uint64_t from = static_cast<uint64_t>(m_page_bytes) * m_pages_per_blk * bootFirst;
  if (from > kAllOnes) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return;
  }
  // What the image does not hold reads as erased.
  std::memset(m_work, 0xFF, CopyBytesGet());
  uint8_t* buf = m_work;
  m_flashapi_p->ImageBufGet(static_cast<uint32_t>(from), &buf, CopyBytesGet());
  if (buf != m_work) std::memmove(m_work, buf, CopyBytesGet());
  if (!CompareWordOutOfWorkspace(kvt::PageByte(kvt::kOffSignature, kSpareGap), kvt::kSignature)) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return;
  }
  for (uint32_t j = 0; j < kvt::kRecords; ++j) {
    m_rec_flag[j] = GetWordOutOfWorkspace(kvt::PageByte(kvt::RecordFlagOffset(j), kSpareGap));
    m_rec_block[j] = GetWordOutOfWorkspace(kvt::PageByte(kvt::RecordBlockOffset(j), kSpareGap));
  }
  CopiesReset();
}

int BBMgr_Skip_MX31::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  if (logical >= m_dev_blocks) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return 0;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_map[s] ? m_map[s][logical] : kAllOnes;
  return 0;
}

uint32_t BBMgr_Skip_MX31::NumBlocksProgGet() { return m_dev_blocks; }

uint32_t BBMgr_Skip_MX31::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_MX31::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                  ImagePageInfo& window) {
  if (block + kBootBlocks < m_dev_blocks || block >= m_dev_blocks || page >= kStructPages || !m_work) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    return;
  }
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = CopyGet(s) + static_cast<size_t>(page) * m_page_bytes;
}

void BBMgr_Skip_MX31::NewDevicesNotify() {
  BBMgr_Skip::NewDevicesNotify();
  CopiesReset();
}

int BBMgr_Skip_MX31::BadBlocksReadNotify() {
  const int refused = BBMgr_Skip::BadBlocksReadNotify();
  if (refused) return refused;
  if (!m_map[0] || !m_work) return 0;

  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    for (uint32_t i = 0; i < m_dev_blocks; ++i) m_map[s][i] = kAllOnes;
  const uint32_t upwardEnd = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
  for (uint32_t l = 0; l < upwardEnd; ++l) {
    BBMgr_Skip::BlockNumTranslate(l, m_phys, 0);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_map[s][l] = m_phys[s];
  }
  // The boot blocks downward from the top, each below the bad blocks above it.
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? m_num_bad_listed[s] : 0;
    for (uint32_t i = 0; i < kBootBlocks && i < m_dev_blocks; ++i) {
      const uint32_t l = m_dev_blocks - 1 - i;
      int64_t phys = l;
      int64_t upper = static_cast<int64_t>(m_dev_blocks) - 1;
      for (;;) {
        uint32_t k = 0;
        for (uint32_t b = 0; b < n; ++b)
          if (phys <= list[b].bad_blk && list[b].bad_blk <= upper) ++k;
        if (k == 0) break;
        const int64_t old = phys;
        phys -= k;
        upper = old - 1;
      }
      m_map[s][l] = phys >= 0 ? static_cast<uint32_t>(phys) : kAllOnes;
    }
  }

  const uint32_t sectorsPerPage = m_page_bytes / kSectorBytes;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* copy = CopyGet(s);
    std::memcpy(copy, m_work, CopyBytesGet());
    if (upwardEnd >= kBootBlocks)
      StoreLE32(copy + kvt::PageByte(kvt::kOffBlock, kSpareGap), m_map[s][upwardEnd - kBootBlocks]);
    StoreLE32(copy + kvt::PageByte(kvt::kOffBadCount, kSpareGap), m_bad_blk_tbl[s] ? m_num_bad_listed[s] : 0);
    for (uint32_t j = 0; j < kvt::kRecords; ++j) {
      if (m_rec_flag[j] == kvt::kRecordUnused) continue;
      // A record naming a block the device does not have is not mapped.
      const uint32_t phys = m_rec_block[j] < m_dev_blocks ? m_map[s][m_rec_block[j]] : kAllOnes;
      StoreLE32(copy + kvt::PageByte(kvt::RecordBlockOffset(j), kSpareGap), phys);
    }
    for (uint32_t p = 0; p < kCodedPages && p < kStructPages; ++p)
      for (uint32_t k = 0; k < sectorsPerPage; ++k) {
        uint8_t* sector = copy + static_cast<size_t>(p) * m_page_bytes + kSectorBytes * k;
        const uint32_t e = make_ecc_512byte(sector);
        const uint32_t f = make_ecc_3byte(sector + kSectorData);
        sector[kEccAt] = static_cast<uint8_t>(e);
        sector[kEccAt + 1] = static_cast<uint8_t>(e >> 8);
        sector[kEccAt + 2] = static_cast<uint8_t>(e >> 16);
        sector[kSpareEccAt] = static_cast<uint8_t>(f);
        sector[kSpareEccAt + 1] = static_cast<uint8_t>(f >> 8);
      }
  }
  return 0;
}
