// The module's own state as a freshly loaded module has it, for jobs run one
// after another in one test process: nandjob loads the module once per
// process, and what the module keeps for its life (super-boost turned off by
// a job, the last block examined for free pages) would reach the next job.
#pragma once

#include "algorithm/NANDHardwareAPI.h"
#include "algorithm/StdNand.h"

namespace testjob {

inline void ModuleStateFresh() {
  StdNand::ModuleStateReset();
  FPGARegisterTestPatternsReset();
}

}  // namespace testjob
