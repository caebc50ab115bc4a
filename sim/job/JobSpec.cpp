/*
 * Names job operations and turns the byte sizes of a job's image and its separately placed parts
 * into block counts, a total size and a block list.
 */
#include "sim/job/JobSpec.h"

#include <algorithm>

#include "sim/nand/NandGeometry.h"

namespace simjob {

const char* JobOperationName(JobOperation op) {
  switch (op) {
    case JobOperation::kIdCheck: return "id check";
    case JobOperation::kBlankCheck: return "blank check";
    case JobOperation::kErase: return "erase";
    case JobOperation::kProgram: return "program";
    case JobOperation::kVerify: return "verify";
    case JobOperation::kRead: return "read";
    case JobOperation::kProtect: return "protect";
  }
  return "?";
}

namespace {
constexpr uint64_t kBlockBytes = uint64_t{simnand::NandGeometry::kPageBytes} * simnand::NandGeometry::kPagesPerBlock;
// Rounds up: 0 bytes give 0 blocks, kBlockBytes + 1 give 2.
uint32_t WholeBlocks(uint64_t bytes) { return static_cast<uint32_t>((bytes + kBlockBytes - 1) / kBlockBytes); }
}  // namespace

// Leaves out the image parts, unlike the two methods below.
uint32_t JobSpec::ImageBlocksGet() const { return WholeBlocks(qwImageBytes); }

uint64_t JobSpec::ImageSizeGet() const {
  uint64_t size = qwImageBytes;
  // Measured from block 0, so a gap before a part counts; the 64-bit kBlockBytes keeps the product
  // from wrapping at 32 bits.
  for (const ImagePartSpec& p : vImageParts) size = std::max(size, p.dwBlock * kBlockBytes + p.qwBytes);
  return size;
}

std::vector<uint32_t> JobSpec::DataBlocksGet() const {
  std::vector<uint32_t> blocks;
  for (uint32_t b = 0; b < ImageBlocksGet(); ++b) blocks.push_back(b);
  for (const ImagePartSpec& p : vImageParts)
    for (uint32_t b = 0; b < WholeBlocks(p.qwBytes); ++b) blocks.push_back(p.dwBlock + b);
  // Parts are appended in list order, hence the sort; a block covered twice stays listed twice.
  std::sort(blocks.begin(), blocks.end());
  return blocks;
}

}  // namespace simjob
