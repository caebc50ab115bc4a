// A simulated programmer around the algorithm's load module: the controller
// board on the bus with the FPGA in its window, a NAND device in every
// populated socket, the host driving them, and the host's side of the
// module's signals. The calling thread becomes the host's process for the
// world's lifetime, so build one world at a time per thread. The virtual
// clock starts at 0 with the world.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "SW/SRC/include/ZyrAlgorithm.h"
#include "platform/ose.h"
#include "sim/SimWorldConfig.h"
#include "sim/board/Board.h"
#include "sim/fpga/NandFpga.h"
#include "sim/host/SimHost.h"
#include "sim/nand/NandDevice.h"

namespace sim {

class SimWorld {
 public:
  static constexpr OSTIME kReplyWaitMs = 5000;

  explicit SimWorld(const SimWorldConfig& config = SimWorldConfig());
  // Takes the configuration's image over instead of copying it.
  explicit SimWorld(SimWorldConfig&& config);
  explicit SimWorld(Board::Type type);
  ~SimWorld();
  SimWorld(const SimWorld&) = delete;
  SimWorld& operator=(const SimWorld&) = delete;

  Board& BoardGet() { return m_board; }
  SimHost& Host() { return m_host; }
  NandFpga& Fpga() { return m_fpga; }
  // The device in socket index s; NULL for an empty socket.
  simnand::NandDevice* Device(int socket) const;
  // Every device's violations also go to this log.
  void ViolationLogShare(const simnand::NandViolationLogPtr& log);

  // Loads a fresh module: its initialisers run, then its main process
  // starts. Without an argument, the algorithm's own module.
  PROCESS ModuleStart();
  PROCESS ModuleStart(const ose::LoadModule& lm);
  PROCESS Module() const { return m_module; }
  // Ends the module's process (it never returns by itself).
  void ModuleStop();

  // Signal 3 with the host's interface; the algorithm from the reply, NULL
  // when none came in time.
  ZyrAlgorithm* AlgorithmCreate(OSTIME waitMs = kReplyWaitMs);
  // Signal 4; true when the module answered in time.
  bool AlgorithmDestroy(OSTIME waitMs = kReplyWaitMs);

  // A bare signal of that number to the module.
  void SignalSend(SIGSELECT no);
  // The next signal `no` from the module, NIL when none came in time; the
  // caller frees it.
  union SIGNAL* ReplyWait(SIGSELECT no, OSTIME waitMs);

 private:
  SimWorld(const SimWorldConfig& config, std::vector<uint8_t> image, std::vector<uint8_t> otp);

  Board m_board;
  NandFpga m_fpga;
  std::array<std::unique_ptr<simnand::NandDevice>, SimWorldConfig::kSockets> m_apDevice;
  SimHost m_host;
  bus::BusInterface* m_oldBus;
  ose::ScopedProcess m_self;
  PROCESS m_module;
};

}  // namespace sim
