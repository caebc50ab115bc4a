// A job as its file describes it, checked and with every default filled in.
// Sockets are numbered 1 to 4 as the host numbers them; aSockets[n - 1] is
// socket n.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/fpga/FpgaBuild.h"
#include "sim/nand/NandFaults.h"

namespace simjob {

// The operations a job may run, between power-up and power-down.
enum class JobOperation : uint8_t { kIdCheck, kBlankCheck, kErase, kProgram, kVerify, kRead, kProtect };

// The job file's name of an operation ("id check", ...).
const char* JobOperationName(JobOperation op);

struct FaultSpec {
  std::string sKind;                      // one of the device model's fault names
  simnand::NandFaults::Fields fields;     // its fields, every value as text
};

struct SocketSpec {
  bool bPopulated = true;
  std::vector<uint32_t> vBadBlocks;       // factory-marked, as the job lists them
  uint32_t dwRandomBadBlocks = 0;         // further blocks drawn from the seed
  std::vector<FaultSpec> vFaults;
};

struct ParamSpec {
  std::string sName;
  bool bHasNumber = false;                // answers the host's numeric look-up
  uint32_t dwNumber = 0;
  bool bHasText = false;                  // answers the host's text look-up
  std::string sText;
};

// Raw pages the job places at a block of the host's image buffer, apart
// from the image from block 0: data the user's image would hold far up the
// device, without a file of the whole device.
struct ImagePartSpec {
  uint32_t dwBlock = 0;
  std::string sFile;  // resolved against the job file's folder
  uint64_t qwBytes = 0;  // whole raw pages
};

struct JobSpec {
  static constexpr uint16_t kStandardFpgaVersion = sim::FpgaBuild::kStandardVersion;

  std::string sJobFile;                   // as given
  uint64_t qwSeed = 1;
  uint32_t dwBusySpreadPercent = 0;       // 0 to 20
  uint16_t usFpgaVersion = kStandardFpgaVersion;
  uint8_t ucFpgaRevision = 0;
  std::array<SocketSpec, 4> aSockets;

  // The image: a file of raw pages, or a generated pattern of whole blocks.
  std::string sImageFile;                 // resolved against the job file's folder; empty = pattern
  uint32_t dwPatternBlocks = 0;
  uint64_t qwImageBytes = 0;              // whole raw pages
  std::string sOtpFile;                   // empty = none
  uint32_t dwOtpPages = 0;
  std::vector<ImagePartSpec> vImageParts;  // by block, apart from each other and the image

  // Units selected per range kind: physical blocks to erase; logical blocks
  // and OTP sectors (4096 on) to program, verify, read and blank-check (by
  // default the blocks that hold data and the OTP part's sectors); OTP
  // sectors to protect. Sorted, no repeats.
  std::vector<uint32_t> vEraseUnits;
  std::vector<uint32_t> vProgramUnits;
  std::vector<uint32_t> vProtectUnits;
  uint32_t dwWindowBlocks = 64;

  // The host's work space lent through WorkSpaceGet, in bytes; 0 = none.
  uint32_t dwWorkSpaceBytes = 0;

  std::vector<ParamSpec> vParams;         // in the file's order
  bool bAnswerGoOn = true;                // the host's answer to failure reports
  std::vector<JobOperation> vOperations;

  // Whole blocks the image from block 0 spans (a last partial block counts).
  uint32_t ImageBlocksGet() const;
  // The image size the host gives: the bytes from block 0 to the end of
  // the last part, or of the image when no part lies past it.
  uint64_t ImageSizeGet() const;
  // The blocks that hold the image's data and the parts', ascending.
  std::vector<uint32_t> DataBlocksGet() const;
};

}  // namespace simjob
