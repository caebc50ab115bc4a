// End-to-end: shipped scheme examples (examples/schemes/) run with nandjob,
// checked on the devices' dumps with readers written here from the on-device
// layouts: the host's work space as schemes ask for it, tables in the top
// blocks of the device programmed from a job of a few image blocks, and the
// mixed QP4417 layout with its RAW window moved behind bad blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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

// ---- BBM Mixed QP4417: the RAW window behind bad blocks ----

// The 0x11F example's layout as its job configures it, written here from the
// scheme's on-device layout: blocks 0-47 of a socket as they must read
// (block 0 holds only the system page in its last page; boot blocks 1-3 a
// descriptor page, then the image from page 1; the three logical RAW blocks
// from 10 on the socket's window, the system page in page 0 of its first
// block; the RSC region from 20 skipping bad blocks; the rest where it
// stands). Each programmed logical block gets a physical block of its own.
class Qp4417Layout {
 public:
  static constexpr uint32_t kDumped = 48;
  static constexpr uint32_t kRaw = 10;

  explicit Qp4417Layout(const std::set<uint32_t>& bad) : m_bad(bad), m_start(kRaw) {
    for (uint32_t b : bad)
      if (m_start <= b && b <= m_start + 2) m_start = b + 1;
  }
  uint32_t WindowStart() const { return m_start; }

  // Little-endian words at byte `at`.
  static void Words(std::string& page, size_t at, std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) {
      for (int k = 0; k < 4; ++k) page[at++] = static_cast<char>(w >> (8 * k));
    }
  }
  std::string SystemPage() const {
    std::string page(kPage, '\xFF');
    Words(page, 0, {100, 192, 393216, 0x1234ABCD});       // ARM DSP 0: StartBlk, pages, SizeByte, checksum
    Words(page, 100, {300, 0, 1, 1000, 1, 1});            // its companion
    Words(page, 400, {m_start, m_start + 2, 180, 4095});  // RAW window, ARM DSP end, last block
    Words(page, 416, {1});                                // one RSC partition
    Words(page, 420, {0x000001, 3000, 0, 16, Skip(20, 20), 0, 2, 4096});
    Words(page, 2044, {0xAA551234});
    return page;
  }
  // Boot copy k: 4000 bytes from block k + 1, header version 1.
  static std::string Descriptor(uint32_t k) {
    std::string page(kPage, '\xFF');
    page.replace(0, 512, 512, '\0');
    // Magic, StartBootAddr, pages, StartBlk, 1, fixed words, the second magic.
    Words(page, 0, {0xA1ACED00, 0x80000000, 2, k + 1, 1, 0x40900000, 0x12345678, 0xA1ACEDEF});
    // Words 8 to 19 of version 1.
    Words(page, 32,
          {0x0104886C, 0x00000700, 0x00800000, 0x00000080, 0x12923252, 0x000A0006, 0x1F300016, 0x03F27F13, 0x0001C621,
           0x000007DF, 0x10912A0A, 0x00090005});
    return page;
  }
  static std::string ImagePage(uint32_t block, uint32_t page) {
    std::string bytes(kPage, '\0');
    simjob::JobImage::PatternPageFill(block, page, reinterpret_cast<uint8_t*>(&bytes[0]));
    return bytes;
  }

  // The dump of blocks 0 .. kDumped - 1 the job's program range leaves.
  std::string Expected() const {
    std::string dump(kDumped * kBlock, '\xFF');
    for (uint32_t b : m_bad)
      if (b < kDumped) dump[b * kBlock + 2048] = '\0';  // the factory's mark
    std::set<uint32_t> used;
    for (uint32_t logical = 0; logical < kDumped; ++logical) {
      if (!(logical <= 12 || (logical >= 20 && logical <= 22))) continue;  // the program range
      if (logical >= 1 && logical <= 3 && m_bad.count(logical)) continue;  // a boot block left out
      const uint32_t phys = PhysicalOf(logical);
      EXPECT_TRUE(used.insert(phys).second) << "block " << phys << " would be programmed twice";
      for (uint32_t p = 0; p < 64; ++p) {
        std::string page;
        if (logical == 0)
          page = p == 63 ? SystemPage() : std::string();
        else if (logical <= 3)
          page = p == 0 ? Descriptor(logical - 1) : ImagePage(logical, p - 1);
        else if (logical == kRaw)
          page = p == 0 ? SystemPage() : std::string();
        else
          page = ImagePage(logical, p);
        if (!page.empty()) dump.replace(phys * kBlock + p * kPage, kPage, page);
      }
    }
    return dump;
  }

 private:
  uint32_t PhysicalOf(uint32_t logical) const {
    if (logical >= kRaw && logical < kRaw + 3) return m_start + logical - kRaw;
    if (logical >= 20 && logical < 45) return Skip(20, logical);
    return logical;
  }
  // The block at or after `first` with logical - first good blocks before it.
  uint32_t Skip(uint32_t first, uint32_t logical) const {
    uint32_t b = first;
    for (uint32_t good = 0;; ++b)
      if (!m_bad.count(b) && good++ == logical - first) return b;
  }

  std::set<uint32_t> m_bad;
  uint32_t m_start;
};

// Page `page` of `block` of a dump from block 0 is `want`; else where it
// first differs.
::testing::AssertionResult DumpPageIs(const std::string& dump, uint32_t block, uint32_t page, const std::string& want) {
  const size_t at = static_cast<size_t>(block) * kBlock + static_cast<size_t>(page) * kPage;
  for (size_t i = 0; i < kPage; ++i)
    if (dump[at + i] != want[i]) {
      char bytes[32];
      std::snprintf(bytes, sizeof bytes, "0x%02X instead of 0x%02X", static_cast<uint8_t>(dump[at + i]),
                    static_cast<uint8_t>(want[i]));
      return ::testing::AssertionFailure() << "block " << block << " page " << page << " byte " << i << ": " << bytes;
    }
  return ::testing::AssertionSuccess();
}

TEST(ExampleQp4417, TheRawWindowMovedByOneTwoAndThreeBlocksHoldsTheWindowsPagesOnEverySocket) {
  const TempDir dir;
  // Socket 1 loses RAW block 10 (and boot block 2), socket 2 block 11,
  // socket 3 blocks 11 and 12: windows from 11, 12 and 13; socket 4's stays.
  const std::vector<std::vector<uint32_t>> bad = {{2, 10}, {11, 101}, {11, 12}, {21}};
  const ExampleResult run = ExampleRun(dir, "0x11f-bbm-mixed-qp4417.json", "0-47", [&](ordered_json& job) {
    for (int n = 1; n <= 4; ++n) job["sockets"][std::to_string(n)]["bad_blocks"] = bad[n - 1];
  });
  ASSERT_EQ(run.r.exitStatus, 0) << run.r.out;
  EXPECT_TRUE(run.report["failures"].empty()) << run.report["failures"].dump();
  EXPECT_TRUE(run.report["left_out"].empty());
  for (const auto& s : run.report["steps"]) EXPECT_EQ(s["passed"], true) << s.dump();
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(run.report["sockets"][std::to_string(n)]["switched_off"], false);
    const std::set<uint32_t> factory = BadOf(run.report, n);
    ASSERT_EQ(factory, std::set<uint32_t>(bad[n - 1].begin(), bad[n - 1].end()));
    const Qp4417Layout layout(factory);
    EXPECT_EQ(layout.WindowStart(), n == 4 ? 10u : 10u + n);
    const std::string dump = FileRead(run.out + "/socket" + std::to_string(n) + ".bin");
    ASSERT_EQ(dump.size(), Qp4417Layout::kDumped * kBlock);
    // The system page in block 0 and at the window's start, the image's
    // RAW blocks 11 and 12 behind it.
    const uint32_t w = layout.WindowStart();
    EXPECT_TRUE(DumpPageIs(dump, 0, 63, layout.SystemPage()));
    EXPECT_EQ(Le32(dump, 63 * kPage + 400), w);
    EXPECT_TRUE(DumpPageIs(dump, w, 0, layout.SystemPage()));
    EXPECT_TRUE(DumpPageIs(dump, w, 1, std::string(kPage, '\xFF')));
    for (uint32_t k = 1; k < 3; ++k)
      for (uint32_t page : {0u, 63u}) EXPECT_TRUE(DumpPageIs(dump, w + k, page, Qp4417Layout::ImagePage(10 + k, page)));
    // Every page of the dump as the layout has it: a block programmed twice
    // would hold two blocks' bits.
    const std::string want = layout.Expected();
    for (uint32_t b = 0; b < Qp4417Layout::kDumped; ++b)
      for (uint32_t page = 0; page < 64; ++page)
        ASSERT_TRUE(DumpPageIs(dump, b, page, want.substr((static_cast<size_t>(b) * 64 + page) * kPage, kPage)));
  }
}

TEST(ExampleQp4417, AWindowMovedOntoBlocksTheRangeProgramsWithTheirOwnDataIsRefusedBeforeAnythingIsErased) {
  const TempDir dir;
  // Socket 3's window moves to 13-15, where the range programs block 14.
  const ExampleResult run = ExampleRun(dir, "0x11f-bbm-mixed-qp4417.json", "", [](ordered_json& job) {
    job["sockets"]["3"]["bad_blocks"] = {11, 12};
    job["ranges"]["program"] = {"0-12", "14", "20-22", "100-103"};
  });
  EXPECT_EQ(run.r.exitStatus, 1) << run.r.out;
  ASSERT_EQ(run.report["errors"].size(), 1u) << run.report["errors"].dump();
  const auto& e = run.report["errors"][0];
  EXPECT_EQ(e["during"], "PowerUp");
  EXPECT_EQ(e["code"], 553);
  EXPECT_EQ(e["text"], "Too many bad blocks in RAW Persitence Partition\n");
  for (const auto& s : run.report["steps"]) {
    if (s["step"] == "erase" || s["step"] == "program") {
      EXPECT_EQ(s["ran"], false) << s.dump();
    }
  }
}

}  // namespace
