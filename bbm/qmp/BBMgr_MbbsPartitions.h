// What the two "Multi bad block scheme multi partition style" schemes share:
// up to 16 job-given partitions ("ALG_MBBS: Partition n Start", "...
// Length", "... Size", n = 0 to 15; a partition without all three is not
// used), a per-socket flag per device block for the listed bad blocks, and
// a first group of partitions whose good blocks keep their place while a
// bad block is left out: its image block is written nowhere on that socket.
// A block left out has no map entry (all ones) and gets no page data.
#pragma once

#include <cstdint>

#include "bbm/skip/BBMgr_QualcommPartitions.h"

class BBMgr_MbbsPartitions : public BBMgr_QualcommPartitions {
 public:
  using BBMgr_QualcommPartitions::BBMgr_QualcommPartitions;

  using BBMgr_QualcommPartitions::BlockNumTranslate;
  // phys[s] = the socket's map entry. A block left out on a socket keeps the
  // caller's pre-filled value there: the algorithm refuses to address a
  // block outside the device on a socket that takes part, and the socket
  // gets no page data for it, so nothing is sent to it.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  // The blank check goes through the maps and leaves out what is not mapped.
  int BBMDisturbBlankCheck() override;
  ~BBMgr_MbbsPartitions() override;

 protected:
  // Reads the partitions; raises 553 for data longer than its partition or
  // a partition overlapping its predecessor. `echo` prints each partition
  // read on the debug console.
  void MbbsPartitionsRead(bool echo);
  // Blocks first .. last of socket s (below the device) onto themselves, a
  // bad one left out; whether one of them was good.
  bool GoodBlocksMap(int s, uint64_t first, uint64_t last);

  uint8_t* m_bad_flags[MAX_SOCKET_NUM]{};  // one byte per device block, 1 = listed bad
};
