/*
 * Joins board, FPGA, devices and host into one machine, puts it on the bus and drives the module
 * through signals. The public constructors all end in the private one, which connects the devices
 * to the FPGA before the host is attached to it. Requests go to the module's process, and
 * ReplyWait picks the answers by signal number. The building thread becomes the host process, so
 * the calls that exchange signals belong on that thread.
 */
#include "sim/SimWorld.h"

#include "SW/SRC/include/LmSignals.h"
#include "algorithm/LmAlgMain.h"
#include "platform/clock.h"

#include <stdexcept>
#include <string>

namespace sim {

namespace {
SimWorldConfig OnBoard(Board::Type type) {
  SimWorldConfig c;
  c.eBoard = type;
  return c;
}
}  // namespace

SimWorld::SimWorld(Board::Type type) : SimWorld(OnBoard(type)) {}

SimWorld::SimWorld(const SimWorldConfig& config) : SimWorld(config, config.vImage, config.vOtpImage) {}

// Moves only the two images; the private constructor still reads the rest of config.
SimWorld::SimWorld(SimWorldConfig&& config)
    : SimWorld(config, std::move(config.vImage), std::move(config.vOtpImage)) {}

SimWorld::SimWorld(const SimWorldConfig& config, std::vector<uint8_t> image, std::vector<uint8_t> otp)
    : m_board(config.eBoard),
      m_fpga(config.build),
      m_host(),
      m_oldBus(nullptr),
      m_self("host"),
      m_module(0) {
  vclock::Reset();
  m_fpga.FaultsSet(config.fpgaFaults);
  // The gang programs every device alike: the devices share the bytes of
  // the pages they hold in common.
  const simnand::NandPageSharePtr share = std::make_shared<simnand::NandPageShare>();
  for (int s = 0; s < SimWorldConfig::kSockets; ++s) {
    // With 0x0B, binary 1011, socket index 2 is skipped and its m_apDevice entry stays null.
    if (!(config.ucPopulation >> s & 1)) continue;
    simnand::NandConfig dc = config.aDevice[s];
    if (dc.sName == simnand::NandConfig().sName) dc.sName = "socket " + std::to_string(SimHost::HostSocketOf(s));
    m_apDevice[s] = std::make_unique<simnand::NandDevice>(dc);
    m_apDevice[s]->PageShareSet(share);
    for (const simnand::NandFaults::Fault& f : config.aFaults[s]) {
      std::string error;
      if (!m_apDevice[s]->FaultsGet().Add(f, &error)) throw std::invalid_argument(dc.sName + ": " + error);
    }
    m_fpga.DeviceSet(s, m_apDevice[s].get());
  }
  // Taken from the parameters, because after the moving constructor the images in config are
  // already empty.
  m_host.ImageSet(std::move(image), std::move(otp));
  for (const auto& part : config.vImageParts)
    if (!m_host.ImagePartAdd(part.first, part.second))
      throw std::invalid_argument("the image part at block " + std::to_string(part.first) + " does not fit");
  m_board.FpgaHandlerSet(&m_fpga);
  // Comes after the checks that throw: a constructor that fails runs no destructor, so nothing
  // would put the old bus back.
  m_oldBus = bus::Install(&m_board);
  for (const auto& p : config.mNumbers) m_host.ParamSet(p.first, p.second);
  for (const auto& p : config.mTexts) m_host.ParamTextSet(p.first, p.second);
  m_host.WindowBlocksSet(config.dwWindowBlocks);
  m_host.HardwareAttach(&m_fpga, config.ucPopulation);
}

simnand::NandDevice* SimWorld::Device(int socket) const {
  return socket >= 0 && socket < SimWorldConfig::kSockets ? m_apDevice[socket].get() : nullptr;
}

void SimWorld::ViolationLogShare(const simnand::NandViolationLogPtr& log) {
  for (auto& d : m_apDevice)
    if (d) d->ViolationLogShare(log);
}

SimWorld::~SimWorld() {
  // The module goes first, as its thread may use the board and host until it is joined.
  ModuleStop();
  m_board.FpgaHandlerSet(nullptr);
  bus::Install(m_oldBus);
}

PROCESS SimWorld::ModuleStart() { return ModuleStart(theAlgLoadModule); }

PROCESS SimWorld::ModuleStart(const ose::LoadModule& lm) {
  ModuleStop();
  m_module = ose::LoadModuleStart(lm);
  return m_module;
}

void SimWorld::ModuleStop() {
  if (m_module) ose::ProcessKill(m_module);
  m_module = 0;
}

union SIGNAL* SimWorld::ReplyWait(SIGSELECT no, OSTIME waitMs) {
  const SIGSELECT sel[] = {1, no};
  // Other signals stay queued. The idle wait below has its own limit, so a waitMs of 5000 can take
  // about 10 seconds in all.
  union SIGNAL* r = receive_w_tmo(waitMs, sel);
  // The module finishes serving the signal (its closing debug text) before
  // the host goes on, as on every run.
  if (r != NIL && m_module) ose::ProcessIdleWait(m_module, waitMs);
  return r;
}

ZyrAlgorithm* SimWorld::AlgorithmCreate(OSTIME waitMs) {
  union SIGNAL* s = alloc(sizeof(LmProgApiSig), LM_SIG_ALGO_CREATE);
  s->prog_api.prog_api_p = &m_host;
  send(&s, m_module);
  union SIGNAL* r = ReplyWait(LM_SIG_ALGO_CREATE, waitMs);
  if (r == NIL) return nullptr;
  // A reply too short for the pointer gives null. The pointer is read before free_buf releases the
  // buffer it sits in.
  ZyrAlgorithm* alg = sigsize(&r) >= sizeof(LmAlgoSig) ? r->algo.algo_p : nullptr;
  free_buf(&r);
  return alg;
}

bool SimWorld::AlgorithmDestroy(OSTIME waitMs) {
  SignalSend(LM_SIG_ALGO_DESTROY);
  union SIGNAL* r = ReplyWait(LM_SIG_ALGO_DESTROY, waitMs);
  if (r == NIL) return false;
  free_buf(&r);
  return true;
}

void SimWorld::SignalSend(SIGSELECT no) {
  union SIGNAL* s = alloc(sizeof(LmDestroySig), no);
  // Without a module m_module is 0, which finds no process: the signal is lost and a wait for its
  // answer times out.
  send(&s, m_module);
}

}  // namespace sim
