// Whether a job-given partition of blocks Start .. End (inclusive) holds its
// Length blocks of image data, for the schemes that map a partition's
// logical blocks onto its own blocks only: a data block past End would be
// left without a physical block.
#pragma once

#include <cstdint>

// The refusal text for a partition that runs backwards or is smaller than
// its Length (without End itself when `endMapped` is false); NULL when the
// data fits.
inline const char* PartitionSpanFaultGet(uint32_t start, uint32_t end, uint32_t length, bool endMapped = true) {
  if (end < start) return "Partition Start address exceeds end address.";
  if (length > end - start + (endMapped ? 1 : 0)) return "Partition length exceeds partition size.";
  return nullptr;
}
