// The frame of the VXQ line's version 2 partition schemes: the sixteen
// partitions (BBMgr_VxqPartitions) used from partition 1 on, each starting
// at or after the previous one's data; the blocks below, between and after
// the partitions' data leave the program range while the two table blocks
// D - 1 and D - 2 are added; and the tables a device already carries are
// read back (bad-block style BBMARK_TABLE, VxqTableReadBack) so that a
// reprogrammed device keeps the bad blocks it was first programmed with.
// Each scheme gives its table format, its table pages and their read-back.
#pragma once

#include <cstdint>

#include "bbm/page_bbt/BBMgr_VxqPartitions.h"
#include "bbm/page_bbt/VxqTableReadBack.h"

class BBMgr_VxqV2Partitions : public BBMgr_VxqPartitions {
 public:
  using BBMgr_VxqPartitions::BBMgr_VxqPartitions;

  // FrameInitialize, the two table blocks into the range, the work space.
  void Initialize() override;
  // The framework's reset, no table taken on any socket, the blank tables.
  void NewDevicesNotify() override;
  int BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  bool BB_GetBadBlockInfo(uint8_t* info) override;
  // Returns the read-back array to the host.
  ~BBMgr_VxqV2Partitions() override;

 protected:
  // The framework's Initialize, the read-back array, the map length, the
  // partitions and their layout, the maps and the range gaps; false after
  // raising.
  bool FrameInitialize();
  // Work-space bytes the scheme needs.
  virtual uint64_t WorkSpaceNeeded();
  // The blank table pages of every socket.
  virtual void TablesBlank();

  VxqTableReadBack m_rb;
};
