#include "bbm/qmp/BBMgr_QmpSkipPattern.h"

void BBMgr_QmpSkipPattern::Initialize() {
  BBMgr_Qualcomm::Initialize();
  if (!m_flashapi_p) return;
  PartitionParamsRead();
  PartitionSpansCheck(true);
  // The partitions are taken as the job gives them: no order check.
  ProgramRangeNarrow(false, true);
  BlockMapsAllocate();
}

void BBMgr_QmpSkipPattern::MapBlocks() { PartitionBlocksMap("Not enough blocks in partition %d on SKT %d \n"); }
