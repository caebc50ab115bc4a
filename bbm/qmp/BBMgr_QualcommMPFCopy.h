// What the copies of the Qualcomm multi-partition scheme share: its 48
// partition parameters (under the copy's own names), its order check,
// program-range narrowing and maps, but no page-size check and a
// bad-block-mark code table of the copy's own, built once per object.
// Each copy names its table, its reserve message and its destructor line.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "bbm/skip/BBMgr_QualcommPartitions.h"

class BBMgr_QualcommMPFCopy : public BBMgr_QualcommPartitions {
 public:
  using BBMgr_QualcommPartitions::BBMgr_QualcommPartitions;

  void Initialize() override;
  int HasSpecialBBmark() override;

 protected:
  static constexpr const char* QMP_SHORT_SKT = "Not enough blocks in partition %d on SKT %d \n";
  static constexpr const char* QMP_SHORT_DUT = "Not enough blocks in partition %d on DUT%d \n";

  // The partition parameters are "<prefix> Partition n Start" etc.,
  // formatted at each Initialize.
  virtual const char* PartitionPrefixGet();
  void PartitionNamesSet();
  // Job parameters a copy reads after the partitions', before the range is
  // narrowed.
  virtual void PartitionExtrasRead();
  virtual void ProgramRangeCut();
  // The copy's code table; NULL after a raise that returned.
  virtual uint16_t* SpecialBBMarkTableMake() = 0;

  // The multi-partition codes from the job's special-mark parameters in a
  // table of `entries` entries.
  uint16_t* SpecialBBMarkTableFromParams(uint32_t entries);
  // A fixed table: the low byte (8-bit bus) or the whole word (16-bit bus)
  // compared at the listed entries, the end code at entry `end`.
  uint16_t* SpecialBBMarkTableFixed(std::initializer_list<uint32_t> marks8, uint32_t end8,
                                    std::initializer_list<uint32_t> marks16, uint32_t end16);
};
