// The job-file parser on any text: it reads the job or throws JobFileError,
// nothing else (no other exception, no crash, no hang, no memory that grows
// with a value in the text).
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/job/JobFileError.h"
#include "sim/job/JobFileParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    simjob::JobFileParser::ParseText(text, "fuzz/job.json");
  } catch (const simjob::JobFileError&) {
  }
  return 0;
}
