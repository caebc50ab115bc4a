// "Monahans BBM": replacement from the reserved area, the relocation table
// of each socket in the last page of block 0 with its sector codes, the
// forced-erased pages, the reserve parameters and their errors, and a whole
// job.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bbm/ecc/HammingOddEvenMonahans.h"
#include "bbm/rba/NrRelocationTable.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

constexpr uint32_t kMonahansId = 0x6C;
constexpr uint32_t kTablePage = kPagesPerBlk - 1;
using Bytes = std::vector<uint8_t>;

// ---- Replacement allocation ----

struct AllocRow {
  const char* what;
  std::vector<uint32_t> bad;
  uint32_t end;
  std::vector<uint32_t> replace;
};

TEST(NrRelocationTable, ReplacementsCountDownFromTheEndSkippingBadBlocks) {
  const uint32_t none = NrRelocationTable::REPLACE_NONE;
  const std::vector<AllocRow> rows = {
      {"worked example", {5, 300, 4090}, 4096, {4095, 4094, 4093}},
      {"bad blocks at the top are skipped", {7, 4094, 4095}, 4096, {4093, 4092, 4091}},
      {"below a lower end", {1, 2, 1000}, 1000, {999, 998, 997}},
      {"one bad block", {2048}, 4096, {4095}},
      {"down to block 0", {2, 3}, 3, {1, 0}},
      {"no good block left", {5, 6}, 1, {0, none}},
  };
  for (const AllocRow& r : rows) {
    std::vector<BadBlockMgr::BadBlkTable> list;
    for (uint32_t b : r.bad) list.push_back({b, 0});
    std::vector<uint32_t> got(r.bad.size(), 0x12345678);
    NrRelocationTable::ReplaceBlocksAssign(list.data(), static_cast<uint32_t>(list.size()), r.end, got.data());
    EXPECT_EQ(got, r.replace) << r.what;
  }
}

// The table bytes as the device holds them: little-endian words.
Bytes DeviceTable(const std::vector<uint32_t>& bad, const std::vector<uint32_t>& repl, uint32_t reserved) {
  Bytes t(4 + 4 * reserved, 0xFF);
  auto put = [&](size_t at, uint32_t v) {
    t[at] = static_cast<uint8_t>(v);
    t[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  put(0, 0x524E);
  put(2, static_cast<uint32_t>(bad.size()));
  for (size_t j = 0; j < bad.size(); ++j) {
    put(4 + 4 * j, bad[j]);
    put(6 + 4 * j, repl[j]);
  }
  return t;
}
// The bytes in the buffer handed to the core for a bus of `bits`.
Bytes BusOrder(Bytes device, int bits) {
  if (bits == 16)
    for (size_t i = 0; i + 1 < device.size(); i += 2) std::swap(device[i], device[i + 1]);
  return device;
}

// ---- The scheme ----

class MonahansScheme : public SchemeJob {
 protected:
  BadBlockMgr* Make(int bits, uint32_t reserved = 16, uint32_t spareArea = 0, uint32_t imgBlocks = kDevBlocks) {
    Host().ParamSet("MON: Number of Reserved blocks", reserved);
    Host().ParamSet("Spare area", spareArea);
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host(), kDevBlocks, kBadMax, imgBlocks);
    if (bits == 16) {
      p.dev_word_bits = 16;
      p.page_size = kMainWords / 2;
      p.spare_sz = kSpareWords / 2;
    }
    return Build(kMonahansId, p);
  }
  // The table page of a socket with an image window whose block 0 is
  // patterned; the window's page for comparison.
  Bytes TablePage(BadBlockMgr& s, int socket, Bytes* imagePage = nullptr) {
    ImageWindow w(0, 1);
    uint8_t* img = w.Page(0, kTablePage);
    for (uint32_t i = 0; i < kPageBytes; ++i) img[i] = static_cast<uint8_t>(i * 5 + 3);
    if (imagePage) *imagePage = Bytes(img, img + kPageBytes);
    PageAnswer a = PageGet(s, 0, kTablePage, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    if (!a.ran || !a.data[socket]) return {};
    return Bytes(a.data[socket], a.data[socket] + kPageBytes);
  }
};

TEST_F(MonahansScheme, TablePageOnEitherBusWidth) {
  for (int bits : {8, 16}) {
    SCOPED_TRACE(bits);
    BadBlockMgr* s = Make(bits);
    ASSERT_NE(s, nullptr) << LastText();
    const std::vector<std::vector<uint32_t>> bad = {{5, 300, 4090}, {}, {4095}, {1, 2, 3}};
    const std::vector<std::vector<uint32_t>> repl = {{4095, 4094, 0xFFFF}, {}, {0xFFFF}, {4095, 4094, 4093}};
    ASSERT_EQ(PowerUp(*s, bad), 0);
    for (int k = 0; k < 4; ++k) {
      Bytes image;
      const Bytes page = TablePage(*s, k, &image);
      ASSERT_EQ(page.size(), kPageBytes);
      const Bytes table = BusOrder(DeviceTable(bad[k], repl[k], 16), bits);
      EXPECT_EQ(Bytes(page.begin(), page.begin() + 68), table) << "socket index " << k;
      EXPECT_EQ(Bytes(page.begin() + 68, page.end()), Bytes(image.begin() + 68, image.end())) << "socket index " << k;
    }
    // The worked example's bytes as given, 8-bit then 16-bit.
    const Bytes first = TablePage(*s, 0);
    const Bytes expect8 = {0x4E, 0x52, 0x03, 0x00, 0x05, 0x00, 0xFF, 0x0F, 0x2C, 0x01, 0xFE, 0x0F, 0xFA, 0x0F, 0xFF, 0xFF};
    const Bytes expect16 = {0x52, 0x4E, 0x00, 0x03, 0x00, 0x05, 0x0F, 0xFF, 0x01, 0x2C, 0x0F, 0xFE, 0x0F, 0xFA, 0xFF, 0xFF};
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 16), bits == 8 ? expect8 : expect16);
    Released(s);
  }
}

TEST_F(MonahansScheme, TranslationPerSocket) {
  Host().Ranges().SelectRange(RANGE_PROGRAM, 0, kDevBlocks, true);
  BadBlockMgr* s = Make(8);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{1}, {2000, 4093}, {4079}, {}}), 0);
  struct Row {
    uint32_t logical;
    std::vector<uint32_t> phys;
  };
  const std::vector<Row> rows = {
      {1, {4095, 1, 1, 1}},
      {2000, {2000, 4095, 2000, 2000}},
      {4079, {4079, 4079, 4095, 4079}},
      {0, {0, 0, 0, 0}},
      {3000, {3000, 3000, 3000, 3000}},
  };
  for (const Row& r : rows) EXPECT_EQ(Translate(*s, r.logical), r.phys) << r.logical;
  EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks - 16);
  EXPECT_EQ(s->NumBlocksReadGet(), kDevBlocks - 16);
  // The top 16 blocks are out of the program range.
  for (uint32_t b : {4079u, 4080u, 4095u})
    EXPECT_EQ(Host().RangeUnitSelected(RANGE_PROGRAM, b), b < 4080) << b;
  // A set refused by the host keeps none of the last set's replacements.
  Host().FailureAnswerSet(0);
  EXPECT_EQ(PowerUp(*s, {{0}, {}, {}, {}}), 1);
  EXPECT_EQ(Translate(*s, 0), (std::vector<uint32_t>{0, 0, 0, 0}));
  EXPECT_EQ(Translate(*s, 2000), (std::vector<uint32_t>{2000, 2000, 2000, 2000}));
}

TEST_F(MonahansScheme, AShorterImageAndALowerReserveEnd) {
  Host().ParamSet("MON: Next Block of Reserved Area", 3000);
  BadBlockMgr* s = Make(8, 16, 0, 100);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(s->NumBlocksProgGet(), 100u);
  ASSERT_EQ(PowerUp(*s, {{10, 2999}, {}, {}, {}}), 0);
  EXPECT_EQ(Translate(*s, 10), (std::vector<uint32_t>{2998, 10, 10, 10}));
  const Bytes table = TablePage(*s, 0);
  ASSERT_EQ(table.size(), kPageBytes);
  EXPECT_EQ(Bytes(table.begin(), table.begin() + 12),
            (Bytes{0x4E, 0x52, 2, 0, 10, 0, 0xB6, 0x0B, 0xB7, 0x0B, 0xFF, 0xFF}));
  EXPECT_FALSE(Host().RangeUnitSelected(RANGE_PROGRAM, 4080));
  ImageWindow w(0, 1);
  EXPECT_EQ(PageGet(*s, 100, 0, w.Info()).ran, false);
  EXPECT_EQ(Host().LastError()->Code(), static_cast<uint32_t>(ERR_RANGE));
  EXPECT_FALSE(PageGet(*s, 0, kPagesPerBlk, w.Info()).ran);
}

TEST_F(MonahansScheme, TooManyBadBlocksFailOnlyThatSocket) {
  BadBlockMgr* s = Make(8, 4);
  ASSERT_NE(s, nullptr) << LastText();
  Host().FailureAnswersSet({1});
  ASSERT_EQ(PowerUp(*s, {{1, 2, 3, 4}, {1, 2, 3, 4, 5}, {}, {}}), 0);
  EXPECT_TRUE(EventLogHas("Found too many bad blocks: 5, on DUT3, max allowed is 4 \n"));
  const auto failures = Host().FailuresGet();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].ucMask, 0x2);
  // The accepted socket's table is full; the refused one keeps its blocks.
  EXPECT_EQ(Translate(*s, 4), (std::vector<uint32_t>{4092, 4, 4, 4}));
  EXPECT_EQ(Translate(*s, 5), (std::vector<uint32_t>{5, 5, 5, 5}));
  // The host asking to stop makes the result 1.
  Host().FailureAnswersSet({0});
  EXPECT_EQ(PowerUp(*s, {{}, {1, 2, 3, 4, 5}, {}, {}}), 1);
}

TEST_F(MonahansScheme, SectorCodesOnTheTablePage) {
  for (int bits : {8, 16})
    for (uint32_t spareArea : {0u, 1u}) {
      SCOPED_TRACE(std::to_string(bits) + " bits, spare area " + std::to_string(spareArea));
      BadBlockMgr* s = Make(bits, 16, spareArea);
      ASSERT_NE(s, nullptr) << LastText();
      ASSERT_EQ(PowerUp(*s, {{7}, {}, {}, {}}), 0);
      Bytes image;
      const Bytes page = TablePage(*s, 0, &image);
      ASSERT_EQ(page.size(), kPageBytes);
      EXPECT_EQ(Bytes(page.begin() + 2048, page.begin() + 2088), Bytes(image.begin() + 2048, image.begin() + 2088));
      for (int k = 0; k < 4; ++k) {
        Bytes code(6);
        ECC_Monahans_6BYTE(page.data() + 512 * k, code.data(), static_cast<uint8_t>(bits / 8));
        if (bits == 16) code = {code[1], code[0], code[3], code[2], code[5], code[4]};
        const Bytes got(page.begin() + 2088 + 6 * k, page.begin() + 2094 + 6 * k);
        EXPECT_EQ(got, spareArea ? code : Bytes(image.begin() + 2088 + 6 * k, image.begin() + 2094 + 6 * k))
            << "sector " << k;
      }
      Released(s);
    }
}

TEST_F(MonahansScheme, ForcedErasedPagesOfBlock0) {
  for (uint32_t force : {1u, 2u}) {
    SCOPED_TRACE(force);
    Host().ParamSet("MON: Force filling FF to reserved bad block tables", force);
    BadBlockMgr* s = Make(8);
    ASSERT_NE(s, nullptr) << LastText();
    ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
    ImageWindow w(0, 2);
    for (uint32_t page : {kPagesPerBlk - 25, kPagesPerBlk - 24, kPagesPerBlk - 2}) {
      PageAnswer a = PageGet(*s, 0, page, w.Info());
      ASSERT_TRUE(a.ran) << LastText();
      EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
      const bool erased = force == 1 && page >= kPagesPerBlk - 24;
      for (int k = 0; k < 4; ++k) EXPECT_EQ(a.data[k], erased ? nullptr : w.Page(0, page)) << page;
    }
    PageAnswer other = PageGet(*s, 1, kPagesPerBlk - 2, w.Info());
    EXPECT_EQ(other.data[0], w.Page(1, kPagesPerBlk - 2));
    // Read-back is the window's page, table page included.
    EXPECT_EQ(PageRead(*s, 0, kTablePage, w.Info()), w.Page(0, kTablePage));
    Released(s);
  }
}

struct ErrorRow {
  const char* what;
  int bits;
  uint32_t mainWords, spareWords;
  bool defineReserved;
  uint32_t reserved;
  uint32_t memFailAfter;  // 0 = none
  const char* text;       // nullptr = accepted
};

TEST_F(MonahansScheme, InitializeErrors) {
  const std::vector<ErrorRow> rows = {
      {"small pages", 8, 512, 16, true, 16, 0, "Only Large page devices supportted by this BBM now"},
      {"4096-byte main area", 8, 4096, 64, true, 16, 0, "Only Large page devices supportted by this BBM now"},
      {"16-bit large page", 16, 1024, 32, true, 16, 0, nullptr},
      {"reserved count missing", 8, 2048, 64, false, 0, 0, "Missed Special Feature 'MON: Number of Reserved blocks'"},
      {"more reserved than blocks", 8, 2048, 64, true, kDevBlocks + 1, 0,
       "the value of 'MON: Number of Reserved blocks' is over range!"},
      {"table fills the main area", 8, 2048, 64, true, 511, 0, "No Enough space for the BB table\n"},
      {"largest table", 8, 2048, 64, true, 510, 0, nullptr},
      {"no reserved blocks", 8, 2048, 64, true, 0, 0, nullptr},
      {"first array refused", 8, 2048, 64, true, 16, 1, "No Enough memory allocated\n"},
      {"last page refused", 8, 2048, 64, true, 16, 8, "No Enough memory allocated\n"},
  };
  for (const ErrorRow& r : rows) {
    SCOPED_TRACE(r.what);
    Host().RecordsClear();
    if (r.defineReserved) Host().ParamSet("MON: Number of Reserved blocks", r.reserved);
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.dev_word_bits = static_cast<uint8_t>(r.bits);
    p.page_size = r.mainWords;
    p.spare_sz = r.spareWords;
    BadBlockMgr* s = Constructed(kMonahansId, p);
    ASSERT_NE(s, nullptr);
    if (r.memFailAfter) Host().MemFailSet(r.memFailAfter - 1);
    const uint32_t code = RunCode([&] { s->Initialize(); });
    if (r.text) {
      EXPECT_EQ(code, static_cast<uint32_t>(ERR_ALG));
      EXPECT_EQ(LastText(), r.text);
    } else {
      EXPECT_EQ(code, 0u) << LastText();
    }
    Host().MemFailSet(UINT32_MAX, 1);
    EXPECT_EQ(Released(s), "BBMgr_Monahans: dtor\nBadBlockMgr: dtor\n");
    Host().ParamRemove("MON: Number of Reserved blocks");
  }
}

// ---- A whole job ----

using testjob::StdNandJob;
using Op = sim::SimHost::ImageOperation;

TEST(MonahansJob, EachSocketGetsItsTableAndReplacements) {
  const Bytes image = schemejob::PatternedImage(3, 11);
  const std::vector<std::vector<uint32_t>> bad = {{}, {1}, {2, 4095}, {1, 2}};
  sim::SimWorldConfig c = schemejob::World(kMonahansId, bad, image);
  c.Param("MON: Number of Reserved blocks", 16).Param("Spare area", 1);
  StdNandJob job(c);
  ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0);
  const std::vector<std::vector<uint32_t>> repl = {{}, {4095}, {4094, 0xFFFF}, {4095, 4094}};
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const Bytes page = job.Dev(s).PageGet(0, kTablePage);
    ASSERT_EQ(page.size(), kPageBytes);
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 68), DeviceTable(bad[s], repl[s], 16));
    Bytes code(6);
    ECC_Monahans_6BYTE(page.data(), code.data(), 1);
    EXPECT_EQ(Bytes(page.begin() + 2088, page.begin() + 2094), code);
    EXPECT_EQ(job.Dev(s).PageGet(0, 0), schemejob::ImagePage(image, 0, 0));
    for (uint32_t logical : {1u, 2u}) {
      uint32_t phys = logical;
      for (size_t j = 0; j < bad[s].size(); ++j)
        if (bad[s][j] == logical) phys = repl[s][j];
      EXPECT_EQ(job.Dev(s).PageGet(phys, 5), schemejob::ImagePage(image, logical, 5)) << logical;
    }
  }
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0);
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace
