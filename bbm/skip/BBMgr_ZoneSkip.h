// What the zone skip schemes share: the device in zones of 1024 physical
// blocks, each holding 1000 logical blocks of the image, and bad blocks
// skipped inside the zone, so that a bad block shifts only the following
// logical blocks of its own zone and every zone starts at a multiple of
// 1024. Each zone's 24 spare blocks absorb its bad blocks.
#pragma once

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_ZoneSkip : public BadBlockMgr {
 public:
  static constexpr uint32_t ZONE_BLOCKS = 1024;
  static constexpr uint32_t ZONE_LOGICAL_BLOCKS = 1000;
  static constexpr uint32_t ZONE_SPARE_BLOCKS = ZONE_BLOCKS - ZONE_LOGICAL_BLOCKS;

  using BadBlockMgr::BadBlockMgr;

 protected:
  // Whole zones of the device, kept in 16 bits.
  void ZoneCountSet();
  // Raises 553 on a device without a whole zone.
  void ZoneCountCheck();
  // The skip walk of every socket, active or not, from `candidate` with the
  // zone's first block as its start; raises 40 past the device.
  void ZoneWalk(uint32_t zone, uint32_t candidate, uint32_t phys[4]);
  // Fails each socket with more than `limit` listed bad blocks in one whole
  // zone; 1 when the host answered stop for one of them.
  int ZoneBadBlocksCheck(uint32_t limit);

  uint16_t m_zone_count = 0;
};
