// A small world for the scheme framework: the simulated board on the bus,
// the simulated host registered with a fresh service layer, all four
// sockets active, and helpers to build schemes and run host operations.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "algorithm/LM_Phapi.h"
#include "bbm/framework/BadBlockMgr.h"
#include "platform/bus.h"
#include "platform/ose.h"
#include "sim/SimWorld.h"
#include "sim/board/AddressMap.h"

// The device of this build.
constexpr uint32_t kDevBlocks = 4096;
constexpr uint32_t kPagesPerBlk = 64;
constexpr uint32_t kBadMax = 40;
constexpr uint32_t kMainWords = 2048;
constexpr uint32_t kSpareWords = 64;
constexpr uint32_t kPageBytes = 2112;

inline BadBlockMgr::BB_SCHEME_PARAMS SchemeParams(FlashProgAPI* api, uint32_t devBlocks = kDevBlocks,
                                                  uint32_t badMax = kBadMax, uint32_t imgBlocks = kDevBlocks) {
  BadBlockMgr::BB_SCHEME_PARAMS p{};
  p.dev_blocks = devBlocks;
  p.img_blocks = imgBlocks;
  p.pages_per_blk = kPagesPerBlk;
  p.blk_bad_max = badMax;
  p.page_size = kMainWords;
  p.spare_sz = kSpareWords;
  p.flashapi_p = api;
  p.dev_word_bits = 8;
  return p;
}

// The same device on a 16-bit bus: 1024 main and 32 spare words, so that a
// page still holds 2112 bytes.
inline BadBlockMgr::BB_SCHEME_PARAMS SixteenBitParams(FlashProgAPI* api, uint32_t devBlocks = kDevBlocks) {
  BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(api, devBlocks);
  p.dev_word_bits = 16;
  p.page_size = 1024;
  p.spare_sz = 32;
  return p;
}

// Empties the registry for a test and restores the module's own at the end.
class ScopedRegistry {
 public:
  ScopedRegistry() { BadBlockMgr::BBRegistryReset(); }
  ~ScopedRegistry() { BadBlockMgr::ModuleInit(); }
  ScopedRegistry(const ScopedRegistry&) = delete;
  ScopedRegistry& operator=(const ScopedRegistry&) = delete;
};

class BbmFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    LM_Phapi::ModuleInit();
    BadBlockMgr::ModuleInit();
    theLM_Phapi.LMRegisterAPI(&Host());
    ActiveMaskSet(0xF);
    Host().RecordsClear();
    ose::DebugClear();
  }
  void TearDown() override {
    // The pool returns its most recently taken buffer first.
    for (auto it = m_built.rbegin(); it != m_built.rend(); ++it) (*it)->DeleteObj();
    m_built.clear();
    EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 0u) << "a scheme's pool buffer was not returned";
    LM_Phapi::ModuleInit();
  }

  sim::SimHost& Host() { return m_world.Host(); }

  // Bits 0-3: the sockets the service layer reports active.
  void ActiveMaskSet(uint16_t mask) {
    for (int s = 0; s < 4; ++s)
      Host().SocketStateSet(mask >> s & 1 ? SKT_ACTIVE : SKT_DISABLED,
                            static_cast<uint8_t>(sim::SimHost::HostSocketOf(s)));
  }

  // Builds a scheme by its ID through the registry and initialises it; the
  // fixture releases it. NULL when the host refused.
  BadBlockMgr* Build(uint32_t id, BadBlockMgr::BB_SCHEME_PARAMS params) {
    m_params = params;
    Host().ParamSet("Bad block handling type", id);
    BadBlockMgr* s = nullptr;
    if (!Host().Run([&] { s = BadBlockMgr::Construct(&m_params, nullptr); })) return nullptr;
    if (s) m_built.push_back(s);
    if (s && !Host().Run([&] { s->Initialize(); })) return nullptr;
    return s;
  }
  BadBlockMgr* Build(uint32_t id) { return Build(id, SchemeParams(&Host())); }

  // A scheme the fixture releases.
  template <class T>
  T* Keep(T* s) {
    if (s) m_built.push_back(s);
    return s;
  }

  // Reports bad blocks per socket as the algorithm does: one call per
  // block, ascending, with the mask of the sockets it is bad on.
  static void Report(BadBlockMgr& s, const std::vector<std::vector<uint32_t>>& perSocket) {
    s.NewDevicesNotify();
    std::vector<std::pair<uint32_t, uint16_t>> blocks;
    for (size_t k = 0; k < perSocket.size(); ++k)
      for (uint32_t b : perSocket[k]) {
        bool merged = false;
        for (auto& e : blocks)
          if (e.first == b) {
            e.second |= static_cast<uint16_t>(1u << k);
            merged = true;
          }
        if (!merged) blocks.push_back({b, static_cast<uint16_t>(1u << k)});
      }
    std::sort(blocks.begin(), blocks.end());
    for (auto& e : blocks) s.ReportBadBlock(e.second, e.first);
  }

  // The raised error's code, or 0 when the operation ran to its end.
  uint32_t RunCode(const std::function<void()>& op) {
    if (Host().Run(op)) return 0;
    return Host().LastError()->Code();
  }
  std::string LastText() { return Host().LastError() ? Host().LastError()->Text() : std::string(); }

  // A scheme's layout refused with `code` and `text`: by Initialize, or with
  // `atMapping` (Initialize then passes) by the first mapping, after a
  // detection without bad blocks.
  void RefusalCheck(BadBlockMgr& s, bool atMapping, uint32_t code, const std::string& text) {
    uint32_t got = RunCode([&] { s.Initialize(); });
    if (atMapping) {
      ASSERT_EQ(got, 0u) << LastText();
      got = RunCode([&] {
        Report(s, {{}, {}, {}, {}});
        s.BadBlocksReadNotify();
      });
    }
    EXPECT_EQ(got, code);
    EXPECT_EQ(LastText(), text);
  }

  sim::SimWorld m_world;
  BadBlockMgr::BB_SCHEME_PARAMS m_params{};
  std::vector<BadBlockMgr*> m_built;
};
