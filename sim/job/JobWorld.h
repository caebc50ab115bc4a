// The simulated world a job runs in, as the runner needs it: the world
// around the module, the job's host, and one device per populated socket
// with the job's factory bad blocks, faults, busy-time spread and FPGA
// build. Everything the runner knows of the world goes through here.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "SW/SRC/include/ZyrAlgorithm.h"
#include "sim/SimWorld.h"
#include "sim/job/JobHost.h"
#include "sim/job/JobSpec.h"
#include "sim/nand/NandDevice.h"

namespace simjob {

class JobWorld {
 public:
  // The spec is checked: every fault in it is one the device accepts.
  JobWorld(const JobSpec& spec, JobHost& host);
  ~JobWorld();
  JobWorld(const JobWorld&) = delete;
  JobWorld& operator=(const JobWorld&) = delete;

  // The device of socket 1-4; NULL for an unpopulated socket.
  simnand::NandDevice* DeviceGet(uint32_t socket);

  // Loads the module and hands it the job's host with signal 3; the
  // algorithm from the reply, NULL when none came.
  ZyrAlgorithm* AlgorithmCreate();
  // Signal 4; true when the module answered.
  bool AlgorithmDestroy();
  void ModuleStop();

  // Virtual-clock time since the world was built.
  uint64_t DeviceTimeNsGet() const;

 private:
  JobHost& m_host;
  sim::SimWorld m_world;
  std::array<std::unique_ptr<simnand::NandDevice>, 4> m_apDevices;
};

}  // namespace simjob
