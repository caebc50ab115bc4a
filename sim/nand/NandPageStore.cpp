/*
 * Keeps each page behind a pointer that is null while the page is erased; reads, programs and
 * erases branch on that null, and m_dwAllocated changes only when a slot turns set or null.
 */
#include "sim/nand/NandPageStore.h"

#include <cstring>

namespace simnand {

namespace {
constexpr uint32_t kPageBytes = NandGeometry::kPageBytes;
}

NandPageStore::NandPageStore(uint32_t pages, uint32_t blocks)
    : m_vPages(pages), m_vProgramCounts(pages, 0), m_vEraseCounts(blocks, 0) {}

void NandPageStore::PageCopy(uint32_t index, uint8_t* out) const {
  const uint8_t* p = PageGet(index);
  if (p) {
    std::memcpy(out, p, kPageBytes);
  } else {
    std::memset(out, 0xFF, kPageBytes);
  }
}

void NandPageStore::PageAnd(uint32_t index, const uint8_t* data) {
  if (!m_vPages[index]) {
    // Only a byte that clears a bit makes the page cost memory; an erased
    // page ANDed with the data is the data.
    uint32_t i = 0;
    while (i < kPageBytes && data[i] == 0xFF) ++i;
    if (i == kPageBytes) return;
    m_vPages[index] = m_pShare ? m_pShare->Store(data) : NandPageShare::PageOf(data);
    ++m_dwAllocated;
    return;
  }
  uint8_t* p = PageWritable(index);
  for (uint32_t i = 0; i < kPageBytes; ++i) p[i] &= data[i];
}

uint8_t* NandPageStore::PageWritable(uint32_t index) {
  NandPagePtr& slot = m_vPages[index];
  if (!slot) {
    slot = std::make_shared<NandPage>();
    slot->fill(0xFF);
    ++m_dwAllocated;
  } else if (slot.use_count() > 1) {
    // The share's own last-page pointer counts as an owner too, so a page may be copied here even
    // when no other device holds it.
    slot = NandPageShare::PageOf(slot->data());
  }
  return slot->data();
}

void NandPageStore::PageErase(uint32_t index) {
  if (m_vPages[index]) {
    // Releases this store's reference only, so other owners keep the bytes; the program count
    // stays until ProgramCountClear.
    m_vPages[index].reset();
    --m_dwAllocated;
  }
}

void NandPageStore::ProgramCountAdd(uint32_t index) {
  // Stops at 255, since one more would wrap the byte to 0, the count of an unprogrammed page.
  if (m_vProgramCounts[index] != 0xFF) ++m_vProgramCounts[index];
}

}  // namespace simnand
