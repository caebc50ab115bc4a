#include "sim/SimWorld.h"

#include "SW/SRC/include/LmSignals.h"
#include "algorithm/LmAlgMain.h"
#include "platform/clock.h"

namespace sim {

SimWorld::SimWorld(Board::Type type)
    : m_board(type), m_host(), m_oldBus(bus::Install(&m_board)), m_self("host"), m_module(0) {
  vclock::Reset();
}

SimWorld::~SimWorld() {
  ModuleStop();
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
  return receive_w_tmo(waitMs, sel);
}

ZyrAlgorithm* SimWorld::AlgorithmCreate(OSTIME waitMs) {
  union SIGNAL* s = alloc(sizeof(LmProgApiSig), LM_SIG_ALGO_CREATE);
  s->prog_api.prog_api_p = &m_host;
  send(&s, m_module);
  union SIGNAL* r = ReplyWait(LM_SIG_ALGO_CREATE, waitMs);
  if (r == NIL) return nullptr;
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
  send(&s, m_module);
}

}  // namespace sim
