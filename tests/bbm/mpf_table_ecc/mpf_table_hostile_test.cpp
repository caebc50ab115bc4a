// Partition values no job should give, for every controller-table scheme:
// starts past the device, ends before starts, all-ones and huge lengths.
// Each either refuses the job with its own error or builds maps and pages
// within the device; none crashes, hangs or writes outside its buffers (the
// test runs under the sanitizers).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/bbm/shared/SchemeJob.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

struct Scheme {
  uint32_t id;
  const char* prefix;       // "QMP", "SMP" or "ZUV"
  const char* lengthName;   // "Length" or "Size"
  const char* extraName;    // a fourth parameter per partition, or nullptr
  uint32_t extraValue;
  bool startAllOnesEndGiven = true;  // also "all-ones start, real end"
};
const Scheme kSchemes[] = {
    {0x119, "QMP", "Length", nullptr, 0}, {0x121, "QMP", "Length", nullptr, 0},
    {0x123, "QMP", "Length", nullptr, 0}, {0x130, "QMP", "Length", nullptr, 0},
    {0x75, "SMP", "Length", nullptr, 0, false}, {0x4B, "QMP", "Length", nullptr, 0, false},
    {0x139, "QMP", "Length", "Attribute", 1, false}, {0x12C, "ZUV", "Size", "ID", 0x4D42, false},
    {0xDC, "QMP", "Length", nullptr, 0},  {0xEA, "QMP", "Length", nullptr, 0},
    {0xFC, "QMP", "Length", nullptr, 0},  {0x10E, "QMP", "Length", nullptr, 0},
    {0xA0, "QMP", "Length", nullptr, 0},  {0x101, "QMP", "Length", nullptr, 0},
    {0x11C, "QMP", "Length", nullptr, 0}, {0x13E, "QMP", "Length", nullptr, 0},
    {0x134, "QMP", "Length", nullptr, 0}, {0x9C, "QMP", "Length", "Attribute", 0x00050002},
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
    {"all-ones start, real end", kNone, 100, 10},
    {"the whole device", 0, 4095, 4096},
};

class Hostile : public SchemeJob, public testing::WithParamInterface<Scheme> {
 protected:
  void PartitionOneSet(const Scheme& sc, uint32_t start, uint32_t end, uint32_t length) {
    for (int p = 1; p <= 16; ++p) {
      char name[48];
      const bool first = p == 1;
      std::snprintf(name, sizeof name, "%s Partition %d Start", sc.prefix, p);
      Host().ParamSet(name, first ? start : kNone);
      std::snprintf(name, sizeof name, "%s Partition %d End", sc.prefix, p);
      Host().ParamSet(name, first ? end : kNone);
      std::snprintf(name, sizeof name, "%s Partition %d %s", sc.prefix, p, sc.lengthName);
      Host().ParamSet(name, first ? length : 0);
      if (sc.extraName) {
        std::snprintf(name, sizeof name, "%s Partition %d %s", sc.prefix, p, sc.extraName);
        Host().ParamSet(name, first ? sc.extraValue : 0);
      }
    }
  }
  // The job built, powered up, translated and asked for pages: either the
  // scheme's own error or blocks and pages inside the device.
  void RunThrough(const Scheme& sc);
};

TEST_P(Hostile, RefusesOrStaysInsideTheDevice) {
  const Scheme& sc = GetParam();
  for (const Values& v : kValues) {
    SCOPED_TRACE(v.name);
    if (v.start == kNone && v.end != kNone && !sc.startAllOnesEndGiven) continue;
    PartitionOneSet(sc, v.start, v.end, v.length);
    RunThrough(sc);
  }
}

void Hostile::RunThrough(const Scheme& sc) {
  Host().RecordsClear();
  Host().ParamSet("Version Number", 1);
  Host().Ranges().SelectRange(1, 0, kDevBlocks, true);
  Host().Ranges().Commit();
  BadBlockMgr* s = Build(sc.id, SchemeParams(&Host()));
  if (s) {
    const int r = PowerUp(*s, {{7, 4095}, {}, {300}, {5000}});
    // As the program pass asks: schemes that exchange blocks or check
    // image pages then take those roads too.
    Host().CurrentOperationSet(HOST_OP_PROGRAM);
    if (r == 0) {
      for (uint32_t logical : {0u, 1u, 10u, 300u, 4094u, 4095u}) {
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
    Host().CurrentOperationSet(0);
  } else {
    const uint32_t code = Host().LastError()->Code();
    EXPECT_TRUE(code == 553 || code == 552 || code == 32 || code == 40) << code << " " << LastText();
  }
  for (auto it = m_built.rbegin(); it != m_built.rend(); ++it) (*it)->DeleteObj();
  m_built.clear();
  EXPECT_EQ(Host().MemLiveCount(), 0u);
}

// The schemes' own parameters at values no job should give.
TEST_P(Hostile, TakesTheSchemesOwnParametersAtAnyValue) {
  const Scheme& sc = GetParam();
  const char* names[] = {"BBT Enabled", "Debug Messages in Eventlog", "Kernel Block #", "Internal ECC Starting Block #",
                         "Bad Block Marker Offset", "QMP Partition 1 Style", "QMP Partition 1 maxBB",
                         "QMP Partition 1 Attribute"};
  for (const char* name : names)
    for (uint32_t value : {kNone, 0x7FFFFFFFu, 4096u, 0u}) {
      SCOPED_TRACE(testing::Message() << name << " = " << value);
      PartitionOneSet(sc, 0, 99, 10);
      Host().ParamSet("Special BB Mark Valid", 1);
      Host().ParamSet(name, value);
      RunThrough(sc);
      Host().ParamRemove(name);
      Host().ParamRemove("Special BB Mark Valid");
    }
}

INSTANTIATE_TEST_SUITE_P(Each, Hostile, testing::ValuesIn(kSchemes),
                         [](const testing::TestParamInfo<Scheme>& i) { return "x" + std::to_string(i.param.id); });

}  // namespace
