#include "bbm/qmp/BBMgr_QualcommMPF.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/framework/SpecialBBMarkTable.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Qualcomm Multiple Partition style";
const char _BBFileName[] = "..\\BBMgr_QualcommMPF.cpp";
const uint32_t _BBUniqueID = 0x1A;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_QualcommMPF::Construct;
}  // namespace

bool BBMgr_QualcommMPF::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_QualcommMPF::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_QualcommMPF>(p); }

BBMgr_QualcommMPF::~BBMgr_QualcommMPF() { dbgprintf("BBMgr_QualcommMPF: dtor\n"); }

int BBMgr_QualcommMPF::HasSpecialBBmark() { return 1; }

void BBMgr_QualcommMPF::MapBlocks() { PartitionBlocksMap("Not enough blocks in partition %d on SKT %d \n"); }

void BBMgr_QualcommMPF::PartitionOrderCheck() {
  for (uint32_t p = 1; p < QMP_PARTITIONS; ++p) {
    if (!IsPartitionUsed(p)) continue;
    const uint64_t prevEnd = static_cast<uint64_t>(m_part_start[p - 1]) + m_part_length[p - 1];
    // A gap below a partition that is negative, or that follows an unused
    // partition, would count the removal down through the whole unit space.
    if (!IsPartitionUsed(p - 1) || m_part_start[p] < prevEnd) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition Start Address is invalid value.");
      return;
    }
  }
}

void BBMgr_QualcommMPF::ProgramRangeTakeOut(uint64_t first, uint64_t end) {
  if (end > m_dev_blocks) end = m_dev_blocks;
  for (uint64_t b = end; b > first; --b) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, static_cast<uint32_t>(b - 1), 0);
}

void BBMgr_QualcommMPF::Initialize() {
  BBMgr_Qualcomm::Initialize();
  if (!m_flashapi_p) return;

  PartitionParamsRead();
  PartitionOrderCheck();

  const uint64_t devBlocks = m_dev_blocks;
  for (uint32_t n = QMP_PARTITIONS; n-- > 0;) {
    const uint32_t p = n;
    const uint64_t start = m_part_start[p];
    if (!IsPartitionUsed(p)) {
      m_dwPad[p] = 0;
      if (p > 0 && IsPartitionUsed(p - 1)) {
        // Everything after the last partition's data.
        const uint64_t dataEnd = static_cast<uint64_t>(m_part_start[p - 1]) + m_part_length[p - 1];
        m_dwPad[p] = dataEnd < devBlocks ? static_cast<uint32_t>(devBlocks - dataEnd) : 0;
        ProgramRangeTakeOut(dataEnd, devBlocks);
      }
    } else {
      if (p == QMP_PARTITIONS - 1) ProgramRangeTakeOut(start + m_part_length[p], devBlocks);
      // The blocks between the previous partition's data and this start:
      // below the first partition, everything from block 0.
      const uint64_t below = p > 0 ? static_cast<uint64_t>(m_part_start[p - 1]) + m_part_length[p - 1] : 0;
      m_dwPad[p] = static_cast<uint32_t>(start - below);
      ProgramRangeTakeOut(below, start);
    }
    m_flashapi_p->RangeUnitCommit();
  }

  BlockMapsAllocate();

  SpecialBBMarkPageSizeCheck(m_flashapi_p, m_page_size, m_dev_word_size);
  if (!m_special_bbmark_p)
    m_special_bbmark_p = SpecialBBMarkTableMPFBuild(m_flashapi_p, m_page_size, m_spare_sz, m_dev_word_size,
                                                    SpecialBBMarkSettingsGet(m_flashapi_p));
}
