#include "algorithm/LmAlgMain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <new>
#include <string>
#include <thread>

#include "SW/SRC/include/FlashAlg64.h"
#include "SW/SRC/include/LmSignals.h"
#include "algorithm/DevDef.h"
#include "algorithm/LM_Phapi.h"
#include "platform/ose.h"
#include "sim/SimWorld.h"

namespace {

using sim::Board;

constexpr OSTIME kNoReplyMs = 150;  // long enough for a reply that would come

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The module prints from its own process; wait until `what` has appeared
// `times` times.
bool DebugShows(const std::string& what, size_t times = 1) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (Count(ose::DebugText(), what) < times) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

const char kReceived[] = "LmAlgInit():  Received ptr to ProgAPI\n";
const char kSent[] = "LmAlgInit():  Sent ptr to ZyrAlgorithm.\n";
const char kDestruct[] = "ZyrAlg Destruct: manual delete from LM_Phapi buffer\n";
const char kStray[] = "LmAlgInit(): Received unknown signal\n";
const char kNoAlgorithm[] = "LmAlgInit():  Unable to create algorithm.\n";

struct ModuleTest : ::testing::Test {
  explicit ModuleTest(Board::Type type = Board::Type::kFpgaOnCs3) : m_world(type) { ose::DebugClear(); }
  ~ModuleTest() override {
    m_world.ModuleStop();
    LmAlgCreateFnSet(nullptr);
  }
  sim::SimWorld m_world;
};

TEST_F(ModuleTest, Signal3IsAnsweredWithTheObjectsInterfaceAndSignal4EmptiesThePool) {
  m_world.ModuleStart();
  ZyrAlgorithm* alg = m_world.AlgorithmCreate();
  ASSERT_NE(alg, nullptr);
  EXPECT_EQ(alg->AlgoTypeGet(), AlgorithmTypes::ALGO_TYPE_NAND);
  EXPECT_EQ(alg->GetDevParms(), &devdef::_parms);
  EXPECT_NE(dynamic_cast<FlashAlg64*>(alg), nullptr);
  EXPECT_EQ(LM_Phapi::m_flashapi_p, &m_world.Host());
  EXPECT_TRUE(LM_Phapi::m_initialized);
  EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 1u);
  ASSERT_TRUE(DebugShows(kSent));
  std::string dbg = ose::DebugText();
  EXPECT_LT(dbg.find("ZyrAlgorithm Constructed\n"), dbg.find(kReceived));
  EXPECT_LT(dbg.find(kReceived), dbg.find(kSent));

  EXPECT_TRUE(m_world.AlgorithmDestroy());
  EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 0u);
  EXPECT_EQ(Count(ose::DebugText(), kDestruct), 1u);
  EXPECT_TRUE(ose::ProcessAlive(m_world.Module()));
}

TEST_F(ModuleTest, ASignal4QueuedBeforeSignal3IsServedAfterIt) {
  m_world.ModuleStart();
  m_world.SignalSend(LM_SIG_ALGO_DESTROY);
  ZyrAlgorithm* alg = m_world.AlgorithmCreate();
  EXPECT_NE(alg, nullptr);
  union SIGNAL* r = m_world.ReplyWait(LM_SIG_ALGO_DESTROY, sim::SimWorld::kReplyWaitMs);
  ASSERT_NE(r, NIL);
  free_buf(&r);
  EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 0u);
  std::string dbg = ose::DebugText();
  EXPECT_LT(dbg.find(kSent), dbg.find(kDestruct));
  EXPECT_EQ(Count(dbg, kStray), 0u);
}

// Fills the pool as the module starts, so that creating the object fails.
void PoolFill() {
  for (int i = 0; i < 14; ++i) theLM_Phapi.AlignedBufGet(4);
}

TEST_F(ModuleTest, Signal4WithNoObjectIsAnsweredAndDestroysNothing) {
  struct Row {
    const char* what;
    bool failCreation;
  };
  for (Row row : {Row{"already destroyed", false}, Row{"creation failed", true}}) {
    SCOPED_TRACE(row.what);
    ose::DebugClear();
    void (*const init[])() = {theAlgLoadModule.initialisers[0], theAlgLoadModule.initialisers[1], PoolFill};
    ose::LoadModule lm = theAlgLoadModule;
    if (row.failCreation) {
      lm.initialisers = init;
      lm.initialiser_count = 3;
    }
    m_world.ModuleStart(lm);
    if (row.failCreation) {
      // Signal 3 finds no object: it is a stray signal like any other.
      EXPECT_EQ(m_world.AlgorithmCreate(kNoReplyMs), nullptr);
      ASSERT_TRUE(DebugShows(kStray));
      std::string dbg = ose::DebugText();
      EXPECT_NE(dbg.find("too many elements allocated\n"), std::string::npos) << dbg;
      EXPECT_NE(dbg.find(kNoAlgorithm), std::string::npos) << dbg;
      EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 14u);
    } else {
      ASSERT_NE(m_world.AlgorithmCreate(), nullptr);
      ASSERT_TRUE(m_world.AlgorithmDestroy());
    }
    size_t buffers = LM_Phapi::AlignedBufCountGet();
    EXPECT_TRUE(m_world.AlgorithmDestroy());
    EXPECT_TRUE(m_world.AlgorithmDestroy());
    EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), buffers);
    EXPECT_EQ(Count(ose::DebugText(), kDestruct), row.failCreation ? 0u : 1u);
  }
}

TEST_F(ModuleTest, StraySignalsAreLoggedAndDroppedWithoutReply) {
  m_world.ModuleStart();
  ASSERT_NE(m_world.AlgorithmCreate(), nullptr);
  for (SIGSELECT no : {7u, 3u, 0u, 1000u}) {
    m_world.SignalSend(no);
    EXPECT_EQ(m_world.ReplyWait(no, kNoReplyMs), NIL) << no;
  }
  ASSERT_TRUE(DebugShows(kStray, 4));
  EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 1u);  // the second signal 3 created nothing
  EXPECT_TRUE(m_world.AlgorithmDestroy());
  // The module frees signal 4 only after it has answered it.
  for (int i = 0; i < 2000 && ose::LiveSignalCount() != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(ose::LiveSignalCount(), 0u);
}

// An object whose type query raises, as any call made while destroying may.
class RaisingAlg : public FlashAlg64 {
 public:
  RaisingAlg() : FlashAlg64(&devdef::_parms, devdef::_pins, devdef::IntVornSectorGroups, nullptr, ALGO_TYPE_NAND) {}
  ALGO_TYPE_E AlgoTypeGet() override {
    theLM_Phapi.SetFPGAAccessWS(16);  // error 39
    return ALGO_TYPE_NAND;
  }
  static ZyrAlgorithm* Create() {
    RaisingAlg* a = new (theLM_Phapi.AlignedBufGet(sizeof(RaisingAlg))) RaisingAlg();
    a->PoolResidentSet();
    return a;
  }
};

TEST_F(ModuleTest, AnErrorRaisedWhileDestroyingStillGetsSignal4Answered) {
  LmAlgCreateFnSet(RaisingAlg::Create);
  m_world.ModuleStart();
  ASSERT_NE(m_world.AlgorithmCreate(), nullptr);
  EXPECT_TRUE(m_world.AlgorithmDestroy());
  ASSERT_EQ(m_world.Host().RaisedErrors().size(), 1u);
  EXPECT_EQ(m_world.Host().RaisedErrors()[0].Code(), 39u);
  EXPECT_NE(ose::DebugText().find("Error at "), std::string::npos);
  // The module goes on serving; the object is not destroyed twice.
  EXPECT_TRUE(m_world.AlgorithmDestroy());
  EXPECT_EQ(m_world.Host().RaisedErrors().size(), 1u);
  EXPECT_TRUE(ose::ProcessAlive(m_world.Module()));
  EXPECT_EQ(ose::ProcessFailure(m_world.Module()), "");
}

struct UnknownBoardModuleTest : ModuleTest {
  UnknownBoardModuleTest() : ModuleTest(Board::Type::kNone) {}
};

// Registering the host raises 37 in the module's process: the host still
// gets its object, and the object's errors still reach the host.
TEST_F(UnknownBoardModuleTest, Signal3IsAnsweredAndLaterErrorsStillReachTheHost) {
  m_world.ModuleStart();
  ZyrAlgorithm* alg = m_world.AlgorithmCreate();
  ASSERT_NE(alg, nullptr);
  EXPECT_NE(ose::DebugText().find(": unable to determine Controller Board type\n"), std::string::npos);
  EXPECT_FALSE(LM_Phapi::m_initialized);
  EXPECT_FALSE(m_world.Host().Run([&] { alg->Program(); }));
  EXPECT_EQ(m_world.Host().LastError()->Code(), 33u);
  EXPECT_TRUE(m_world.AlgorithmDestroy());
}

TEST_F(ModuleTest, ASignal3TooShortForThePointerRegistersNoHost) {
  m_world.ModuleStart();
  m_world.SignalSend(LM_SIG_ALGO_CREATE);  // the bare signal number, 4 bytes
  union SIGNAL* r = m_world.ReplyWait(LM_SIG_ALGO_CREATE, sim::SimWorld::kReplyWaitMs);
  ASSERT_NE(r, NIL);
  EXPECT_NE(r->algo.algo_p, nullptr);
  free_buf(&r);
  EXPECT_EQ(LM_Phapi::m_flashapi_p, nullptr);
  EXPECT_TRUE(m_world.AlgorithmDestroy());
}

}  // namespace
