// "Multiple Partition Uboot": the generic partitions plus per-socket
// two-bit-per-block table pages in the controller's interleaved layout with
// its Reed-Solomon code, erased pages behind them, the three-byte page
// check that finds bad blocks, the table-area check, and a whole job.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bbm/ecc/Rs9NfcEcc.h"
#include "bbm/qmp/BBMgr_MPF_Uboot.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/shared/NumberedImage.h"
#include "tests/bbm/shared/QmpPartitions.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qmptest::Runs;
constexpr uint32_t kId = 0xB8;

// The table page as the target reads it, built straight in the programmed
// layout: sector k's 512 map bytes at 528k, its 7 free spare bytes, then the
// code of those 519 bytes.
Bytes TablePage(bool main, const std::vector<uint32_t>& bad) {
  // One map byte holds four blocks at two bits each, so 2048 bytes cover blocks 0 to 8191, and a
  // pair of ones means good. A larger number in bad would index past the map.
  Bytes map(2048, 0xFF);
  // Clears both bits of the block's pair. Block 5 gives byte 1 and pair 1, so 0xFF loses 0x0C and
  // becomes 0xF3.
  for (uint32_t b : bad) map[b / 4] = static_cast<uint8_t>(map[b / 4] & ~(3u << (2 * (b % 4))));
  // Starting from 0xFF leaves the spare bytes that nothing below writes in the erased state, and
  // the code is taken over them in that state.
  Bytes page(kPageBytes, 0xFF);
  for (uint32_t k = 0; k < 4; ++k) {
    uint8_t* sec = page.data() + 528 * k;
    std::copy(map.begin() + 512 * k, map.begin() + 512 * (k + 1), sec);
    // Sector 0 alone carries the signature and the 0x01 behind it. They have to be in place before
    // calc_ecc runs, because the code covers the 7 free spare bytes too.
    if (k == 0) {
      const char* pat = main ? "Bbt0" : "1tbB";
      std::copy(pat, pat + 4, sec + 512);
      sec[516] = 0x01;
    }
    uint8_t ecc[16];
    calc_ecc(sec, ecc);
    // calc_ecc fills 16 bytes, but the page keeps the last nine. They go to sector offsets 519 to
    // 527 and so complete the 528 bytes.
    std::copy(ecc + 7, ecc + 16, sec + 519);
  }
  return page;
}

class MpfUboot : public SchemeJob {
 protected:
  void SetUp() override {
    SchemeJob::SetUp();
    // The second partition stops at 4091, which leaves the last four blocks outside every
    // partition. The tests below treat 4092 to 4095 as the table area, with the two tables in 4094
    // and 4095.
    qmptest::PartitionsSet(Host(), {{0, 99, 90}, {100, 4091, 3900}});
  }
  BadBlockMgr* Make(uint32_t devBlocks = kDevBlocks) { return Build(kId, SchemeParams(&Host(), devBlocks)); }
  ImageWindow Window() { return ImageWindow(0, 100); }
};

TEST_F(MpfUboot, RegistersAndReleasesThroughTheGenericScheme) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Bad blocking scheme = Multiple Partition Uboot"));
  EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_PAGECHECK);
  EXPECT_EQ(s->BB_MarkGetNumPages(17), 1);
  EXPECT_EQ(s->NumBlocksProgGet(), kDevBlocks);
  EXPECT_EQ(s->HasSpecialBBmark(), 0);
  // The text is compared whole, so it pins the chain from the generic scheme down to the base, and
  // a destructor line added at any level breaks it.
  EXPECT_EQ(Released(s), "BBMgr_GenericMPF: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

TEST_F(MpfUboot, ProgramsThePartitionDataAndBothTableBlocks) {
  // The whole device is selected first, so each block absent from the final range was taken out by
  // the scheme.
  Host().Ranges().SelectRange(1, 0, kDevBlocks, true);
  Host().Ranges().Commit();
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  // 90 blocks from 0 end at 89, and 3900 blocks from 100 end at 3999. The reserves 90 to 99 and
  // 4000 to 4091 drop out, while the table blocks stay in although no partition holds them.
  EXPECT_EQ(qmptest::ProgramRange(Host(), kDevBlocks), Runs({{0, 89}, {100, 3999}, {4094, 4095}}));
}

TEST_F(MpfUboot, BuildsEachSocketsTablePagesAndErasedPagesBehindThem) {
  // The first round picks edges: 2047 and 2048 sit in map bytes 511 and 512, on either side of a
  // sector border, and 4093 lies in the table area, yet that socket's page is still built. The
  // second round leaves sockets 1 to 3 without bad blocks, so entries kept from the first would
  // show.
  const std::vector<std::vector<uint32_t>> rounds[] = {
      {{}, {5, 2050}, {1, 2, 3, 4, 4093}, {2047, 2048, 3000}},
      {{7}, {}, {}, {}},  // other devices: only their blocks
  };
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  ImageWindow w = Window();
  for (const auto& bad : rounds) {
    PowerUp(*s, bad);
    for (uint32_t block : {kDevBlocks - 1, kDevBlocks - 2}) {
      SCOPED_TRACE(block);
      // The table blocks keep their own numbers on all four sockets, however many bad blocks lie
      // below them.
      EXPECT_EQ(Translate(*s, block), std::vector<uint32_t>(4, block));
      // The second request would give other bytes if the page were rearranged again in place or
      // the map were added to what is already there.
      for (int pass = 0; pass < 2; ++pass) {  // program, then verify: the same bytes
        PageAnswer a = PageGet(*s, block, 0, w.Info());
        ASSERT_TRUE(a.ran) << LastText();
        EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
        for (int k = 0; k < 4; ++k)
          EXPECT_EQ(Bytes(a.data[k], a.data[k] + kPageBytes), TablePage(block == kDevBlocks - 1, bad[k]))
              << "socket index " << k;
      }
      for (uint32_t page : {1u, 2u, 63u}) {
        PageAnswer a = PageGet(*s, block, page, w.Info());
        ASSERT_TRUE(a.ran) << LastText();
        // The mode is the image's although the bytes are all 0xFF and come from no image block.
        // Only page 0 of a table block answers with the scheme mode.
        EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
        EXPECT_EQ(Bytes(a.data[0], a.data[0] + kPageBytes), Bytes(kPageBytes, 0xFF)) << page;
      }
    }
  }
  // The bytes the target looks at, for socket index 1 of the first round.
  PowerUp(*s, rounds[0]);
  // The loop ended on the second round, so the power-up before this has to bring back the first
  // round's lists before single bytes can be checked.
  PageAnswer a = PageGet(*s, kDevBlocks - 1, 0, w.Info());
  const uint8_t* p = a.data[1];
  EXPECT_EQ(p[1], 0xF3) << "block 5";
  // Block 2050 is map byte 512, the first of sector 1, which lands at 528 because 16 spare bytes
  // follow each 512. Its pair is 2, so 0xFF loses 0x30 and becomes 0xCF.
  EXPECT_EQ(p[528], 0xCF) << "block 2050";
  EXPECT_EQ(Bytes(p + 512, p + 519), (Bytes{0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF}));
  // A copy is taken because the comparison below needs these bytes after another PageGet, when the
  // buffer behind the pointer may have been filled anew.
  const Bytes mainPage(p, p + kPageBytes);
  a = PageGet(*s, kDevBlocks - 2, 0, w.Info());
  EXPECT_EQ(Bytes(a.data[1] + 512, a.data[1] + 516), (Bytes{0x31, 0x74, 0x62, 0x42}));
  // The maps are equal, but the signature is part of the 519 coded bytes, so the other copy's
  // reversed signature changes the code as well.
  EXPECT_NE(Bytes(a.data[1] + 519, a.data[1] + 528), Bytes(mainPage.begin() + 519, mainPage.begin() + 528));
  EXPECT_TRUE(std::equal(a.data[1] + 528, a.data[1] + kPageBytes, mainPage.begin() + 528))
      << "only sector 0 differs between the copies";
  // A socket without bad blocks: sectors 1 to 3 erased, their codes too.
  EXPECT_EQ(Bytes(a.data[0] + 528, a.data[0] + kPageBytes), Bytes(kPageBytes - 528, 0xFF));
  // Other blocks are the image's; past the device is refused.
  EXPECT_EQ(PageGet(*s, 50, 0, w.Info()).mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_FALSE(PageGet(*s, kDevBlocks, 0, w.Info()).ran);
  EXPECT_EQ(Host().LastError()->Code(), 40u);
}

TEST_F(MpfUboot, BuildingBlocksLayTheLinearPageOutAsTheControllerStoresIt) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  auto* u = static_cast<BBMgr_MPF_Uboot*>(s);
  Bytes linear(kPageBytes);
  // The i / 7 term matters: i * 31 alone repeats every 256 bytes, so a sector taken from the wrong
  // multiple of 512 would look right.
  for (size_t i = 0; i < linear.size(); ++i) linear[i] = static_cast<uint8_t>(i * 31 + i / 7);
  Bytes page = linear;
  u->RearrangePageBuffer(page.data());
  for (uint32_t p = 0; p < kPageBytes; ++p) {
    const uint32_t q = p / 528, r = p % 528;
    // Position 527 is sector 0's last spare byte, linear[2063], and position 528 is sector 1's
    // first main byte, linear[512].
    ASSERT_EQ(page[p], r < 512 ? linear[512 * q + r] : linear[2048 + 16 * q + r - 512]) << p;
  }
  // Sub-page buffer and code placement on sector 2.
  uint8_t buf[519];
  // The buffer joins the two parts the code covers: main bytes 1024 to 1535 and spare bytes 2080
  // to 2086.
  u->PopulateSubPageBuffer(2, linear.data(), buf);
  EXPECT_TRUE(std::equal(buf, buf + 512, linear.begin() + 1024));
  EXPECT_TRUE(std::equal(buf + 512, buf + 519, linear.begin() + 2048 + 32));
  uint8_t ecc[16];
  for (int i = 0; i < 16; ++i) ecc[i] = static_cast<uint8_t>(0xA0 + i);
  page = linear;
  // Both this call and PopulateSubPageBuffer address the linear layout, so they belong before
  // RearrangePageBuffer. After it the same offsets would hit other sectors' bytes.
  u->CopyECCToPageBuffer(2, page.data(), ecc);
  for (uint32_t i = 0; i < kPageBytes; ++i) {
    // Only 2087 to 2095 change, and they take ecc[7] to ecc[15]. The first seven code bytes have
    // no place in the page.
    const bool code = i >= 2048 + 32 + 7 && i < 2048 + 48;
    ASSERT_EQ(page[i], code ? ecc[i - 2048 - 32] : linear[i]) << i;
  }
  // No record for another copy number; the eighth record byte before coding.
  Bytes t(kPageBytes, 0);
  // Block 9 is byte 2, pair 1, giving 0xF3, and block 4095 is byte 1023, pair 3, giving 0x3F.
  BadBlockMgr::BadBlkTable list[2] = {{9, 0}, {4095, 0}};
  // The buffer holds zeros beforehand, so the expected 0xFF shows that the call fills the whole
  // page itself.
  u->GenerateBBTable(3, t.data(), list, 2);
  Bytes expect(kPageBytes, 0xFF);
  expect[2] = 0xF3;
  expect[1023] = 0x3F;
  EXPECT_EQ(t, expect);
  u->GenerateBBTable(1, t.data(), list, 1);
  // The eighth byte, at 2055, is where sector 0's first code byte goes, so the finished page no
  // longer shows this 0x00.
  EXPECT_EQ(Bytes(t.begin() + 2048, t.begin() + 2056), (Bytes{'B', 'b', 't', '0', 0x01, 0xFF, 0xFF, 0x00}));
  EXPECT_EQ(t[1023], 0xFF) << "only the first count entries";
}

TEST_F(MpfUboot, FindsBadBlocksWhereAllThreeCheckedBytesDiffer) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  // The odd filler makes any word the call leaves unwritten stand out, and page starts at -1 for
  // the same reason.
  std::vector<uint16_t> compare(kPageBytes, 0x1234), mask(kPageBytes, 0x1234);
  int page = -1;
  EXPECT_EQ(s->BB_MarkQueryPage(0, 9, page, compare.data(), mask.data()), 1);
  EXPECT_EQ(page, 0);
  for (uint32_t i = 0; i < kPageBytes; ++i) {
    ASSERT_EQ(compare[i], 0x00FF) << i;
    ASSERT_EQ(mask[i], (i == 512 || i == 517 || i == 2048) ? 0x0000 : 0x00FF) << i;
  }
  EXPECT_EQ(s->BB_InitialHandleBBMark(), 1);
  // Each word has one bit per socket, and a socket counts as bad where its bit is set in all
  // three: 0x02 & 0x06 & 0x0E is 0x02. The other words get the opposite pattern to show that they
  // don't matter. The rows run in order without a reset, and the block 6 rows depend on it.
  const struct {
    int block;
    uint16_t at512, at517, at2048, other;
    uint8_t info;  // the block's byte afterwards
  } rows[] = {
      {3, 0x0F, 0x0F, 0x0F, 0x00, 0x0F},
      {4, 0x02, 0x06, 0x0E, 0x0F, 0x02},  // only socket index 1 differs at all three
      {5, 0x05, 0x00, 0x05, 0x0F, 0x00},  // two of three make no bad block
      {6, 0x0F, 0x0F, 0x0F, 0x00, 0x0F},
      {6, 0x04, 0x04, 0x04, 0x00, 0x04},  // assigned, not accumulated
      {6, 0x00, 0x00, 0x00, 0x0F, 0x04},  // nothing found keeps it
      {4095, 0x8, 0x8, 0x8, 0x0, 0x8},
  };
  for (const auto& r : rows) {
    std::vector<uint16_t> result(kPageBytes, r.other);
    result[512] = r.at512;
    result[517] = r.at517;
    result[2048] = r.at2048;
    // The return value stays 0 even when a block is found bad. The finding can be read back only
    // through BB_GetBadBlockInfo.
    EXPECT_EQ(s->BB_MarkAnalyzePageResult(0, r.block, result.data()), 0) << "never a mark, never an error";
    std::vector<uint8_t> info(kDevBlocks, 0xEE);
    ASSERT_TRUE(s->BB_GetBadBlockInfo(info.data()));
    EXPECT_EQ(info[r.block], r.info) << "block " << r.block;
    EXPECT_EQ(info[100], 0) << "the rest cleared";
  }
  std::vector<uint16_t> result(kPageBytes, 0xF);
  s->BB_MarkAnalyzePageResult(0, -1, result.data());
  s->BB_MarkAnalyzePageResult(0, kDevBlocks, result.data());  // outside: ignored
  // Starting the detection again drops what the rows recorded, so blocks 3, 4, 6 and 4095 read 0
  // once more.
  EXPECT_EQ(s->BB_InitialHandleBBMark(), 1);
  std::vector<uint8_t> info(kDevBlocks, 0xEE);
  ASSERT_TRUE(s->BB_GetBadBlockInfo(info.data()));
  EXPECT_EQ(info, std::vector<uint8_t>(kDevBlocks, 0));
}

TEST_F(MpfUboot, ABadBlockInTheTableAreaFailsTheSocketButNotTheResult) {
  using FR = sim::SimHost::FailureRecord;
  // Block 4091 still belongs to the partition and is not reported. A socket with two bad blocks in
  // the area, 4092 and 4095, gets one line naming the lower and one failure. The mask is 1 shifted
  // by the socket index, so index 3 gives 0x8.
  const struct {
    std::vector<std::vector<uint32_t>> bad;
    std::vector<std::string> lines;
    std::vector<uint8_t> masks;
  } rows[] = {
      {{{}, {4093}, {}, {}}, {"Device failed due to bad block in table area: skt:1 blkNum:4093"}, {0x2}},
      {{{4091}, {}, {4092, 4095}, {4094}},
       {"Device failed due to bad block in table area: skt:2 blkNum:4092",
        "Device failed due to bad block in table area: skt:3 blkNum:4094"},
       {0x4, 0x8}},
      {{{4091}, {}, {}, {}}, {}, {}},
  };
  for (const auto& r : rows) {
    BadBlockMgr* s = Make();
    ASSERT_NE(s, nullptr) << LastText();
    // The failure list carries on from row to row, so only the entries added after this count
    // belong to the current row.
    const size_t before = Host().FailuresGet().size();
    Host().RecordsClear();
    EXPECT_EQ(PowerUp(*s, r.bad), 0);
    std::vector<std::string> lines;
    for (const std::string& l : Host().EventLog())
      if (l.rfind("Device failed", 0) == 0) lines.push_back(l);
    EXPECT_EQ(lines, r.lines);
    const std::vector<FR> all = Host().FailuresGet();
    ASSERT_EQ(all.size() - before, r.masks.size());
    for (size_t i = 0; i < r.masks.size(); ++i) {
      EXPECT_EQ(all[before + i].eOp, AlgorithmTypes::BB_READ);
      EXPECT_EQ(all[before + i].ucMask, r.masks[i]);
      EXPECT_EQ(all[before + i].dwAddress, 0u);
      EXPECT_EQ(all[before + i].wData, 0u);
    }
    Released(s);
  }
}

TEST_F(MpfUboot, RefusesTablesLargerThanAPageAndOtherPageLayouts) {
  qmptest::PartitionsSet(Host(), {{0, 99, 90}});
  // 8192 blocks fill the 2048 map bytes exactly. The count is rounded up to whole bytes, so a
  // single block more is already refused.
  const struct {
    uint32_t devBlocks;
    bool built;
  } sizes[] = {{8192, true}, {8196, false}, {8193, false}};  // 8193 needs a 2049th map byte
  for (const auto& r : sizes) {
    SCOPED_TRACE(r.devBlocks);
    BadBlockMgr* s = Make(r.devBlocks);
    if (r.built) {
      ASSERT_NE(s, nullptr) << LastText();
      Released(s);
      continue;
    }
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(Host().LastError()->Code(), 553u);
    EXPECT_EQ(LastText(), "Bad block manager does not support creating tables larger than 1 page.");
  }
  // The last layout also has 2048 main bytes, as 1024 words of 16 bits, and is refused all the
  // same: the byte total alone does not decide.
  const struct {
    uint32_t mainWords, spareWords;
    uint8_t bits;
  } layouts[] = {{512, 16, 8}, {4096, 128, 8}, {1024, 32, 16}};
  for (const auto& r : layouts) {
    SCOPED_TRACE(r.mainWords);
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.page_size = r.mainWords;
    p.spare_sz = r.spareWords;
    p.dev_word_bits = r.bits;
    EXPECT_EQ(Build(kId, p), nullptr);
    EXPECT_EQ(LastText(), "Page Size is not supported");
  }
}

// ---- A whole job ----

TEST(MpfUbootWholeJob, ProgramsPartitionsAndTablePagesAroundACheckedBadBlock) {
  using testjob::StdNandJob;
  sim::SimWorldConfig c;
  c.Param("Bad block handling type", kId).Param("bad block detection", 1);
  // Six data blocks in a partition of ten leave 6 to 9 as reserve, so one bad block moves the data
  // without leaving the partition.
  qmptest::PartitionParamsEach({{0, 9, 6}}, [&](const char* name, uint32_t value) { c.Param(name, value); });
  // Socket index 2: block 2 differs at all three bytes (bad); block 20 only
  // at two of them (good, and outside the program range).
  auto stuck = [](uint32_t block, uint32_t byte) {
    simnand::NandFaults::Fault f;
    f.eKind = simnand::NandFaults::Kind::kStuckBit;
    f.lBlock = static_cast<int32_t>(block);
    f.lPage = 0;
    f.dwByte = byte;
    f.ucBit = 0;
    f.ucValue = 0;
    return f;
  };
  c.FactoryBad(2, {2, 20}).Fault(2, stuck(2, 512)).Fault(2, stuck(2, 517)).Fault(2, stuck(20, 517));
  c.FactoryBad(1, {30});  // a mark at byte 2048 alone: good to this target
  StdNandJob job(c.Image(NumberedImage(10)));
  ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  // The host hands over the two table blocks past the image as well.
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kProgram), 0)
      << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  EXPECT_TRUE(job.Host().LeftOutGet().empty());
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    // Blocks 20 and 30 carry factory marks but must not appear in the tables, which list what the
    // three-byte check found.
    const std::vector<uint32_t> bad = s == 2 ? std::vector<uint32_t>{2} : std::vector<uint32_t>{};
    EXPECT_EQ(job.Dev(s).PageGet(4095, 0), TablePage(true, bad));
    EXPECT_EQ(job.Dev(s).PageGet(4094, 0), TablePage(false, bad));
    EXPECT_EQ(job.Dev(s).PageGet(4095, 1), Bytes(kPageBytes, 0xFF));
    EXPECT_EQ(job.Dev(s).ProgramCountGet(4094, 63), 1u) << "erased pages are programmed too";
    // Image block 2 one block up where block 2 is bad.
    EXPECT_EQ(job.Dev(s).PageGet(s == 2 ? 3 : 2, 5)[0], 3);
    EXPECT_EQ(job.Dev(s).PageGet(s == 2 ? 6 : 5, 0)[0], 6) << "the last data block";
  }
  // Verify asks for the table pages again, so it passes only if they are rebuilt exactly as they
  // were programmed.
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kVerify), 0);
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace
