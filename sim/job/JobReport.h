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
  uint8_t ucMask = 0;        // the device side's mask: bit s = socket index s (host socket 4 - s)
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
  std::string sPath = {};  // program, verify, blank check, read: the page paths it ran on ("standard", ...)
  // The first failure report of each socket named during the step, by host
  // socket: any of them fails the step, whatever the host answered.
  struct SocketFailure {
    uint32_t dwSocket = 0;
    uint32_t dwOperation = 0;  // DEV_OP_E
    uint32_t dwAddress = 0;    // block << 12 | page
  };
  std::vector<SocketFailure> vSocketFailures = {};
};

// A job parameter the module looked up: how, and what the host answered.
struct ParamReadRecord {
  std::string sName;
  bool bNumber = false;  // answered the numeric look-up with dwNumber
  uint32_t dwNumber = 0;
  bool bText = false;    // answered the text look-up with sText
  std::string sText;
};

// A job parameter of the job file that the module never looked up.
struct ParamUnreadRecord {
  std::string sName;     // as the job file gives it
  std::string sNearest;  // the name looked up in this run nearest to it; empty when none was
  bool bFails = true;    // false: a warning only
  std::string sWhy;      // for a warning: why it may go unread
};

// What the job's image came from.
struct ImageFileRecord {
  std::string sFile;    // the file's name, without its folder; empty for a pattern
  std::string sSha256;  // of its bytes, lowercase hex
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
  ImageFileRecord file = {};
};

struct JobReport {
  std::string sJob;  // the job file's name
  uint64_t qwSeed = 0;
  uint64_t qwImageBytes = 0;   // the image size the host gave
  uint32_t dwImageBlocks = 0;  // of the image from block 0
  ImageFileRecord imageFile;   // the image's file; none for a pattern
  uint32_t dwPatternBlocks = 0;  // the generated pattern's blocks; 0 for a file
  std::vector<ImagePartRecord> vImageParts;
  uint32_t dwOtpPages = 0;
  ImageFileRecord otpFile;     // the OTP part's file, when there is one
  uint32_t dwWorkSpaceBytes = 0;  // lent by the host; 0 = none
  uint16_t usFpgaVersion = 0;
  uint8_t ucFpgaRevision = 0;
  std::string sFpgaKind;  // "standard", "accelerated", "super-boost"
  // The scheme the module built: the ID it got for its selector and the
  // name the registry lists under it (none when the ID is not registered).
  bool bScheme = false;
  uint32_t dwSchemeId = 0;
  bool bSchemeNamed = false;
  std::string sSchemeName;

  std::vector<StepRecord> vSteps;
  std::vector<FailureRecord> vFailures;
  std::vector<ErrorRecord> vErrors;
  std::array<SocketRecord, 4> aSockets;
  // Blocks of the program range that a program pass never reached (past
  // the scheme's blocks, or never committed): they fail the job.
  std::vector<uint32_t> vLeftOut;  // ascending
  std::vector<std::string> vEventLog;
  // Every job parameter the module looked up, once each, in the order first
  // asked.
  std::vector<std::string> vParamsAsked;
  // The same with the answers, and the job's parameters never looked up.
  std::vector<ParamReadRecord> vParamsRead;
  std::vector<ParamUnreadRecord> vParamsUnread;
  // What the last read brought into read.bin, in its order: blocks, then OTP
  // sectors (4096 on).
  bool bReadBack = false;
  std::vector<uint32_t> vReadBlocks;
  std::vector<uint32_t> vReadOtpSectors;
  std::string sDebugText;
  uint64_t qwDeviceNs = 0;
  double dHostSeconds = 0;

  // 0 every step passed, no socket was reported failed, every block of the
  // program range was programmed, no device saw a protocol violation and
  // the module read every job parameter it was given (but those that only
  // warn); 1 otherwise.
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
