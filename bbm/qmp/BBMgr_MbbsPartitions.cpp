#include "bbm/qmp/BBMgr_MbbsPartitions.h"

#include <cstdio>

#include "platform/ose.h"

namespace {
constexpr uint32_t kNoBlock = 0xFFFFFFFFu;
constexpr size_t kNameMax = 48;
}  // namespace

BBMgr_MbbsPartitions::~BBMgr_MbbsPartitions() {
  for (uint8_t*& flags : m_bad_flags) {
    if (flags && m_flashapi_p) m_flashapi_p->MemFree(flags);
    flags = nullptr;
  }
}

int BBMgr_MbbsPartitions::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  return MappedBlockTranslate(logical, phys);
}

int BBMgr_MbbsPartitions::BBMDisturbBlankCheck() { return 1; }

void BBMgr_MbbsPartitions::MbbsPartitionsRead(bool echo) {
  for (uint32_t i = 0; i < QMP_PARTITIONS; ++i) {
    const char* const kinds[3] = {"Start", "Length", "Size"};
    uint32_t v[3] = {0, 0, 0};
    bool present = true;
    for (int k = 0; k < 3 && present; ++k) {
      char name[kNameMax];
      std::snprintf(name, sizeof name, "ALG_MBBS: Partition %d %s", static_cast<int>(i), kinds[k]);
      present = m_flashapi_p->SFValueGet(name, &v[k]);
    }
    if (!present) {
      m_part_start[i] = m_part_end[i] = m_part_length[i] = m_part_size[i] = kNoBlock;
      continue;
    }
    if (v[1] > v[2]) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition size too small for data.");
      return;
    }
    // Partition 1 is not compared with partition 0; from partition 2 on an
    // undefined predecessor (Start + Size all ones twice) is refused here.
    if (i >= 2 && m_part_start[i - 1] + m_part_size[i - 1] > v[0]) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition overlap.");
      return;
    }
    m_part_start[i] = v[0];
    m_part_length[i] = v[1];
    m_part_size[i] = v[2];
    m_part_end[i] = v[0] + v[2] - 1;
    if (echo)
      dbgprintf("Partition %d Start 0x%X Length 0x%X Size 0x%X\n", static_cast<int>(i), v[0], v[1], v[2]);
  }
}

bool BBMgr_MbbsPartitions::GoodBlocksMap(int s, uint64_t first, uint64_t last) {
  uint32_t* map = m_dwBlockMap[s];
  const uint8_t* flags = m_bad_flags[s];
  bool anyGood = false;
  for (uint64_t b = first; b <= last && b < m_dev_blocks; ++b) {
    const bool good = flags[b] == 0;
    map[b] = good ? static_cast<uint32_t>(b) : kNoBlock;
    anyGood = anyGood || good;
  }
  return anyGood;
}
