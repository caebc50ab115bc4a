// The files a job leaves in its output folder: report.json, eventlog.txt
// (one line per post), debug.txt (the debug console), read.bin (what a read
// gave the host) and socketN.bin (the dumps).
//
// The folder holds one run's files only: before a run, every file of these
// names that an earlier run left is removed, and a folder where one of them
// is an input of the job (the job file, its image, image parts or OTP part)
// is refused, so that no output ever replaces an input.
#pragma once

#include <string>
#include <vector>

#include "sim/job/JobReport.h"
#include "sim/job/JobSpec.h"

namespace simjob {

class JobOutput {
 public:
  static constexpr const char* kReport = "report.json";
  static constexpr const char* kEventLog = "eventlog.txt";
  static constexpr const char* kDebug = "debug.txt";
  static constexpr const char* kReadBack = "read.bin";

  // "socketN.bin", socket n = 1 to 4.
  static std::string DumpName(uint32_t socket);
  // Every name a job may write.
  static std::vector<std::string> NamesGet();

  // Creates the folder (and its parents) when missing; false with the
  // reason, also for the root folder, which is no job's folder.
  static bool FolderMake(const std::string& dir, std::string& error);
  // False with the reason when a file the job may write in `dir` is one of
  // the job's inputs.
  static bool InputsCheck(const std::string& dir, const JobSpec& spec, std::string& error);
  // Removes every file an earlier run left in `dir`; false with the reason.
  static bool EarlierRemove(const std::string& dir, std::string& error);
  // After a job that cannot be used: removes the report an earlier run left
  // in `dir`, so that it is not taken for this one's. Only a report nandjob
  // wrote is removed, and never the job file itself; nothing else is
  // touched, since what else the job names is not known.
  static void EarlierReportRemove(const std::string& dir, const std::string& jobFile);

  static bool Write(const JobReport& report, const std::string& dir, std::string& error);
  // "cannot write PATH" and the reason errno gives (clear errno before the
  // write).
  static std::string WriteFailure(const std::string& path);
  // One post as one line: line ends inside it are written as "\n".
  static std::string EventLine(const std::string& post);
};

}  // namespace simjob
