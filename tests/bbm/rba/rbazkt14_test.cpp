// "RBAZKT14": the fixed layout with the table in block 0 and the reserved
// area from block 960, on its 1024-block device and on this one; the
// replacements on devices whose bad blocks leave the area alone, use it to
// its lowest block and use it up; the interleaved information page read back
// with its Reed-Solomon chunk codes, the blank page, the bad-block checks and
// the layout errors; and a whole job.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/rba/RbaPageReader.h"
#include "tests/bbm/shared/Rs10ChunkReference.h"
#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

// The same id goes to the parameterised builder, to the direct construction in InitializeErrors
// and to the whole job, so the three run one scheme.
constexpr uint32_t kZkt14Id = 0x115;
using Bytes = std::vector<uint8_t>;
using Lists = std::vector<std::vector<uint32_t>>;

// Every chunk of an interleaved page: the code over its data part and its
// first six spare bytes, which are 0xFF.
void ExpectChunkCodes(const Bytes& page) {
  // Each 528-byte chunk is 512 data bytes, six spare bytes and ten parity bytes, and four of them
  // make the 2112-byte page. Chunk 1 therefore starts at byte 528 and not at 512.
  for (int i = 0; i < 4; ++i) {
    const uint8_t* chunk = page.data() + 528 * i;
    EXPECT_EQ(Bytes(chunk + 512, chunk + 518), Bytes(6, 0xFF)) << "chunk " << i;
    EXPECT_EQ(Bytes(chunk + 518, chunk + 528), rs10ref::ChunkParity(chunk, chunk + 512)) << "chunk " << i;
  }
}

// Sockets are indexed 0 to 3 in the lists and answers, while the log texts number them as 4 minus
// the index: index 0 is Skt4 and index 2 is Skt2 or DUT2.
class RbaZkt14 : public SchemeJob {
 protected:
  BadBlockMgr* Make(uint32_t devBlocks = kDevBlocks, uint32_t badMax = kBadMax) {
    return Build(kZkt14Id, SchemeParams(&Host(), devBlocks, badMax, devBlocks));
  }
  PageAnswer Block0Page(BadBlockMgr& s, uint32_t page) {
    ImageWindow w(0, 1);
    PageAnswer a = PageGet(s, 0, page, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    return a;
  }
  // The page is copied out, so it stays usable after the next page request. An answer that did not
  // run or has no data for the socket gives an empty vector, so check the size before indexing.
  Bytes InfoPage(BadBlockMgr& s, int socket) {
    PageAnswer a = Block0Page(s, 0);
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    if (!a.ran || !a.data[socket]) return {};
    return Bytes(a.data[socket], a.data[socket] + kPageBytes);
  }
  size_t FailuresNow() { return Host().FailuresGet().size(); }
};

TEST_F(RbaZkt14, LayoutOnThisDevice) {
  // The range starts with nothing selected, so block 0 found selected after Make was added by the
  // scheme.
  Host().Ranges().SelectRange(RANGE_PROGRAM, 0, kDevBlocks, false);
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas("Device Total Blocks=4096, Reserved Area Blocks = 3136"));
  EXPECT_TRUE(EventLogHas("User Block Start=1"));
  // Logical v sits at physical v + 1 because block 0 holds the table, so 960 logical blocks end at
  // physical 960. That block opens the reserved area but is logical 959's home, not a replacement.
  EXPECT_EQ(s->NumBlocksProgGet(), 960u);
  EXPECT_EQ(s->NumBlocksReadGet(), 960u);
  EXPECT_TRUE(Host().RangeUnitSelected(RANGE_PROGRAM, 0));
  for (uint32_t b : {960u, 4095u}) EXPECT_FALSE(Host().RangeUnitSelected(RANGE_PROGRAM, b)) << b;
  ASSERT_EQ(PowerUp(*s, {{6}, {}, {}, {}}), 0);
  EXPECT_EQ(Translate(*s, 0), (std::vector<uint32_t>{0, 0, 0, 0}));
  EXPECT_EQ(Translate(*s, 5), (std::vector<uint32_t>{4095, 6, 6, 6}));
  EXPECT_EQ(Translate(*s, 959), (std::vector<uint32_t>{960, 960, 960, 960}));
  const rbapage::Read got = rbapage::FormC(InfoPage(*s, 0));
  EXPECT_EQ(got.pairs, (std::vector<rbapage::Pair>{{6, 4095}}));
  EXPECT_EQ(got.redirect, 4094u);
}

// Expected page fields for one list of bad blocks. count includes a bad block of the reserved area
// that was passed over, pairs leaves it out, and redirect is the next block down: with 6 and 1023
// bad they are 2, one pair to 1022, and 1021.
struct MapRow {
  const char* what;
  std::vector<uint32_t> bad;
  std::vector<rbapage::Pair> pairs;
  uint32_t count;
  uint32_t redirect;
};

TEST_F(RbaZkt14, ReplacementsOnA1024BlockDevice) {
  std::vector<rbapage::Pair> lowest;
  // The 63 bad blocks 2 to 64 take 1023 down to 961: 1025 - 2 is 1023 and 1025 - 64 is 961.
  for (uint32_t b = 2; b <= 64; ++b) lowest.push_back({b, 1025 - b});
  const std::vector<MapRow> rows = {
      {"no bad blocks", {}, {}, 0, 1023},
      {"block 6 bad", {6}, {{6, 1023}}, 1, 1022},
      {"a bad area block passed over counts", {6, 1023}, {{6, 1022}}, 2, 1021},
      {"block 960, logical 959's home, is replaced like a user block", {960}, {{960, 1023}}, 1, 1022},
      {"the area used to its lowest replacement, 961", Blocks(2, 63), lowest, 63, 960},
  };
  for (const MapRow& r : rows) {
    SCOPED_TRACE(r.what);
    Host().RecordsClear();
    BadBlockMgr* s = Make(1024, 200);
    ASSERT_NE(s, nullptr) << LastText();
    EXPECT_TRUE(EventLogHas("Device Total Blocks=1024, Reserved Area Blocks = 64"));
    const size_t before = FailuresNow();
    ASSERT_EQ(PowerUp(*s, {{}, r.bad, {}, {}}), 0);
    EXPECT_EQ(FailuresNow(), before);
    const Bytes page = InfoPage(*s, 1);
    ASSERT_EQ(page.size(), kPageBytes);
    const rbapage::Read got = rbapage::FormC(page);
    EXPECT_EQ(got.signature, 0x8192A5A6u);
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 4), (Bytes{0xA6, 0xA5, 0x92, 0x81}));
    EXPECT_EQ(got.count, r.count);
    EXPECT_EQ(got.redirect, r.redirect);
    EXPECT_EQ(got.pairs, r.pairs);
    rbapage::PairsSound(got.pairs, r.bad, 961, 1023);
    const Bytes data = rbapage::DataParts(page);
    // Twelve header bytes and eight per pair are in use and the rest must be zero. With 63 pairs
    // that is 516 bytes, more than one chunk's 512, so the check runs on the joined data parts.
    for (size_t i = 12 + 8 * got.pairs.size(); i < data.size(); ++i) ASSERT_EQ(data[i], 0) << i;
    ExpectChunkCodes(page);
    // Logical v is at v + 1 or its replacement; 959 at 960 unless 960 is bad.
    for (const rbapage::Pair& p : r.pairs) EXPECT_EQ(Translate(*s, p.bad - 1)[1], p.replace) << p.bad;
    EXPECT_EQ(Translate(*s, 100)[1], 101u);
    const bool home960 = std::find(r.bad.begin(), r.bad.end(), 960) == r.bad.end();
    if (home960) {
      EXPECT_EQ(Translate(*s, 959)[1], 960u);
    }
    Released(s);
  }
}

// Blocks 2 to 65 are 64 bad blocks for the 63 replacements 1023 to 961, so the last one gets none.
// That is one failure report, and the host's answer decides: 1 lets PowerUp return 0, and 0 makes
// it return 1.
TEST_F(RbaZkt14, AUsedUpAreaRefusesTheSocket) {
  for (uint8_t answer : {1, 0}) {
    SCOPED_TRACE(answer);
    Host().RecordsClear();
    Host().FailureAnswerSet(answer);
    BadBlockMgr* s = Make(1024, 200);
    ASSERT_NE(s, nullptr) << LastText();
    const size_t before = FailuresNow();
    EXPECT_EQ(PowerUp(*s, {{}, {}, Blocks(2, 64), {}}), answer ? 0 : 1);
    EXPECT_TRUE(EventLogHas("Reserved block area used up on DUT2, 1 bad blocks without replacement \n"));
    EXPECT_EQ(FailuresNow(), before + 1);
    // Block 65 (logical 64) keeps its own block: never 960 nor block 0.
    EXPECT_EQ(Translate(*s, 64)[2], 65u);
    EXPECT_EQ(Translate(*s, 959)[2], 960u);
    Released(s);
  }
}

TEST_F(RbaZkt14, Block0PagesAndTheBlankPage) {
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, {{}, {3}, {}, {}}), 0);
  ExpectChunkCodes(InfoPage(*s, 1));
  // These pages are answered in image mode, yet their data is the scheme's blank page, one buffer
  // shared by the four sockets.
  for (uint32_t page : {1u, 63u}) {
    PageAnswer a = Block0Page(*s, page);
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
    ASSERT_NE(a.data[0], nullptr);
    for (int k = 1; k < 4; ++k) EXPECT_EQ(a.data[k], a.data[0]);
    const Bytes blank(a.data[0], a.data[0] + kPageBytes);
    for (int i = 0; i < 4; ++i) {
      const uint8_t* chunk = blank.data() + 528 * i;
      EXPECT_EQ(Bytes(chunk, chunk + 512), Bytes(512, 0x00));
      EXPECT_EQ(Bytes(chunk + 512, chunk + 528), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x83, 0x5D, 0x1B, 0xFB,
                                                        0xF9, 0xE3, 0xC5, 0x0A, 0xD1, 0xCA}));
    }
  }
  // Other blocks are the image's.
  ImageWindow w(1, 1);
  PageAnswer a = PageGet(*s, 1, 0, w.Info());
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(a.data[0], w.Page(1, 0));
}

TEST_F(RbaZkt14, BadBlockChecks) {
  // The required area is blocks 10 to 14. The long list below starts at 20 to stay clear of it, so
  // that its rows raise just one failure.
  Host().ParamSet("Required good block area: Start block", 10);
  Host().ParamSet("Required good block area: Number of blocks", 5);
  BadBlockMgr* s = Make();
  ASSERT_NE(s, nullptr) << LastText();
  struct Row {
    const char* what;
    Lists bad;
    std::vector<uint8_t> answers;
    int result;
    std::vector<std::string> lines;
  };
  // The reported need is one more than the list: 41 bad blocks give 42.
  const std::vector<Row> rows = {
      {"too many, going on", {Blocks(20, 41), {}, {}, {}}, {1}, 0, {"To many bad blocks on Skt4, need:42 blocks"}},
      {"too many, stopping", {Blocks(20, 41), {}, {}, {}}, {0}, 1, {"To many bad blocks on Skt4, need:42 blocks"}},
      {"in the required good area", {{}, {12}, {}, {}}, {0}, 1, {"Bad block in Required good block area on Skt3"}},
      {"block 0 is the scheme's own line", {{}, {}, {0}, {}}, {1}, 0, {"0 block is bad block on DUT2 \n"}},
      {"block 0, stopping", {{}, {}, {0}, {}}, {0}, 1, {"0 block is bad block on DUT2 \n"}},
  };
  // One scheme object takes the rows in turn, each PowerUp reporting new lists. The check after
  // the loop relies on the last row leaving block 0 bad on index 2, so a new row belongs before
  // it.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Host().RecordsClear();
    Host().FailureAnswersSet(r.answers);
    const size_t before = FailuresNow();
    EXPECT_EQ(PowerUp(*s, r.bad), r.result);
    for (const std::string& line : r.lines) EXPECT_TRUE(EventLogHas(line)) << line;
    EXPECT_EQ(FailuresNow(), before + 1);
    EXPECT_FALSE(EventLogHas("Block 0 is bad on Skt2"));
  }
  // With block 0 bad the table still goes to block 0.
  EXPECT_EQ(Translate(*s, 0)[2], 0u);
}

TEST_F(RbaZkt14, InitializeErrors) {
  // A memFailAfter of zero means no memory failure, so the value is one more than what MemFailSet
  // gets: 9 passes 8. It depends on the allocations Initialize makes before the blank page. A line
  // of zero leaves the line number unchecked.
  struct Row {
    const char* what;
    uint32_t devBlocks, imgBlocks;
    uint8_t bits;
    uint32_t memFailAfter;
    const char* text;
    uint16_t line;
  };
  const std::vector<Row> rows = {
      {"image beyond the device", kDevBlocks, kDevBlocks + 1, 8, 0, "Image blks exceed device blks", 343},
      {"no reserved area", 960, 960, 8, 0, "RBA area exceeds device size.", 349},
      {"blank page refused", kDevBlocks, kDevBlocks, 8, 9, "No enough space for malloc m_PBankpage.", 0},
      {"a 32-bit bus", kDevBlocks, kDevBlocks, 32, 0, "device data width specified niether 16 nor 8!?", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host(), r.devBlocks, kBadMax, r.imgBlocks);
    p.dev_word_bits = r.bits;
    BadBlockMgr* s = Constructed(kZkt14Id, p);
    ASSERT_NE(s, nullptr);
    if (r.memFailAfter) Host().MemFailSet(r.memFailAfter - 1);
    EXPECT_EQ(RunCode([&] { s->Initialize(); }), static_cast<uint32_t>(ERR_ALG));
    EXPECT_EQ(LastText(), r.text);
    if (r.line) {
      EXPECT_EQ(Host().LastError()->Line(), r.line);
    }
    // The memory failure is lifted here, or it would carry over into the next row.
    Host().MemFailSet(UINT32_MAX, 1);
    EXPECT_EQ(Released(s), "BBMgrRBAZKT14: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(Host().MemLiveCount(), 0u);
  }
}

// ---- A whole job ----

using testjob::StdNandJob;
using Op = sim::SimHost::ImageOperation;

TEST(RbaZkt14Job, TablePageBlankPagesAndRelocatedBlocks) {
  const Bytes image = schemejob::PatternedImage(6, 23);
  const Lists bad = {{}, {3}, {2, 4095}, {5, 6}};
  // Physical homes of logical 1 to 5 per socket. Logical 0 is the table block and has no entry,
  // hence the index logical - 1. On index 2 block 4095 is bad itself, so block 2 goes to 4094.
  const std::vector<std::vector<uint32_t>> home = {
      {2, 3, 4, 5, 6}, {2, 4095, 4, 5, 6}, {4094, 3, 4, 5, 6}, {2, 3, 4, 4095, 4094}};
  // The interleaved pages hold data where the spare area's mark byte lies.
  sim::SimWorldConfig c = schemejob::World(kZkt14Id, bad, image);
  // The last chunk starts at byte 1584 and its data runs to byte 2095, past the 2048 where a plain
  // spare area starts, so image content would be read as a mark with this check on.
  c.Param("Check BB Marker In DataFile", 0);
  StdNandJob job(c);
  ASSERT_TRUE(job.Start()) << (job.Host().LastError() ? job.Host().LastError()->what() : "");
  ASSERT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kProgram), 0)
      << (job.Host().RaisedErrors().empty() ? std::string("none")
                                            : std::string(job.Host().RaisedErrors().back().what()));
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    for (uint32_t logical = 1; logical < 6; ++logical)
      EXPECT_EQ(job.Dev(s).PageGet(home[s][logical - 1], 40), schemejob::ImagePage(image, logical, 40)) << logical;
    const Bytes table = job.Dev(s).PageGet(0, 0);
    const rbapage::Read got = rbapage::FormC(table);
    EXPECT_EQ(got.signature, 0x8192A5A6u);
    // The expected pairs follow from the homes: a block not at logical + 1 was moved from there.
    // The bad 4095 on index 2 adds no pair, as it was no logical block's home here.
    std::vector<rbapage::Pair> pairs;
    for (uint32_t logical = 1; logical < 6; ++logical)
      if (home[s][logical - 1] != logical + 1) pairs.push_back({logical + 1, home[s][logical - 1]});
    EXPECT_EQ(got.pairs, pairs);
    ExpectChunkCodes(table);
    ExpectChunkCodes(job.Dev(s).PageGet(0, 17));
  }
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), Op::kVerify), 0);
  EXPECT_TRUE(job.Failures().empty());
}

}  // namespace
