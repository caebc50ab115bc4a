// The files a job leaves in its output folder beside read.bin and the
// socket dumps: report.json, eventlog.txt (one line per post) and debug.txt
// (the debug console).
#pragma once

#include <string>

#include "sim/job/JobReport.h"

namespace simjob {

class JobOutput {
 public:
  // Creates the folder (and its parents) when missing; false with the reason.
  static bool FolderMake(const std::string& dir, std::string& error);
  static bool Write(const JobReport& report, const std::string& dir, std::string& error);
  // One post as one line: line ends inside it are written as "\n".
  static std::string EventLine(const std::string& post);
};

}  // namespace simjob
