// What a job did: every step's result, the failure reports and raised
// errors, each socket's bad blocks and device protocol violations, the event
// log and debug console, the device time on the virtual clock and the host
// time it took.
//
// Everything in it but the host time follows from the job file alone, so
// the same job gives the same report.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>


namespace simjob {

struct FailureRecord {
  uint32_t dwOperation = 0;  // DEV_OP_E
  uint8_t ucMask = 0;        // bit s = socket index s (host socket 4 - s)
  uint32_t dwAddress = 0;    // block << 12 | page
  uint16_t usData = 0;
  uint8_t ucAnswer = 0;      // 0 stop
  std::string sDuring;       // the step it came in
};

struct ErrorRecord {
  uint32_t dwCode = 0;
  uint16_t usLine = 0;
  std::string sFile;
  bool bHasText = false;
  std::string sText;
  std::string sDuring;  // the step that raised it
};

struct StepRecord {
  std::string sName;       // "Initialize", "PowerUp", a job operation, "PowerDown", "signal 4"
  bool bRan = false;       // false: skipped after an earlier error or failure
  bool bHasResult = false;
  int32_t lResult = 0;
  bool bPassed = false;
  bool bError = false;     // ended by a raised error (in `errors`)
  std::string sNote;       // why it failed without a result
  std::string sPath = {};  // program, verify, blank check: the page paths it ran on ("standard", ...)
};

// A breach of the device's rules by the algorithm, as the device saw it.
struct ViolationRecord {
  std::string sKind;  // "busy_command", "engine_bus", "program_limit", "protocol"
  uint64_t qwCycle = 0;
  uint64_t qwTimeNs = 0;
  std::string sText;  // what happened, with the cycle and the device state
};

struct SocketRecord {
  // The first violations a report keeps of each socket.
  static constexpr size_t kViolationsKept = 5;

  bool bPopulated = true;
  bool bSwitchedOff = false;                // by a failure report
  bool bSummaryPosted = false;              // the event log's "SktN bad blocks=" summary
  bool bSummaryDisabled = false;
  uint32_t dwSummaryFound = 0;
  std::vector<uint32_t> vSummaryBlocks;
  std::vector<uint32_t> vFactoryBadBlocks;  // the device's factory marks
  uint64_t qwViolations = 0;                // device protocol violations in the job
  std::vector<ViolationRecord> vViolations;  // the first of them
};

struct ImagePartRecord {
  uint32_t dwBlock = 0;
  uint64_t qwBytes = 0;
};

struct JobReport {
  std::string sJob;  // the job file's name
  uint64_t qwSeed = 0;
  uint64_t qwImageBytes = 0;   // the image size the host gave
  uint32_t dwImageBlocks = 0;  // of the image from block 0
  std::vector<ImagePartRecord> vImageParts;
  uint32_t dwOtpPages = 0;
  uint32_t dwWorkSpaceBytes = 0;  // lent by the host; 0 = none
  uint16_t usFpgaVersion = 0;
  uint8_t ucFpgaRevision = 0;

  std::vector<StepRecord> vSteps;
  std::vector<FailureRecord> vFailures;
  std::vector<ErrorRecord> vErrors;
  std::array<SocketRecord, 4> aSockets;
  // Blocks of the program range that a program pass never reached (past
  // the scheme's blocks, or never committed): they fail the job.
  std::vector<uint32_t> vLeftOut;  // ascending
  std::vector<std::string> vEventLog;
  // Every job parameter the module looked up, once each, in the order first
  // asked (not in report.json).
  std::vector<std::string> vParamsAsked;
  std::string sDebugText;
  uint64_t qwDeviceNs = 0;
  double dHostSeconds = 0;

  // 0 every step passed, no socket was reported failed, every block of the
  // program range was programmed and no device saw a protocol violation; 1
  // otherwise.
  int ExitStatusGet() const;
  // Device protocol violations over every socket.
  uint64_t ViolationsGet() const;
  // report.json's content; the host time is its last member.
  nlohmann::ordered_json ToJson() const;
  // The few lines printed after a job.
  std::string SummaryGet() const;
};

// The name of a failure report's operation code ("program", ...).
const char* DevOpName(uint32_t op);

}  // namespace simjob
