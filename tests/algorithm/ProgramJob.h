// The program, verify and read tests' job: a skip scheme with knobs the
// tests turn (page and block budgets, per-socket pages, sockets left out,
// blocks programmed ahead, a read block count), four devices watched for
// violations, the algorithm initialised and powered up, and checks of what
// each device holds.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "algorithm/NANDHardwareAPI.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/skip/BBMgr_Skip.h"
#include "tests/support/NandViolationGuard.h"
#include "tests/support/StdNandWorld.h"

namespace programjob {

using AT = AlgorithmTypes;
using Op = sim::SimHost::ImageOperation;
using Fault = simnand::NandFaults::Fault;
using FaultKind = simnand::NandFaults::Kind;

constexpr uint32_t kPages = 64;
constexpr uint32_t kPageBytes = 2112;
constexpr uint32_t kBlockBytes = kPages * kPageBytes;
constexpr uint32_t kTestSchemeId = 0x7E5701;
constexpr uint16_t kStatusExpected = 0xC0;  // ready and not protected

// The generic algorithm on a device without an OTP area: the page paths as
// they stand, with the state the tests look at open.
class GenericProbe : public StdNand {
 public:
  using StdNand::StdNand;
  using StdNand::m_bb_mgr_p;
  using StdNand::m_BitErrorCount;
  using StdNand::m_bProgDone;
  using StdNand::m_DutsOffMask;
  using StdNand::m_FirstOpFlags;
  using StdNand::m_nand_api_p;
  using StdNand::m_pErrorBitsAllowLeftPerChip;
  using StdNand::m_pPreProgFlags;
};
using ProgramWorld = BasicStdNandWorld<GenericProbe>;

// What the test scheme does beyond skipping bad blocks.
struct SchemeKnobs {
  uint32_t pageBudget = 0xFFFFFFFF;
  uint32_t blockBudget = 0xFFFFFFFF;
  bool perSocket = false;                                      // DATA_MODE_SCHEME pages
  std::function<bool(uint32_t, uint32_t)> perSocketPages;      // with perSocket: which pages (empty: all)
  std::function<uint8_t(uint32_t, uint32_t)> nullSockets;      // sockets left out of a page
  std::vector<uint32_t> preProg;                               // blocks programmed ahead
  uint32_t readBlocks = 0;                                     // 0: as many as programmed
  std::function<bool(uint32_t, uint32_t)> raiseAt;             // pages the scheme raises 552 for
  bool disturb = false;                                        // the blank check asks for page 0's data
};
constexpr const char* kSchemeRaiseText = "Test scheme cannot build this page";
inline SchemeKnobs g_knobs;

// The skip scheme with the knobs above, registered for the tests.
class TestScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  using BBMgr_Skip::BlockNumTranslate;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<TestScheme>(p); }
  static bool Query(BB_SUPPORT_QUERY_E code, void** answer) {
    return BBSchemeQueryAnswer(code, answer, "Test Skip", kTestSchemeId, "test", Construct);
  }

  uint32_t NumBlocksReadGet() override {
    return g_knobs.readBlocks ? g_knobs.readBlocks : BBMgr_Skip::NumBlocksReadGet();
  }
  uint32_t ErrorBitsAllowedPerPage(int) override { return g_knobs.pageBudget; }
  uint32_t TotallyErrorBitsAllowedInBlock(int) override { return g_knobs.blockBudget; }
  int BBMDisturbBlankCheck() override { return g_knobs.disturb ? 1 : 0; }
  int GetNumBlocksPreProg() override { return static_cast<int>(g_knobs.preProg.size()); }
  uint32_t GetPreProgBlock(uint32_t index, uint32_t phys[4]) override {
    uint32_t blk = g_knobs.preProg[index];
    BlockNumTranslate(blk, phys);
    return blk;
  }
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override {
    if (g_knobs.raiseAt && g_knobs.raiseAt(block, page)) {
      ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__, kSchemeRaiseText);
      return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (!g_knobs.perSocket || (g_knobs.perSocketPages && !g_knobs.perSocketPages(block, page))) return;
    uint8_t off = g_knobs.nullSockets ? g_knobs.nullSockets(block, page) : 0;
    for (int s = 0; s < 4; ++s) {
      std::memcpy(m_buf[s].data(), data[s], kPageBytes);
      data[s] = (off >> s & 1) ? nullptr : m_buf[s].data();
    }
    mode = DATA_MODE_SCHEME;
  }

 private:
  std::vector<std::vector<uint8_t>> m_buf = std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(kPageBytes));
};

// A reproducible image whose pages carry no bad-block mark (the first spare
// byte of every page is 0xFF).
inline std::vector<uint8_t> Image(uint32_t blocks, uint32_t seed) {
  std::vector<uint8_t> v = sim::SimImage::Pattern(blocks, seed);
  for (size_t at = 2048; at < v.size(); at += kPageBytes) v[at] = 0xFF;
  return v;
}

// Physical block of logical block `logical` when the bad blocks are skipped.
inline uint32_t SkipPhys(const std::vector<uint32_t>& bad, uint32_t logical) {
  uint32_t p = 0;
  for (uint32_t good = 0;; ++p) {
    if (std::find(bad.begin(), bad.end(), p) != bad.end()) continue;
    if (good++ == logical) return p;
  }
}

inline Fault ProgramFail(uint32_t block, uint32_t page) {
  Fault f;
  f.eKind = FaultKind::kProgramFail;
  f.lBlock = static_cast<int32_t>(block);
  f.lPage = static_cast<int32_t>(page);
  return f;
}

inline Fault BitFlip(uint32_t block, uint32_t page, uint32_t byte, uint8_t mask) {
  Fault f;
  f.eKind = FaultKind::kBitFlip;
  f.lBlock = static_cast<int32_t>(block);
  f.lPage = static_cast<int32_t>(page);
  f.dwByte = byte;
  f.ucMask = mask;
  return f;
}

// A job on four devices: the world, the algorithm initialised and powered
// up, every device violation failing the test unless expected.
class Job {
 public:
  explicit Job(sim::SimWorldConfig config, const SchemeKnobs& knobs = SchemeKnobs()) {
    g_knobs = knobs;
    config.Param("Bad block handling type", kTestSchemeId);
    m_w = std::make_unique<ProgramWorld>(config, nullptr, nullptr, nullptr);
    EXPECT_GT(BadBlockMgr::AddBBScheme(TestScheme::Query), 0);
    StdNand::s_FreePagesLastBlk = 0;
    for (int s = 0; s < 4; ++s)
      if (m_w->World().Device(s)) m_guard.Watch(*m_w->World().Device(s));
    m_bUp = m_w->Initialize();
    if (m_bUp) m_bUp = Host().Run([&] { m_iPowerUp = Alg().PowerUp(); }) && m_iPowerUp == 0;
    EXPECT_TRUE(m_bUp) << (Host().LastError() ? Host().LastError()->what() : "");
    Host().RecordsClear();
  }
  ~Job() { g_knobs = SchemeKnobs(); }

  bool Up() const { return m_bUp; }
  GenericProbe& Alg() { return m_w->Alg(); }
  sim::SimHost& Host() { return m_w->Host(); }
  simnand::NandDevice& Device(int s) { return *m_w->World().Device(s); }
  NandViolationGuard& Guard() { return m_guard; }
  ProgramWorld& W() { return *m_w; }
  int Run(Op op) { return Host().ImageOperationRun(Alg(), op); }

  // Socket s holds logical block `logical` of the image in block `phys`.
  void ExpectBlockHolds(int s, uint32_t phys, uint32_t logical) {
    const sim::SimImage& img = Host().Image();
    for (uint32_t p = 0; p < kPages; ++p) {
      std::vector<uint8_t> want(img.PageData(logical, p), img.PageData(logical, p) + kPageBytes);
      ASSERT_EQ(Device(s).PageGet(phys, p), want) << "socket " << s << " block " << phys << " page " << p;
    }
  }
  void ExpectBlockUntouched(int s, uint32_t phys) {
    for (uint32_t p = 0; p < kPages; ++p)
      ASSERT_EQ(Device(s).ProgramCountGet(phys, p), 0u) << "socket " << s << " block " << phys << " page " << p;
  }
  // Every good block of the socket holds its logical block; bad blocks and
  // the blocks after the image are untouched.
  void ExpectLayout(int s, const std::vector<uint32_t>& bad, uint32_t blocks) {
    uint32_t last = 0;
    for (uint32_t l = 0; l < blocks; ++l) {
      last = SkipPhys(bad, l);
      ExpectBlockHolds(s, last, l);
    }
    for (uint32_t b : bad) ExpectBlockUntouched(s, b);
    ExpectBlockUntouched(s, last + 1);
  }
  bool EventLogHas(const std::string& line) { return W().EventLogHas(line); }
  // The page sequencer still holds the NAND bus.
  bool EngineOwnsBus() { return m_w->World().Fpga().Sequencer().OwnsBusGet(); }
  size_t EventLogCount(const std::string& prefix) {
    size_t n = 0;
    for (const std::string& l : Host().EventLog())
      if (l.rfind(prefix, 0) == 0) ++n;
    return n;
  }

 private:
  NandViolationGuard m_guard;
  std::unique_ptr<ProgramWorld> m_w;
  bool m_bUp = false;
  int m_iPowerUp = -1;
};

// Test names from the rows' labels.
inline std::string LabelName(const char* label) {
  std::string n = label;
  std::replace_if(n.begin(), n.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return n;
}
template <class Row>
std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  return LabelName(info.param.label);
}


}  // namespace programjob
