// Whole jobs of the UBI image schemes on a UBI image that the
// distribution's ubinize made for this device (128 KiB blocks, 2048-byte
// pages, no sub-pages): the erase-counter headers the schemes build (or
// copy from the image's header block) for the filler blocks are the ones
// ubinize writes into every block of the image, and the image's own
// blocks land where each socket's good blocks are.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/byteorder.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/ftl/UbiTestImage.h"
#include "tests/bbm/shared/SchemeImageJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ubitest::Entry;

constexpr uint32_t kPebBytes = 64 * 2048;
constexpr uint32_t kSeq = 0x1A2B3C4D;

std::string UbinizeFind() {
  for (const char* p : {"/usr/sbin/ubinize", "/sbin/ubinize", "/usr/bin/ubinize", "/usr/local/sbin/ubinize"})
    if (access(p, X_OK) == 0) return p;
  return {};
}

// ubinize's image of one static volume holding `dataBytes` bytes for a
// device of `pageBytes` pages and `blockKiB` blocks; empty when it failed.
Bytes Ubinize(const std::string& tool, size_t dataBytes, uint32_t pageBytes = 2048, uint32_t blockKiB = 128) {
  char dir[] = "/tmp/ubinize-test-XXXXXX";
  if (!mkdtemp(dir)) return {};
  const std::string d = dir;
  {
    std::ofstream data(d + "/vol.bin", std::ios::binary);
    for (size_t i = 0; i < dataBytes; ++i) data.put(static_cast<char>(i * 31 + i / 2048));
    std::ofstream ini(d + "/ubi.ini");
    ini << "[rootfs]\nmode=ubi\nimage=" << d << "/vol.bin\nvol_id=0\nvol_type=static\nvol_name=rootfs\n";
  }
  const std::string page = std::to_string(pageBytes);
  const std::string cmd = tool + " -o " + d + "/out.ubi -p " + std::to_string(blockKiB) + "KiB -m " + page +
                          " -s " + page + " -e 0 -Q " + std::to_string(kSeq) + " " + d + "/ubi.ini > " + d +
                          "/log.txt 2>&1";
  Bytes out;
  if (std::system(cmd.c_str()) == 0) {
    std::ifstream f(d + "/out.ubi", std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  std::system(("rm -rf " + d).c_str());
  return out;
}

struct Case {
  const char* name;
  uint32_t id;
  bool wordsReversed;    // the controller's 32-bit little-endian words
  bool headerFromImage;  // the scheme copies page 1 of the header block
};

class UbinizeJob : public testing::TestWithParam<Case> {};

TEST_P(UbinizeJob, FillerHeadersAreUbinizesAndTheVolumeIsPlacedPerSocket) {
  const std::string tool = UbinizeFind();
  if (tool.empty()) GTEST_SKIP() << "ubinize (mtd-utils) is not installed; scripts/install-missing installs it";
  const Bytes ubi = Ubinize(tool, 3 * 126976);
  ASSERT_FALSE(ubi.empty()) << "ubinize failed";
  ASSERT_EQ(ubi.size() % kPebBytes, 0u);
  const uint32_t pebs = static_cast<uint32_t>(ubi.size() / kPebBytes);
  // ubinize's own erase-counter header is UBI's layout with the bit-serial CRC.
  const Bytes ubinizeHeader(ubi.begin(), ubi.begin() + 64);
  ASSERT_EQ(ubinizeHeader, ubitest::EcHeader(0, 2048, 4096, kSeq));

  // Header block, then the PEBs as raw pages (spare areas erased); the
  // volume's partition holds four blocks more than the image, the plain
  // partition after it one block.
  const std::vector<Entry> entries = {{0, pebs, 1, pebs + 4, true}, {pebs, 1, pebs + 6, 3, false}};
  Bytes image = ubitest::HeaderImage(entries, 1 + pebs + 1, 0xFF);
  for (uint32_t b = 0; b < pebs; ++b)
    for (uint32_t p = 0; p < 64; ++p) {
      Bytes main(ubi.begin() + b * kPebBytes + p * 2048, ubi.begin() + b * kPebBytes + (p + 1) * 2048);
      if (GetParam().wordsReversed) main = ubitest::WordsReversed(main);
      std::copy(main.begin(), main.end(), ubitest::PageAt(image, 1 + b, p));
    }
  for (uint32_t i = 0; i < 2048; ++i) ubitest::PageAt(image, 1 + pebs, 0)[i] = static_cast<uint8_t>(i);
  // Where the scheme takes the header page from the image, it is the page
  // ubinize wrote first.
  if (GetParam().headerFromImage) std::copy(ubi.begin(), ubi.begin() + 2048, ubitest::PageAt(image, 0, 1));

  // Socket index 1: a bad block among the volume's blocks; index 2: one
  // among the filler; index 3: one in the plain partition.
  const std::vector<std::vector<uint32_t>> bad = {{}, {2}, {pebs + 3}, {pebs + 6}};
  testjob::StdNandJob job(schemejob::World(GetParam().id, bad, image));
  ASSERT_TRUE(schemejob::ProgramVerifyRun(job));

  const Bytes expect = GetParam().wordsReversed ? ubitest::WordsReversed(ubinizeHeader) : ubinizeHeader;
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    // The partition's good blocks from block 1: the volume first, then the
    // filler, each carrying the header page in page 0 and nothing after it.
    std::vector<uint32_t> good;
    for (uint32_t b = 1; b < 1 + pebs + 4; ++b)
      if (std::find(bad[s].begin(), bad[s].end(), b) == bad[s].end()) good.push_back(b);
    for (uint32_t l = 0; l < pebs; ++l) {
      const Bytes page = job.Dev(s).PageGet(good[l], 1);
      EXPECT_EQ(Bytes(page.begin(), page.begin() + 2048), Bytes(ubitest::PageAt(image, 1 + l, 1),
                                                                ubitest::PageAt(image, 1 + l, 1) + 2048))
          << "volume block " << l;
    }
    for (size_t n = pebs; n < good.size(); ++n) {
      const Bytes page = job.Dev(s).PageGet(good[n], 0);
      EXPECT_EQ(Bytes(page.begin(), page.begin() + 64), expect) << "filler in block " << good[n];
      EXPECT_EQ(Bytes(page.begin() + 64, page.begin() + 2048), Bytes(1984, 0xFF));
      EXPECT_EQ(job.Dev(s).PageGet(good[n], 1), Bytes(kPageBytes, 0xFF)) << good[n];
    }
    const uint32_t plain = s == 3 ? pebs + 7 : pebs + 6;
    EXPECT_EQ(job.Dev(s).PageGet(plain, 0)[100], 100);
  }
}

INSTANTIATE_TEST_SUITE_P(Schemes, UbinizeJob,
                         testing::Values(Case{"Trelvon", 0xFA, true, false}, Case{"QX3315E", 0xFD, false, false},
                                         Case{"T7xx", 0x104, false, true}, Case{"UbifsMpf", 0x11A, false, true}),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(Ubinize, HeaderOffsetsFollowThePageSize) {
  // The header layout the schemes' pages are checked against, for the
  // other page sizes they derive their offsets from.
  const std::string tool = UbinizeFind();
  if (tool.empty()) GTEST_SKIP() << "ubinize (mtd-utils) is not installed; scripts/install-missing installs it";
  for (uint32_t page : {512u, 2048u, 4096u}) {
    const Bytes ubi = Ubinize(tool, 1000, page, page * 64 / 1024);
    ASSERT_GE(ubi.size(), 64u) << page;
    EXPECT_EQ(Bytes(ubi.begin(), ubi.begin() + 64), ubitest::EcHeader(0, page, 2 * page, kSeq)) << page;
  }
}

}  // namespace
