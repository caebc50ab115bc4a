// The simulated programmer host: the FlashProgAPI the algorithm is handed.
//
// What the host knows of a job (parameters by exact name, job type, current
// operation, answers to failure reports) is set by the test or the job
// runner. What the algorithm tells it is recorded in order: event-log lines,
// raised errors, and one line per call of the operations that drive the
// hardware or the job (supplies, pins, ranges, sockets, reports, ...).
// Everything else answers a harmless default.
//
// The algorithm calls the host from the host's process and, while creating
// and destroying the object, from the module's process; the two never run at
// once, but the records are guarded so that either may read them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "SW/SRC/include/HostError.h"
#include "SW/SRC/include/ProgAPI.h"

namespace sim {

class SimHost : public FlashProgAPI {
 public:
  SimHost();
  ~SimHost() override;
  SimHost(const SimHost&) = delete;
  SimHost& operator=(const SimHost&) = delete;

  // Job parameters by exact name: numbers for SFValueGet, texts for
  // SFStringGet. An absent parameter answers false and leaves the value.
  void ParamSet(const std::string& name, uint32_t value);
  void ParamTextSet(const std::string& name, const std::string& text);
  void ParamRemove(const std::string& name);

  void JobTypeSet(uint32_t type);
  void CurrentOperationSet(uint32_t op);
  void JobInfoSet(uint32_t id, const std::string& text);
  // Answer to FailureReport: 0 stop, otherwise go on (the default).
  void FailureAnswerSet(uint8_t answer);

  // Runs one host operation on the algorithm as the host's side of the call
  // does: a raised error ends it and is recorded instead of escaping. True
  // when the operation ran to its end.
  bool Run(const std::function<void()>& op);
  // The error that ended the last Run, if one did.
  const std::optional<HostError>& LastError() const { return m_lastError; }
  // Every error raised through ExceptionThrow, in order.
  std::vector<HostError> RaisedErrors() const;

  std::vector<std::string> EventLog() const;
  // One line per recorded call, e.g. "Supply1Set(180,1)".
  std::vector<std::string> Calls() const;
  void RecordsClear();

  // Host memory still taken with MemAlloc, and MemFree calls of pointers it
  // never handed out.
  size_t MemLiveCount() const;
  size_t MemBadFreeCount() const;

  // FlashProgAPI
  int Supply1Set(uint16_t level, uint32_t apply) override;
  int Supply2Set(uint16_t level, uint32_t apply) override;
  int Supply3Set(uint16_t level, uint32_t apply) override;
  void PinLevelSet(PIN_NAME_E pin, PIN_LEVEL_E level, uint32_t arg3, uint32_t arg4) override;
  int SysEvtChk() override;
  void PinModeSet(PIN_NAME_E pin, uint32_t mode, PIN_LEVEL_E level) override;
  void DelayUs(uint32_t us) override;
  void DelayMs(uint32_t ms) override;
  uint32_t DataPortGet() override;
  uint32_t GangDataPortGet() override;
  uint32_t GangCompareRegGet() override;
  uint32_t GangCompareMaskGet() override;
  const char* JobInfoStringGet(uint32_t id) override;
  int ByteLaneGet(uint32_t width) override;
  uint32_t SingleDataPortGet() override;
  void NandBusPinsSet(uint32_t width, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle) override;
  uint8_t FailureReport(AlgorithmTypes::DEV_OP_E op, uint8_t socketMask, uint32_t address, uint16_t data) override;
  bool RangeUnitSelected(uint32_t kind, uint32_t unit) override;
  void RangeUnitSelect(uint32_t kind, uint32_t unit, uint32_t on) override;
  void BusTimingSet(uint32_t timing) override;
  void* MemAlloc(uint32_t size) override;
  void MemFree(void* p) override;
  bool SFValueGet(const char* name, uint32_t* value) override;
  void EvtLogPost(const char* text) override;
  bool PinAvailable(PIN_NAME_E pin) override;
  [[noreturn]] void ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* text) override;
  void SocketStateSet(uint32_t state, uint8_t socket) override;
  uint32_t SocketStateGet(uint16_t socket) override;
  const uint32_t* CurrentOperationGet() override;
  uint32_t WorkSpaceGet(void** base) override;
  uint32_t ImageBufGet(uint32_t offset, uint8_t** buf, uint32_t length) override;
  void ReadPhaseSet(uint32_t phase) override;
  uint32_t FPGARegAddrGet(uint32_t id) override;
  void BBDetectStateSet(uint32_t state) override;
  void PowerStateSet(uint32_t state) override;
  void RangeUnitCommit() override;
  uint32_t JobTypeGet() override;
  bool MassStorageControl(uint32_t cmd, uint32_t state[2], uint32_t pos[2], uint32_t extra[2]) override;
  bool SFStringGet(const char* name, const char** value) override;

 private:
  static constexpr int kSockets = 4;

  void Record(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

  mutable std::mutex m_m;
  std::map<std::string, uint32_t> m_numbers;
  std::map<std::string, std::string> m_texts;
  std::map<uint32_t, std::string> m_jobInfo;
  uint32_t m_jobType;
  uint32_t m_currentOp[4];
  uint8_t m_failureAnswer;
  uint32_t m_socketState[kSockets];  // socket 1-4
  std::set<void*> m_memLive;
  size_t m_memBadFrees;
  std::vector<std::string> m_eventLog;
  std::vector<std::string> m_calls;
  std::vector<HostError> m_raised;
  std::optional<HostError> m_lastError;
};

}  // namespace sim
