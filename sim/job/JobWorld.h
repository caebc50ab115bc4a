// The simulated world a job runs in: the four-socket world built from the
// job (FPGA build, population, each device's factory bad blocks, faults,
// busy-time spread and seed, the parameters, the image and its parts, the
// window size), with the host's ranges, work space and failure-report answer
// set as the job gives them. Everything the runner knows of the world goes through here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SW/SRC/include/ZyrAlgorithm.h"
#include "sim/SimWorld.h"
#include "sim/job/JobSpec.h"
#include "sim/nand/NandDevice.h"

namespace simjob {

class JobWorld {
 public:
  // The spec is checked: every fault in it is one the device accepts.
  JobWorld(const JobSpec& spec, std::vector<uint8_t> image, std::vector<uint8_t> otp,
           std::vector<std::vector<uint8_t>> parts = {});
  JobWorld(const JobWorld&) = delete;
  JobWorld& operator=(const JobWorld&) = delete;

  sim::SimHost& Host() { return m_world.Host(); }
  // The device of host socket 1-4; NULL for an unpopulated socket.
  simnand::NandDevice* DeviceGet(uint32_t socket) const;
  sim::SimWorld& World() { return m_world; }

  // Loads the module and hands it the host with signal 3; the algorithm
  // from the reply, NULL when none came.
  ZyrAlgorithm* AlgorithmCreate();
  // Signal 4; true when the module answered.
  bool AlgorithmDestroy() { return m_world.AlgorithmDestroy(); }
  void ModuleStop() { m_world.ModuleStop(); }

  // Virtual-clock time since the world was built.
  uint64_t DeviceTimeNsGet() const;

  // The module's build stamp: its name, and the header and build
  // information of the signature block the host reads.
  static std::string ModuleBuildStampGet();

  // The world's configuration for a job; `parts` go with the spec's image
  // parts, in order.
  static sim::SimWorldConfig ConfigOf(const JobSpec& spec, std::vector<uint8_t> image, std::vector<uint8_t> otp,
                                      std::vector<std::vector<uint8_t>> parts = {});

 private:
  sim::SimWorld m_world;
};

}  // namespace simjob
