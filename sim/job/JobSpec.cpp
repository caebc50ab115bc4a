#include "sim/job/JobSpec.h"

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

uint32_t JobSpec::ImageBlocksGet() const {
  constexpr uint64_t kBlockBytes = uint64_t{simnand::NandGeometry::kPageBytes} * simnand::NandGeometry::kPagesPerBlock;
  return static_cast<uint32_t>((qwImageBytes + kBlockBytes - 1) / kBlockBytes);
}

}  // namespace simjob
