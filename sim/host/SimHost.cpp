#include "sim/host/SimHost.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "sim/board/AddressMap.h"

namespace sim {

namespace {
constexpr const char* kImageSizeDefault = "0";
}

SimHost::SimHost() : m_jobType(JOB_TYPE_PROGRAM), m_currentOp{}, m_failureAnswer(1), m_memBadFrees(0) {
  for (uint32_t& s : m_socketState) s = SKT_ACTIVE;
  m_jobInfo[JOB_INFO_IMAGE_SIZE] = kImageSizeDefault;
}

SimHost::~SimHost() {
  for (void* p : m_memLive) std::free(p);
}

void SimHost::Record(const char* fmt, ...) {
  char line[160];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  std::lock_guard<std::mutex> lk(m_m);
  m_calls.emplace_back(line);
}

void SimHost::ParamSet(const std::string& name, uint32_t value) {
  std::lock_guard<std::mutex> lk(m_m);
  m_numbers[name] = value;
}

void SimHost::ParamTextSet(const std::string& name, const std::string& text) {
  std::lock_guard<std::mutex> lk(m_m);
  m_texts[name] = text;
}

void SimHost::ParamRemove(const std::string& name) {
  std::lock_guard<std::mutex> lk(m_m);
  m_numbers.erase(name);
  m_texts.erase(name);
}

void SimHost::JobTypeSet(uint32_t type) { m_jobType = type; }
void SimHost::CurrentOperationSet(uint32_t op) { m_currentOp[0] = op; }
void SimHost::FailureAnswerSet(uint8_t answer) { m_failureAnswer = answer; }

void SimHost::JobInfoSet(uint32_t id, const std::string& text) {
  std::lock_guard<std::mutex> lk(m_m);
  m_jobInfo[id] = text;
}

bool SimHost::Run(const std::function<void()>& op) {
  m_lastError.reset();
  try {
    op();
    return true;
  } catch (const HostError& e) {
    m_lastError = e;
    return false;
  }
}

std::vector<HostError> SimHost::RaisedErrors() const {
  std::lock_guard<std::mutex> lk(m_m);
  return m_raised;
}

std::vector<std::string> SimHost::EventLog() const {
  std::lock_guard<std::mutex> lk(m_m);
  return m_eventLog;
}

std::vector<std::string> SimHost::Calls() const {
  std::lock_guard<std::mutex> lk(m_m);
  return m_calls;
}

void SimHost::RecordsClear() {
  std::lock_guard<std::mutex> lk(m_m);
  m_eventLog.clear();
  m_calls.clear();
  m_raised.clear();
  m_lastError.reset();
}

size_t SimHost::MemLiveCount() const {
  std::lock_guard<std::mutex> lk(m_m);
  return m_memLive.size();
}

size_t SimHost::MemBadFreeCount() const {
  std::lock_guard<std::mutex> lk(m_m);
  return m_memBadFrees;
}

int SimHost::Supply1Set(uint16_t level, uint32_t apply) {
  Record("Supply1Set(%u,%u)", level, apply);
  return 0;
}

int SimHost::Supply2Set(uint16_t level, uint32_t apply) {
  Record("Supply2Set(%u,%u)", level, apply);
  return 0;
}

int SimHost::Supply3Set(uint16_t level, uint32_t apply) {
  Record("Supply3Set(%u,%u)", level, apply);
  return 0;
}

void SimHost::PinLevelSet(PIN_NAME_E pin, PIN_LEVEL_E level, uint32_t arg3, uint32_t arg4) {
  Record("PinLevelSet(%u,%u,%u,%u)", pin, level, arg3, arg4);
}

int SimHost::SysEvtChk() { return 0; }

void SimHost::PinModeSet(PIN_NAME_E pin, uint32_t mode, PIN_LEVEL_E level) {
  Record("PinModeSet(%u,%u,%u)", pin, mode, level);
}

void SimHost::DelayUs(uint32_t us) { vclock::AdvanceNs(uint64_t{us} * 1000u); }
void SimHost::DelayMs(uint32_t ms) { vclock::AdvanceNs(uint64_t{ms} * 1000000u); }

uint32_t SimHost::DataPortGet() { return simmap::kDataPort; }
uint32_t SimHost::GangDataPortGet() { return simmap::kGangDataPort; }
uint32_t SimHost::GangCompareRegGet() { return simmap::kGangCompareReg; }
uint32_t SimHost::GangCompareMaskGet() { return simmap::kGangCompareMask; }
uint32_t SimHost::SingleDataPortGet() { return simmap::kSingleDataPort; }

const char* SimHost::JobInfoStringGet(uint32_t id) {
  std::lock_guard<std::mutex> lk(m_m);
  auto it = m_jobInfo.find(id);
  return it == m_jobInfo.end() ? "" : it->second.c_str();
}

int SimHost::ByteLaneGet(uint32_t) { return 1; }

void SimHost::NandBusPinsSet(uint32_t width, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle) {
  Record("NandBusPinsSet(%u,%u,%u,%u,%u)", width, we, oe, ale, cle);
}

uint8_t SimHost::FailureReport(AlgorithmTypes::DEV_OP_E op, uint8_t socketMask, uint32_t address, uint16_t data) {
  Record("FailureReport(%u,0x%X,0x%08X,%u)", op, socketMask, address, data);
  return m_failureAnswer;
}

bool SimHost::RangeUnitSelected(uint32_t, uint32_t) { return true; }

void SimHost::RangeUnitSelect(uint32_t kind, uint32_t unit, uint32_t on) {
  Record("RangeUnitSelect(%u,%u,%u)", kind, unit, on);
}

void SimHost::BusTimingSet(uint32_t timing) { Record("BusTimingSet(%u)", timing); }

void* SimHost::MemAlloc(uint32_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) return nullptr;
  std::lock_guard<std::mutex> lk(m_m);
  m_memLive.insert(p);
  return p;
}

void SimHost::MemFree(void* p) {
  if (!p) return;
  std::lock_guard<std::mutex> lk(m_m);
  // A pointer the host never handed out is counted, not freed: the call may
  // come from a destructor, which must not be made to raise.
  if (m_memLive.erase(p))
    std::free(p);
  else
    ++m_memBadFrees;
}

bool SimHost::SFValueGet(const char* name, uint32_t* value) {
  if (!name) return false;
  std::lock_guard<std::mutex> lk(m_m);
  auto it = m_numbers.find(name);
  if (it == m_numbers.end()) return false;
  if (value) *value = it->second;
  return true;
}

bool SimHost::SFStringGet(const char* name, const char** value) {
  if (!name) return false;
  std::lock_guard<std::mutex> lk(m_m);
  auto it = m_texts.find(name);
  if (it == m_texts.end()) return false;
  if (value) *value = it->second.c_str();
  return true;
}

void SimHost::EvtLogPost(const char* text) {
  std::lock_guard<std::mutex> lk(m_m);
  m_eventLog.emplace_back(text ? text : "");
}

bool SimHost::PinAvailable(PIN_NAME_E) { return true; }

void SimHost::ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* text) {
  HostError e(code, line, file, text);
  {
    std::lock_guard<std::mutex> lk(m_m);
    m_raised.push_back(e);
  }
  throw e;
}

void SimHost::SocketStateSet(uint32_t state, uint8_t socket) {
  Record("SocketStateSet(%u,%u)", state, socket);
  if (socket >= 1 && socket <= kSockets) m_socketState[socket - 1] = state;
}

uint32_t SimHost::SocketStateGet(uint16_t socket) {
  return socket >= 1 && socket <= kSockets ? m_socketState[socket - 1] : SKT_DISABLED;
}

const uint32_t* SimHost::CurrentOperationGet() { return m_currentOp; }

uint32_t SimHost::WorkSpaceGet(void** base) {
  if (base) *base = nullptr;
  return 0;
}

uint32_t SimHost::ImageBufGet(uint32_t, uint8_t**, uint32_t) { return 0; }

void SimHost::ReadPhaseSet(uint32_t phase) { Record("ReadPhaseSet(%u)", phase); }

uint32_t SimHost::FPGARegAddrGet(uint32_t id) { return id < simmap::kFpgaRegIdCount ? simmap::FpgaRegAddr(id) : 0; }

void SimHost::BBDetectStateSet(uint32_t state) { Record("BBDetectStateSet(%u)", state); }
void SimHost::PowerStateSet(uint32_t state) { Record("PowerStateSet(%u)", state); }
void SimHost::RangeUnitCommit() { Record("RangeUnitCommit()"); }
uint32_t SimHost::JobTypeGet() { return m_jobType; }

bool SimHost::MassStorageControl(uint32_t cmd, uint32_t*, uint32_t*, uint32_t*) {
  Record("MassStorageControl(%u)", cmd);
  return false;
}

}  // namespace sim
