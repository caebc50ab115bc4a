// Whole jobs of the GBBM v2.2 and XSR schemes through the standard NAND
// algorithm and four simulated devices: each socket's control, partition-
// table and map pages read back from the device with readers of their
// layout, on sockets with bad blocks in the image areas, the RBA and its
// control blocks; then a verify of everything programmed.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/gbbm_xsr/GbbmPageReader.h"
#include "tests/bbm/gbbm_xsr/Hamming512Reference.h"
#include "tests/bbm/shared/NumberedImage.h"
#include "tests/bbm/shared/XsrEccReference.h"

namespace {

using testjob::StdNandJob;
using Op = sim::SimHost::ImageOperation;
using Page = std::vector<uint8_t>;
using gbbmread::Pairs;
using gbbmread::Partition;

std::string LastError(sim::SimHost& host) { return host.LastError() ? host.LastError()->what() : ""; }

Page Slot(const Page& p, int k) { return Page(p.begin() + 2048 + 16 * k, p.begin() + 2048 + 16 * k + 16); }

void PartitionsSet(sim::SimWorldConfig& c, const std::vector<Partition>& parts) {
  for (size_t i = 0; i < parts.size(); ++i)
    gbbmread::PartitionParamsSet([&](const std::string& k, uint32_t v) { c.Param(k, v); },
                                 static_cast<uint32_t>(i + 1), parts[i]);
}

// One socket's expectations.
struct SocketWant {
  std::vector<uint32_t> bad;
  uint32_t ctrl[6];  // physical control blocks, logical L .. L + 5
  Pairs locked, unlocked;
};

TEST(GbbmXsrJob, ZuaFileProgramsEachSocketsControlBlocksAndVerifies) {
  const std::vector<Partition> parts = {{0x10, 1, 0, 2048}, {0x20, 2, 2048, 2038}};
  const SocketWant want[4] = {
      {{3}, {4086, 4087, 4088, 4089, 4095, 4094}, {{3, 4093 - 4086}}, {}},
      {{4087}, {4086, 4088, 4089, 4090, 4095, 4094}, {}, {}},
      {{2100, 4095}, {4086, 4087, 4088, 4089, 4094, 4093}, {}, {{2100, 4090 - 4086}}},
      {{4086, 4094}, {4087, 4088, 4089, 4090, 4095, 4093}, {}, {}},
  };
  sim::SimWorldConfig cfg;
  cfg.Param("Bad block handling type", 0x4D)
      .Param("UBA area: Start block", 0)
      .Param("Unlocked area: Start block", 2048)
      .Param("RBA area: Start block", 4086)
      .Param("RBA area: Number of blocks", 10)
      .Param("Partition Table Format start size", 0)
      .Image(NumberedImage(8));
  PartitionsSet(cfg, parts);
  for (int s = 0; s < 4; ++s) cfg.FactoryBad(s, want[s].bad);
  StdNandJob job(cfg);
  ASSERT_TRUE(job.Start()) << LastError(job.Host());
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0) << LastError(job.Host());
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const SocketWant& w = want[s];
    // Image block 3 where the socket put it.
    const uint32_t at3 = s == 0 ? 4093 : 3;
    EXPECT_EQ(job.Dev(s).PageGet(at3, 5)[100], 4);
    // The blank control blocks are programmed all 0xFF.
    for (int k : {0, 1, 3, 5}) {
      EXPECT_EQ(job.Dev(s).ProgramCountGet(w.ctrl[k], 0), 1u) << k;
      EXPECT_EQ(job.Dev(s).PageGet(w.ctrl[k], 0), Page(2112, 0xFF)) << k;
    }
    const Page upcb = job.Dev(s).PageGet(w.ctrl[2], 0);
    for (int k = 0; k < 2; ++k) {
      const gbbmread::Pcb pcb = gbbmread::PcbRead(upcb.data() + 512 * k);
      EXPECT_EQ(pcb.signature, "ULOCKPCH");
      EXPECT_EQ(pcb.block, w.ctrl[3]);
      const auto code = Hamming512WithParityReference(upcb.data());
      const Page slot = Slot(upcb, k);
      EXPECT_EQ(Page(slot.begin() + 8, slot.begin() + 12), Page(code.begin(), code.end()));
    }
    const Page lpcb = job.Dev(s).PageGet(w.ctrl[4], 0);
    EXPECT_EQ(gbbmread::PcbRead(lpcb.data()).signature, "LOCKPCHD");
    EXPECT_EQ(gbbmread::PcbRead(lpcb.data() + 512).block, w.ctrl[4]);
    const gbbmread::PartitionTable t = gbbmread::PartitionTableRead(lpcb.data() + 1024);
    EXPECT_EQ(t.signature, "XSRPARTI");
    EXPECT_EQ(t.entries, parts);
    EXPECT_EQ(gbbmread::PartitionTableRead(lpcb.data() + 1536).entries, parts);
    EXPECT_EQ(gbbmread::MapRead(job.Dev(s).PageGet(w.ctrl[2], 1).data()).pairs, w.unlocked);
    EXPECT_EQ(gbbmread::MapRead(job.Dev(s).PageGet(w.ctrl[4], 1).data() + 512).pairs, w.locked);
    EXPECT_EQ(job.Dev(s).ProgramCountGet(w.ctrl[4], 2), 1u);
  }
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0) << LastError(job.Host());
  EXPECT_TRUE(job.Failures().empty());
}

TEST(GbbmXsrJob, XsrWithAdiSkipsTheBootAreaAndProgramsTheControlBlocks) {
  const std::vector<Partition> parts = {{0x10, 1, 8, 92}, {0x20, 2, 100, 3986}};
  const SocketWant want[4] = {
      {{2}, {4086, 4087, 4088, 4089, 4095, 4094}, {}, {}},
      {{9, 4090}, {4086, 4087, 4088, 4089, 4095, 4094}, {{9, 4093 - 4086}}, {}},
      {{4086}, {4087, 4088, 4089, 4090, 4095, 4094}, {}, {}},
      {{200, 4095}, {4086, 4087, 4088, 4089, 4094, 4093}, {}, {{200, 4090 - 4086}}},
  };
  sim::SimWorldConfig cfg;
  cfg.Param("Bad block handling type", 0xAC)
      .Param("Unlocked area: Start block", 100)
      .Param("RBA area: Start block", 4086)
      .Param("RBA area: Number of blocks", 10)
      .Param("BootCode SizeBlock", 4)
      .Param("Partition Table Format start size", 0)
      .Image(NumberedImage(12));
  PartitionsSet(cfg, parts);
  for (int s = 0; s < 4; ++s) cfg.FactoryBad(s, want[s].bad);
  StdNandJob job(cfg);
  ASSERT_TRUE(job.Start()) << LastError(job.Host());
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0) << LastError(job.Host());
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const SocketWant& w = want[s];
    // Boot blocks 0..3 skip the area's bad blocks; 4..7 are not programmed.
    EXPECT_EQ(job.Dev(s).PageGet(s == 0 ? 4 : 3, 7)[9], 4);
    EXPECT_EQ(job.Dev(s).ProgramCountGet(s == 0 ? 5 : 4, 0), 0u);
    EXPECT_EQ(job.Dev(s).PageGet(s == 1 ? 4093 : 9, 7)[9], 10);
    const Page upcb = job.Dev(s).PageGet(w.ctrl[2], 0), lpcb = job.Dev(s).PageGet(w.ctrl[4], 0);
    EXPECT_EQ(gbbmread::PcbRead(upcb.data() + 512).block, w.ctrl[3]);
    EXPECT_EQ(gbbmread::PcbRead(lpcb.data()).block, w.ctrl[5]);
    EXPECT_EQ(gbbmread::PartitionTableRead(lpcb.data() + 1536).entries, parts);
    for (int k = 0; k < 4; ++k) {
      const Page slot = Slot(lpcb, k);
      const auto code = xsrref::PageCode(lpcb.data() + (k < 2 ? 0 : 1024), false);
      EXPECT_EQ(Page(slot.begin() + 8, slot.begin() + 11), Page(code.begin(), code.end())) << k;
    }
    EXPECT_EQ(gbbmread::MapRead(job.Dev(s).PageGet(w.ctrl[2], 1).data()).pairs, w.unlocked);
    EXPECT_EQ(gbbmread::MapRead(job.Dev(s).PageGet(w.ctrl[4], 1).data()).pairs, w.locked);
    EXPECT_EQ(gbbmread::MapRead(job.Dev(s).PageGet(w.ctrl[4], 1).data() + 1024).pairs, Pairs{});
    for (int k : {0, 1, 3, 5}) EXPECT_EQ(job.Dev(s).ProgramCountGet(w.ctrl[k], 63), 1u) << k;
  }
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0) << LastError(job.Host());
  EXPECT_TRUE(job.Failures().empty());
}

TEST(GbbmXsrJob, Gbbm2UpcbLaysTheNamingPcbPagesOverTheImagePages) {
  struct Want {
    std::vector<uint32_t> bad;
    uint32_t upcb1, upcb2, lpcb;
    Pairs locked, unlocked;
  };
  const Want want[4] = {
      {{3}, 4000, 4001, 4095, {{3, 94}}, {}},
      {{4001}, 4000, 4002, 4095, {}, {}},
      {{2500}, 4000, 4001, 4095, {}, {{2500, 2}}},
      {{4095}, 4000, 4001, 4094, {}, {}},
  };
  // The image's logical blocks 4000-4002, whose page 0 the PCB pages lie over.
  std::vector<uint8_t> part(3 * 64 * 2112, 0xFF);
  for (uint32_t b = 0; b < 3; ++b)
    for (uint32_t i = 0; i < 2112; ++i) part[b * 64 * 2112 + i] = static_cast<uint8_t>(i * 3 + b);
  sim::SimWorldConfig cfg;
  cfg.Param("Bad block handling type", 0x1C)
      .Param("UBA area: Start block", 0)
      .Param("Unlocked area: Start block", 2000)
      .Param("RBA area: Start block", 4000)
      .Param("RBA area: Number of blocks", 96)
      .Param("OS: Start block", 0)
      .Param("OS: Number of blocks", 2000)
      .Param("LPCB location in image file", 0)
      .Image(NumberedImage(8))
      .ImagePart(4000, part);
  for (int s = 0; s < 4; ++s) cfg.FactoryBad(s, want[s].bad);
  StdNandJob job(cfg);
  ASSERT_TRUE(job.Start()) << LastError(job.Host());
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0) << LastError(job.Host());
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const Want& w = want[s];
    const uint32_t blocks[3] = {w.upcb1, w.upcb2, w.lpcb}, named[3] = {w.upcb2, w.upcb1, w.lpcb};
    for (uint32_t k = 0; k < 3; ++k) {
      const Page p = job.Dev(s).PageGet(blocks[k], 0);
      for (uint32_t sector = 0; sector < 2; ++sector) {
        const gbbmread::Pcb pcb = gbbmread::PcbRead(p.data() + 512 * sector);
        EXPECT_EQ(pcb.signature, k < 2 ? "ULOCKPCH" : "LOCKPCHD");
        EXPECT_EQ(pcb.block, named[k]) << k;
      }
      const uint8_t* image = &part[k * 64 * 2112];
      EXPECT_EQ(Page(p.begin() + 1024, p.begin() + 2048), Page(image + 1024, image + 2048)) << k;
      EXPECT_EQ(Page(p.begin() + 2080, p.end()), Page(image + 2080, image + 2112)) << k;
    }
    EXPECT_EQ(gbbmread::MapRead(job.Dev(s).PageGet(w.upcb1, 1).data()).pairs, w.unlocked);
    EXPECT_EQ(gbbmread::MapRead(job.Dev(s).PageGet(w.lpcb, 1).data()).pairs, w.locked);
    EXPECT_EQ(job.Dev(s).PageGet(w.upcb2, 1)[0], 0xFE) << "both unlocked PCB blocks carry the map";
  }
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0) << LastError(job.Host());
  EXPECT_TRUE(job.Failures().empty());
}

TEST(GbbmXsrJob, ImageFormatsCarryTheInformationPageAndBothUnlockedPcbPages) {
  const std::vector<Partition> parts = {{0x10, 1, 0, 2048}, {0x20, 2, 2048, 2038}};
  const SocketWant want[4] = {
      {{3}, {4086, 4087, 4088, 4089, 4095, 4094}, {{3, 4093 - 4086}}, {}},
      {{4087}, {4086, 4088, 4089, 4090, 4095, 4094}, {}, {}},
      {{2100, 4095}, {4086, 4087, 4088, 4089, 4094, 4093}, {}, {{2100, 4090 - 4086}}},
      {{4086, 4094}, {4087, 4088, 4089, 4090, 4095, 4093}, {}, {}},
  };
  for (uint32_t id : {0x5Fu, 0x70u}) {
    SCOPED_TRACE(id);
    sim::SimWorldConfig cfg;
    cfg.Param("Bad block handling type", id)
        .Param("UBA area: Start block", 0)
        .Param("Unlocked area: Start block", 2048)
        .Param("RBA area: Start block", 4086)
        .Param("RBA area: Number of blocks", 10)
        .Param("NumOfPartEntry", 2)
        .Param("EZUAID", 0x1234)
        .Param("EZUASize", 65536)
        .Text("EZUAInf1", "image 1.0")
        .Image(NumberedImage(8));
    PartitionsSet(cfg, parts);
    for (int s = 0; s < 4; ++s) cfg.FactoryBad(s, want[s].bad);
    StdNandJob job(cfg);
    job.Host().WorkSpaceSet(28 * 2112);
    ASSERT_TRUE(job.Start()) << LastError(job.Host());
    ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0) << LastError(job.Host());
    for (int s = 0; s < 4; ++s) {
      SCOPED_TRACE(s);
      const SocketWant& w = want[s];
      const Page u1 = job.Dev(s).PageGet(w.ctrl[2], 0), u2 = job.Dev(s).PageGet(w.ctrl[3], 0);
      EXPECT_EQ(gbbmread::PcbRead(u1.data()).block, w.ctrl[3]);
      EXPECT_EQ(gbbmread::PcbRead(u2.data()).block, w.ctrl[2]);
      for (const Page* u : {&u1, &u2}) {
        EXPECT_EQ(gbbmread::Le32(u->data() + 1024), 0x1234u);
        EXPECT_EQ(gbbmread::Le32(u->data() + 1028), 65536u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(u->data() + 1032)), "image 1.0");
        EXPECT_EQ(Page(u->begin() + 1284, u->begin() + 1536), Page(252, 0xFF)) << "no second text";
        for (int k = 0; k < 4; ++k) {
          const auto code = Hamming512Reference(u->data() + 512 * k);
          const Page slot = Slot(*u, k);
          EXPECT_EQ(Page(slot.begin() + 8, slot.begin() + 11),
                    (Page{static_cast<uint8_t>(~code[0]), static_cast<uint8_t>(~code[1]),
                          static_cast<uint8_t>(~code[2])}))
              << k;
        }
      }
      const Page l = job.Dev(s).PageGet(w.ctrl[4], 0);
      EXPECT_EQ(gbbmread::PcbRead(l.data()).block, w.ctrl[5]);
      EXPECT_EQ(gbbmread::PartitionTableRead(l.data() + 1024).entries, parts);
      for (uint32_t k : {2u, 3u})
        EXPECT_EQ(gbbmread::MapRead(job.Dev(s).PageGet(w.ctrl[k], 1).data()).pairs, w.unlocked) << k;
      const Page lm = job.Dev(s).PageGet(w.ctrl[4], 1);
      EXPECT_EQ(gbbmread::MapRead(lm.data() + 512).pairs, w.locked);
      EXPECT_TRUE(gbbmread::MapRead(lm.data() + 1024).pairs.empty()) << "map sector 1";
    }
    EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0) << LastError(job.Host());
    EXPECT_TRUE(job.Failures().empty());
  }
}

}  // namespace
