// Reads a job file (JSON) and checks everything in it before any part of the
// simulated world or the module is touched: the job either comes back whole,
// with its defaults filled in, or a JobFileError names the file, the field
// and what is wrong with it.
//
// Keys, every one optional unless said:
//   seed              whole number (default 1)
//   busy_spread       percent, 0 to 20 (default 0): device busy times spread
//                     uniformly around their nominal value, from the seed
//   fpga              {version 0-0xFFFF, revision 0-255}; numbers or "0x.." texts
//   sockets           {"1".."4": {populated, bad_blocks, random_bad_blocks, faults}}
//   image (required)  {file | pattern {blocks}, otp}
//   ranges            {erase, program, protect, window_blocks}
//   params            {name: number or text}
//   answer            "go on" (default) or "stop"
//   operations (req.) ["id check", "blank check", "erase", "program",
//                      "verify", "read", "protect"]
// Unit lists are JSON arrays of numbers and "A-B" texts (decimal or 0x hex).
#pragma once

#include <string>

#include "sim/job/JobSpec.h"

namespace simjob {

class JobFileParser {
 public:
  // Throws JobFileError.
  static JobSpec Parse(const std::string& path);
  // The same from text already read; `path` names the file in messages and
  // is the folder that the image's files are relative to.
  static JobSpec ParseText(const std::string& text, const std::string& path);
  // A text as the job file would hold it: in quotes, with quotes,
  // backslashes, control characters and everything past ASCII escaped, so
  // that an invisible character in a key or value shows in a message.
  static std::string Quote(const std::string& text);
};

}  // namespace simjob
