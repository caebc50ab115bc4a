// The algorithm-family interface before any algorithm provides an
// operation: what it answers itself and what it refuses with "not
// supported". A bare FlashAlg64 in the pool stands for the module's object.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <new>
#include <set>
#include <string>

#include "SW/SRC/include/FlashAlg64.h"
#include "algorithm/DevDef.h"
#include "algorithm/LM_Phapi.h"
#include "algorithm/LmAlgMain.h"
#include "platform/ose.h"
#include "sim/SimWorld.h"

namespace {

ZyrAlgorithm* BareAlgCreate() {
  void* mem = theLM_Phapi.AlignedBufGet(sizeof(FlashAlg64));
  FlashAlg64* alg = new (mem) FlashAlg64(&devdef::_parms, devdef::_pins, devdef::IntVornSectorGroups, nullptr,
                                         AlgorithmTypes::ALGO_TYPE_NAND);
  alg->PoolResidentSet();
  return alg;
}

struct AlgTest : ::testing::Test {
  AlgTest() {
    LM_Phapi::ModuleInit();
    m_alg = BareAlgCreate();
    m_flash = dynamic_cast<FlashAlg64*>(m_alg);
    ose::DebugClear();
  }
  ~AlgTest() override { ZyrAlgorithm::AlgorithmDestruct(m_alg); }
  void Register() { m_alg->ProgApiPtrSet(&m_world.Host()); }

  sim::SimWorld m_world;
  ZyrAlgorithm* m_alg;
  FlashAlg64* m_flash;
};

struct DefaultRow {
  const char* name;
  const char* file;  // the framework header the default stands in
  std::function<int(ZyrAlgorithm*, FlashAlg64*)> call;
};

ImagePageInfo g_info{};

const DefaultRow kDefaults[] = {
    {"PowerUp", "FlashAlg.h", [](ZyrAlgorithm* a, FlashAlg64*) { return a->PowerUp(); }},
    {"PowerDown", "FlashAlg.h", [](ZyrAlgorithm* a, FlashAlg64*) { return a->PowerDown(); }},
    {"IDCheck", "FlashAlg.h", [](ZyrAlgorithm* a, FlashAlg64*) { return a->IDCheck(); }},
    {"BlankCheck", "FlashAlg.h", [](ZyrAlgorithm* a, FlashAlg64*) { return a->BlankCheck(); }},
    {"Erase", "FlashAlg.h", [](ZyrAlgorithm* a, FlashAlg64*) { return a->Erase(); }},
    {"Program", "FlashAlg.h", [](ZyrAlgorithm* a, FlashAlg64*) { return a->Program(); }},
    {"Protect", "FlashAlg.h", [](ZyrAlgorithm* a, FlashAlg64*) { return a->Protect(); }},
    {"Verify", "FlashAlg.h", [](ZyrAlgorithm* a, FlashAlg64*) { return a->Verify(); }},
    {"Read", "FlashAlg.h", [](ZyrAlgorithm* a, FlashAlg64*) { return a->Read(); }},
    {"Function1", "FlashAlg64.h", [](ZyrAlgorithm* a, FlashAlg64*) { return a->Function1(nullptr, 0); }},
    {"Function2", "FlashAlg64.h", [](ZyrAlgorithm* a, FlashAlg64*) { return a->Function2(nullptr, 1); }},
    {"Function3", "FlashAlg64.h", [](ZyrAlgorithm* a, FlashAlg64*) { return a->Function3(nullptr, 2); }},
    {"Op1", "FlashAlg64.h", [](ZyrAlgorithm* a, FlashAlg64*) { return a->Op1(nullptr, 0); }},
    {"Op2", "FlashAlg64.h", [](ZyrAlgorithm* a, FlashAlg64*) { return a->Op2(nullptr, 0); }},
    {"Op3", "FlashAlg64.h", [](ZyrAlgorithm* a, FlashAlg64*) { return a->Op3(nullptr, 0); }},
    {"EraseBlock", "FlashAlg64.h", [](ZyrAlgorithm* a, FlashAlg64*) { return a->EraseBlock(5); }},
    {"ProgramBlock", "FlashAlg64.h", [](ZyrAlgorithm* a, FlashAlg64*) { return a->ProgramBlock(5); }},
    {"ProtectBlock", "FlashAlg64.h", [](ZyrAlgorithm* a, FlashAlg64*) { return a->ProtectBlock(5); }},
    {"paging Program", "FlashAlg64.h",
     [](ZyrAlgorithm*, FlashAlg64* f) { return static_cast<AlgImagePaging*>(f)->Program(g_info); }},
    {"paging Verify", "FlashAlg64.h",
     [](ZyrAlgorithm*, FlashAlg64* f) { return static_cast<AlgImagePaging*>(f)->Verify(g_info); }},
    {"VerifySecProt", "FlashAlg64.h",
     [](ZyrAlgorithm*, FlashAlg64* f) { return static_cast<AlgImagePaging*>(f)->VerifySecProt(); }},
    {"paging Read", "FlashAlg64.h",
     [](ZyrAlgorithm*, FlashAlg64* f) { return static_cast<AlgImagePaging*>(f)->Read(g_info); }},
    {"ReadSecProt", "FlashAlg64.h",
     [](ZyrAlgorithm*, FlashAlg64* f) { return static_cast<AlgImagePaging*>(f)->ReadSecProt(); }},
};

TEST_F(AlgTest, EveryOperationNotProvidedRaises33WithItsOwnLine) {
  Register();
  std::map<std::string, std::set<uint16_t>> lines;
  for (const DefaultRow& row : kDefaults) {
    SCOPED_TRACE(row.name);
    bool returned = false;
    EXPECT_FALSE(m_world.Host().Run([&] {
      row.call(m_alg, m_flash);
      returned = true;
    }));
    EXPECT_FALSE(returned);
    const HostError& e = *m_world.Host().LastError();
    EXPECT_EQ(e.Code(), 33u);
    EXPECT_FALSE(e.HasText());
    EXPECT_EQ(e.File(), row.file);
    EXPECT_TRUE(lines[row.file].insert(e.Line()).second) << "line " << e.Line() << " used twice";
  }
}

TEST_F(AlgTest, BeforeTheHostIsKnownADefaultPrintsAndAnswers0) {
  for (const DefaultRow& row : {kDefaults[5], kDefaults[18]}) {
    SCOPED_TRACE(row.name);
    ose::DebugClear();
    int rc = -1;
    EXPECT_TRUE(m_world.Host().Run([&] { rc = row.call(m_alg, m_flash); }));
    EXPECT_EQ(rc, 0);
    std::string dbg = ose::DebugText();
    EXPECT_EQ(dbg.rfind(std::string("Error at ") + row.file + " line ", 0), 0u) << dbg;
    EXPECT_EQ(dbg.find(':'), std::string::npos) << "no message: " << dbg;
  }
}

TEST_F(AlgTest, IsSupportedClearsOutAndPromisesImagePagingOnly) {
  struct Row {
    uint32_t query;
    bool answer;
  };
  for (Row row : {Row{0, true}, Row{2, false}, Row{1, false}, Row{5, false}, Row{0xFFFFFFFFu, false}}) {
    SCOPED_TRACE(row.query);
    void* out = &row;
    auto q = static_cast<AlgorithmTypes::ALG_SUPPORT_QUERY_E>(row.query);
    EXPECT_EQ(m_flash->IsSupported(q, &out), row.answer);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(m_flash->IsSupported(q, nullptr), row.answer);
  }
}

TEST_F(AlgTest, TheBaseAnswersFromTheDeviceTablesAndHidesThePoolMark) {
  Register();
  EXPECT_EQ(m_alg->AlgoTypeGet(), AlgorithmTypes::ALGO_TYPE_NAND);
  EXPECT_EQ(m_alg->APITypeGet(), PROG_API_FLASH);
  EXPECT_EQ(m_alg->GetDevParms(), &devdef::_parms);
  EXPECT_EQ(m_alg->GetDevPins(), devdef::_pins);
  EXPECT_EQ(m_alg->GetDevSectors(), nullptr);
  EXPECT_EQ(m_alg->GetNumSectors(), 4126u);
  Alg64* a64 = dynamic_cast<Alg64*>(m_alg);
  ASSERT_NE(a64, nullptr);
  EXPECT_EQ(a64->GetDevSectorGroups(), devdef::IntVornSectorGroups);
  EXPECT_EQ(a64->GetDevParms64(), nullptr);
  // The interface handed to the host is the object's second base.
  EXPECT_NE(static_cast<void*>(m_alg), dynamic_cast<void*>(m_alg));
  EXPECT_EQ(static_cast<void*>(static_cast<AlgImagePaging*>(m_flash)), dynamic_cast<void*>(m_alg));
  // The type answered is 5 although the stored word carries the pool mark:
  // the object goes back to the pool.
  ose::DebugClear();
  ZyrAlgorithm::AlgorithmDestruct(m_alg);
  m_alg = nullptr;
  EXPECT_EQ(ose::DebugText(), "ZyrAlg Destruct: manual delete from LM_Phapi buffer\n");
  EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 0u);
}

TEST_F(AlgTest, InitializeFetchesThePortsOnlyWithAHost) {
  m_alg->Initialize();
  EXPECT_EQ(ose::DebugText(), "");
  Register();
  m_alg->Initialize();
  EXPECT_EQ(ose::DebugText(), "ZyrAlgorithm Initialized\n");
}

// --- AlgorithmDestruct by family ------------------------------------------

int g_dtors = 0;

class ProbeAlg : public FlashAlg64 {
 public:
  explicit ProbeAlg(ALGO_TYPE_E type)
      : FlashAlg64(&devdef::_parms, devdef::_pins, devdef::IntVornSectorGroups, nullptr, type) {}
  ~ProbeAlg() override { ++g_dtors; }
};

TEST_F(AlgTest, AlgorithmDestructReleasesEachFamilyItsOwnWay) {
  struct Row {
    uint32_t type;
    bool inPool;
    bool destroyed;
    const char* line;  // debug line of a pool release
  };
  const char* pool = "ZyrAlg Destruct: manual delete from LM_Phapi buffer\n";
  const Row rows[] = {
      {5, true, true, pool},  {8, true, true, pool},  {9, true, true, pool},   {5, false, true, ""},
      {9, false, true, ""},   {3, false, true, ""},   {4, false, true, ""},    {6, false, true, ""},
      {1, false, false, ""},  {2, false, false, ""},  {7, false, false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "type " << row.type << (row.inPool ? " in the pool" : " on the heap"));
    auto type = static_cast<AlgorithmTypes::ALGO_TYPE_E>(row.type);
    uint32_t buffers = LM_Phapi::AlignedBufCountGet();
    ProbeAlg* p;
    if (row.inPool) {
      p = new (theLM_Phapi.AlignedBufGet(sizeof(ProbeAlg))) ProbeAlg(type);
      p->PoolResidentSet();
    } else {
      p = new ProbeAlg(type);
    }
    g_dtors = 0;
    ose::DebugClear();
    ZyrAlgorithm::AlgorithmDestruct(p);
    EXPECT_EQ(g_dtors, row.destroyed ? 1 : 0);
    EXPECT_EQ(ose::DebugText(), row.line);
    EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), buffers);
    if (!row.destroyed) delete p;
  }
  g_dtors = 0;
  ZyrAlgorithm::AlgorithmDestruct(nullptr);
  EXPECT_EQ(g_dtors, 0);
}

}  // namespace
