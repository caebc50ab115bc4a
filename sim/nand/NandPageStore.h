// Sparse page storage of one device: an erased page holds no memory, a
// programmed one holds its raw bytes (main then spare). Beside the bytes it
// keeps only the programs of each page since its erase and the erases of
// each block. Programmed pages can share their bytes with other devices'
// (NandPageShare), so four devices programmed alike cost one copy.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/nand/NandPageShare.h"

namespace simnand {

class NandPageStore {
 public:
  // `pages` page slots of NandGeometry::kPageBytes bytes; `blocks` erase
  // counters.
  NandPageStore(uint32_t pages, uint32_t blocks);

  // Where pages programmed from erased find bytes to share; NULL: nowhere.
  void ShareSet(NandPageSharePtr share) { m_pShare = std::move(share); }

  // The page's bytes, or NULL when it is erased (all 0xFF).
  const uint8_t* PageGet(uint32_t index) const { return m_vPages[index] ? m_vPages[index]->data() : nullptr; }
  // Copies the page into `out` (page bytes long).
  void PageCopy(uint32_t index, uint8_t* out) const;
  // ANDs `data` (page bytes long) into the page: programming only clears bits.
  void PageAnd(uint32_t index, const uint8_t* data);
  // The page's bytes for writing, materialising an erased page as all 0xFF
  // and taking a copy of one shared with others; for factory marks and
  // faults that change stored bits.
  uint8_t* PageWritable(uint32_t index);
  // Drops the page: it reads as erased again.
  void PageErase(uint32_t index);

  uint32_t ProgramCountGet(uint32_t index) const { return m_vProgramCounts[index]; }
  // Counts one more program of the page (saturating).
  void ProgramCountAdd(uint32_t index);
  void ProgramCountClear(uint32_t index) { m_vProgramCounts[index] = 0; }

  uint32_t EraseCountGet(uint32_t block) const { return m_vEraseCounts[block]; }
  void EraseCountAdd(uint32_t block) { ++m_vEraseCounts[block]; }

  // Pages holding memory now (shared or not).
  uint32_t AllocatedPagesGet() const { return m_dwAllocated; }

 private:
  uint32_t m_dwAllocated = 0;
  std::vector<NandPagePtr> m_vPages;
  std::vector<uint8_t> m_vProgramCounts;
  std::vector<uint32_t> m_vEraseCounts;
  NandPageSharePtr m_pShare;
};

}  // namespace simnand
