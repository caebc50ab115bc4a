// The typed partitions of the mixed QP4417 layout, read from the job
// parameters "QP4417 Partition %d Attribute", "... StartBlk", "... StartPage"
// and "... SizeByte" (partitions 1 to 256, the list ended by an attribute
// of 0xFFFFFFFF; every attribute is required). The top byte K of an
// attribute names the kind and the instance (K minus the kind's base); the
// low 24 bits are the partition's own value.
//
//   K 0x20..0x2F boot-loader copy   0x30 RAW persistence
//   0x40..0x6F RSC                  0x70..0x9F RSC information
//   0xA0..0xAF ARM DSP instance     0xB0..0xBF its companion
//
// The layout's tables are sized by these partitions and indexed by
// instance number, so a configuration is refused (553) unless the instances
// of each kind run from 0 without gaps, there are at most three boot-loader
// copies, exactly one RAW partition, every RSC partition has its
// information partition and every ARM DSP instance its companion, and no
// partition of a kind follows the end of the list. The system page holds
// the records of two ARM DSP instances and their companions; more are
// refused too. A layout without RSC partitions or without ARM DSP
// instances has none of their records.
#pragma once

#include <cstdint>

#include "SW/SRC/include/ProgAPI.h"

class Qp4417Partitions {
 public:
  enum KIND_E : uint8_t { KIND_BOOT, KIND_RAW, KIND_RSC, KIND_RSC_INFO, KIND_ARMDSP, KIND_COMPANION, KINDS };
  static constexpr uint32_t PARTITIONS_MAX = 256;
  static constexpr uint32_t RSC_REGION_BLOCKS = 25;
  static constexpr uint32_t ARMDSP_REGION_BLOCKS = 80;
  static constexpr uint32_t RAW_WINDOW_BLOCKS = 3;
  static constexpr uint32_t BOOT_COPIES_MAX = 3;
  static constexpr uint32_t ARMDSP_MAX = 2;  // the records the system page holds
  static constexpr uint32_t END_ATTRIBUTE = 0xFFFFFFFFu;

  struct Partition {
    uint32_t dwAttribute;
    uint32_t dwStartBlk;
    uint32_t dwStartPage;
    uint32_t dwSizeByte;
    uint32_t dwPages;   // SizeByte / main bytes, rounded up
    uint64_t qwEndBlk;  // StartBlk + pages / pages per block, rounded up
  };

  explicit Qp4417Partitions(FlashProgAPI* api) : m_api(api), m_pPart{}, m_dwCount{} {}
  ~Qp4417Partitions();
  Qp4417Partitions(const Qp4417Partitions&) = delete;
  Qp4417Partitions& operator=(const Qp4417Partitions&) = delete;

  // Reads and checks the partitions; raises 553 (through the host) on any
  // fault. The kind's tables come from the host's memory.
  void Read(uint32_t dev_blocks, uint32_t main_bytes, uint32_t pages_per_blk);

  uint32_t CountGet(KIND_E kind) const { return m_dwCount[kind]; }
  const Partition& Get(KIND_E kind, uint32_t instance) const { return m_pPart[kind][instance]; }

  // The kind of an attribute and its instance; false for an attribute of no kind.
  static bool KindOf(uint32_t attribute, KIND_E* kind, uint32_t* instance);

 private:
  uint32_t Value(const char* what, uint32_t partition);
  // Raises 553 through the host; the callers return at once.
  void Refuse(uint16_t line, const char* text);

  FlashProgAPI* m_api;
  Partition* m_pPart[KINDS];
  uint32_t m_dwCount[KINDS];
};
