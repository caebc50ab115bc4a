// The "SMP" partition parameters: a count and, per partition numbered from
// 1, "SMP Partition <n> Start", "... End" and "... Length". This reader
// takes byte addresses and lengths over main-area bytes and keeps, per
// partition, block numbers of a B-byte block:
//   first block = Start / B
//   last block  = (End + 1) / B - 1, modulo 2^32 (End 0xFFFFFFFF = open)
//   data blocks = ceil(Length / B)
// Every name is required. Partitions may come in any order, overlap or
// leave gaps; only an end beyond the device is refused.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbm/framework/BadBlockMgr.h"
#include "SW/SRC/include/ProgAPI.h"

class SmpPartitionParams {
 public:
  static constexpr uint32_t SMP_MAX_PARTITIONS = 16;
  static constexpr uint32_t SMP_OPEN_END = 0xFFFFFFFFu;

  enum SMP_FIELD_E : uint32_t {
    SMP_START = 0,
    SMP_END = 1,
    SMP_LENGTH = 2,
  };

  static const char* const m_number_name;  // "SMP Partition Number"

  // "SMP Partition <partition> Start|End|Length" into buf; readers with
  // other units or more partitions keep these names.
  static void NameFormat(char* buf, size_t size, uint32_t partition, SMP_FIELD_E field);

  SmpPartitionParams();

  // Points the three name tables at the names of partitions 1..16.
  void NamesFill();
  // Reads "SMP Partition Number", then Start, End and Length of each
  // partition in turn with the scheme's required read, converting each
  // partition right after its three values. Raises 553 at the caller's
  // line for an absent name, for an end beyond the device (a last block
  // above dev_blocks other than the open end; what was read before keeps
  // its values) and for a count above 16. block_bytes = pages per block x
  // main bytes per page.
  void Read(BadBlockMgr& scheme, FlashProgAPI* api, uint32_t block_bytes, uint32_t dev_blocks, uint16_t line,
            const char* file);

  uint32_t m_smp_count;  // "SMP Partition Number"
  uint32_t m_smp_first[SMP_MAX_PARTITIONS];
  uint32_t m_smp_last[SMP_MAX_PARTITIONS];
  uint32_t m_smp_data[SMP_MAX_PARTITIONS];
  const char* m_start_names[SMP_MAX_PARTITIONS];
  const char* m_end_names[SMP_MAX_PARTITIONS];
  const char* m_length_names[SMP_MAX_PARTITIONS];
};
