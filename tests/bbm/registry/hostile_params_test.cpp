// Job-parameter values no job should give, one row a case: each scheme
// either refuses the job with its own error (by Initialize or by the first
// mapping) or builds a layout whose programmed blocks lie on the device.
// None crashes, hangs or writes outside its tables (the test runs under the
// sanitizers), and none takes long.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/bbm/shared/QmpPartitions.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using qmptest::kNone;
using qmptest::Partition;

enum class Stage { kInitialize, kMapping, kNone };

struct Case {
  const char* what;
  uint32_t id;
  std::vector<Partition> parts;  // the QMP partitions given; none = no partition parameters
  std::vector<std::pair<const char*, uint32_t>> params;  // given after the partitions
  Stage stage;       // where the job is refused; kNone: it is not
  uint32_t code;
  const char* text;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

const char kOffsetRefused[] = "Invalid setting for \"BB Marker Offset\"";
const char kLengthRefused[] = "Partition length exceeds partition size.";
const char kBackwardsRefused[] = "Partition Start address exceeds end address.";
const std::vector<Partition> kTwo = {{0, 199, 100}, {200, 399, 100}};
// Nine adjoining partitions of five data blocks each from block 1.
const std::vector<Partition> kNine = {{1, 10, 5},  {11, 20, 5}, {21, 30, 5}, {31, 40, 5}, {41, 50, 5},
                                      {51, 60, 5}, {61, 70, 5}, {71, 80, 5}, {81, 90, 5}};

// The version 2.1 parameters of one partition, numbered 0, without data
// offset.
std::vector<std::pair<const char*, uint32_t>> V21Partition0(uint32_t start, uint32_t end, uint32_t length) {
  return {{"QMP Max Partitions", 1},
          {"QMP Data Offset", 0},
          {"QMP Partition 0 Start", start},
          {"QMP Partition 0 End", end},
          {"QMP Partition 0 Length", length}};
}

const Case kCases[] = {
    // The all-ones mark offset must not wrap the table bound to entry 0.
    {"skip mark offset all ones", 0x3C, {}, {{"Bad Block Marker Offset", kNone}}, Stage::kInitialize, 553,
     kOffsetRefused},
    {"skip mark offset past the table", 0x3C, {}, {{"Bad Block Marker Offset", 64}}, Stage::kInitialize, 553,
     kOffsetRefused},
    {"QMP mark offset all ones", 0x1A, kTwo, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", kNone}},
     Stage::kInitialize, 553, kOffsetRefused},
    {"3-byte SAM ECC mark offset all ones", 0x127, kTwo,
     {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", kNone}}, Stage::kInitialize, 553, kOffsetRefused},
    {"3-byte SAM ECC mark offset past the spare", 0x127, kTwo,
     {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 2112}}, Stage::kInitialize, 553, kOffsetRefused},
    // A table partition past the device leaves nothing to program.
    {"SPWT table start huge", 0xB7, {}, {{"SPWT:Table Partition Start Block", 0x7FFFFFFF}}, Stage::kInitialize, 553,
     "Invalid setting for \"SPWT:Table Partition Start Block\""},
    {"SPWT table start at the block count", 0xB7, {}, {{"SPWT:Table Partition Start Block", 4096}},
     Stage::kInitialize, 553, "Invalid setting for \"SPWT:Table Partition Start Block\""},
    {"SPWT table start on the last block", 0xB7, {}, {{"SPWT:Table Partition Start Block", 4095}}, Stage::kNone, 0,
     ""},
    // The gap in front of a partition that starts past the device is removed
    // up to the device end only; the header then cannot translate it.
    {"Orvesk partition 1 start huge", 0x10B, kNine, {{"QMP Partition 1 Start", 0x7FFFFFFF}}, Stage::kMapping, 40, ""},
    {"Orvesk partition 1 start all ones but 1", 0x10B, kNine, {{"QMP Partition 1 Start", 0xFFFFFFFE}},
     Stage::kMapping, 40, ""},
    // An open End lets a Start past the device through the End checks.
    {"NFC IMX partition start past the device, open end", 0xAD, {{5000, kNone, 10}}, {}, Stage::kInitialize, 553,
     "Partition Start Address exceeds device size."},
    {"NFC IMX second partition start past the device", 0xAD, {{0, 99, 90}, {4096, kNone, 1}}, {},
     Stage::kInitialize, 553, "Partition Start Address exceeds device size."},
    // Partition counts the device cannot hold size no tables.
    {"QMP v2.1 partition count all ones", 0x73, {}, {{"QMP Data Offset", 0}, {"QMP Max Partitions", kNone}}, Stage::kInitialize, 553,
     "QMP Max Partitions 4294967295 exceeds 4096."},
    {"QMP v2.1 Enhance partition count all ones", 0x10A, {}, {{"QMP Data Offset", 0}, {"QMP Max Partitions", kNone}}, Stage::kInitialize,
     553, "QMP Max Partitions 4294967295 exceeds 4096."},
    {"QMP partial OOB partition count all ones", 0x125, {}, {{"QMP Data Offset", 0}, {"QMP Max Partitions", kNone}}, Stage::kInitialize, 553,
     "QMP Max Partitions 4294967295 exceeds 4096."},
    // A partition that cannot hold its data, or runs backwards, would leave
    // data blocks of the program range without a block on the device.
    {"Generic MPF length above its partition", 0x74, {{0, 199, 201}}, {}, Stage::kInitialize, 553, kLengthRefused},
    {"Generic MPF second partition ending before it starts", 0x74, {{0, 199, 100}, {200, 150, 10}}, {},
     Stage::kInitialize, 553, kBackwardsRefused},
    {"Generic MPF length filling its partition", 0x74, {{0, 199, 200}, {200, 399, 100}}, {}, Stage::kNone, 0, ""},
    {"Generic MPF open end", 0x74, {{0, kNone, 100}}, {}, Stage::kMapping, 32, "assert failed: endPart<m_dev_blocks"},
    {"Uboot MPF length above its partition", 0xB8, {{0, 199, 100}, {200, 399, 201}}, {}, Stage::kInitialize, 553,
     kLengthRefused},
    {"QMP length above its partition", 0x1A, {{0, 199, 100}, {200, 399, 201}}, {}, Stage::kInitialize, 553,
     kLengthRefused},
    {"QMP second partition ending before it starts, no data", 0x1A, {{0, 199, 100}, {200, 150, 0}}, {},
     Stage::kInitialize, 553, kBackwardsRefused},
    {"QMP negative start left to the mapping", 0x1A, {{0x80000000u, 99, 0}}, {}, Stage::kMapping, 32,
     "assert failed: logBlock>=0"},
    {"Tessvik MPF length above its partition", 0xBE, {{0, 199, 300}}, {}, Stage::kInitialize, 553, kLengthRefused},
    {"XOR remap second partition ending before it starts", 0x56, {{0, 199, 100}, {300, 299, 1}}, {},
     Stage::kInitialize, 553, kBackwardsRefused},
    {"Skip ECC BL length above its partition", 0x105, {{0, 199, 201}}, {}, Stage::kInitialize, 553, kLengthRefused},
    {"3-byte SAM ECC second partition ending before it starts", 0x127, {{0, 199, 100}, {200, 199, 1}}, {},
     Stage::kInitialize, 553, kBackwardsRefused},
    {"QMP v2.1 length above its partition", 0x73, {}, V21Partition0(0, 199, 201), Stage::kInitialize, 553,
     kLengthRefused},
    {"QMP v2.1 partition ending before it starts", 0x73, {}, V21Partition0(200, 100, 1), Stage::kInitialize, 553,
     kBackwardsRefused},
    // Zorimatic's partition 0 leaves its End block out of the map, and maps
    // nothing without an End.
    {"Zorimatic partition 0 data on its End", 0xB6, {}, V21Partition0(0, 4, 5), Stage::kInitialize, 553,
     kLengthRefused},
    {"Zorimatic partition 0 data up to its End", 0xB6, {}, V21Partition0(0, 4, 4), Stage::kNone, 0, ""},
    {"Zorimatic partition 0 data without an End", 0xB6, {}, V21Partition0(0, kNone, 2), Stage::kInitialize, 553,
     kLengthRefused},
    // The block heads are programmed where their partition maps them.
    {"DRUV block-head partition of two blocks", 0x4B, {{0, 9, 4}, {10, 11, 2}, {100, 199, 10}}, {},
     Stage::kInitialize, 553, "DRUV: block-head partition smaller than its 3 head blocks"},
    {"DRUV block-head partition of three blocks", 0x4B, {{0, 9, 4}, {10, 12, 0}, {100, 199, 10}}, {}, Stage::kNone,
     0, ""},
    // A group split past the last partition puts every partition in group 2.
    {"MBBS group split huge", 0xF3, kTwo, {{"ALG_MBBS: BBS 0 partition", 0}, {"ALG_MBBS: BBS 1 partition", 0x7FFFFFFF}},
     Stage::kNone, 0, ""},
};

class HostileParams : public SchemeJob, public testing::WithParamInterface<Case> {};

TEST_P(HostileParams, RefusedWithTheSchemesErrorOrLaidOutOnTheDevice) {
  const Case& c = GetParam();
  if (!c.parts.empty()) qmptest::PartitionsSet(Host(), c.parts);
  for (const auto& p : c.params) Host().ParamSet(p.first, p.second);
  Host().Ranges().SelectRange(RANGE_PROGRAM, 0, kDevBlocks, true);
  Host().Ranges().Commit();
  BadBlockMgr* s = Constructed(c.id, SchemeParams(&Host(), kDevBlocks, kBadMax, 16));
  ASSERT_NE(s, nullptr) << LastText();

  Stage stage = Stage::kInitialize;
  uint32_t code = RunCode([&] { s->Initialize(); });
  if (code == 0) {
    stage = Stage::kMapping;
    const int result = PowerUp(*s, {{1, 300, 4095}, {}, {7, 8, 2047}, {64, 4000, 4094}});
    if (result == -1) code = Host().LastError()->Code();
    else EXPECT_EQ(result, 0);
  }
  if (code == 0) stage = Stage::kNone;
  EXPECT_EQ(stage, c.stage) << LastText();
  EXPECT_EQ(code, c.code);
  if (c.code != 0) {
    EXPECT_EQ(LastText(), c.text);
    return;
  }
  uint32_t blocks = 0;
  ASSERT_TRUE(Host().Run([&] { blocks = s->NumBlocksProgGet(); }));
  for (uint32_t logical = 0; logical < blocks && logical < kDevBlocks; ++logical) {
    if (!Host().Ranges().Committed(RANGE_PROGRAM, logical)) continue;
    const std::vector<uint32_t> phys = Translate(*s, logical);
    for (int k = 0; k < 4; ++k) EXPECT_LT(phys[k], kDevBlocks) << "logical " << logical << " socket " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileParams, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) {
                           std::string name;
                           for (const char* p = i.param.what; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

}  // namespace
