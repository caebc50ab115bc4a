// Partition values no job should give, for every controller-table scheme:
// starts past the device, ends before starts, all-ones and huge lengths.
// Each either refuses the job with its own error or builds maps and pages
// within the device; none crashes, hangs or writes outside its buffers (the
// test runs under the sanitizers).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/bbm/SchemeJob.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

struct Scheme {
  uint32_t id;
  const char* prefix;       // "QMP", "SMP" or "ZUV"
  const char* lengthName;   // "Length" or "Size"
  const char* extraName;    // a fourth parameter per partition, or nullptr
  uint32_t extraValue;
};
const Scheme kSchemes[] = {
    {0x119, "QMP", "Length", nullptr, 0}, {0x121, "QMP", "Length", nullptr, 0},
    {0x123, "QMP", "Length", nullptr, 0}, {0x130, "QMP", "Length", nullptr, 0},
    {0x75, "SMP", "Length", nullptr, 0},  {0x4B, "QMP", "Length", nullptr, 0},
    {0x139, "QMP", "Length", "Attribute", 1}, {0x12C, "ZUV", "Size", "ID", 0x4D42},
};

struct Values {
  const char* name;
  uint32_t start, end, length;
};
const Values kValues[] = {
    {"start past the device, end open", 5000, kNone, 10},
    {"start and end past the device", 0xFFFFFFF0u, 0xFFFFFFF8u, 4},
    {"end before start", 300, 100, 50},
    {"all-ones length", 10, 99, kNone},
    {"huge length, open end", 10, kNone, 0x7FFFFFFF},
    {"the last block alone", 4095, 4095, 1},
    {"zero length", 0, 4095, 0},
};

class Hostile : public SchemeJob, public testing::WithParamInterface<Scheme> {};

TEST_P(Hostile, RefusesOrStaysInsideTheDevice) {
  const Scheme& sc = GetParam();
  for (const Values& v : kValues) {
    SCOPED_TRACE(v.name);
    Host().RecordsClear();
    for (int p = 1; p <= 16; ++p) {
      char name[48];
      const bool first = p == 1;
      std::snprintf(name, sizeof name, "%s Partition %d Start", sc.prefix, p);
      Host().ParamSet(name, first ? v.start : kNone);
      std::snprintf(name, sizeof name, "%s Partition %d End", sc.prefix, p);
      Host().ParamSet(name, first ? v.end : kNone);
      std::snprintf(name, sizeof name, "%s Partition %d %s", sc.prefix, p, sc.lengthName);
      Host().ParamSet(name, first ? v.length : 0);
      if (sc.extraName) {
        std::snprintf(name, sizeof name, "%s Partition %d %s", sc.prefix, p, sc.extraName);
        Host().ParamSet(name, first ? sc.extraValue : 0);
      }
    }
    Host().ParamSet("Version Number", 1);
    Host().Ranges().SelectRange(1, 0, kDevBlocks, true);
    Host().Ranges().Commit();
    BadBlockMgr* s = Build(sc.id, SchemeParams(&Host()));
    if (s) {
      const int r = PowerUp(*s, {{7, 4095}, {}, {300}, {5000}});
      if (r == 0) {
        for (uint32_t logical : {0u, 10u, 300u, 4094u, 4095u}) {
          uint32_t phys[4] = {logical, logical, logical, logical};
          if (!Host().Run([&] { s->BlockNumTranslate(logical, phys); })) continue;
          // A block the job programs lands on the device on every socket
          // still in the job.
          if (Host().Ranges().Committed(1, logical)) {
            for (int k = 0; k < 4; ++k) {
              if (Host().ActiveMaskGet() >> k & 1) {
                EXPECT_LT(phys[k], kDevBlocks) << "logical " << logical;
              }
            }
          }
          ImageWindow w(logical, 1);
          PageGet(*s, logical, 0, w.Info());
        }
      }
    } else {
      const uint32_t code = Host().LastError()->Code();
      EXPECT_TRUE(code == 553 || code == 552 || code == 32 || code == 40) << code << " " << LastText();
    }
    for (auto it = m_built.rbegin(); it != m_built.rend(); ++it) (*it)->DeleteObj();
    m_built.clear();
    EXPECT_EQ(Host().MemLiveCount(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Each, Hostile, testing::ValuesIn(kSchemes),
                         [](const testing::TestParamInfo<Scheme>& i) { return "x" + std::to_string(i.param.id); });

}  // namespace
