// What one simulated NAND device is built with. The defaults are the
// device this build serves, with the busy times every job charges.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace simnand {

// What a program beyond a page's partial-program limit does.
enum class NandProgramLimitPolicy : uint8_t {
  // Recorded as an invariant violation; the program is still carried out
  // and its status passes, so the driver fault shows as the violation alone.
  kViolation,
  // The device refuses it: the page is left as it was and the status shows
  // fail. Nothing is recorded.
  kStatusFail,
};

struct NandConfig {
  // Name used in violation reports and traces, e.g. "socket 1".
  std::string sName = "nand";

  // Bytes answered to read ID at address 0x00, in order; a read past the
  // last one starts again at the first.
  std::vector<uint8_t> vIdBytes = {0x2C, 0xAC, 0x00, 0x00, 0x00};

  // Programs a page takes between two erases. The default allows a few
  // partial programs, as the device's main and spare areas are often
  // written separately.
  uint32_t dwPartialProgramLimit = 4;
  NandProgramLimitPolicy eProgramLimitPolicy = NandProgramLimitPolicy::kViolation;

  // Blocks that leave the factory marked bad, and whether an erase of such
  // a block keeps the mark (the device's behaviour) or clears it.
  std::vector<uint32_t> vFactoryBadBlocks;
  bool bEraseKeepsFactoryMarks = true;

  // Busy times in nanoseconds.
  uint64_t qwPageReadNs = 25000;
  uint64_t qwPageProgramNs = 200000;
  uint64_t qwBlockEraseNs = 700000;
  uint64_t qwResetNs = 5000;
  uint64_t qwFirstResetNs = 1000000;  // the first reset after power-on
  uint64_t qwOtpProgramNs = 200000;   // OTP program and OTP lock

  // Every busy time drawn uniformly from +-this percent of its nominal
  // value (0 to 20; larger values count as 20), reproducibly from the seed.
  uint32_t dwBusySpreadPercent = 0;
  uint64_t qwSeed = 1;
};

}  // namespace simnand
