// The partition table the XSR layer of a target reads beside the GBBM
// control pages: up to 31 partitions from the job parameters "Partition N
// ID", "Partition N Attribute", "Partition N Start" and "Partition N Length"
// (N = 1..31), a 31-entry table of (ID, attribute, first block, blocks) in
// host order, and the page written from it:
//
//   0   8  signature ("XSRPARTI" unless the scheme names another)
//   8   4  version, little-endian (0x00011000 unless the scheme names another)
//   12  4  number of entries n, little-endian
//   16 + 16i  entry i: ID, attribute, first block, blocks, each little-endian
//   16 + 16n  the scheme's filler to the end of the main area
//
// With 31 entries the page ends at byte 512, inside the first sector of
// any page size.
#pragma once

#include <cstdint>

#include "bbm/framework/BadBlockMgr.h"

class XsrPartitionTable {
 public:
  static constexpr uint32_t MAX_ENTRIES = 31;
  static constexpr uint32_t ENTRY_BYTES = 16;
  static constexpr uint32_t TABLE_BYTES = MAX_ENTRIES * ENTRY_BYTES;  // 496
  static constexpr uint32_t DEFAULT_VERSION = 0x00011000;

  XsrPartitionTable();
  XsrPartitionTable(const XsrPartitionTable&) = delete;
  XsrPartitionTable& operator=(const XsrPartitionTable&) = delete;

  // The open list: partitions 1, 2, ... while all four names are there; the
  // first missing name ends it (values read before it stay in that entry)
  // and posts the two lines that name the count and the last partition.
  // The count of partitions read completely.
  uint32_t OpenListRead(FlashProgAPI* api);
  // The explicit count: "NumOfPartEntry", then the four names of every
  // partition up to it, each required (553 "Missing parameter: %s"). A
  // count above the table's 31 entries raises 553. The count.
  uint32_t CountedListRead(BadBlockMgr& scheme, FlashProgAPI* api, uint16_t line, const char* file);
  // The rule "1 + the partitions read whose start is not 0", bounded by the
  // table's 31 entries.
  uint32_t NonZeroStartRuleGet(uint32_t read) const;

  // The 496-byte table from host memory, its first four bytes 0xFF; false
  // when the host has none. Given back by TableFree.
  bool TableAlloc(FlashProgAPI* api);
  void TableFree(FlashProgAPI* api);
  // Entries 0 .. n - 1 of the table from the partitions read; with
  // `convert` the job parameter "Partition Table Format start size" is read
  // for each entry (required) and, when it is not 0, start and length are
  // byte counts divided by `block_bytes`.
  void TableBuild(BadBlockMgr& scheme, uint32_t n, bool convert, uint32_t block_bytes);
  // The page's main area: signature, version, n, the n entries, then `fill`
  // to `main_bytes`.
  void PageWrite(uint8_t* page, uint32_t main_bytes, const char* signature, uint32_t version, uint8_t fill) const;

  uint32_t EntriesGet() const { return m_dwEntries; }
  // Entry i of the table as built: ID, attribute, first block, blocks.
  const uint32_t* EntryGet(uint32_t i) const { return m_pPartTable ? m_pPartTable + 4 * i : nullptr; }
  uint32_t IdGet(uint32_t i) const { return m_dwDevicePartitionID[i]; }
  uint32_t AttributeGet(uint32_t i) const { return m_dwDevicePartitionAttribute[i]; }
  uint32_t StartGet(uint32_t i) const { return m_dwDevicePartitionStart[i]; }
  uint32_t LengthGet(uint32_t i) const { return m_dwDevicePartitionLength[i]; }

  static const char* const m_format_str;
  static const char* const m_count_str;

 private:
  // The four names of partition `n` (1-based) into `names`.
  static void NamesGet(uint32_t n, char names[4][32]);
  uint32_t* Slot(uint32_t field, uint32_t index);

  uint32_t m_dwDevicePartitionID[MAX_ENTRIES];
  uint32_t m_dwDevicePartitionAttribute[MAX_ENTRIES];
  uint32_t m_dwDevicePartitionStart[MAX_ENTRIES];
  uint32_t m_dwDevicePartitionLength[MAX_ENTRIES];
  uint32_t* m_pPartTable;  // MAX_ENTRIES x (ID, attribute, first block, blocks)
  uint32_t m_dwEntries;    // entries of the table as last built
};
