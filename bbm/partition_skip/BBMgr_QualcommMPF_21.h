// "Qualcomm Multiple Partition v2.1": the job names how many partitions the
// device has ("QMP Max Partitions", numbered from 0), each a range of device
// blocks with a data length, and may place the image data behind a leading
// offset of whole blocks. On every socket each used partition's logical
// blocks go, in order, onto its good blocks; logical blocks that hold no
// partition data leave the program range. Page bytes come unchanged from
// the image. Also registered as "QMP v2.1 Enhance" and "QMP with Partial
// OOB Region".
#pragma once

#include <vector>

#include "bbm/skip/BBMgr_Qualcomm.h"

class BBMgr_QualcommMPF_21 : public BBMgr_Qualcomm {
 public:
  static constexpr uint32_t MARK_CODES = 64;
  static constexpr uint32_t NOT_MAPPED = 0xFFFFFFFF;
  static constexpr uint32_t PART_UNUSED = 0xFFFFFFFF;

  BBMgr_QualcommMPF_21(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                       uint32_t page_size, uint32_t spare_sz, FlashProgAPI *flashapi_p, uint8_t dev_word_bits,
                       uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                       uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr *Construct(BB_SCHEME_PARAMS *params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void **answer);

  // Partitions and data offset, program range, maps (kept) and the mark
  // table (first time).
  void Initialize() override;
  using BBMgr_Skip::BlockNumTranslate;
  // Entry `logical` of each socket's map; raises 40 past the map.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  // The framework's checks, then the maps.
  int BadBlocksReadNotify() override;
  int HasSpecialBBmark() override;
  uint16_t *GetSpecialBBmark() override;
  ~BBMgr_QualcommMPF_21() override;

 protected:
  void MapBlocks();
  void SpecialBBMarkBuild();

  std::vector<uint32_t> m_part_start;
  std::vector<uint32_t> m_part_end;
  std::vector<uint32_t> m_part_length;
  std::vector<uint32_t> m_part_size;
  std::vector<uint32_t> m_part_bad[MAX_SOCKET_NUM];
  uint16_t *m_special_bbmark_p;
  uint32_t *m_map[MAX_SOCKET_NUM];
  uint32_t m_num_partitions;
  uint32_t m_data_offset;       // bus words
  uint32_t m_data_offset_blks;  // whole blocks of main and spare words
};
