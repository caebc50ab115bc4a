// Runs a checked job as the host does: the module is loaded, signal 3 hands
// it the host, then Initialize, PowerUp, the job's operations in order and
// PowerDown, and signal 4 destroys the object. A raised error or a failing
// result ends the operations, and so does the last active socket failing;
// PowerDown and signal 4 still run. A step during which a socket was
// reported failed goes on with the others (as the host's answer says) but
// does not pass.
//
// After the run, every job parameter the module never looked up is listed
// in the report; it fails the job unless the module reads it only in some
// steps or with some settings, or the job did not run whole.
//
// Program, verify and read go window by window as the host cuts them (whole
// blocks of the job's window size, then the OTP sectors); the first window
// that does not pass ends the operation. A read's blocks and OTP sectors go
// to read.bin, back to back. On an FPGA that streams the image
// (super-boost), the host streams it whenever the algorithm says after
// Initialize that it supports super-boost, as a super-boost programmer's
// host does. Each program, verify and blank check records the page path it
// ran on, as the algorithm's debug console shows it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sim/job/JobReport.h"
#include "sim/job/JobSpec.h"

namespace simjob {

class JobWorld;

class JobRunner {
 public:
  struct Options {
    // Where read.bin and the socket dumps go; empty = written nowhere.
    std::string sOutDir;
    bool bDump = false;
    uint32_t dwDumpFirst = 0;
    uint32_t dwDumpLast = 0;
    // Called with each step's name as it starts.
    std::function<void(const std::string&)> progress;
    // Called with the job's world once it is built, before the module is
    // loaded; the world lives until the job's report is complete.
    std::function<void(JobWorld&)> worldReady;
  };

  JobRunner(const JobSpec& spec, Options options);

  // Runs the job; the report of what it did.
  JobReport Run();

 private:
  const JobSpec& m_spec;
  Options m_options;
};

}  // namespace simjob
