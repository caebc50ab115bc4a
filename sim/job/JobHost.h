// The host as a job sees it: the simulated host with the job's sockets,
// ranges, image and answers, and a record of every failure report.
//
// - Sockets 1 to 4: an unpopulated socket stays off for the whole job, and a
//   socket reported failed is switched off and stays off.
// - Ranges per kind (0 erase, 1 program/verify/read/blank check, 2 protect):
//   RangeUnitSelected sees RangeUnitSelect at once; the windows handed over
//   follow the selection as of the last RangeUnitCommit.
// - ImageBufGet by byte offset: the image, and OTP sector k at
//   0x21000000 + (k - 4096) x 2112.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "sim/host/SimHost.h"
#include "sim/job/JobImage.h"
#include "sim/job/JobSpec.h"

namespace simjob {

struct FailureRecord {
  uint32_t dwOperation;  // DEV_OP_E
  uint8_t ucMask;        // bit s = socket index s (host socket 4 - s)
  uint32_t dwAddress;    // block << 12 | page
  uint16_t usData;
  uint8_t ucAnswer;      // 0 stop
  std::string sDuring;   // the job's operation at the time
};

class JobHost : public sim::SimHost {
 public:
  static constexpr uint32_t kRangeKinds = 3;
  static constexpr uint32_t kRangeUnits = 4096 + 30;
  static constexpr uint32_t kOtpImageOffset = 0x21000000u;

  JobHost(const JobSpec& spec, JobImage& image);

  // What the failure records name as the operation in progress.
  void DuringSet(const std::string& op);
  std::vector<FailureRecord> FailuresGet() const;
  // Whether any unit in [first, first + count) of the program kind is
  // selected as of the last commit.
  bool WindowSelected(uint32_t first, uint32_t count) const;
  // Socket 1-4 switched off by a failure report.
  bool SocketFailedGet(uint32_t socket) const;

  bool RangeUnitSelected(uint32_t kind, uint32_t unit) override;
  void RangeUnitSelect(uint32_t kind, uint32_t unit, uint32_t on) override;
  void RangeUnitCommit() override;
  uint32_t ImageBufGet(uint32_t offset, uint8_t** buf, uint32_t length) override;
  uint8_t FailureReport(AlgorithmTypes::DEV_OP_E op, uint8_t socketMask, uint32_t address, uint16_t data) override;
  uint32_t SocketStateGet(uint16_t socket) override;

 private:
  mutable std::mutex m_jm;
  JobImage& m_image;
  std::array<bool, 4> m_abPopulated{};
  std::array<bool, 4> m_abFailed{};
  std::array<std::vector<bool>, kRangeKinds> m_aLive;
  std::vector<bool> m_vCommittedProgram;
  std::vector<FailureRecord> m_vFailures;
  std::string m_sDuring;
};

}  // namespace simjob
