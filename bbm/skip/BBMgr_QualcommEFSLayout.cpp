#include "bbm/skip/BBMgr_QualcommEFSLayout.h"

#include <cstdio>

#include "platform/ose.h"

namespace {
constexpr uint32_t kDefaultFsStart = 1023;
constexpr uint32_t kDefaultBootSize = 900;
constexpr size_t kTextMax = 160;
const char kNoMemoryText[] = "No enough memory for the EFS block maps";
}  // namespace

BBMgr_QualcommEFSLayout::BBMgr_QualcommEFSLayout(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                                 uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                                 FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                                 uint32_t die_avail_start, uint32_t die_img_start,
                                                 uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
                                                 uint32_t bb_mark_offset)
    : BBMgr_Qualcomm(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                     dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                     bb_mark_offset),
      m_img_fs_start(kDefaultFsStart),
      m_dev_fs_start(kDefaultFsStart),
      m_pad_blocks(0),
      m_boot_code_size(kDefaultBootSize),
      m_sf_dev_start_name("EFS: Device Start block"),
      m_sf_img_start_name("EFS: Image Start block"),
      m_sf_boot_size_name("EFS: Boot/Code Partition Size"),
      m_map{nullptr, nullptr, nullptr, nullptr} {}

BBMgr_QualcommEFSLayout::~BBMgr_QualcommEFSLayout() {
  // MemFree does not raise, so nothing escapes the destructor.
  for (uint32_t*& map : m_map) {
    if (map && m_flashapi_p) m_flashapi_p->MemFree(map);
    map = nullptr;
  }
}

void BBMgr_QualcommEFSLayout::Initialize() {
  BBMgr_Qualcomm::Initialize();
  if (!m_flashapi_p) return;
  m_flashapi_p->SFValueGet(m_sf_dev_start_name, &m_dev_fs_start);
  m_flashapi_p->SFValueGet(m_sf_img_start_name, &m_img_fs_start);
  m_flashapi_p->SFValueGet(m_sf_boot_size_name, &m_boot_code_size);
  if (m_img_fs_start > m_dev_fs_start) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Device FS start is less than the Image FS start.");
    return;
  }
  // A boot/code partition past D would share blocks with the file-system
  // part, and a D beyond the device would run the maps past their end.
  if (m_boot_code_size > m_dev_fs_start || m_dev_fs_start >= m_dev_blocks) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "EFS layout does not fit the device.");
    return;
  }
  m_pad_blocks = m_dev_fs_start - m_boot_code_size;

  for (uint32_t*& map : m_map) {
    if (map) continue;
    map = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(m_dev_blocks * sizeof(uint32_t)));
    if (!map) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
      return;
    }
    for (uint32_t k = 0; k < m_dev_blocks; ++k) map[k] = EFS_UNMAPPED;
  }

  // The filler is not programmed. The host sees the change at once; no
  // commit is needed for the algorithm's per-block range test.
  for (uint32_t i = m_boot_code_size; i < m_img_fs_start; ++i) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, i, 0);
}

int BBMgr_QualcommEFSLayout::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint32_t* map = m_map[s];
    if (!map || logical >= m_dev_blocks) {
      ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
      return 0;
    }
    uint32_t entry = map[logical];
    if (entry == EFS_UNMAPPED && m_img_fs_start >= 1 && m_img_fs_start - 1 < m_dev_blocks)
      entry = map[m_img_fs_start - 1];
    phys[s] = entry;
  }
  return 0;
}

int BBMgr_QualcommEFSLayout::SocketRefuse(int s, const char* text) {
  if (!m_flashapi_p) return 0;
  m_flashapi_p->EvtLogPost(text);
  return m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1) == 0 ? 1 : 0;
}

int BBMgr_QualcommEFSLayout::PaddingCheck(bool fs_start_checked) {
  const int checked = BadBlockMgr::BadBlocksReadNotify();
  if (checked != 0) return checked;
  int result = 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t listed = list ? m_num_bad_listed[s] : 0;
    const int shown = static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1));
    bool fsStartBad = false;
    uint32_t below = 0;
    for (uint32_t i = 0; i < listed; ++i) {
      if (list[i].bad_blk == m_dev_fs_start) fsStartBad = true;
      if (list[i].bad_blk <= m_dev_fs_start) ++below;
    }
    char text[kTextMax];
    if (fs_start_checked && fsStartBad) {
      std::snprintf(text, sizeof text, "Device FS Start block is bad on DUT %d.", shown);
    } else if (below > m_pad_blocks) {
      std::snprintf(text, sizeof text,
                    "There are too many bad blocks before the FS start on the device need:%d blocks of padding on "
                    "DUT%d \n",
                    static_cast<int>(m_pad_blocks), shown);
    } else {
      continue;
    }
    if (SocketRefuse(s, text)) result = 1;
  }
  return result;
}

void BBMgr_QualcommEFSLayout::EFSBlocksMap(bool filler_placed) {
  const uint32_t progBlocks = NumBlocksProgGet();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t* map = m_map[s];
    if (!map) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
      return;
    }
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t listed = list ? m_num_bad_listed[s] : 0;
    // Initialize keeps B and I at or below D, and D inside the device.
    uint32_t phys = 0;
    uint32_t i = 0;
    uint32_t k = 0;
    for (; k < m_boot_code_size; ++k) {
      while (i < listed && list[i].bad_blk == phys) {
        ++phys;
        ++i;
      }
      map[k] = phys++;
    }
    for (; k < m_img_fs_start; ++k) {
      if (!filler_placed) {
        map[k] = EFS_UNMAPPED;
        continue;
      }
      // Bad blocks from D up stay in the list for the file-system part.
      while (i < listed && list[i].bad_blk == phys) {
        if (phys < m_dev_fs_start) ++i;
        ++phys;
      }
      if (phys >= m_dev_fs_start) {
        // Already out of the program range since Initialize.
        if (m_flashapi_p) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, k, 0);
        map[k] = EFS_UNMAPPED;
      } else {
        map[k] = phys;
      }
      ++phys;
    }
    // The file-system part: the good blocks from D up, in order. Bad blocks
    // of the padding stay behind the list index and never match.
    phys = m_dev_fs_start;
    for (; k < progBlocks && k < m_dev_blocks; ++k) {
      for (uint32_t j = i; j < listed; ++j) {
        if (list[j].bad_blk != phys) continue;
        while (j < listed && list[j].bad_blk == phys) {
          ++phys;
          ++j;
        }
        i = j;
        break;
      }
      map[k] = phys++;
    }
  }
}
