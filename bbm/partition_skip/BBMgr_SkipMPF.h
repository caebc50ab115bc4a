// "Skip with Partition style": up to 28 partitions given in pages by the SMP
// partition parameters. Every block outside the partitions' data leaves the
// program range; on each socket the logical blocks of a partition go, in
// order, onto the partition's good blocks counted from its first block
// (and past its end when it holds more bad blocks than its tail). Page
// bytes come unchanged from the image. The algorithm judges marks through
// a 64-code special mark table.
#pragma once

#include "bbm/skip/BBMgr_Skip.h"

class BBMgr_SkipMPF : public BBMgr_Skip {
 public:
  static constexpr uint32_t SMP_PARTITIONS_MAX = 28;
  static constexpr uint32_t MARK_CODES = 64;
  static constexpr uint32_t NOT_MAPPED = 0xFFFFFFFF;

  BBMgr_SkipMPF(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                uint32_t page_size, uint32_t spare_sz, FlashProgAPI *flashapi_p, uint8_t dev_word_bits,
                uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr *Construct(BB_SCHEME_PARAMS *params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void **answer);

  // Partitions, program range, maps (kept) and the mark table (first time).
  void Initialize() override;
  using BBMgr_Skip::BlockNumTranslate;
  // Entry `logical` of each socket's map; raises 40 past the map.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  // The framework's checks, then the maps.
  int BadBlocksReadNotify() override;
  int HasSpecialBBmark() override;
  uint16_t *GetSpecialBBmark() override;
  ~BBMgr_SkipMPF() override;

 protected:
  void MapBlocks();
  void SpecialBBMarkBuild();

  uint32_t m_part_start[SMP_PARTITIONS_MAX];
  uint32_t m_part_end[SMP_PARTITIONS_MAX];
  uint32_t m_part_length[SMP_PARTITIONS_MAX];
  uint32_t m_part_size[SMP_PARTITIONS_MAX];
  uint32_t m_part_bad[MAX_SOCKET_NUM][SMP_PARTITIONS_MAX];
  uint32_t m_num_partitions;
  uint16_t *m_special_bbmark_p;
  uint32_t m_part_tail[SMP_PARTITIONS_MAX];
  uint32_t *m_map[MAX_SOCKET_NUM];
  const char *m_sf_number_name;
  const char *m_sf_length_name[SMP_PARTITIONS_MAX];
  const char *m_sf_start_name[SMP_PARTITIONS_MAX];
  const char *m_sf_end_name[SMP_PARTITIONS_MAX];
};
