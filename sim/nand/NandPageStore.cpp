#include "sim/nand/NandPageStore.h"

#include <cstring>

namespace simnand {

NandPageStore::NandPageStore(uint32_t pages, uint32_t pageBytes, uint32_t blocks)
    : m_dwPageBytes(pageBytes), m_vPages(pages), m_vProgramCounts(pages, 0), m_vEraseCounts(blocks, 0) {}

void NandPageStore::PageCopy(uint32_t index, uint8_t* out) const {
  const uint8_t* p = m_vPages[index].get();
  if (p) {
    std::memcpy(out, p, m_dwPageBytes);
  } else {
    std::memset(out, 0xFF, m_dwPageBytes);
  }
}

void NandPageStore::PageAnd(uint32_t index, const uint8_t* data) {
  uint8_t* p = m_vPages[index].get();
  if (!p) {
    // Only a byte that clears a bit makes the page cost memory.
    uint32_t i = 0;
    while (i < m_dwPageBytes && data[i] == 0xFF) ++i;
    if (i == m_dwPageBytes) return;
    p = PageWritable(index);
  }
  for (uint32_t i = 0; i < m_dwPageBytes; ++i) p[i] &= data[i];
}

uint8_t* NandPageStore::PageWritable(uint32_t index) {
  std::unique_ptr<uint8_t[]>& slot = m_vPages[index];
  if (!slot) {
    slot.reset(new uint8_t[m_dwPageBytes]);
    std::memset(slot.get(), 0xFF, m_dwPageBytes);
    ++m_dwAllocated;
  }
  return slot.get();
}

void NandPageStore::PageErase(uint32_t index) {
  if (m_vPages[index]) {
    m_vPages[index].reset();
    --m_dwAllocated;
  }
}

void NandPageStore::ProgramCountAdd(uint32_t index) {
  if (m_vProgramCounts[index] != 0xFF) ++m_vProgramCounts[index];
}

}  // namespace simnand
