// The copies of the Qualcomm multi-partition scheme, the two page-skipping
// ones included: their names and destructor lines, their partition
// parameter names, their mark tables, the program range of the file-system
// copy, and their reserve messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/bbm/shared/QmpPartitions.h"
#include "tests/bbm/shared/SchemeFixture.h"

namespace {

using qmptest::kNone;
using qmptest::Partition;
using qmptest::Runs;

// What sets one copy of the scheme apart from the others. The tests take their expected texts and
// parameter names from here, so a new copy needs a row before it can be tested.
struct Copy {
  uint32_t id;
  const char* name;
  const char* cls;     // the destructor's line
  const char* prefix;  // of the partition parameters
  // Chooses between "on SKT 2" and "on DUT2" for the same socket.
  bool skt;            // reserve message form
};
// The order matters: tests pick entries by index, and the reserve test works out its expected
// failure count from an entry's position. Each id may appear once, since lookups take the first
// match.
const Copy kCopies[] = {
    {0xBE, "Tessvik Multiple Partition style", "BBMgr_TessvikMPF", "QMP", false},
    {0x9A, "Trelvon Multiple Partition style", "BBMgr_TrelvonKVRMPF", "QMP", true},
    {0xD9, "Qualcomm Multiple Partition style", "BBMgr_Skip_MPF_OMAP", "QMP", true},
    {0x11B, "Marvell Multiple Partition style", "MarvellMPF", "MMP", true},
    {0x69, "Marvell File System", "BBMgr_Marvell", "QMP", false},
    {0x88, "Infinion Multiple Partitions style", "BBMgr_InfinionMPF", "IMP", false},
    {0x99, "Multiple Parition Skip for MLC", "BBMgr_SkipMPF_MLC", "QMP", false},
    {0xDD, "Tessvik Multiple Partition V2 style", "BBMgr_TessvikMPF_V2", "QMP", false},
};
const char* const kMarkParams[] = {"Special BB Mark Valid", "Bad Block Marker Offset", "Bad Block Mark Masks"};

class MpfCopies : public SchemeFixture {
 protected:
  // Writes the names the given copy reads. With another copy's prefix the scheme would stop on a
  // missing parameter.
  void PartitionsSet(const Copy& c, const std::vector<Partition>& parts) {
    qmptest::PartitionsSet(Host(), parts, c.prefix);
  }
  std::vector<uint32_t> Committed() { return qmptest::ProgramRange(Host(), kDevBlocks); }
  // Selects the whole device and commits it, so that whatever is missing later was taken out by
  // the scheme.
  void HostRangeAll() {
    Host().Ranges().SelectRange(1, 0, kDevBlocks, true);
    Host().Ranges().Commit();
  }
  // Counts from the last RecordsClear. Call it before the test commits a range itself, or that
  // commit is counted as well.
  size_t Commits() {
    size_t n = 0;
    for (const std::string& c : Host().Calls())
      if (c == "RangeUnitCommit()") ++n;
    return n;
  }
  void MarkParamsSet(const std::vector<std::pair<const char*, uint32_t>>& params) {
    // All three are removed first, so a parameter that a row does not name is really absent and
    // does not carry over from the row before.
    for (const char* n : kMarkParams) Host().ParamRemove(n);
    for (auto& p : params) Host().ParamSet(p.first, p.second);
  }
};

TEST_F(MpfCopies, EachBuildsByItsIdMapsItsPartitionsAndReturnsTheHostsMemory) {
  for (const Copy& c : kCopies) {
    SCOPED_TRACE(c.name);
    // The fields are Start, End and Length, with End inclusive. The first partition covers blocks
    // 10 to 99 and has 80 blocks of data, 10 to 89, which leaves ten in reserve.
    PartitionsSet(c, {{10, 99, 80}, {100, 4095, 3900}});
    HostRangeAll();
    Host().RecordsClear();
    const size_t before = Host().MemLiveCount();
    BadBlockMgr* s = Build(c.id);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_TRUE(InEventLog(std::string("Bad blocking scheme = ") + c.name));
    Host().Ranges().Commit();  // the file-system copy leaves it to the host
    EXPECT_EQ(Committed(), Runs({{10, 89}, {100, 3999}}));
    EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks);
    EXPECT_EQ(s->NumBlocksReadGet(), kDevBlocks);

    // A bad block in partition 1 on socket index 0 moves the blocks behind
    // it up by one; partition 2 starts again at its own Start.
    ASSERT_EQ(PowerUp(*s, {{50}, {}, {}, {}}), 0);
    struct Row {
      // With block 50 bad on socket index 0, logical 49 stays, 50 moves to 51 and 99 moves to 100,
      // past the partition's End. Logical 100 is on 100 again, because the shift does not carry
      // into the next partition.
      uint32_t logical;
      std::vector<uint32_t> phys;
    } rows[] = {{10, {10, 10, 10, 10}},  {49, {49, 49, 49, 49}},      {50, {51, 50, 50, 50}},
                {99, {100, 99, 99, 99}}, {100, {100, 100, 100, 100}}, {4095, {4095, 4095, 4095, 4095}}};
    for (const Row& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << "logical " << r.logical;
    ExpectImagePages(*s, 50, 3);

    EXPECT_EQ(Host().MemLiveCount(), before + 5) << "four maps and the table";
    // Clears the text written so far, so that the comparison below sees only the destructor lines.
    ose::DebugClear();
    Drop(s);
    EXPECT_EQ(ose::DebugText(),
              std::string(c.cls) + ": dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(Host().MemLiveCount(), before);
    // Counts frees the host could not match, which the live count alone would not show.
    EXPECT_EQ(Host().MemBadFreeCount(), 0u);
  }
}

TEST_F(MpfCopies, PartitionParametersAreReadUnderTheCopysOwnNames) {
  struct Row {
    uint32_t id;
    // Need not match the copy: 0x69 has Marvell in its name but reads the QMP parameters, so a job
    // that gives only MMP ones fails on the first QMP name.
    const char* given;    // prefix of the parameters the job has
    const char* removed;  // NULL: none
    std::string text;
  } rows[] = {
      {0x88, "IMP", "IMP Partition 3 End", "Missing parameter: IMP Partition 3 End"},
      {0x88, "QMP", nullptr, "Missing parameter: IMP Partition 1 Start"},
      {0x11B, "MMP", "MMP Partition 16 Length", "Missing parameter: MMP Partition 16 Length"},
      {0x11B, "QMP", nullptr, "Missing parameter: MMP Partition 1 Start"},
      {0xBE, "QMP", "QMP Partition 7 Start", "Missing parameter: QMP Partition 7 Start"},
      {0x69, "MMP", nullptr, "Missing parameter: QMP Partition 1 Start"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    // Clears the names of all three prefixes. Parameters left from the row before would otherwise
    // satisfy the lookup and hide the error.
    for (const char* prefix : {"QMP", "MMP", "IMP"})
      qmptest::PartitionParamsEach(
          {}, [&](const char* name, uint32_t) { Host().ParamRemove(name); }, prefix);
    // Three partitions are in use, yet removing the Length of partition 16 is still an error: the
    // scheme asks for the parameters of all sixteen, so the unused ones have to be present too.
    qmptest::PartitionsSet(Host(), {{0, 99, 90}, {100, 199, 90}, {200, 299, 90}}, r.given);
    if (r.removed) Host().ParamRemove(r.removed);
    Host().ParamSet("Bad block handling type", r.id);
    m_params = SchemeParams(&Host());
    BadBlockMgr* s = nullptr;
    ASSERT_TRUE(Host().Run([&] { s = BadBlockMgr::Construct(&m_params, nullptr); }));
    Keep(s);
    // Construction succeeds and the parameters are read only in Initialize, which is why the test
    // takes the two steps apart.
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
    EXPECT_EQ(LastText(), r.text);
    Drop(s);
  }
}

TEST_F(MpfCopies, PartitionErrorsAreThoseOfTheModelScheme) {
  struct Row {
    const char* what;
    std::vector<Partition> parts;
    uint32_t code;
    std::string text;
    // An End of 4097 is refused by Initialize with 553. An End of 4096, equal to the block count,
    // gets through it and trips the assertion when the maps are filled, as does 0x80000000, which
    // is negative as a signed number.
    bool atMapping;
  } rows[] = {
      {"end beyond the device", {{0, 4097, 90}}, 553, "Partition End Address exceeds device size.", false},
      {"end at the device's block count", {{0, 4096, 90}}, 32, "assert failed: endPart<m_dev_blocks", true},
      {"a negative start", {{0x80000000u, 99, 0}}, 32, "assert failed: logBlock>=0", true},
      {"partitions out of order",
       {{1000, 1099, 90}, {0, 99, 90}},
       553,
       "Partition Start Address is invalid value.",
       false},
  };
  // A plain QMP copy, the file-system copy and the one with IMP names stand for the rest.
  for (const Copy& c : {kCopies[0], kCopies[4], kCopies[5]}) {
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(c.name) + ", " + r.what);
      PartitionsSet(c, r.parts);
      Host().ParamSet("Bad block handling type", c.id);
      m_params = SchemeParams(&Host());
      BadBlockMgr* s = nullptr;
      ASSERT_TRUE(Host().Run([&] { s = BadBlockMgr::Construct(&m_params, nullptr); }));
      Keep(s);
      uint32_t code = RunCode([&] { s->Initialize(); });
      if (r.atMapping) {
        // Initialize has to accept the layout first. Otherwise an early refusal could be taken for
        // the mapping error this row is about.
        ASSERT_EQ(code, 0u) << LastText();
        code = RunCode([&] {
          // Four empty lists, so the assertion can come only from the layout and not from a bad
          // block.
          Report(*s, {{}, {}, {}, {}});
          s->BadBlocksReadNotify();
        });
      }
      EXPECT_EQ(code, r.code);
      EXPECT_EQ(LastText(), r.text);
      Drop(s);
    }
  }
}

// A table of `entries` codes ending in 15, with `code` at `marks`.
std::vector<uint16_t> Table(size_t entries, std::vector<size_t> marks, uint16_t code) {
  // Entries start at 0, and the end code is written last, so a mark given for the last entry would
  // be lost. Marks must be below entries.
  std::vector<uint16_t> t(entries, 0);
  for (size_t m : marks) t[m] = code;
  t.back() = 15;
  return t;
}

TEST_F(MpfCopies, EachOffersItsOwnMarkTable) {
  // Given to copies that follow the mark parameters and to some that do not. Both Marvell copies
  // and Infinion receive offset 7 below, yet their expected tables have no mark there.
  const std::vector<std::pair<const char*, uint32_t>> valid5 = {{"Special BB Mark Valid", 1},
                                                                {"Bad Block Marker Offset", 5}};
  const std::vector<std::pair<const char*, uint32_t>> valid7 = {{"Special BB Mark Valid", 1},
                                                                {"Bad Block Marker Offset", 7}};
  struct Row {
    const char* what;
    uint32_t id;
    uint8_t bits;
    // The same page has half the number on a 16-bit bus: 1024 words are 2048 bytes.
    uint32_t main, spare;  // bus words
    std::vector<std::pair<const char*, uint32_t>> params;
    // Whether the scheme says that its table applies. Infinion answers 0 for the smaller pages but
    // still hands out a filled table, so the flag and the pointer are checked separately.
    int has;
    std::vector<uint16_t> table;
  } rows[] = {
      {"Tessvik, offset 5", 0xBE, 8, 2048, 64, valid5, 1, Table(64, {0, 5}, 3)},
      {"Tessvik, 128 spare bytes", 0xBE, 8, 2048, 128, {}, 1, Table(64, {0}, 3)},
      {"Tessvik, 8-bit small page", 0xBE, 8, 512, 16, {}, 1, Table(64, {0, 5}, 3)},
      {"Tessvik, 16-bit high bytes",
       0xBE,
       16,
       1024,
       32,
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 2}, {"Bad Block Mark Masks", 2}},
       1,
       Table(64, {0, 2}, 5)},
      {"Tessvik, 1024-byte page", 0xBE, 8, 1024, 32, {}, 1, Table(64, {0}, 3)},
      {"Trelvon, large page", 0x9A, 8, 2048, 64, valid7, 1, Table(64, {0, 7}, 3)},
      {"Trelvon, 4096-byte page", 0x9A, 8, 4096, 128, {}, 1, Table(128, {0}, 3)},
      {"Trelvon, 16-bit small page", 0x9A, 16, 256, 8, {}, 1, Table(16, {0, 5}, 1)},
      {"Trelvon, 1024-byte page", 0x9A, 8, 1024, 32, {}, 1, Table(32, {0}, 3)},
      {"OMAP, small page", 0xD9, 8, 512, 16, {}, 1, Table(16, {0, 5}, 3)},
      {"OMAP, large page", 0xD9, 8, 2048, 64, valid5, 1, Table(64, {0, 5}, 3)},
      {"OMAP, 4096-byte page", 0xD9, 8, 4096, 128, {}, 1, Table(224, {0}, 3)},
      {"OMAP, 16-bit 4096-byte page", 0xD9, 16, 2048, 64, {}, 1, Table(224, {0}, 1)},
      {"OMAP, 1024-byte page", 0xD9, 8, 1024, 32, {}, 1, Table(32, {0}, 3)},
      {"Marvell MPF, 8-bit", 0x11B, 8, 2048, 64, valid7, 1, Table(225, {0, 90}, 3)},
      {"Marvell MPF, 16-bit", 0x11B, 16, 1024, 32, {}, 1, Table(113, {0, 45}, 1)},
      {"Marvell FS, 8-bit", 0x69, 8, 2048, 64, valid7, 1, {3, 0, 0, 0, 0, 3, 15}},
      {"Marvell FS, 16-bit", 0x69, 16, 1024, 32, {}, 1, {1, 0, 0, 0, 0, 1, 15}},
      {"Infinion, 8-bit large page", 0x88, 8, 2048, 64, valid7, 1, Table(55, {0, 52, 53}, 3)},
      {"Infinion, 16-bit large page", 0x88, 16, 1024, 32, {}, 1, Table(29, {0, 26, 27}, 1)},
      {"Infinion, 8-bit small page", 0x88, 8, 512, 16, {}, 0, Table(55, {0, 52, 53}, 3)},
      {"Infinion, 16-bit 512 words", 0x88, 16, 512, 16, {}, 0, Table(29, {0, 26, 27}, 1)},
      {"MLC skip, offset 5", 0x99, 8, 2048, 128, valid5, 1, Table(64, {0, 5}, 3)},
      {"Tessvik V2, offset 5", 0xDD, 8, 4096, 128, valid5, 1, Table(64, {0, 5}, 3)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    MarkParamsSet(r.params);
    // The result is used without a check for the end, so every id in the rows has to be in
    // kCopies.
    const Copy& c = *std::find_if(std::begin(kCopies), std::end(kCopies), [&](const Copy& k) { return k.id == r.id; });
    PartitionsSet(c, {{0, 99, 90}});
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.dev_word_bits = r.bits;
    p.page_size = r.main;
    p.spare_sz = r.spare;
    BadBlockMgr* s = Build(r.id, p);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(s->HasSpecialBBmark(), r.has);
    uint16_t* table = s->GetSpecialBBmark();
    ASSERT_NE(table, nullptr);
    // Reads as many entries as the expected table has, through the end code. The pointer carries
    // no length, so a table that ends early has to be caught by its contents.
    EXPECT_EQ(std::vector<uint16_t>(table, table + r.table.size()), r.table);
    // A later job with other mark parameters keeps the first job's table.
    MarkParamsSet({{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 3}, {"Bad Block Mark Masks", 1}});
    // The parameters set just above ask for entry 3, which no row marks, so a table built anew
    // would show it. The same pointer must come back as well.
    ASSERT_TRUE(Host().Run([&] { s->Initialize(); })) << LastText();
    EXPECT_EQ(s->GetSpecialBBmark(), table);
    EXPECT_EQ(std::vector<uint16_t>(table, table + r.table.size()), r.table);
    Drop(s);
  }
}

TEST_F(MpfCopies, MarkTableErrors) {
  struct Row {
    uint32_t id;
    uint8_t bits;
    // The offset rows depend on the table having 64 entries: 63 is the entry of the end code and
    // 200 lies beyond it. The width rows use offset 0, so only the bus width can be at fault.
    uint32_t offset;
    std::string text;
  } rows[] = {
      {0xBE, 32, 0, "device data width specified niether 16 nor 8!?"},
      {0x9A, 32, 0, "device data width specified niether 16 nor 8!?"},
      {0xD9, 32, 0, "device data width specified niether 16 nor 8!?"},
      {0x11B, 32, 0, "device data width specified niether 16 nor 8!?"},
      {0x69, 32, 0, "device data width specified niether 16 nor 8!?"},
      {0x88, 32, 0, "device data width specified niether 16 nor 8!?"},
      {0x99, 32, 0, "device data width specified niether 16 nor 8!?"},
      {0xDD, 32, 0, "device data width specified niether 16 nor 8!?"},
      // An offset on the end code or past the table.
      {0xBE, 8, 63, "Invalid setting for \"BB Marker Offset\""},
      {0x9A, 8, 200, "Invalid setting for \"BB Marker Offset\""},
      {0xD9, 8, 63, "Invalid setting for \"BB Marker Offset\""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    MarkParamsSet({{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", r.offset}});
    const Copy& c = *std::find_if(std::begin(kCopies), std::end(kCopies), [&](const Copy& k) { return k.id == r.id; });
    PartitionsSet(c, {{0, 99, 90}});
    Host().ParamSet("Bad block handling type", r.id);
    m_params = SchemeParams(&Host());
    m_params.dev_word_bits = r.bits;
    BadBlockMgr* s = nullptr;
    ASSERT_TRUE(Host().Run([&] { s = BadBlockMgr::Construct(&m_params, nullptr); }));
    Keep(s);
    // Taken between construction and Initialize, so the four maps below are what the refused
    // Initialize has allocated.
    const size_t before = Host().MemLiveCount();
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), 553u);
    EXPECT_EQ(LastText(), r.text);
    // A refused table is given back and its pointer is null, so no caller can reach freed memory
    // through it.
    EXPECT_EQ(s->GetSpecialBBmark(), nullptr);
    EXPECT_EQ(Host().MemLiveCount(), before + 4) << "only the maps";
    Drop(s);
  }
}

TEST_F(MpfCopies, TheFileSystemCopyKeepsTheBlocksAfterTheLastPartitionsDataAndDoesNotCommit) {
  // Fifteen partitions of 256 blocks with 250 of data each, then a last one from 4000 to 4095 with
  // only 10. This fills all sixteen places and leaves blocks 3840 to 3999 in no partition.
  std::vector<Partition> sixteen;
  for (uint32_t p = 0; p < 15; ++p) sixteen.push_back({p * 256, p * 256 + 255, 250});
  sixteen.push_back({4000, 4095, 10});
  std::vector<std::pair<uint32_t, uint32_t>> data;
  for (uint32_t p = 0; p < 15; ++p) data.push_back({p * 256, p * 256 + 249});
  // Copied before the last run is added, so the two expectations differ only there: 4000 to 4009
  // against 4000 to 4095.
  std::vector<std::pair<uint32_t, uint32_t>> dataAndTail = data;
  data.push_back({4000, 4009});
  dataAndTail.push_back({4000, 4095});
  struct Row {
    const char* what;
    uint32_t id;
    std::vector<Partition> parts;
    std::vector<std::pair<uint32_t, uint32_t>> left;
    // One commit per partition for the ordinary copy, none for the file-system copy.
    size_t commits;
  } rows[] = {
      {"file system, 16 partitions", 0x69, sixteen, dataAndTail, 0},
      {"Tessvik, 16 partitions", 0xBE, sixteen, data, 16},
      {"file system, two partitions", 0x69, {{0, 99, 90}, {100, 4095, 3900}}, {{0, 89}, {100, 3999}}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The first copy is used only for its QMP prefix, which both ids in the rows read.
    PartitionsSet(kCopies[0], r.parts);
    HostRangeAll();
    // Comes after HostRangeAll, whose own commit would otherwise be counted.
    Host().RecordsClear();
    BadBlockMgr* s = Build(r.id);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_EQ(Commits(), r.commits);
    // What the host commits at the end of its own preparation.
    Host().Ranges().Commit();
    EXPECT_EQ(Committed(), Runs(r.left));
    Drop(s);
  }
}

TEST_F(MpfCopies, AShortReserveIsReportedInTheCopysForm) {
  // Eleven bad blocks, 10 to 20, against a reserve of ten: the partition keeps 89 good blocks for
  // 90 of data.
  std::vector<uint32_t> eleven;
  for (uint32_t b = 10; b < 21; ++b) eleven.push_back(b);
  for (const Copy& c : kCopies) {
    SCOPED_TRACE(c.name);
    PartitionsSet(c, {{0, 99, 90}, {100, 4095, 3900}});
    BadBlockMgr* s = Build(c.id);
    ASSERT_NE(s, nullptr) << LastText();
    Host().RecordsClear();
    Host().FailureAnswerSet(0);  // not used
    ASSERT_EQ(PowerUp(*s, {{}, {}, eleven, {}}), 0);
    // The message counts partitions from 0, while the parameter names count from 1.
    EXPECT_TRUE(InEventLog(c.skt ? "Not enough blocks in partition 0 on SKT 2 \n"
                                 : "Not enough blocks in partition 0 on DUT2 \n"));
    const size_t failures = Host().FailuresGet().size();
    // RecordsClear does not empty the failure list, so it grows by one with each copy. The
    // position comes from the address of c, so the loop has to go by reference.
    ASSERT_EQ(failures, 1 + static_cast<size_t>(&c - kCopies)) << "one more per scheme";
    // The 0x4 is the bit of socket index 2.
    EXPECT_EQ(Host().FailuresGet().back(), (sim::SimHost::FailureRecord{AlgorithmTypes::READ, 0x4, 0, 1, 0}));
    // The mapping goes on past the partition's End.
    EXPECT_EQ(Translate(*s, 99)[2], 110u);
    // The second partition still starts at its own Start. With a shift of 11, logical 89, the last
    // data block of the first partition, lands on block 100 too, which is the collision the report
    // warns of.
    EXPECT_EQ(Translate(*s, 100)[2], 100u);
    Drop(s);
  }
}

}  // namespace
