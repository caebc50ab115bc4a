#include "bbm/skip_ecc/BBMgr_BootStructSkip.h"

#include <cstring>

#include "bbm/skip_ecc/KvtBootStructure.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
constexpr uint32_t kAllOnes = 0xFFFFFFFFu;
constexpr uint32_t kCopies = 1 + BadBlockMgr::MAX_SOCKET_NUM;
}  // namespace

BBMgr_BootStructSkip::BBMgr_BootStructSkip(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                           uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                           FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                           uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                           uint32_t dev_avail_max, uint32_t bb_mark_offset, uint32_t struct_pages,
                                           uint32_t spare_gap)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                 die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_main_bytes(m_mainarea_sz_bytes),
      m_page_bytes(m_page_sz_bytes),
      m_struct_pages(struct_pages),
      m_spare_gap(spare_gap),
      m_map{nullptr, nullptr, nullptr, nullptr},
      m_phys{0, 0, 0, 0},
      m_rec_flag{},
      m_rec_block{},
      m_work(nullptr) {}

BBMgr_BootStructSkip::~BBMgr_BootStructSkip() {
  for (uint32_t*& map : m_map) {
    if (map && m_flashapi_p) m_flashapi_p->MemFree(map);
    map = nullptr;
  }
}

uint32_t BBMgr_BootStructSkip::CopyBytesGet() const { return m_struct_pages * m_page_bytes; }

uint8_t* BBMgr_BootStructSkip::CopyGet(int socket) {
  return m_work ? m_work + static_cast<size_t>(CopyBytesGet()) * (socket + 1) : nullptr;
}

void BBMgr_BootStructSkip::CopiesReset() {
  if (!m_work) return;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) std::memcpy(CopyGet(s), m_work, CopyBytesGet());
}

uint32_t BBMgr_BootStructSkip::GetWordOutOfWorkspace(uint32_t offset) { return LoadLE32(m_work + offset); }

void BBMgr_BootStructSkip::PutWordIntoWorkspace(uint32_t offset, uint32_t value) {
  StoreLE32(m_work + offset, value);
}

bool BBMgr_BootStructSkip::CompareWordOutOfWorkspace(uint32_t offset, uint32_t value) {
  for (uint32_t i = 0; i < 4; ++i)
    if (m_work[offset + i] != static_cast<uint8_t>(value >> (8 * i))) return false;
  return true;
}

int BBMgr_BootStructSkip::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  if (logical >= m_dev_blocks) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return 0;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_map[s] ? m_map[s][logical] : kAllOnes;
  return 0;
}

uint32_t BBMgr_BootStructSkip::NumBlocksProgGet() { return m_dev_blocks; }

uint32_t BBMgr_BootStructSkip::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_BootStructSkip::NewDevicesNotify() {
  BBMgr_Skip::NewDevicesNotify();
  CopiesReset();
}

bool BBMgr_BootStructSkip::MapsAllocate(const char* no_memory_text) {
  for (uint32_t*& m : m_map) {
    if (m) continue;
    m = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(m_dev_blocks * static_cast<uint32_t>(sizeof(uint32_t))));
    if (!m) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, no_memory_text);
      return false;
    }
    for (uint32_t i = 0; i < m_dev_blocks; ++i) m[i] = kAllOnes;
  }
  return true;
}

bool BBMgr_BootStructSkip::StructPagesRead() {
  void* base = nullptr;
  const uint32_t size = m_flashapi_p->WorkSpaceGet(&base);
  if (!base || static_cast<uint64_t>(size) < static_cast<uint64_t>(CopyBytesGet()) * kCopies) {
    ErrorRaise(ERR_NO_MEMORY, __LINE__, __FILE__, "Work Space not large enough, check Database !!!");
    return false;
  }
  m_work = static_cast<uint8_t*>(base);

  const uint32_t bootFirst = m_dev_blocks > BOOT_BLOCKS ? m_dev_blocks - BOOT_BLOCKS : 0;
  const uint64_t from = static_cast<uint64_t>(m_page_bytes) * m_pages_per_blk * bootFirst;
  if (from > kAllOnes) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return false;
  }
  std::memset(m_work, 0xFF, CopyBytesGet());
  uint8_t* buf = m_work;
  m_flashapi_p->ImageBufGet(static_cast<uint32_t>(from), &buf, CopyBytesGet());
  if (buf != m_work) std::memmove(m_work, buf, CopyBytesGet());
  return true;
}

void BBMgr_BootStructSkip::RecordsRead() {
  for (uint32_t j = 0; j < kvt::kRecords; ++j) {
    m_rec_flag[j] = GetWordOutOfWorkspace(kvt::PageByte(kvt::RecordFlagOffset(j), m_spare_gap));
    m_rec_block[j] = GetWordOutOfWorkspace(kvt::PageByte(kvt::RecordBlockOffset(j), m_spare_gap));
  }
}

void BBMgr_BootStructSkip::MapsBuild() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    for (uint32_t i = 0; i < m_dev_blocks; ++i) m_map[s][i] = kAllOnes;
  const uint32_t upwardEnd = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
  for (uint32_t l = 0; l < upwardEnd; ++l) {
    BBMgr_Skip::BlockNumTranslate(l, m_phys, 0);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_map[s][l] = m_phys[s];
  }
  // The boot blocks downward from the top, each below the bad blocks above
  // it: on the four highest good blocks, in order.
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? m_num_bad_listed[s] : 0;
    for (uint32_t i = 0; i < BOOT_BLOCKS && i < m_dev_blocks; ++i) {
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
}

uint8_t* BBMgr_BootStructSkip::CopyPatch(int s) {
  uint8_t* copy = CopyGet(s);
  std::memcpy(copy, m_work, CopyBytesGet());
  const uint32_t upwardEnd = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
  if (upwardEnd >= BOOT_BLOCKS)
    StoreLE32(copy + kvt::PageByte(kvt::kOffBlock, m_spare_gap), m_map[s][upwardEnd - BOOT_BLOCKS]);
  StoreLE32(copy + kvt::PageByte(kvt::kOffBadCount, m_spare_gap), m_bad_blk_tbl[s] ? m_num_bad_listed[s] : 0);
  for (uint32_t j = 0; j < kvt::kRecords; ++j) {
    if (m_rec_flag[j] == kvt::kRecordUnused) continue;
    // A record naming a block the device does not have is not mapped.
    const uint32_t phys = m_rec_block[j] < m_dev_blocks ? m_map[s][m_rec_block[j]] : kAllOnes;
    StoreLE32(copy + kvt::PageByte(kvt::RecordBlockOffset(j), m_spare_gap), phys);
  }
  return copy;
}

bool BBMgr_BootStructSkip::BootPageServe(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4]) {
  if (block + BOOT_BLOCKS < m_dev_blocks || block >= m_dev_blocks || page >= m_struct_pages || !m_work) return false;
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = CopyGet(s) + static_cast<size_t>(page) * m_page_bytes;
  return true;
}
