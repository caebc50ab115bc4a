// A four-socket world around a StdNand_MT29FOTP with the shared state of a
// freshly loaded module (service layer, scheme registry, StdNand's own
// statics). The device tables are the fixture's copies, so a test may change
// them (before the object is built, through the `tables` callback) without
// touching the module's.
//
//   StdNandWorld w(StdNandWorld::Config().Param("Verify Level", 25));
//   ASSERT_TRUE(w.Initialize());
//   EXPECT_EQ(w.Alg().m_VerifyStep, 4);
#pragma once

#include <functional>
#include <new>
#include <string>

#include "SW/SRC/include/HostError.h"
#include "algorithm/DevDef.h"
#include "algorithm/LM_Phapi.h"
#include "algorithm/StdNand_MT29FOTP.h"
#include "bbm/framework/BadBlockMgr.h"
#include "platform/bus.h"
#include "platform/ose.h"
#include "sim/SimWorld.h"

// The algorithm object with its data model open to tests.
class StdNandProbe : public StdNand_MT29FOTP {
 public:
  using StdNand_MT29FOTP::StdNand_MT29FOTP;

  using StdNand::m_AleStyle;
  using StdNand::m_BadBlkmarkOffset;
  using StdNand::m_bb_mgr_p;
  using StdNand::m_BBDetection;
  using StdNand::m_BBHandlingType;
  using StdNand::m_BBMarkCompMask;
  using StdNand::m_BBMarkStyle;
  using StdNand::m_bCheckBBMarkInDataFile;
  using StdNand::m_bFill00InitialBB;
  using StdNand::m_bForceOTPBlankCheck;
  using StdNand::m_bHardwareECC;
  using StdNand::m_bInitialized;
  using StdNand::m_BlkBadMax;
  using StdNand::m_bLegacyAdapter;
  using StdNand::m_bNoSafetyIDCheck;
  using StdNand::m_bProgDone;
  using StdNand::m_BitErrorCount;
  using StdNand::m_bResetBeforeProg;
  using StdNand::m_bResetBeforeRead;
  using StdNand::m_bSkipFreePages;
  using StdNand::m_bSkipLastFreeSpace;
  using StdNand::m_bVerifyAfterProg;
  using StdNand::m_DataCompMask;
  using StdNand::m_DutsOffMask;
  using StdNand::m_ErrorBitsAllowedPerChip;
  using StdNand::m_ExtraIdCount;
  using StdNand::m_ExtraIds;
  using StdNand::m_nand_api_p;
  using StdNand::m_PageBytes;
  using StdNand::m_PageErrorBitsAllowed;
  using StdNand::m_PageErrorBitsAllowedSF;
  using StdNand::m_PageWords;
  using StdNand::m_pBlockLastFreeSpaceBgnPage;
  using StdNand::m_pDieInfo;
  using StdNand::m_pinCE;
  using StdNand::m_pPageBuf;
  using StdNand::m_pPageFreeStatus;
  using StdNand::m_pPreProgFlags;
  using StdNand::m_PrimaryBadBlockInfo_p;
  using StdNand::m_ReadyBit;
  using StdNand::m_SecondaryBadBlockInfo_p;
  using StdNand::m_socket_data_reg_p;
  using StdNand::m_uSdelayBusyPoll;
  using StdNand::m_VerifyStep;
};

// Probe is the object the world builds: StdNandProbe (the module's class)
// or another class with StdNand's constructor.
template <class Probe>
class BasicStdNandWorld {
 public:
  using Config = sim::SimWorldConfig;
  // Changes the fixture's copies of the tables before the object is built.
  using TablesFn = std::function<void(DEVPARMS&, StdNandParamsPins&)>;

  // A job as most tests want it: the skip scheme selected.
  static Config DefaultConfig() { return Config().Param("Bad block handling type", 1); }

  // otp NULL builds a device without an OTP area.
  explicit BasicStdNandWorld(const Config& config = DefaultConfig(), const TablesFn& tables = nullptr,
                             NandDieInfo* dies = nullptr, NAND_OTP_Info* otp = &devdef::nandotp_info)
      : m_world(config), m_parms(devdef::_parms), m_params(devdef::alg_params) {
    LM_Phapi::ModuleInit();
    BadBlockMgr::ModuleInit();
    StdNand::ModuleStateReset();
    if (tables) tables(m_parms, m_params);
    void* mem = theLM_Phapi.AlignedBufGet(sizeof(Probe));
    m_pAlg = new (mem) Probe(&m_parms, devdef::_pins, devdef::IntVornSectorGroups, &m_params, otp, dies, nullptr,
                             AlgorithmTypes::ALGO_TYPE_NAND, 0, 0, 0, 0, 0, false);
    m_pAlg->ProgApiPtrSet(&m_world.Host());
    ose::DebugClear();
  }
  ~BasicStdNandWorld() {
    bus::TraceStop();
    ZyrAlgorithm::AlgorithmDestruct(m_pAlg);
  }
  BasicStdNandWorld(const BasicStdNandWorld&) = delete;
  BasicStdNandWorld& operator=(const BasicStdNandWorld&) = delete;

  sim::SimWorld& World() { return m_world; }
  sim::SimHost& Host() { return m_world.Host(); }
  Probe& Alg() { return *m_pAlg; }
  DEVPARMS& Parms() { return m_parms; }

  // Runs Initialize as a host operation; false when an error ended it.
  bool Initialize() {
    return Host().Run([&] { m_pAlg->Initialize(); });
  }
  // Runs f as a host operation; the error it raised, or code 0.
  HostError Raised(const std::function<void()>& f) {
    if (Host().Run(f)) return HostError(0, 0, "", nullptr);
    return *Host().LastError();
  }
  bool EventLogHas(const std::string& line) {
    for (const std::string& l : m_world.Host().EventLog())
      if (l == line) return true;
    return false;
  }
  // Destroys the object now (the destructor then does nothing).
  void Destroy() {
    ZyrAlgorithm::AlgorithmDestruct(m_pAlg);
    m_pAlg = nullptr;
  }

 private:
  sim::SimWorld m_world;
  DEVPARMS m_parms;
  StdNandParamsPins m_params;
  Probe* m_pAlg;
};

using StdNandWorld = BasicStdNandWorld<StdNandProbe>;
