// "BBM Mixed QP4417": the typed partitions from the job and their checks,
// the block maps (boot blocks left out, the RAW window moving behind bad
// blocks, RSC and ARM DSP regions skipping them), the boot descriptor and
// system pages read back from their layouts, the page data; and a whole
// job.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/bbm/rba/RelocationJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

constexpr uint32_t kQpId = 0x11F;
using Bytes = std::vector<uint8_t>;
using Lists = std::vector<std::vector<uint32_t>>;

struct Part {
  uint32_t attribute, start, page, size;
};

// Boot copies in blocks 1-3, the RAW window at 10, an RSC partition at 20
// (23 data blocks) with its information at 3000, an ARM DSP instance at 100
// (60 data blocks) and its companion at 300.
std::vector<Part> Standard() {
  return {
      {0x20000000, 1, 0, 10000},         {0x21000000, 2, 0, 4096},
      {0x22000000, 3, 0, 2049},          {0x30000000, 10, 0, 0},
      {0x40ABCDEF, 20, 7, 23 * 131072},  {0x70000011, 3000, 3, 4444},
      {0xA0000000, 100, 0, 60 * 131072}, {0xB0000000, 300, 0, 5000},
  };
}

uint32_t Le32(const Bytes& b, size_t at) {
  return b[at] | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

class MixedQp4417 : public SchemeJob {
 protected:
  void Params(const std::vector<Part>& parts, uint32_t reserved = 16) {
    for (uint32_t i = 1; i <= 256; ++i) {
      const std::string n = "QP4417 Partition " + std::to_string(i) + " ";
      const bool given = i <= parts.size();
      Host().ParamSet(n + "Attribute", given ? parts[i - 1].attribute : 0xFFFFFFFF);
      if (!given) continue;
      Host().ParamSet(n + "StartBlk", parts[i - 1].start);
      Host().ParamSet(n + "StartPage", parts[i - 1].page);
      Host().ParamSet(n + "SizeByte", parts[i - 1].size);
    }
    Host().ParamSet("MON: Number of Reserved blocks", reserved);
    for (int i = 0; i < 2; ++i) Host().ParamSet("ARMDSP Checksum " + std::to_string(i) + " ", 0xC0DE0000u + i);
  }
  BadBlockMgr* Make(const std::vector<Part>& parts = Standard()) {
    Params(parts);
    return Build(kQpId);
  }
  PageAnswer Page(BadBlockMgr& s, uint32_t block, uint32_t page, ImageWindow& w) {
    PageAnswer a = PageGet(s, block, page, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    return a;
  }
  Bytes SystemPage(BadBlockMgr& s, int socket) {
    ImageWindow w(0, 1);
    PageAnswer a = Page(s, 0, kPagesPerBlk - 1, w);
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    if (!a.data[socket]) return {};
    return Bytes(a.data[socket], a.data[socket] + kPageBytes);
  }
  size_t FailuresNow() { return Host().FailuresGet().size(); }
};

TEST_F(MixedQp4417, NoBadBlocksIdentityAndTheSystemPage) {
  Host().ParamSet("StartBootAddr", 0x80000000);
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(s->BBMDisturbBlankCheck(), 1);
  EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks - 16);
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  for (uint32_t b : {0u, 1u, 10u, 11u, 12u, 20u, 44u, 100u, 179u, 3000u})
    EXPECT_EQ(Translate(*s, b), (std::vector<uint32_t>(4, b))) << b;
  const Bytes sp = SystemPage(*s, 0);
  ASSERT_EQ(sp.size(), kPageBytes);
  // ARM DSP 0 and its companion.
  EXPECT_EQ(Le32(sp, 0), 100u);
  EXPECT_EQ(Le32(sp, 4), 60u * 64);
  EXPECT_EQ(Le32(sp, 8), 60u * 131072);
  EXPECT_EQ(Le32(sp, 12), 0xC0DE0000u);
  const uint32_t comp[6] = {300, 0, 3, 5000, 1, 1};
  for (int w = 0; w < 6; ++w) EXPECT_EQ(Le32(sp, 100 + 4 * w), comp[w]) << w;
  // RAW window, last ARM DSP end, last block; RSC count and record.
  const uint32_t raw[4] = {10, 12, 180, 4095};
  for (int w = 0; w < 4; ++w) EXPECT_EQ(Le32(sp, 400 + 4 * w), raw[w]) << w;
  EXPECT_EQ(Le32(sp, 416), 1u);
  const uint32_t rsc[8] = {0xABCDEF, 3000, 3, 4444, 20, 7, 23 * 64, 23 * 131072};
  for (int w = 0; w < 8; ++w) EXPECT_EQ(Le32(sp, 420 + 4 * w), rsc[w]) << w;
  EXPECT_EQ(Bytes(sp.begin() + 2044, sp.begin() + 2048), (Bytes{0x34, 0x12, 0x55, 0xAA}));
  // Everything else 0xFF.
  for (size_t i = 0; i < sp.size(); ++i) {
    const bool field = i < 16 || (i >= 100 && i < 124) || (i >= 400 && i < 452) || (i >= 2044 && i < 2048);
    if (field) continue;
    ASSERT_EQ(sp[i], 0xFF) << i;
  }
}

TEST_F(MixedQp4417, BootDescriptors) {
  struct Row {
    bool define;
    uint32_t version;
    uint32_t w14, w15, w18;
  };
  const Row rows[] = {{false, 0, 0x1F20011F, 0x02F25F13, 0x10912A0A},
                      {true, 1, 0x1F300016, 0x03F27F13, 0x10912A0A},
                      {true, 2, 0x1F200119, 0x02F24F22, 0x0A492189}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.version);
    if (r.define)
      Host().ParamSet("bootHeaderVersion", r.version);
    else
      Host().ParamRemove("bootHeaderVersion");
    Host().ParamSet("StartBootAddr", 0x80000000);
    BadBlockMgr* s = Make();
    ASSERT_NE(s, nullptr) << LastText();
    ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
    ImageWindow w(1, 3);
    PageAnswer a = Page(*s, 1, 0, w);
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    ASSERT_NE(a.data[0], nullptr);
    const Bytes d(a.data[0], a.data[0] + kPageBytes);
    EXPECT_EQ(Bytes(d.begin(), d.begin() + 4), (Bytes{0x00, 0xED, 0xAC, 0xA1}));
    const uint32_t head[8] = {0xA1ACED00, 0x80000000, 5, 1, 1, 0x40900000, 0x12345678, 0xA1ACEDEF};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(Le32(d, 4 * k), head[k]) << k;
    EXPECT_EQ(Le32(d, 56), r.w14);
    EXPECT_EQ(Le32(d, 60), r.w15);
    EXPECT_EQ(Le32(d, 72), r.w18);
    for (int k = 20; k < 128; ++k) ASSERT_EQ(Le32(d, 4 * k), 0u) << k;
    EXPECT_EQ(Bytes(d.begin() + 512, d.end()), Bytes(kPageBytes - 512, 0xFF));
    // Copies 1 and 2: their own pages and blocks.
    for (uint32_t b : {2u, 3u}) {
      const Bytes c(Page(*s, b, 0, w).data[3], Page(*s, b, 0, w).data[3] + 16);
      EXPECT_EQ(Le32(c, 8), b == 2 ? 2u : 2u);
      EXPECT_EQ(Le32(c, 12), b);
    }
    Released(s);
  }
  Host().ParamSet("bootHeaderVersion", 3);
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(Host().Run([&] {
    Report(*s, {{}, {}, {}, {}});
    s->BadBlocksReadNotify();
  }));
  EXPECT_EQ(LastText(), "Not valid bootloader header version \n");
}

TEST_F(MixedQp4417, PageData) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{2}, {}, {}, {}}), 0);
  EXPECT_EQ(Translate(*s, 2), (std::vector<uint32_t>(4, 2))) << "left out, kept at its own number";
  ImageWindow w(0, 11);
  // Block 0: only the last page, the system page.
  for (uint32_t p : {0u, 30u, 62u}) {
    PageAnswer a = Page(*s, 0, p, w);
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(a.data[k], nullptr) << p;
  }
  // Boot block 2, bad on socket index 0 only: nothing there; the others the
  // descriptor and the image shifted by one page.
  PageAnswer a0 = Page(*s, 2, 0, w);
  EXPECT_EQ(a0.mode, BadBlockMgr::DATA_MODE_SCHEME);
  EXPECT_EQ(a0.data[0], nullptr);
  EXPECT_NE(a0.data[1], nullptr);
  EXPECT_EQ(a0.data[1], a0.data[2]);
  PageAnswer a5 = Page(*s, 2, 5, w);
  EXPECT_EQ(a5.data[0], nullptr);
  for (int k = 1; k < 4; ++k) EXPECT_EQ(a5.data[k], w.Page(2, 4));
  // The RAW start block: page 0 the system page, the rest unwritten; the
  // other two RAW blocks the image's.
  PageAnswer r0 = Page(*s, 10, 0, w);
  EXPECT_EQ(r0.mode, BadBlockMgr::DATA_MODE_SCHEME);
  EXPECT_EQ(Bytes(r0.data[1], r0.data[1] + kPageBytes), SystemPage(*s, 1));
  EXPECT_EQ(Page(*s, 10, 1, w).data[0], nullptr);
  EXPECT_EQ(Page(*s, 5, 3, w).data[2], w.Page(5, 3));
  ImageWindow w11(11, 1);
  EXPECT_EQ(Page(*s, 11, 0, w11).data[2], w11.Page(11, 0));
  EXPECT_EQ(PageRead(*s, 0, 0, w.Info()), w.Page(0, 0));
  EXPECT_FALSE(PageGet(*s, kDevBlocks - 16, 0, w.Info()).ran);
}

TEST_F(MixedQp4417, TheRawWindowMovesBehindBadBlocks) {
  struct Row {
    std::vector<uint32_t> bad;
    uint32_t start, end;
  };
  const Row rows[] = {{{}, 10, 12}, {{11}, 12, 14}, {{11, 12}, 13, 15}, {{9, 13}, 10, 12}, {{10, 13}, 14, 16}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::PrintToString(r.bad));
    BadBlockMgr* s = Make();
    ASSERT_NE(s, nullptr) << LastText();
    ASSERT_EQ(PowerUp(*s, {{}, r.bad, {}, {}}), 0);
    for (uint32_t k = 0; k < 3; ++k) {
      EXPECT_EQ(Translate(*s, 10 + k)[1], r.start + k);
      EXPECT_EQ(Translate(*s, 10 + k)[0], 10 + k);
    }
    const Bytes moved = SystemPage(*s, 1), kept = SystemPage(*s, 2);
    EXPECT_EQ(Le32(moved, 400), r.start);
    EXPECT_EQ(Le32(moved, 404), r.end);
    EXPECT_EQ(Le32(kept, 400), 10u);
    EXPECT_EQ(Le32(kept, 404), 12u);
    // The window's first block is programmed as logical block 10; a start
    // past the RAW blocks is no block of the window's own.
    EXPECT_TRUE(Host().RangeUnitSelected(RANGE_PROGRAM, 10));
    if (r.start > 12) {
      EXPECT_FALSE(Host().RangeUnitSelected(RANGE_PROGRAM, r.start));
    }
    Released(s);
  }
  // Moved up to the RSC partition: refused.
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(Host().Run([&] {
    Report(*s, {{}, {10, 13, 16, 18}, {}, {}});
    s->BadBlocksReadNotify();
  }));
  EXPECT_EQ(LastText(), "Too many bad blocks in RAW Persitence Partition\n");
}

TEST_F(MixedQp4417, AWindowMovedOntoBlocksProgrammedWithTheirOwnDataIsRefused) {
  struct Row {
    const char* what;
    std::vector<uint32_t> bad;         // on socket index 1
    std::vector<uint32_t> programmed;  // the job's program range besides the RAW blocks
    bool refused;
  };
  const Row rows[] = {
      {"moved by one onto a free block", {10}, {0, 1, 2, 3, 14}, false},
      {"moved by one onto a programmed block", {10}, {13}, true},
      {"moved by two onto a programmed block", {11}, {14}, true},
      {"moved by two, the block behind it programmed", {11}, {15}, false},
      {"moved by three onto free blocks", {11, 12}, {0, 1, 2, 3, 16, 20}, false},
      {"moved by three, its last block programmed", {12}, {15}, true},
      {"moved by four past a bad block that is programmed", {10, 11, 13}, {13}, false},
      {"moved by four, its last block programmed", {10, 11, 13}, {16}, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Host().Ranges().Clear(RANGE_PROGRAM);
    for (uint32_t b : {10u, 11u, 12u}) Host().Ranges().Select(RANGE_PROGRAM, b, true);
    for (uint32_t b : r.programmed) Host().Ranges().Select(RANGE_PROGRAM, b, true);
    BadBlockMgr* s = Make();
    ASSERT_NE(s, nullptr) << LastText();
    const int result = PowerUp(*s, {{}, r.bad, {}, {}});
    if (r.refused) {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(Host().LastError() ? Host().LastError()->Code() : 0u, static_cast<uint32_t>(ERR_ALG));
      EXPECT_EQ(LastText(), "Too many bad blocks in RAW Persitence Partition\n");
    } else {
      EXPECT_EQ(result, 0) << LastText();
    }
    Released(s);
  }
}

TEST_F(MixedQp4417, RegionsSkipTheirBadBlocks) {
  struct Row {
    const char* what;
    uint32_t rscBlocks, armBlocks;
    std::vector<uint32_t> bad;
    const char* error;  // nullptr = accepted
  };
  const Row rows[] = {
      {"23 RSC data blocks, one bad", 23, 60, {25}, nullptr},
      {"23 RSC data blocks, two bad", 23, 60, {25, 30}, "Too many bad blocks in RSC Partition\n"},
      {"24 RSC data blocks, none bad", 24, 60, {}, nullptr},
      {"24 RSC data blocks, one bad", 24, 60, {44}, "Too many bad blocks in RSC Partition\n"},
      {"25 RSC data blocks", 25, 60, {}, "Too many bad blocks in RSC Partition\n"},
      {"a huge RSC size", 0xFFFF, 60, {}, "Too many bad blocks in RSC Partition\n"},
      {"78 ARM DSP data blocks, one bad", 23, 78, {150}, nullptr},
      {"78 ARM DSP data blocks, two bad", 23, 78, {150, 151}, "Too many bad blocks in ARM DSP instance 0 Partition\n"},
      {"79 ARM DSP data blocks, one bad", 23, 79, {150}, "Too many bad blocks in ARM DSP instance 0 Partition\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<Part> parts = Standard();
    parts[4].size = r.rscBlocks == 0xFFFF ? 0xFFFFFFFF : r.rscBlocks * 131072;
    parts[6].size = r.armBlocks * 131072;
    BadBlockMgr* s = Make(parts);
    ASSERT_NE(s, nullptr) << LastText();
    const bool ran = Host().Run([&] {
      Report(*s, {{}, {}, r.bad, {}});
      s->BadBlocksReadNotify();
    });
    if (r.error) {
      EXPECT_FALSE(ran);
      EXPECT_EQ(LastText(), r.error);
    } else {
      ASSERT_TRUE(ran) << r.what << ": " << LastText();
      // The skip walk inside the region from its first block.
      EXPECT_EQ(Translate(*s, 20)[2], 20u);
      if (!r.bad.empty()) {
        const uint32_t b = r.bad[0];
        EXPECT_EQ(Translate(*s, b)[2], b + 1);
        EXPECT_EQ(Translate(*s, b - 1)[2], b - 1);
        EXPECT_EQ(Translate(*s, b)[1], b);
      }
    }
    Released(s);
  }
}

TEST_F(MixedQp4417, DeviceRefusals) {
  for (uint8_t answer : {1, 0}) {
    Host().RecordsClear();
    Host().FailureAnswerSet(answer);
    BadBlockMgr* s = Make();
    ASSERT_NE(s, nullptr) << LastText();
    const size_t before = FailuresNow();
    EXPECT_EQ(PowerUp(*s, {{1, 2, 3}, {}, {}, Blocks(500, 17)}), answer ? 0 : 1);
    EXPECT_TRUE(EventLogHas("All three bootloader block are bad. Bad device \n"));
    EXPECT_TRUE(EventLogHas("Found too many bad blocks: 17, on DUT1, max allowed is 16 \n"));
    EXPECT_EQ(FailuresNow(), before + 2);
    Released(s);
  }
}

TEST_F(MixedQp4417, ConfigurationErrors) {
  auto with = [](std::vector<Part> p, const Part& extra) {
    p.push_back(extra);
    return p;
  };
  std::vector<Part> gap = Standard();
  gap[1].attribute = 0x22000000;
  gap[2].attribute = 0x23000000;
  std::vector<Part> twice = Standard();
  twice[1].attribute = 0x20000000;
  std::vector<Part> noComp = Standard();
  noComp.pop_back();
  std::vector<Part> noInfo = Standard();
  noInfo.erase(noInfo.begin() + 5);
  std::vector<Part> noRaw = Standard();
  noRaw.erase(noRaw.begin() + 3);
  std::vector<Part> afterEnd = with(Standard(), {0xFFFFFFFF, 0, 0, 0});
  afterEnd.push_back({0x41000000, 50, 0, 1});
  std::vector<Part> threeArm = Standard();
  for (uint32_t i = 1; i < 3; ++i) {
    threeArm.push_back({0xA0000000 + (i << 24), 100 + 80 * i, 0, 1});
    threeArm.push_back({0xB0000000 + (i << 24), 400 + i, 0, 1});
  }
  std::vector<Part> bootPast = Standard();
  bootPast[0].start = 4097;
  std::vector<Part> armPast = Standard();
  armPast[6].start = 4020;
  struct Row {
    const char* what;
    std::vector<Part> parts;
    const char* text;
  };
  const std::vector<Row> rows = {
      {"a gap in the boot copies", gap, "QP4417 partition instances must run from 0 without gaps\n"},
      {"a copy twice", twice, "QP4417 partition instances must run from 0 without gaps\n"},
      {"four boot copies", with(Standard(), {0x23000000, 4, 0, 1}), "Too many bootloader partitions\n"},
      {"no RAW partition", noRaw, "Exactly one RAW Persistence Partition needed\n"},
      {"two RAW partitions", with(Standard(), {0x30000000, 14, 0, 0}),
       "Exactly one RAW Persistence Partition needed\n"},
      {"an ARM DSP instance without its companion", noComp, "ARM DSP instance without its companion\n"},
      {"an RSC partition without its information", noInfo, "RSC Partition without its information\n"},
      {"three ARM DSP instances", threeArm, "Too many ARM DSP instances for the system page\n"},
      {"a partition after the end", afterEnd, "QP4417 partitions after the end of the list\n"},
      {"a boot copy past the device", bootPast, "Partition start block over the device size\n"},
      {"an RSC region past the device", with(with(Standard(), {0x41000000, 4090, 0, 1}), {0x71000000, 5, 0, 1}),
       "Partition RSC start block over the device size\n"},
      {"an RSC start of all ones", with(with(Standard(), {0x41000000, 0xFFFFFFFF, 0, 1}), {0x71000000, 5, 0, 1}),
       "Partition RSC start block over the device size\n"},
      {"an ARM DSP region past the device", armPast, "Partition start block over the device size\n"},
      {"a RAW window past the device", {{0x30000000, 4094, 0, 0}}, "Partition RAW start block over the device size\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Params(r.parts);
    BadBlockMgr* s = Constructed(kQpId, SchemeParams(&Host()));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), static_cast<uint32_t>(ERR_ALG));
    EXPECT_EQ(LastText(), r.text);
    Released(s);
    EXPECT_EQ(Host().MemLiveCount(), 0u);
  }
  // Every attribute is required.
  Params(Standard());
  Host().ParamRemove("QP4417 Partition 200 Attribute");
  BadBlockMgr* s = Constructed(kQpId, SchemeParams(&Host()));
  EXPECT_EQ(RunCode([&] { s->Initialize(); }), static_cast<uint32_t>(ERR_ALG));
  EXPECT_EQ(LastText(), "Missing parameter: QP4417 Partition 200 Attribute");
}

TEST_F(MixedQp4417, NoArmDspNoRscAndAListEndingAtOnce) {
  BadBlockMgr* s = Make({{0x20000000, 1, 0, 100}, {0x30000000, 10, 0, 0}});
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  const Bytes sp = SystemPage(*s, 0);
  EXPECT_EQ(Le32(sp, 400), 10u);
  EXPECT_EQ(Le32(sp, 408), 0xFFFFFFFFu);
  EXPECT_EQ(Le32(sp, 416), 0u);
  EXPECT_EQ(Bytes(sp.begin() + 2044, sp.begin() + 2048), Bytes(4, 0xFF));
  // Boot blocks 2 and 3 have no copies: their page 0 goes nowhere.
  ImageWindow w(2, 1);
  PageAnswer a = Page(*s, 2, 0, w);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(a.data[k], nullptr);
  Released(s);
  // Only a RAW partition would do, but the first attribute ends the list.
  s = Make({{0xFFFFFFFF, 0, 0, 0}, {0x30000000, 10, 0, 0}});
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(LastText(), "QP4417 partitions after the end of the list\n");
}

// ---- A whole job ----

TEST(MixedQp4417Job, BootBlocksSystemPagesAndRegions) {
  const Bytes image = schemejob::PatternedImage(26, 53);
  sim::SimWorldConfig c = schemejob::World(kQpId, {{2}, {}, {11}, {22}}, image);
  const std::vector<Part> parts = {{0x20000000, 1, 0, 4000}, {0x21000000, 2, 0, 4000},  {0x22000000, 3, 0, 4000},
                                   {0x30000000, 10, 0, 0},   {0x40000001, 20, 0, 4096}, {0x70000000, 3000, 0, 16}};
  for (uint32_t i = 1; i <= 256; ++i) {
    const std::string n = "QP4417 Partition " + std::to_string(i) + " ";
    const bool given = i <= parts.size();
    c.Param(n + "Attribute", given ? parts[i - 1].attribute : 0xFFFFFFFF);
    if (!given) continue;
    c.Param(n + "StartBlk", parts[i - 1].start).Param(n + "StartPage", 0).Param(n + "SizeByte", parts[i - 1].size);
  }
  c.Param("MON: Number of Reserved blocks", 16).Param("StartBootAddr", 0x1000);
  testjob::StdNandJob job(c);
  // The blocks behind the RAW window are where it moves to: the image holds
  // nothing there.
  job.Host().Ranges().SelectRange(RANGE_PROGRAM, 13, 7, false);
  job.Host().Ranges().Commit();
  ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  using Op = sim::SimHost::ImageOperation;
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0);
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    // Boot blocks: the descriptor, then the image from page 1 (block 2 left
    // out on socket index 0).
    for (uint32_t b = 1; b <= 3; ++b) {
      if (s == 0 && b == 2) {
        EXPECT_NE(Le32(job.Dev(s).PageGet(2, 0), 0), 0xA1ACED00u) << "left out";
        continue;
      }
      EXPECT_EQ(Le32(job.Dev(s).PageGet(b, 0), 12), b);
      EXPECT_EQ(job.Dev(s).PageGet(b, 7), schemejob::ImagePage(image, b, 6));
    }
    // The system page in block 0 and at the RAW window's first block.
    const Bytes sp = job.Dev(s).PageGet(0, 63);
    EXPECT_EQ(Le32(sp, 416), 1u);
    const uint32_t rawStart = s == 2 ? 12 : 10;
    EXPECT_EQ(Le32(sp, 400), rawStart);
    EXPECT_EQ(job.Dev(s).PageGet(0, 0), Bytes(kPageBytes, 0xFF));
    // The RSC region skips socket index 3's bad block 22.
    EXPECT_EQ(job.Dev(s).PageGet(s == 3 ? 23 : 22, 9), schemejob::ImagePage(image, 22, 9));
    EXPECT_EQ(job.Dev(s).PageGet(s == 3 ? 26 : 25, 9), schemejob::ImagePage(image, 25, 9));
  }
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0);
  for (const auto& f : job.Failures())
    ADD_FAILURE() << "failure op " << f.eOp << " mask " << int(f.ucMask) << " address " << std::hex << f.dwAddress;
}

}  // namespace
