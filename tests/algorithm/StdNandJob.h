// A StdNand in a four-socket simulated world, built straight from the
// device tables (with or without the OTP description), registered with the
// world's host, and helpers to run its host operations and look at the
// devices. Every device violation the test does not expect fails it.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "algorithm/DevDef.h"
#include "algorithm/LM_Phapi.h"
#include "algorithm/StdNand.h"
#include "bbm/framework/BadBlockMgr.h"
#include "platform/clock.h"
#include "platform/ose.h"
#include "sim/SimWorld.h"
#include "tests/support/NandViolationGuard.h"

namespace testjob {

constexpr uint32_t kPageBytes = 2112;
constexpr uint32_t kMainBytes = 2048;
constexpr uint32_t kMarkColumn = kMainBytes;
constexpr int kRaised = -1;

// The device tables are writable; a test that changes them gets them back.
class DevParmsGuard {
 public:
  DevParmsGuard() : m_saved(devdef::_parms) {}
  ~DevParmsGuard() { devdef::_parms = m_saved; }
  DevParmsGuard(const DevParmsGuard&) = delete;
  DevParmsGuard& operator=(const DevParmsGuard&) = delete;

 private:
  DEVPARMS m_saved;
};

class StdNandJob {
 public:
  explicit StdNandJob(const sim::SimWorldConfig& config, bool withOtp = false)
      : StdNandJob(config, [withOtp] { return Create<StdNand>(withOtp); }) {}
  // With an object of the test's own class, made by `create` (Create<T>).
  StdNandJob(const sim::SimWorldConfig& config, const std::function<StdNand*()>& create)
      : m_world(std::make_unique<sim::SimWorld>(config)) {
    for (int s = 0; s < sim::SimWorldConfig::kSockets; ++s)
      if (m_world->Device(s)) m_guard.Watch(*m_world->Device(s));
    LM_Phapi::ModuleInit();
    BadBlockMgr::ModuleInit();
    StdNand::ModuleStateReset();
    ose::DebugClear();
    m_nand = create();
    if (m_nand) m_nand->ProgApiPtrSet(&m_world->Host());
  }

  // A T (StdNand or a class of the test's) in the service layer's pool,
  // from the device tables.
  template <class T>
  static T* Create(bool withOtp = false) {
    void* mem = theLM_Phapi.AlignedBufGet(sizeof(T));
    if (!mem) return nullptr;
    return new (mem) T(&devdef::_parms, devdef::_pins, devdef::IntVornSectorGroups, &devdef::alg_params,
                       withOtp ? &devdef::nandotp_info : nullptr, nullptr, nullptr, AlgorithmTypes::ALGO_TYPE_NAND, 0,
                       0, 0, 0, 0, false);
  }
  ~StdNandJob() {
    if (m_nand) ZyrAlgorithm::AlgorithmDestruct(m_nand);
    m_world.reset();
  }
  StdNandJob(const StdNandJob&) = delete;
  StdNandJob& operator=(const StdNandJob&) = delete;

  StdNand& Nand() { return *m_nand; }
  sim::SimHost& Host() { return m_world->Host(); }
  sim::SimWorld& World() { return *m_world; }
  simnand::NandDevice& Dev(int socket) { return *m_world->Device(socket); }

  // One host operation: its result, or kRaised when an error ended it.
  int Op(const std::function<int()>& op) {
    int r = kRaised;
    if (!Host().Run([&] { r = op(); })) return kRaised;
    return r;
  }
  // Initialize and PowerUp, as a job starts.
  bool Start() {
    if (!m_nand) return false;
    if (!Host().Run([&] { m_nand->Initialize(); })) return false;
    return Op([&] { return m_nand->PowerUp(); }) == 0;
  }

  // Programs a page of one device directly, as another programmer would
  // have left it.
  void PageWrite(int socket, uint32_t block, uint32_t page, const std::vector<uint8_t>& bytes) {
    simnand::NandDevice& d = Dev(socket);
    const bool ceHigh = d.CeHighGet();
    d.CeLevelSet(false);
    const uint32_t row = block << 6 | page;
    d.WriteCycle(true, false, 0x80);
    for (uint8_t a : {uint8_t{0}, uint8_t{0}, static_cast<uint8_t>(row), static_cast<uint8_t>(row >> 8),
                      static_cast<uint8_t>(row >> 16)})
      d.WriteCycle(false, true, a);
    for (uint8_t b : bytes) d.WriteCycle(false, false, b);
    d.WriteCycle(true, false, 0x10);
    vclock::AdvanceNs(1000000);  // past the program's busy time
    d.CeLevelSet(ceHigh);
  }

  std::vector<sim::SimHost::FailureRecord> Failures() const { return m_world->Host().FailuresGet(); }
  NandViolationGuard& Guard() { return m_guard; }

 private:
  NandViolationGuard m_guard;  // every device violation fails the test
  std::unique_ptr<sim::SimWorld> m_world;
  StdNand* m_nand = nullptr;
};

inline std::vector<uint8_t> PageFilled(uint8_t value) { return std::vector<uint8_t>(kPageBytes, value); }

// A table row's name as a test name.
inline std::string RowName(const char* name) {
  std::string n = name;
  for (char& c : n)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

}  // namespace testjob
