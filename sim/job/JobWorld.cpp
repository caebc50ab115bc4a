#include "sim/job/JobWorld.h"

#include "SW/SRC/include/LmSignals.h"
#include "platform/clock.h"
#include "sim/board/AddressMap.h"

namespace simjob {

namespace {
constexpr uint32_t kFpgaVersionRegId = 12;
}

JobWorld::JobWorld(const JobSpec& spec, JobHost& host) : m_host(host), m_world() {
  for (uint32_t n = 1; n <= 4; ++n) {
    const SocketSpec& s = spec.aSockets[n - 1];
    if (!s.bPopulated) continue;
    simnand::NandConfig cfg;
    cfg.sName = "socket " + std::to_string(n);
    cfg.vFactoryBadBlocks = s.vBadBlocks;
    cfg.dwBusySpreadPercent = spec.dwBusySpreadPercent;
    cfg.qwSeed = spec.qwSeed * 4 + n;
    auto dev = std::make_unique<simnand::NandDevice>(cfg);
    for (const FaultSpec& f : s.vFaults) {
      std::string error;
      dev->FaultsGet().AddFromFields(f.sKind, f.fields, error);
    }
    m_apDevices[n - 1] = std::move(dev);
  }
  m_world.BoardGet().FpgaRegisters().Reg32Set(simmap::FpgaRegAddr(kFpgaVersionRegId),
                                              (uint32_t{spec.ucFpgaRevision} << 24) | spec.usFpgaVersion);
}

JobWorld::~JobWorld() { ModuleStop(); }

simnand::NandDevice* JobWorld::DeviceGet(uint32_t socket) {
  return socket >= 1 && socket <= 4 ? m_apDevices[socket - 1].get() : nullptr;
}

ZyrAlgorithm* JobWorld::AlgorithmCreate() {
  if (!m_world.ModuleStart()) return nullptr;
  union SIGNAL* s = alloc(sizeof(LmProgApiSig), LM_SIG_ALGO_CREATE);
  s->prog_api.prog_api_p = &m_host;
  send(&s, m_world.Module());
  union SIGNAL* r = m_world.ReplyWait(LM_SIG_ALGO_CREATE, sim::SimWorld::kReplyWaitMs);
  if (r == NIL) return nullptr;
  ZyrAlgorithm* alg = sigsize(&r) >= sizeof(LmAlgoSig) ? r->algo.algo_p : nullptr;
  free_buf(&r);
  return alg;
}

bool JobWorld::AlgorithmDestroy() { return m_world.AlgorithmDestroy(); }

void JobWorld::ModuleStop() { m_world.ModuleStop(); }

uint64_t JobWorld::DeviceTimeNsGet() const { return vclock::NowNs(); }

}  // namespace simjob
