#include "bbm/partition_skip/BBMgr_SkipMPF_OMAP.h"

#include <cstdlib>
#include <cstring>

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip with Partition style";
const char _BBFileName[] = "..\\BBMgr_Skip_Partition_OMAP_boot.cpp";
const uint32_t _BBUniqueID = 0x78;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_SkipMPF_OMAP::Construct;
}  // namespace

bool BBMgr_SkipMPF_OMAP::QueryBBScheme(BB_SUPPORT_QUERY_E code, void **answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr *BBMgr_SkipMPF_OMAP::Construct(BB_SCHEME_PARAMS *p) { return BBSchemeBuild<BBMgr_SkipMPF_OMAP>(p); }

BBMgr_SkipMPF_OMAP::BBMgr_SkipMPF_OMAP(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                       uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                       FlashProgAPI *flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                       uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                       uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_SkipMPF_No_OMAP(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                            dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                            bb_mark_offset),
      m_page_bytes((m_page_size + m_spare_sz) * m_dev_word_size) {}

BBMgr_SkipMPF_OMAP::~BBMgr_SkipMPF_OMAP() { dbgprintf("BBMgr_SkipMPF_OMAP: dtor\n"); }

bool BBMgr_SkipMPF_OMAP::BootPartitionSelect() {
  // The boot partition is partition 1; without it there is nothing to copy.
  if (m_num_partitions == 0) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "The OMAP boot partition (SMP Partition 1) is missing.");
    return false;
  }
  // Blocks past the device are no units of the range (an open end is
  // refused by the mapping).
  for (uint32_t b = m_part_start[0]; b < m_part_end[0] && b < m_dev_blocks; ++b)
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 1);
  if (m_part_end[0] < m_dev_blocks) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, m_part_end[0], 0);
  m_part_length[0] = m_part_size[0] - 1u;
  return true;
}

bool BBMgr_SkipMPF_OMAP::BootBlockCopy() {
  const uint64_t blockBytes = static_cast<uint64_t>(m_page_bytes) * m_pages_per_blk;
  void *base = nullptr;
  const uint32_t size = m_flashapi_p->WorkSpaceGet(&base);
  if (!base || size < blockBytes) {
    ErrorRaise(ERR_NO_MEMORY, __LINE__, __FILE__, "Work Space not large enough, check Database !!!");
    return false;
  }
  // Every boot copy is the image's first block: an image without one would
  // fill the boot partition with whatever the work space held.
  const char *sizeText = m_flashapi_p->JobInfoStringGet(JOB_INFO_IMAGE_SIZE);
  const uint64_t imageBytes = sizeText ? std::strtoull(sizeText, nullptr, 10) : 0;
  if (imageBytes < blockBytes) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Image smaller than the boot block.");
    return false;
  }
  m_pWorkSpace = static_cast<uint8_t *>(base);
  uint8_t *buf = m_pWorkSpace;
  m_flashapi_p->ImageBufGet(0, &buf, static_cast<uint32_t>(blockBytes));
  if (buf != m_pWorkSpace) std::memmove(m_pWorkSpace, buf, static_cast<size_t>(blockBytes));
  return true;
}

void BBMgr_SkipMPF_OMAP::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E &mode, uint8_t *data[4],
                                     ImagePageInfo &window) {
  if (m_num_partitions == 0 || !m_pWorkSpace || block > m_part_end[0] || page >= m_pages_per_blk) {
    BBMgr_SkipMPF_No_OMAP::PageDataGet(block, page, mode, data, window);
    return;
  }
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pWorkSpace + page * m_page_sz_bytes;
}
