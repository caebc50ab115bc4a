// End-to-end: shipped scheme examples (examples/schemes/) run with nandjob,
// checked on the devices' dumps with readers written here from the on-device
// layouts: the host's work space as schemes ask for it, and tables in the
// top blocks of the device programmed from a job of a few image blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim/job/JobImage.h"
#include "tests/job/JobTestFiles.h"
#include "tests/job/NandjobProcess.h"

namespace {

using nlohmann::ordered_json;
using testjob::FileRead;
using testjob::NandjobRun;
using testjob::TempDir;

constexpr uint32_t kPage = 2112;
constexpr uint32_t kBlock = 64 * kPage;
constexpr uint32_t kDevBlocks = 4096;
const std::string kSchemes = std::string(NANDJOB_EXAMPLES) + "/schemes/";

struct ExampleResult {
  testjob::NandjobResult r;
  ordered_json report;
  std::string out;
};

// Runs a shipped example from a copy in `dir`, changed by `edit` (its image
// files stay where they are).
ExampleResult ExampleRun(const TempDir& dir, const std::string& name, const std::string& dumpBlocks,
               const std::function<void(ordered_json&)>& edit = nullptr) {
  ordered_json job = ordered_json::parse(FileRead(kSchemes + name));
  if (job["image"].contains("parts"))
    for (auto& part : job["image"]["parts"]) part["file"] = kSchemes + part["file"].get<std::string>();
  if (edit) edit(job);
  const std::string path = dir.FileWrite(name, job.dump(2));
  ExampleResult run;
  run.out = dir.Path() + "/out";
  run.r = NandjobRun(dir, "run '" + path + "' --out out" + (dumpBlocks.empty() ? "" : " --dump-blocks " + dumpBlocks));
  run.report = testjob::ReportWithoutHostTime(run.out);
  return run;
}

std::set<uint32_t> BadOf(const ordered_json& report, int socket) {
  std::set<uint32_t> bad;
  for (const auto& b : report["sockets"][std::to_string(socket)]["factory_bad_blocks"]) bad.insert(b.get<uint32_t>());
  return bad;
}

// A case's test name: its example's scheme ID.
template <class Case>
std::string ExampleId(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.example).substr(0, 5);
}

// ---- the host's work space ----

struct WorkSpaceCase {
  const char* example;
  uint32_t code;  // the error without the work space
  const char* text;
};

class ExampleWorkSpace : public ::testing::TestWithParam<WorkSpaceCase> {};

TEST_P(ExampleWorkSpace, PassesWithTheWorkSpaceAndEndsWithTheSchemesOwnErrorWithout) {
  const WorkSpaceCase& c = GetParam();
  {
    const TempDir dir;
    const ExampleResult with = ExampleRun(dir, c.example, "");
    EXPECT_EQ(with.r.exitStatus, 0) << with.r.out;
    EXPECT_GT(with.report["work_space"].get<uint32_t>(), 0u);
  }
  const TempDir dir;
  const ExampleResult without = ExampleRun(dir, c.example, "", [](ordered_json& job) { job.erase("work_space"); });
  EXPECT_EQ(without.r.exitStatus, 1) << without.r.out;
  EXPECT_EQ(without.report["work_space"], 0);
  ASSERT_FALSE(without.report["errors"].empty());
  const auto& e = without.report["errors"][0];
  EXPECT_EQ(e["during"], "Initialize");
  EXPECT_EQ(e["code"], c.code);
  EXPECT_EQ(e["text"], c.text);
}

INSTANTIATE_TEST_SUITE_P(Schemes, ExampleWorkSpace,
                         ::testing::Values(WorkSpaceCase{"0x033-tarvelino2.json", 545,
                                                         "Work Space not large enough, check Database !!!"},
                                           WorkSpaceCase{"0x041-tarvelino2-1.json", 545,
                                                         "Work Space not large enough, check Database !!!"},
                                           WorkSpaceCase{"0x086-skip-mx31.json", 545,
                                                         "Work Space not large enough, check Database !!!"},
                                           WorkSpaceCase{"0x078-skip-partition-omap-boot.json", 545,
                                                         "Work Space not large enough, check Database !!!"},
                                           WorkSpaceCase{"0x0ed-skip-mpf-qrvn.json", 545,
                                                         "Work Space not large enough, check Database !!!"}),
                         ExampleId<WorkSpaceCase>);

TEST(ExampleWorkSpace, Mx51RefusesThisDevicesPagesBeforeItLooksAtTheWorkSpace) {
  // Its structure needs 4096 + 224-byte pages: error 40 with or without.
  for (bool withWorkSpace : {true, false}) {
    SCOPED_TRACE(withWorkSpace);
    const TempDir dir;
    const ExampleResult run = ExampleRun(dir, "0x0b1-skip-mx51.json", "", [&](ordered_json& job) {
      if (!withWorkSpace) job.erase("work_space");
    });
    EXPECT_EQ(run.r.exitStatus, 1);
    ASSERT_FALSE(run.report["errors"].empty());
    EXPECT_EQ(run.report["errors"][0]["code"], 40);
    EXPECT_TRUE(run.report["errors"][0]["text"].is_null());
  }
}

TEST(ExampleWorkSpace, Mx31CopiesItsBootStructureFromTheTopOfTheImageToEachSocketsFourHighestGoodBlocks) {
  const TempDir dir;
  const ExampleResult run = ExampleRun(dir, "0x086-skip-mx31.json", "4088-4095");
  ASSERT_EQ(run.r.exitStatus, 0) << run.r.out;
  const std::string kvt = FileRead(kSchemes + "0x086-skip-mx31-kvt.bin");
  auto word = [](const std::string& page, uint32_t off) {
    const uint32_t at = off <= 512 ? off : off + 16;
    return static_cast<uint32_t>(static_cast<uint8_t>(page[at]) | static_cast<uint8_t>(page[at + 1]) << 8 |
                                 static_cast<uint8_t>(page[at + 2]) << 16 |
                                 static_cast<uint32_t>(static_cast<uint8_t>(page[at + 3])) << 24);
  };
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    const std::set<uint32_t> bad = BadOf(run.report, n);
    const std::string dump = FileRead(run.out + "/socket" + std::to_string(n) + ".bin");
    ASSERT_EQ(dump.size(), 8u * kBlock);
    std::vector<uint32_t> boot;
    for (uint32_t b = kDevBlocks - 1; boot.size() < 4; --b)
      if (!bad.count(b)) boot.push_back(b);
    for (uint32_t b = 4088; b < kDevBlocks; ++b) {
      const std::string page0 = dump.substr((b - 4088) * kBlock, kPage);
      const bool isBoot = std::find(boot.begin(), boot.end(), b) != boot.end();
      EXPECT_EQ(page0.compare(0, 4, "\xB1\xB1\x0D\x40") == 0, isBoot) << "block " << b;
      if (!isBoot) continue;
      EXPECT_EQ(word(page0, 68), bad.size()) << "block " << b;
      // Record 1 names image block 2: its place among the socket's good blocks.
      uint32_t phys = 0;
      for (uint32_t good = 0;; ++phys)
        if (!bad.count(phys) && good++ == 2) break;
      EXPECT_EQ(word(page0, 104 + 48), phys) << "block " << b;
      // Pages 3 to 7 are the image's, codes and all.
      EXPECT_EQ(dump.substr((b - 4088) * kBlock + 3 * kPage, 5 * kPage), kvt.substr(3 * kPage, 5 * kPage));
    }
  }
}

// ---- tables in the top blocks, from 8 image blocks ----

// The two-bit-per-block map of a Linux-MTD-style table (00 bad, 11 good).
std::vector<uint8_t> MtdMap(const std::set<uint32_t>& bad) {
  std::vector<uint8_t> map(kDevBlocks / 4, 0xFF);
  for (uint32_t b : bad) map[b / 4] = static_cast<uint8_t>(map[b / 4] & ~(3u << (2 * (b % 4))));
  return map;
}

std::vector<uint8_t> Bytes(const std::string& s, size_t at, size_t n) {
  return std::vector<uint8_t>(s.begin() + static_cast<std::ptrdiff_t>(at), s.begin() + static_cast<std::ptrdiff_t>(at + n));
}

uint32_t Le32(const std::string& s, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 |
                               static_cast<uint8_t>(s[at + 2]) << 16 |
                               static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24);
}

// Checks one socket's dump of blocks 4088-4095 against its bad blocks.
using TopCheck = std::function<void(const std::string& dump, const std::set<uint32_t>& bad)>;

// Bytes of a page of the dump of blocks 4088-4095.
std::string Top(const std::string& dump, uint32_t block, uint32_t page, size_t at, size_t n) {
  return dump.substr((block - 4088) * kBlock + page * kPage + at, n);
}

// Multiple Partition Uboot: page 0 of the last block "Bbt0", of the one
// below it "1tbB", each the map in four sectors of 512 + 16 bytes.
void UbootTables(const std::string& dump, const std::set<uint32_t>& bad) {
  const std::vector<uint8_t> map = MtdMap(bad);
  for (uint32_t block : {4095u, 4094u}) {
    SCOPED_TRACE(block);
    const std::string page = Top(dump, block, 0, 0, kPage);
    EXPECT_EQ(Bytes(page, 0, 512), std::vector<uint8_t>(map.begin(), map.begin() + 512));
    EXPECT_EQ(Bytes(page, 528, 512), std::vector<uint8_t>(map.begin() + 512, map.end()));
    EXPECT_EQ(page.substr(512, 7), std::string(block == 4095 ? "Bbt0" : "1tbB") + "\x01\xFF\xFF");
    EXPECT_EQ(Top(dump, block, 1, 0, kPage), std::string(kPage, '\xFF')) << "pages past 0 are blank";
  }
}

// Multi bad block BCH-4: main table in the highest good block from the
// last, mirror in the next; the map in sectors of 512 + 8 parity bytes, the
// pattern and a new table's version 0xFF at physical 2104..2108.
void Bch4Tables(const std::string& dump, const std::set<uint32_t>& bad) {
  const std::vector<uint8_t> map = MtdMap(bad);
  std::vector<uint32_t> tables;
  for (uint32_t b = kDevBlocks - 1; tables.size() < 2; --b)
    if (!bad.count(b)) tables.push_back(b);
  for (size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(tables[k]);
    const std::string page = Top(dump, tables[k], 0, 0, kPage);
    EXPECT_EQ(Bytes(page, 0, 512), std::vector<uint8_t>(map.begin(), map.begin() + 512));
    EXPECT_EQ(Bytes(page, 520, 512), std::vector<uint8_t>(map.begin() + 512, map.end()));
    EXPECT_EQ(page.substr(2104, 5), std::string(k == 0 ? "Bbt0" : "1tbB") + "\xFF");
  }
}

// FlashFX Pro 3.0: the reserve's map, built here from the rule (entry k for
// block 4095 - k; bad reserve blocks, then the lowest free pair for the map
// blocks, then each user-area bad block's replacement from the top down),
// in copies 0 and 1 of the block-map page in the two map blocks.
void FlashFxMap(const std::string& dump, const std::set<uint32_t>& bad) {
  constexpr uint32_t kReserve = 96;
  constexpr uint32_t kT = kDevBlocks - 1;
  std::vector<uint32_t> entry(504, 0xFFFFFFFFu);
  for (uint32_t b : bad)
    if (b >= kDevBlocks - kReserve) entry[kT - b] = 0x7FFFFFFE;
  uint32_t k = 0;
  while (entry[k] != 0xFFFFFFFFu || entry[k + 1] != 0xFFFFFFFFu) ++k;
  entry[k] = entry[k + 1] = 0x7FFFFFFF;
  const uint32_t lower = kT - k - 1;
  std::map<uint32_t, uint32_t> replacement;
  uint32_t x = kT;
  for (uint32_t b : bad) {
    if (b >= kDevBlocks - kReserve) continue;
    while (entry[kT - x] != 0xFFFFFFFFu) --x;
    entry[kT - x] = 0x80000000u | b;
    replacement[b] = x--;
  }
  for (uint32_t copy = 0; copy < 2; ++copy) {
    SCOPED_TRACE(copy);
    const std::string page = Top(dump, lower + copy, 0, 0, kPage);
    EXPECT_EQ(page.substr(0, 8), "\xDB\xC0\x95\x77\x7A\x5C\xF7\x2C");
    EXPECT_EQ(page.substr(14, 2), copy == 0 ? std::string(2, '\0') : std::string(2, '\xFF'));
    for (uint32_t e = 0; e < entry.size(); ++e) ASSERT_EQ(Le32(page, 32 + 4 * e), entry[e]) << "entry " << e;
  }
  // Each replacement block holds its bad block's image data.
  std::vector<uint8_t> want(kPage);
  for (const auto& r : replacement) {
    simjob::JobImage::PatternPageFill(r.first, 0, want.data());
    EXPECT_EQ(Bytes(Top(dump, r.second, 0, 0, kPage), 0, kPage), want) << "block " << r.first;
  }
}

struct TopCase {
  const char* example;
  TopCheck check;
};

void PrintTo(const TopCase& c, std::ostream* os) { *os << c.example; }

class ExampleTopTables : public ::testing::TestWithParam<TopCase> {};

TEST_P(ExampleTopTables, AJobOfEightImageBlocksProgramsAndVerifiesTheTablesOnEverySocket) {
  const TopCase& c = GetParam();
  const TempDir dir;
  const ExampleResult run = ExampleRun(dir, c.example, "4088-4095");
  ASSERT_EQ(run.r.exitStatus, 0) << run.r.out;
  EXPECT_EQ(run.report["image"]["blocks"], 8);
  EXPECT_TRUE(run.report["left_out"].empty());
  for (const auto& s : run.report["steps"]) EXPECT_EQ(s["passed"], true) << s.dump();
  size_t withBad = 0;
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    const std::set<uint32_t> bad = BadOf(run.report, n);
    withBad += !bad.empty();
    const std::string dump = FileRead(run.out + "/socket" + std::to_string(n) + ".bin");
    ASSERT_EQ(dump.size(), 8u * kBlock);
    c.check(dump, bad);
  }
  EXPECT_GE(withBad, 2u) << "the example shows tables of different bad blocks";
}

INSTANTIATE_TEST_SUITE_P(Schemes, ExampleTopTables,
                         ::testing::Values(TopCase{"0x0b8-multiple-partition-uboot.json", UbootTables},
                                           TopCase{"0x0f9-multi-bad-block-bch4.json", Bch4Tables},
                                           TopCase{"0x04c-datalight-flashfx-pro-3-0.json", FlashFxMap}),
                         ExampleId<TopCase>);

// ---- a bad-block mark in the image's own pages ----

// On this device a compared spare byte of 0x00 marks a block bad. An image
// page with 0x00 in one byte of the scheme's mark table would, once
// programmed, read as a bad block where the image put data: program refuses
// it, and power-down finds every block as power-up did.
struct ImageMarkCase {
  const char* example;
  uint32_t blocks;     // of its pattern image
  uint32_t spareByte;  // 0x00 there in block 1, page 0, the rest of its spare erased
  const char* text;
};

void PrintTo(const ImageMarkCase& c, std::ostream* os) { *os << c.example; }

class ExampleImageMark : public ::testing::TestWithParam<ImageMarkCase> {};

TEST_P(ExampleImageMark, ProgramRefusesAPageThatWouldReadAsBadAndNoBlockChangesState) {
  const ImageMarkCase& c = GetParam();
  const TempDir dir;
  std::string image(c.blocks * kBlock, '\0');
  for (uint32_t b = 0; b < c.blocks; ++b)
    for (uint32_t p = 0; p < 64; ++p)
      simjob::JobImage::PatternPageFill(b, p, reinterpret_cast<uint8_t*>(&image[b * kBlock + p * kPage]));
  // Only the one byte of the spare area is not erased.
  std::fill_n(image.begin() + kBlock + 2048, 64, '\xFF');
  image[kBlock + 2048 + c.spareByte] = '\0';
  const std::string file = dir.FileWrite("marked.bin", image);
  const ExampleResult run =
      ExampleRun(dir, c.example, "", [&](ordered_json& job) { job["image"] = ordered_json{{"file", file}}; });
  EXPECT_EQ(run.r.exitStatus, 1) << run.r.out;
  const std::string log = FileRead(run.out + "/eventlog.txt");
  EXPECT_NE(log.find(c.text), std::string::npos) << log;
  EXPECT_EQ(log.find("Inconsistent Bad Block Info"), std::string::npos) << log;
  EXPECT_TRUE(run.report["failures"].empty()) << run.report["failures"].dump();
  ASSERT_FALSE(run.report["errors"].empty());
  const auto& e = run.report["errors"][0];
  EXPECT_EQ(e["during"], "program");
  EXPECT_EQ(e["code"], 553);
  EXPECT_EQ(e["text"], c.text);
  for (const auto& s : run.report["steps"]) {
    if (s["step"] == "program") {
      EXPECT_EQ(s["passed"], false) << s.dump();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, ExampleImageMark,
    ::testing::Values(ImageMarkCase{"0x03c-skip-special-bad-block-mark.json", 5, 0,
                                    "Datafile has invalid bad block mark: blk=1, page=0 BBmark != NULL i =  0\n"},
                      ImageMarkCase{"0x088-infinion-multiple-partitions.json", 16, 52,
                                    "Datafile has invalid bad block mark: blk=1, page=0 BBmark != NULL i =  52\n"}),
    ExampleId<ImageMarkCase>);

}  // namespace
