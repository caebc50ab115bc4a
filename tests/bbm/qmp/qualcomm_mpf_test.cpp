// The Qualcomm multi-partition scheme and its registration-only names: the
// program range cut around the partitions' data, the per-socket maps with
// the SKT reserve message, the parameter errors, the mark table from the
// special-mark parameters, and the refused layouts.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bbm/qmp/BBMgr_QualcommMPF.h"
#include "tests/bbm/shared/QmpPartitions.h"
#include "tests/bbm/shared/SchemeFixture.h"

namespace {

using qmptest::kNone;
using qmptest::Partition;
using qmptest::Runs;

class QualcommMpf : public SchemeFixture {
 protected:
  void PartitionsSet(const std::vector<Partition>& parts) { qmptest::PartitionsSet(Host(), parts); }
  std::vector<uint32_t> Committed() { return qmptest::ProgramRange(Host(), kDevBlocks); }
  // The program range the host starts the job with: first .. last.
  void HostRangeSet(uint32_t first, uint32_t last) {
    // The whole device is taken out before the wanted run is put in, so blocks selected by an
    // earlier row can't remain. The third argument is a count: 0 to 49 gives 50.
    Host().Ranges().SelectRange(1, 0, kDevBlocks, false);
    Host().Ranges().SelectRange(1, first, last - first + 1, true);
    Host().Ranges().Commit();
  }
};

TEST_F(QualcommMpf, TheRangeLosesTheBlocksAroundThePartitionsDataAndGainsNone) {
  struct Row {
    const char* what;
    std::vector<Partition> parts;
    std::pair<uint32_t, uint32_t> host;  // the host's range
    // What remains is the intersection of the host's range with the partitions' data. {100, 4095,
    // 3900} keeps 100 to 100 + 3900 - 1 = 3999, while a host range of 0 to 49 stays as it is
    // because the scheme takes blocks out and puts none in.
    std::vector<std::pair<uint32_t, uint32_t>> left;
  } rows[] = {
      {"two partitions", {{0, 99, 90}, {100, 4095, 3900}}, {0, 4095}, {{0, 89}, {100, 3999}}},
      {"the host's range is kept small", {{0, 99, 90}, {100, 4095, 3900}}, {0, 49}, {{0, 49}}},
      {"a first partition from block 10", {{10, 99, 80}, {100, 4095, 3996}}, {0, 4095}, {{10, 89}, {100, 4095}}},
      {"a single partition", {{200, 299, 1}}, {0, 4095}, {{200, 200}}},
      {"no partition", {}, {0, 4095}, {{0, 4095}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    HostRangeSet(r.host.first, r.host.second);
    PartitionsSet(r.parts);
    Host().RecordsClear();
    BadBlockMgr* s = Build(0x1A);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(Committed(), Runs(r.left));
    EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks);
    EXPECT_EQ(s->NumBlocksReadGet(), kDevBlocks);
    // Nothing is put into the range, and every partition ends with a commit.
    size_t commits = 0;
    for (const std::string& c : Host().Calls()) {
      EXPECT_EQ(c.find(", 1)"), std::string::npos) << c;
      if (c == "RangeUnitCommit()") ++commits;
    }
    // Sixteen is the number of partition slots, not of partitions in use: the row with no
    // partition commits as often as the others.
    EXPECT_EQ(commits, 16u);
    Drop(s);
  }
}

// m_dwPad is the scheme's own; a subclass that can see it.
class PadView : public BBMgr_QualcommMPF {
 public:
  using BBMgr_QualcommMPF::BBMgr_QualcommMPF;
  uint32_t Pad(int p) const { return m_dwPad[p]; }
};

TEST_F(QualcommMpf, EachPartitionKeepsTheBlocksTakenOutBelowIt) {
  struct Row {
    std::vector<Partition> parts;
    // The entries are separate gaps, not a running sum. For {0, 99, 90}, {100, 4095, 3900} blocks
    // 90 to 99 give 10 before the second partition, and 4000 to 4095 give 96, stored under the
    // first unused index as the tail after the last data.
    std::vector<uint32_t> pad;  // partitions 1..
  } rows[] = {
      {{{0, 99, 90}, {100, 4095, 3900}}, {0, 10, 96, 0}},
      {{{10, 99, 80}, {100, 4095, 3996}}, {10, 10, 0, 0}},
      {{{200, 299, 1}}, {200, 3895, 0}},
  };
  for (const Row& r : rows) {
    PartitionsSet(r.parts);
    m_params = SchemeParams(&Host());
    // Built by hand because Construct returns a plain BBMgr_QualcommMPF, which doesn't expose
    // m_dwPad.
    PadView* s = Keep(new (BadBlockMgr::ALIGNED_BUF) PadView(
        m_params.dev_blocks, m_params.img_blocks, m_params.pages_per_blk, m_params.blk_bad_max, m_params.page_size,
        m_params.spare_sz, m_params.flashapi_p, m_params.dev_word_bits, 0, 0, 0, 0, 0, 0));
    ASSERT_TRUE(Host().Run([&] { s->Initialize(); })) << LastText();
    for (size_t p = 0; p < r.pad.size(); ++p) EXPECT_EQ(s->Pad(static_cast<int>(p)), r.pad[p]) << "partition " << p;
    Drop(s);
  }
}

TEST_F(QualcommMpf, TheLastOfSixteenPartitionsEndingWithTheDeviceLeavesNoTail) {
  std::vector<Partition> parts;
  // Partitions of 256 blocks fill the 4096-block device. Fifteen of them hold 250 blocks of data
  // and 6 of reserve; the last has data up to block 4095, so after sixteen partitions no
  // seventeenth gap is left to take out.
  for (uint32_t p = 0; p < 16; ++p) parts.push_back({p * 256, p * 256 + 255, p == 15 ? 256u : 250u});
  PartitionsSet(parts);
  HostRangeSet(0, 4095);
  BadBlockMgr* s = Build(0x1A);
  ASSERT_NE(s, nullptr) << LastText();
  std::vector<std::pair<uint32_t, uint32_t>> runs;
  for (uint32_t p = 0; p < 16; ++p) runs.push_back({p * 256, p * 256 + (p == 15 ? 255 : 249)});
  EXPECT_EQ(Committed(), Runs(runs));

  // Sixteen partitions with a tail after the last one's data.
  parts[15].length = 200;
  PartitionsSet(parts);
  Drop(s);
  // The first build has already cut the program range, and since the scheme adds nothing back, the
  // second layout must start from the full device again. Its last data block is then 3840 + 199 =
  // 4039.
  HostRangeSet(0, 4095);
  s = Build(0x1A);
  ASSERT_NE(s, nullptr) << LastText();
  runs.back().second = 15 * 256 + 199;
  EXPECT_EQ(Committed(), Runs(runs));
}

TEST_F(QualcommMpf, MapsAsTheGenericSchemeWithTheSktMessage) {
  PartitionsSet({{0, 99, 90}, {100, 4095, 3900}});
  BadBlockMgr* s = Build(0x1A);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{5, 6}, {100, 4095}, {99}, {}}), 0);
  struct Row {
    uint32_t logical;
    std::vector<uint32_t> phys;
  } rows[] = {
      {4, {4, 4, 4, 4}},     {5, {7, 5, 5, 5}},         {89, {91, 89, 89, 89}},
      {99, {101, 99, 100, 99}}, {100, {100, 101, 100, 100}}, {4095, {4095, 4097, 4095, 4095}},
  };
  // Skipping starts afresh in each partition: bad blocks 5 and 6 on index 0 move logical 89 to 91
  // but leave 100 at 100. Entries past a partition's data are plain arithmetic without a clamp,
  // hence 4097 on index 1, where 100 and 4095 are bad.
  for (const Row& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << "logical " << r.logical;

  // Eleven bad blocks in a reserve of ten on socket index 2: shown as SKT 2.
  std::vector<uint32_t> eleven;
  for (uint32_t b = 10; b < 21; ++b) eleven.push_back(b);
  Host().FailureAnswerSet(0);  // not used
  ASSERT_EQ(PowerUp(*s, {{}, {}, eleven, {}}), 0);
  EXPECT_TRUE(InEventLog("Not enough blocks in partition 0 on SKT 2 \n"));
  ASSERT_EQ(Host().FailuresGet().size(), 1u);
  EXPECT_EQ(Host().FailuresGet()[0], (sim::SimHost::FailureRecord{AlgorithmTypes::READ, 0x4, 0, 1, 0}));
  // The shortage is reported, with bit 0x4 for socket index 2, and mapping goes on: 99 + 11 bad
  // blocks = 110, which already lies in the second partition.
  EXPECT_EQ(Translate(*s, 99)[2], 110u);
}

TEST_F(QualcommMpf, PartitionErrors) {
  // In the last row the first partition's data needs blocks 0 to 100 while the next starts at 100,
  // a gap of 100 - 101 = -1.
  const std::vector<qmptest::LayoutRefusal> rows = qmptest::Refusals(
      qmptest::Refusals(qmptest::Refusals({{"a missing parameter", {{0, 99, 90}}, "QMP Partition 16 End", 553,
                                            "Missing parameter: QMP Partition 16 End", false}},
                                          qmptest::EndRefusals(90)),
                        qmptest::OrderRefusals()),
      {
          // Other layouts whose gaps would be negative.
          {"a used partition after an unused one", {{0, 99, 90}, {kNone, kNone, 0}, {200, 299, 90}}, nullptr, 553,
           "Partition Start Address is invalid value.", false},
          {"data reaching into the next partition", {{0, 99, 101}, {100, 199, 90}}, nullptr, 553,
           "Partition Start Address is invalid value.", false},
      });
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    PartitionsSet(r.parts);
    if (r.removed) Host().ParamRemove(r.removed);
    HostRangeSet(0, 4095);
    m_params = SchemeParams(&Host());
    BadBlockMgr* s = Keep(BBMgr_QualcommMPF::Construct(&m_params));
    uint32_t code = RunCode([&] { s->Initialize(); });
    if (r.atMapping) {
      ASSERT_EQ(code, 0u) << LastText();
      code = RunCode([&] {
        Report(*s, {{}, {}, {}, {}});
        s->BadBlocksReadNotify();
      });
    } else {
      // Even with a parameter of partition 16 missing the range is untouched, so the complete
      // layout is read and checked before blocks are taken out.
      EXPECT_EQ(Committed().size(), kDevBlocks) << "the range is left alone";
    }
    EXPECT_EQ(code, r.code);
    EXPECT_EQ(LastText(), r.text);
    Drop(s);
  }
}

TEST_F(QualcommMpf, TheMarkTableFollowsTheSpecialMarkParameters) {
  struct Row {
    const char* what;
    uint8_t bits;
    uint32_t main, spare;
    std::vector<std::pair<const char*, uint32_t>> params;
    // Expected entries from index 0. An offset adds a nonzero entry at its own index when "Special
    // BB Mark Valid" is 1: offset 1 fills entry 1 in the second row, while the 8-bit small page
    // gives an offset without the valid flag and keeps 0 there.
    std::vector<uint16_t> table;
  } rows[] = {
      {"8-bit large page", 8, 2048, 64, {}, [] {
         std::vector<uint16_t> t(64, 0);
         t[0] = 3;
         t[63] = 15;
         return t;
       }()},
      {"8-bit large page, offset 1 valid", 8, 2048, 64, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 1}},
       [] {
         std::vector<uint16_t> t(64, 0);
         t[0] = 3;
         t[1] = 3;
         t[63] = 15;
         return t;
       }()},
      {"8-bit small page", 8, 512, 16, {{"Bad Block Marker Offset", 1}}, {3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 15}},
      {"16-bit small page, high bytes", 16, 256, 8,
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 2}, {"Bad Block Mark Masks", 2}},
       {5, 0, 5, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 15}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    for (const char* n : {"Special BB Mark Valid", "Bad Block Marker Offset", "Bad Block Mark Masks"})
      Host().ParamRemove(n);
    for (auto& p : r.params) Host().ParamSet(p.first, p.second);
    PartitionsSet({{0, 99, 90}});
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.dev_word_bits = r.bits;
    p.page_size = r.main;
    p.spare_sz = r.spare;
    BadBlockMgr* s = Build(0x1A, p);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(s->HasSpecialBBmark(), 1);
    ASSERT_NE(s->GetSpecialBBmark(), nullptr);
    EXPECT_EQ(std::vector<uint16_t>(s->GetSpecialBBmark(), s->GetSpecialBBmark() + r.table.size()), r.table);
    // Kept by a later Initialize, even with other parameters.
    uint16_t* table = s->GetSpecialBBmark();
    Host().ParamSet("Special BB Mark Valid", 1);
    Host().ParamSet("Bad Block Marker Offset", 3);
    ASSERT_TRUE(Host().Run([&] { s->Initialize(); })) << LastText();
    EXPECT_EQ(s->GetSpecialBBmark(), table);
    // Entry 3 is 0 in each row's table. Had the second Initialize rebuilt it with offset 3 in
    // force, this entry would have changed.
    EXPECT_EQ(s->GetSpecialBBmark()[3], r.table[3]);
    Drop(s);
  }
}

TEST_F(QualcommMpf, PageSizeAndBusWidthErrors) {
  struct Row {
    uint8_t bits;
    // Counted in device words. 1024 with 8 bits and 1536 with 16 bits match no page layout the
    // scheme takes, and a 32-bit bus is refused with its own message although 2048 is accepted
    // with 8 bits.
    uint32_t main;
    std::string text;
  } rows[] = {
      {8, 1024, "Page Size is not supported"},
      {16, 1024 + 512, "Page Size is not supported"},
      {32, 2048, "device data width specified niether 16 nor 8!?"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    PartitionsSet({{0, 99, 90}});
    m_params = SchemeParams(&Host());
    m_params.dev_word_bits = r.bits;
    m_params.page_size = r.main;
    BadBlockMgr* s = Keep(BBMgr_QualcommMPF::Construct(&m_params));
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
    EXPECT_EQ(LastText(), r.text);
    Drop(s);
  }
}

TEST_F(QualcommMpf, PagesAreTheImagesBytesAndTheDestructorReturnsTheHostsMemory) {
  PartitionsSet({{0, 99, 90}, {100, 4095, 3900}});
  const size_t before = Host().MemLiveCount();
  BadBlockMgr* s = Build(0x1A);
  ASSERT_NE(s, nullptr);
  ExpectImagePages(*s, 100, 5);
  // One map per socket, four in all, plus the mark table. The later count back at before shows
  // that the destructor hands these five blocks back.
  EXPECT_EQ(Host().MemLiveCount(), before + 5) << "four maps and the table";
  ose::DebugClear();
  // The fixture gives up its pointer first, because DeleteObj is called here by hand and the
  // fixture would otherwise release the object again.
  m_built.clear();
  s->DeleteObj();
  EXPECT_EQ(ose::DebugText(),
            "BBMgr_QualcommMPF: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), before);
  EXPECT_EQ(Host().MemBadFreeCount(), 0u);
}

TEST_F(QualcommMpf, EveryRegisteredNameBuildsTheSameScheme) {
  struct Row {
    uint32_t id;
    const char* name;
  } rows[] = {
      {0x1A, "Qualcomm Multiple Partition style"},  {0x100, "Tessvik Multiple Partition V3 Ilvaro"},
      {0xA7, "Tessvik Multiple Partition V2.1"},    {0x124, "Tessvik Multiple Partition v4"},
      {0x126, "Tessvik Multiple Partition v4.1"},   {0x128, "MP with MX6 BCH ECC"},
  };
  for (const Row& r : rows) {
    // The log shows the registered name, but range, maps and pages are checked with the same
    // values for each id, and the destructor text shows that no further derived class is involved.
    SCOPED_TRACE(r.name);
    PartitionsSet({{10, 99, 80}, {100, 4095, 3900}});
    HostRangeSet(0, 4095);
    Host().RecordsClear();
    BadBlockMgr* s = Build(r.id);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_TRUE(InEventLog(std::string("Bad blocking scheme = ") + r.name));
    EXPECT_EQ(Committed(), Runs({{10, 89}, {100, 3999}}));
    ASSERT_EQ(PowerUp(*s, {{}, {10}, {}, {}}), 0);
    EXPECT_EQ(Translate(*s, 10), (std::vector<uint32_t>{10, 11, 10, 10}));
    ExpectImagePages(*s, 10, 63);
    ose::DebugClear();
    Drop(s);
    EXPECT_EQ(ose::DebugText().rfind("BBMgr_QualcommMPF: dtor\n", 0), 0u);
  }
}

}  // namespace
