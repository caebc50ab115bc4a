// "QMP v21 En with BB Limitation": the version 2.1 multi-partition scheme
// with up to 16 special areas, each a block range with the most bad blocks
// it may hold on one socket. Area N is judged with partition N - 1 (only
// while that partition is in use); a socket over an area's maximum is
// reported to the host. The areas change neither the maps nor the range.
#pragma once

#include "bbm/partition_skip/BBMgr_QualcommMPF_21.h"

class BBMgr_QMP_v21_En_with_BB_Limitation : public BBMgr_QualcommMPF_21 {
 public:
  static constexpr uint32_t BBL_AREAS = 16;
  static constexpr uint32_t AREA_UNUSED = 0xFFFFFFFF;

  using BBMgr_QualcommMPF_21::BBMgr_QualcommMPF_21;

  static BadBlockMgr *Construct(BB_SCHEME_PARAMS *params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void **answer);

  ~BBMgr_QMP_v21_En_with_BB_Limitation() override;

 protected:
  // The areas, each -1 where not given; an End past the device is refused.
  bool LeadingSettingsRead() override;
  int PartitionsPrepare(int s, uint32_t *map, const BadBlockMgr::BadBlkTable *list, uint32_t listed) override;
  // Area i + 1's count and report, then the version 2.1 reports.
  int PartitionReportsPost(int s, uint32_t i) override;

  uint32_t m_bbl_start[BBL_AREAS]{};
  uint32_t m_bbl_end[BBL_AREAS]{};
  uint32_t m_bbl_max[BBL_AREAS]{};
  uint32_t m_bbl_bad[BadBlockMgr::MAX_SOCKET_NUM][BBL_AREAS]{};
  const char *m_bbl_start_name[BBL_AREAS]{};
  const char *m_bbl_end_name[BBL_AREAS]{};
  const char *m_bbl_max_name[BBL_AREAS]{};
};
