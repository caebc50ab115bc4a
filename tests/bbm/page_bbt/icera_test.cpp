// "BBM ICERA" and "BBM ICERA 4bit ECC": the per-socket layout of header,
// boot-code and file-system areas against the layout rules computed here,
// the program range, the header and bitmap pages with their fragment codes
// read by a reader written from the page layout, the table read-back, the
// per-area reports, refused settings and host memory, and whole jobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/byteorder.h"
#include "tests/bbm/shared/IceraReference.h"
#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
using BadLists = std::vector<std::vector<uint32_t>>;
constexpr uint32_t kN = kDevBlocks - kBadMax;  // the blocks the scheme goes through
constexpr uint32_t kMain = 2048;

struct Variant {
  uint32_t id;
  const char* name;
  const char* cls;
  bool bch;  // the 4-bit BCH variant
};
const Variant kVariants[] = {{0x98, "BBM ICERA", "BBMgr_ICERA", false},
                             {0xF0, "BBM ICERA 4bit ECC", "BBMgr_ICERA_4bitECC", true}};

std::string VariantName(const testing::TestParamInfo<Variant>& i) { return i.param.cls; }

// ---- The layout by its rules ----

// The job's settings, 0 = not given for the optional partition values.
struct Settings {
  uint32_t H = 4, B = 1, C = 4, F = 16, maxHeader = 0;
  uint32_t start[5] = {};  // partitions 2..5 (index 1..4); index 0 unused
  uint32_t data[5] = {};
};

struct Layout {
  uint32_t H, B, C, F, spare;
  uint32_t start[5], data[5], maxBB[5];
  bool used[5];

  explicit Layout(const Settings& s) : H(s.H), B(s.B), C(s.C), F(s.F), spare(s.F - (s.H + s.B * s.C)) {
    for (int i = 0; i < 5; ++i) {
      start[i] = i == 0 ? s.F : kN;
      if (i > 0 && s.start[i] && s.start[i] > start[i - 1] && s.start[i] < kN) start[i] = s.start[i];
      const uint32_t room = start[i] < kN ? kN - start[i] : 0;
      data[i] = s.data[i] && s.data[i] < room ? s.data[i] : room;
      used[i] = start[i] < kN && data[i] != 0;
    }
    for (int j = 0; j < 5; ++j) {
      maxBB[j] = kBadMax;
      for (int k = 0; k < 5; ++k)
        if (start[k] < kN && start[k] > start[j]) {
          maxBB[j] = start[k] - (start[j] + data[j]);
          break;
        }
    }
  }
  // The first block of the area a logical block is placed from.
  uint32_t From(uint32_t l) const {
    if (l < H) return l;
    if (l < F) return H;
    for (int i = 0; i < 5; ++i)
      if (used[i] && start[i] <= l && l < start[i] + data[i]) return start[i];
    return F;
  }
  // Whether the program range keeps the block.
  bool Kept(uint32_t b) const {
    if (b < H + B * C) return true;
    if (b < F) return false;
    return From(b) != F || (used[0] && b < F + data[0]);
  }
};

bool IsBad(const std::vector<uint32_t>& bad, uint32_t b) { return std::find(bad.begin(), bad.end(), b) != bad.end(); }

// The n-th (from 0) block at or after `from` that is not bad.
uint32_t NthGood(const std::vector<uint32_t>& bad, uint32_t from, uint32_t n) {
  for (uint32_t b = from;; ++b)
    if (!IsBad(bad, b) && n-- == 0) return b;
}

// Each logical block the range keeps onto its socket's blocks: the header
// blocks in place, the boot-code area onto the good blocks from H, each
// partition's data onto the good blocks from its start; all ones elsewhere.
std::vector<uint32_t> ExpectedMap(const Layout& L, const std::vector<uint32_t>& badList) {
  const std::set<uint32_t> bad(badList.begin(), badList.end());
  std::vector<uint32_t> map(kN, 0xFFFFFFFFu);
  auto walk = [&](uint32_t from, uint32_t end) {
    uint32_t p = from;
    for (uint32_t l = from; l < end && l < kN; ++l) {
      while (bad.count(p)) ++p;
      map[l] = p++;
    }
  };
  for (uint32_t l = 0; l < L.H; ++l) map[l] = l;
  walk(L.H, L.H + L.B * L.C);
  for (int i = 0; i < 5; ++i)
    if (L.used[i]) walk(L.start[i], L.start[i] + L.data[i]);
  return map;
}

void SettingsSet(sim::SimHost& host, const Settings& s) {
  host.ParamSet("ICERA: Header Copies", s.H);
  host.ParamSet("ICERA: Boot Code Blocks", s.B);
  host.ParamSet("ICERA: Boot Code Copies", s.C);
  host.ParamSet("ICERA: Filesystem Start Block", s.F);
  host.ParamSet("ICERA: Max BB in Header Area", s.maxHeader);
  static const char* const kStarts[5] = {nullptr, "ICERA: Filesystem 2nd Partition Start Block",
                                         "ICERA: Filesystem 3rd Partition Start Block",
                                         "ICERA: Filesystem 4th Partition Start Block",
                                         "ICERA: Filesystem 5th Partition Start Block"};
  static const char* const kData[5] = {"ICERA: Filesystem 1st Partition Blocks", "ICERA: Filesystem 2nd Partition Blocks",
                                       "ICERA: Filesystem 3rd Partition Blocks", "ICERA: Filesystem 4th Partition Blocks",
                                       "ICERA: Filesystem 5th Partition Blocks"};
  for (int i = 0; i < 5; ++i) {
    if (i > 0) s.start[i] ? host.ParamSet(kStarts[i], s.start[i]) : host.ParamRemove(kStarts[i]);
    s.data[i] ? host.ParamSet(kData[i], s.data[i]) : host.ParamRemove(kData[i]);
  }
}

// ---- The pages by their layout ----

// Fragment f's code place and the bytes it covers.
uint32_t CodeAt(uint32_t f) { return kMain + 8 + 16 * f; }

// Whether every fragment of a page carries the code its variant gives.
testing::AssertionResult CodesValid(const Bytes& page, bool bch) {
  for (uint32_t f = 0; f < 4; ++f) {
    Bytes frag(page.begin() + 528 * f, page.begin() + 528 * f + 528);
    if (bch) {
      const uint32_t len = f == 3 ? 520 : 528;
      const Bytes want = iceraref::LittleEndian64(iceraref::BchRegister(page.data() + 528 * f, len));
      if (Bytes(page.begin() + CodeAt(f), page.begin() + CodeAt(f) + 8) != want)
        return testing::AssertionFailure() << "parity of fragment " << f;
    } else {
      const uint32_t in = CodeAt(f) - 528 * f;
      if (in < 528) frag[in] = frag[in + 1] = 0;
      if (LoadLE16(page.data() + CodeAt(f)) != iceraref::FragmentCode(frag.data(), 528))
        return testing::AssertionFailure() << "code of fragment " << f;
    }
  }
  return testing::AssertionSuccess();
}

// The codes a writer of the layout puts into a page.
void Recode(Bytes& page, bool bch) {
  for (uint32_t f = 0; f < 4; ++f) {
    if (bch) {
      const Bytes p = iceraref::LittleEndian64(iceraref::BchRegister(page.data() + 528 * f, f == 3 ? 520 : 528));
      std::copy(p.begin(), p.end(), page.begin() + CodeAt(f));
    } else {
      StoreLE16(page.data() + CodeAt(f), 0);
      StoreLE16(page.data() + CodeAt(f), iceraref::FragmentCode(page.data() + 528 * f, 528));
    }
  }
}

// The bytes of a page that are neither fields nor codes.
Bytes Rest(Bytes page, const std::vector<std::pair<uint32_t, uint32_t>>& fields, bool bch) {
  for (auto [at, n] : fields) std::fill(page.begin() + at, page.begin() + at + n, 0xEE);
  for (uint32_t f = 0; f < 4; ++f) std::fill(page.begin() + CodeAt(f), page.begin() + CodeAt(f) + (bch ? 8 : 2), 0xEE);
  return page;
}

// A header page read by its layout: fields, checksum, codes, the image's
// bytes elsewhere.
void HeaderPageCheck(const Bytes& page, const Bytes& image, uint32_t copy, const std::vector<uint32_t>& positions,
                     bool bch, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(page.size(), kPageBytes);
  EXPECT_EQ(LoadLE32(page.data()), iceraref::Checksum(page.data() + 4, 56));
  EXPECT_EQ(LoadLE32(page.data() + 16), kDevBlocks);
  EXPECT_EQ(LoadLE32(page.data() + 20), copy);
  for (uint32_t k = 0; k < positions.size(); ++k) EXPECT_EQ(LoadLE32(page.data() + 24 + 4 * k), positions[k]) << k;
  EXPECT_TRUE(CodesValid(page, bch));
  std::vector<std::pair<uint32_t, uint32_t>> fields = {{0, 4}, {16, 24}};
  if (bch) fields.push_back({56, 4});
  EXPECT_EQ(Rest(page, fields, bch), Rest(image, fields, bch));
}

void BitmapPageCheck(const Bytes& page, const std::vector<uint32_t>& bad, bool bch, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(page.size(), kPageBytes);
  Bytes want(kPageBytes, 0);
  std::fill(want.begin() + kMain, want.end(), 0xFF);
  for (uint32_t b : bad) want[b / 8] |= static_cast<uint8_t>(1u << (b % 8));
  EXPECT_EQ(Rest(page, {}, bch), Rest(want, {}, bch));
  EXPECT_TRUE(CodesValid(page, bch));
}

// A page as the core reads it back: one 16-bit value per byte.
std::vector<uint16_t> Words(const Bytes& page) { return std::vector<uint16_t>(page.begin(), page.end()); }

// ---- Scheme tests ----

class Icera : public SchemeJob, public testing::WithParamInterface<Variant> {
 protected:
  void SetUp() override {
    SchemeJob::SetUp();
    Host().Ranges().SelectRange(1, 0, kDevBlocks, true);
    Host().Ranges().Commit();
  }
  BadBlockMgr* Make(const Settings& s) {
    SettingsSet(Host(), s);
    return Build(GetParam().id);
  }
  // Page `page` of header block `block` for every socket, from a window of
  // patterned header blocks.
  std::vector<Bytes> HeaderPages(BadBlockMgr& s, uint32_t block, uint32_t page, ImageWindow& w) {
    PageAnswer a = PageGet(s, block, page, w.Info());
    EXPECT_TRUE(a.ran) << LastText();
    std::vector<Bytes> out;
    for (int k = 0; k < 4; ++k)
      out.push_back(a.data[k] ? Bytes(a.data[k], a.data[k] + kPageBytes) : Bytes());
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME);
    return out;
  }
  static void Pattern(ImageWindow& w, uint32_t blocks) {
    for (uint32_t b = 0; b < blocks; ++b)
      for (uint32_t p = 0; p < 2; ++p) {
        uint8_t* page = w.Page(b, p);
        for (uint32_t i = 0; i < kPageBytes; ++i) page[i] = static_cast<uint8_t>(i * 13 + b * 7 + p);
      }
  }
  // The four boot-copy positions a header page of a socket carries, by the
  // rules.
  static std::vector<uint32_t> Positions(const Layout& L, const std::vector<uint32_t>& bad) {
    std::vector<uint32_t> v;
    for (uint32_t k = 0; k < 4; ++k) v.push_back(NthGood(bad, L.H, k * L.B));
    return v;
  }
};

TEST_P(Icera, RegistersUnderItsNameAndReleasesItsBuffers) {
  const size_t before = Host().MemLiveCount();
  BadBlockMgr* s = Make(Settings());
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(EventLogHas(std::string("Bad blocking scheme = ") + GetParam().name));
  EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
  EXPECT_EQ(s->BB_TableGetNumPages(), 4);
  EXPECT_EQ(s->NumBlocksProgGet(), kN);
  EXPECT_EQ(s->NumBlocksReadGet(), kN);
  EXPECT_EQ(s->BBMDisturbBlankCheck(), 0);
  EXPECT_EQ(Host().MemLiveCount(), before + 13);  // three page buffers a socket and the information
  EXPECT_EQ(Released(s), std::string(GetParam().cls) + ": dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(Host().MemLiveCount(), before);
}

// Each socket's blocks as the rules place them, with bad blocks inside and
// at the edges of every area and partition.
struct LayoutCase {
  const char* name;
  Settings s;
  BadLists bad;
};

Settings ThreePartitions() {
  Settings s;
  s.H = 3, s.B = 2, s.C = 3, s.F = 12;
  s.data[0] = 80;
  s.start[1] = 100, s.data[1] = 50;
  s.start[2] = 200;
  return s;
}

const LayoutCase kLayouts[] = {
    {"defaults", Settings(), {{}, {4, 7, 15}, {5, 6, 16, 17}, {8, 3000, 4055}}},
    {"three partitions",
     ThreePartitions(),
     {{3, 11, 91, 92}, {12, 95, 99}, {100, 149, 150, 199}, {10, 199, 200, 201, 4095}}},
    {"a header copy may be bad", [] {
       Settings s;
       s.maxHeader = 1;
       return s;
     }(),
     {{2}, {0 + 3}, {}, {4}}},
};

TEST_P(Icera, PlacesEveryAreaAsItsRulesSayOnEachSocket) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    Host().Ranges().SelectRange(1, 0, kDevBlocks, true);
    Host().Ranges().Commit();
    BadBlockMgr* s = Make(c.s);
    ASSERT_NE(s, nullptr) << LastText();
    const Layout L(c.s);
    // The range: the boot area's spare blocks and the partitions' reserves
    // leave it.
    for (uint32_t b = 0; b < kN; ++b) ASSERT_EQ(Host().Ranges().Selected(1, b), L.Kept(b)) << "block " << b;
    ASSERT_EQ(PowerUp(*s, c.bad), 0) << testing::PrintToString(Host().EventLog());
    // Every block the range keeps, in one host call.
    std::vector<uint32_t> got, want;
    ASSERT_TRUE(Host().Run([&] {
      for (uint32_t l = 0; l < kN; ++l) {
        if (!L.Kept(l)) continue;
        uint32_t phys[4] = {l, l, l, l};
        s->BlockNumTranslate(l, phys);
        got.insert(got.end(), phys, phys + 4);
      }
    })) << LastText();
    std::vector<std::vector<uint32_t>> maps;
    for (int k = 0; k < 4; ++k) maps.push_back(ExpectedMap(L, c.bad[k]));
    for (uint32_t l = 0; l < kN; ++l)
      if (L.Kept(l))
        for (int k = 0; k < 4; ++k) want.push_back(maps[k][l]);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
      ASSERT_EQ(got[i], want[i]) << "socket index " << i % 4 << ", the " << i / 4 << "th block kept";
    Released(s);
  }
}

TEST_P(Icera, HeaderAndBitmapPagesCarryEachSocketsLayoutAndValidCodes) {
  Settings set;
  set.B = 2;
  const BadLists bad = {{}, {5}, {4, 6, 7}, {8, 100, 4000}};
  BadBlockMgr* s = Make(set);
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, bad), 0);
  const Layout L(set);
  ImageWindow w(0, 4);
  Pattern(w, 4);
  for (uint32_t h = 0; h < 4; ++h) {
    const std::vector<Bytes> header = HeaderPages(*s, h, 0, w);
    const std::vector<Bytes> bitmap = HeaderPages(*s, h, 1, w);
    const Bytes image(w.Page(h, 0), w.Page(h, 0) + kPageBytes);
    for (int k = 0; k < 4; ++k) {
      const std::string what = "copy " + std::to_string(h) + " socket index " + std::to_string(k);
      HeaderPageCheck(header[k], image, h, Positions(L, bad[k]), GetParam().bch, what);
      if (GetParam().bch) {
        EXPECT_EQ(LoadLE32(header[k].data() + 56), NthGood(bad[k], L.H, 4 * L.B - 1)) << what;
      }
      BitmapPageCheck(bitmap[k], bad[k], GetParam().bch, what);
    }
  }
  // Without bad blocks copies of two blocks sit at 4, 6, 8, 10 (the last
  // block of copy 3 at 11); socket index 1's bad 5 leaves copy 0 on 4 and
  // 6, and moves the others up by one.
  const std::vector<Bytes> header = HeaderPages(*s, 0, 0, w);
  EXPECT_EQ(LoadLE32(header[0].data() + 24), 4u);
  EXPECT_EQ(LoadLE32(header[0].data() + 36), 10u);
  EXPECT_EQ(LoadLE32(header[1].data() + 28), 7u);
  EXPECT_EQ(LoadLE32(header[1].data() + 36), 11u);
  if (GetParam().bch) {
    EXPECT_EQ(LoadLE32(header[0].data() + 56), 11u);
  }
  // Pages 2 on are the image's.
  PageAnswer a = PageGet(*s, 1, 2, w.Info());
  ASSERT_TRUE(a.ran);
  EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(a.data[3], w.Page(1, 2));
}

TEST_P(Icera, AHeaderBlockBadOnASocketIsLeftOutThereWhenTheAreaMayHoldOne) {
  Settings set;
  set.maxHeader = 1;
  BadBlockMgr* s = Make(set);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_EQ(s->BBMDisturbBlankCheck(), 1);
  ASSERT_EQ(PowerUp(*s, {{2}, {}, {}, {}}), 0);
  ImageWindow w(0, 4);
  for (uint32_t page : {0u, 1u, 2u, 63u}) {
    PageAnswer a = PageGet(*s, 2, page, w.Info());
    ASSERT_TRUE(a.ran);
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_SCHEME) << page;
    EXPECT_EQ(a.data[0], nullptr) << page;
    for (int k = 1; k < 4; ++k) EXPECT_NE(a.data[k], nullptr) << page;
  }
  EXPECT_EQ(Translate(*s, 2), (std::vector<uint32_t>{2, 2, 2, 2}));
}

TEST_P(Icera, ReadsTheBitmapsOfEveryHeaderCopyBackAndRefusesAnyWithABadCode) {
  const BadLists bad = {{20}, {5, 17}, {}, {6, 3000, 4095}};
  BadBlockMgr* s = Make(Settings());
  ASSERT_NE(s, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*s, bad), 0);
  ImageWindow w(0, 4);
  std::vector<std::vector<Bytes>> bitmaps;
  for (uint32_t h = 0; h < 4; ++h) bitmaps.push_back(HeaderPages(*s, h, 1, w));
  // Reading back: the core asks for page 1 of blocks 0..3.
  auto read = [&](const std::function<void(uint32_t, int, Bytes&)>& change, std::vector<uint8_t>& info) {
    int answered = -1;
    bool got = false;
    EXPECT_TRUE(Host().Run([&] {
      s->BB_InitialHandleBBMark();
      for (int i = 0; i < s->BB_TableGetNumPages(); ++i) {
        int block = -1, page = -1;
        s->BB_TableQueryPage(i, block, page);
        EXPECT_EQ(block, i);
        EXPECT_EQ(page, 1);
        std::vector<std::vector<uint16_t>> words;
        for (int k = 0; k < 4; ++k) {
          Bytes p = bitmaps[i][k];
          change(static_cast<uint32_t>(i), k, p);
          words.push_back(Words(p));
        }
        uint16_t* ptrs[4] = {words[0].data(), words[1].data(), words[2].data(), words[3].data()};
        answered = s->BB_TableAnalyzeResult(i, ptrs);
        if (answered == 0) break;
      }
      got = s->BB_GetBadBlockInfo(info.data());
    }));
    return got;
  };
  std::vector<uint8_t> info(kDevBlocks, 0xEE);
  ASSERT_TRUE(read([](uint32_t, int, Bytes&) {}, info));
  for (uint32_t b = 0; b < kDevBlocks; ++b) {
    uint8_t want = 0;
    for (int k = 0; k < 4; ++k) want |= IsBad(bad[k], b) ? static_cast<uint8_t>(1u << k) : 0;
    ASSERT_EQ(info[b], want) << b;
  }
  // A block marked in one copy only is bad all the same (the union).
  std::fill(info.begin(), info.end(), 0);
  const bool bch = GetParam().bch;
  ASSERT_TRUE(read(
      [bch](uint32_t i, int k, Bytes& p) {
        if (i != 2 || k != 2) return;
        p[1] |= 0x01;  // block 8
        Recode(p, bch);
      },
      info));
  EXPECT_EQ(info[8], 0x04);
  EXPECT_EQ(info[20], 0x01);
  // A flipped bit in a fragment, a code or (4-bit code) a spare byte
  // outside the parities stops the reading: the information is not used.
  for (uint32_t at : {10u, 1000u, kMain + 8 + 16, kMain + 1u}) {
    if (at == kMain + 1 && !GetParam().bch) continue;
    Host().RecordsClear();
    EXPECT_FALSE(read([at](uint32_t i, int k, Bytes& p) {
      if (i == 1 && k == 3) p[at] ^= 0x10;
    }, info)) << at;
    EXPECT_TRUE(EventLogHas("BB_TableAnalyzeResult ECC mismatch!\n")) << at;
  }
  // Devices never programmed with the scheme fail the first page.
  EXPECT_FALSE(read([](uint32_t, int, Bytes& p) { std::fill(p.begin(), p.end(), 0xFF); }, info));
}

// The per-area checks after the framework's: each failing socket posts its
// line and is reported; a stop answer refuses the devices.
TEST_P(Icera, ReportsASocketWithTooManyBadBlocksInAnArea) {
  struct Case {
    const char* name;
    Settings s;
    BadLists bad;
    const char* line;
  } cases[] = {
      {"header", Settings(), {{}, {}, {1}, {}},
       "There are too many bad blocks(1) within header copy area on DUT2, only #0 BB allowed\n"},
      {"boot", Settings(), {{4, 5, 6, 7, 8, 9, 10, 11, 12}, {}, {}, {}},
       "There are too many bad blocks(9) within boot code copy area on DUT4, only #8 BB allowed\n"},
      {"partition 1", [] {
         Settings s;
         s.data[0] = 80;
         s.start[1] = 100;
         return s;
       }(), {{}, {16, 30, 95, 96, 99}, {}, {}},
       "There are too many bad blocks(5) within FS partition(0) on DUT3, only #4 BB allowed\n"},
      {"partition 2", [] {
         Settings s;
         s.data[0] = 80;
         s.start[1] = 100, s.data[1] = 50;
         s.start[2] = 152;
         return s;
       }(), {{}, {}, {}, {100, 120, 151}},
       "There are too many bad blocks(3) within FS partition(1) on DUT1, only #2 BB allowed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint8_t answer : {1, 0}) {
      Host().RecordsClear();
      const size_t reports = Host().FailuresGet().size();
      Host().FailureAnswerSet(answer);
      std::vector<std::vector<uint32_t>> bad = c.bad;
      BadBlockMgr* s = Make(c.s);
      ASSERT_NE(s, nullptr) << LastText();
      EXPECT_EQ(PowerUp(*s, bad), answer ? 0 : 1);
      EXPECT_TRUE(EventLogHas(c.line)) << testing::PrintToString(Host().EventLog());
      EXPECT_EQ(Host().FailuresGet().size(), reports + 1);
      Released(s);
    }
  }
  Host().FailureAnswerSet(1);
  // Four bad blocks in partition 1's reserve of 4 pass.
  Settings s;
  s.data[0] = 80;
  s.start[1] = 100;
  Host().RecordsClear();
  const size_t reports = Host().FailuresGet().size();
  BadBlockMgr* ok = Make(s);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(PowerUp(*ok, {{16, 30, 95, 99}, {}, {}, {}}), 0);
  EXPECT_EQ(Host().FailuresGet().size(), reports);
}

TEST_P(Icera, RefusesSettingsThatLeaveNoLayout) {
  struct Case {
    const char* name;
    std::function<void(Settings&)> set;
    const char* text;
  } cases[] = {
      {"max bad equal to copies less one", [](Settings& s) { s.maxHeader = 3; }, "Too many BB allowed in header area!"},
      {"one header copy", [](Settings& s) { s.H = 1; }, "Too many BB allowed in header area!"},
      {"no header copies", [](Settings& s) { s.H = 0; }, "Too many BB allowed in header area!"},
      {"boot copies past the file system", [](Settings& s) { s.C = 13; }, "Filesystem start block error"},
      {"a product that wraps", [](Settings& s) { s.B = 0x80000000u, s.C = 2; }, "Filesystem start block error"},
      {"file system past the device", [](Settings& s) { s.F = 0xFFFFFFFFu; }, "Filesystem start block error"},
      {"overlapping partitions",
       [](Settings& s) {
         s.data[0] = 90;
         s.start[1] = 100;
       },
       "FS partition settings overlapped!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s;
    c.set(s);
    SettingsSet(Host(), s);
    Host().RecordsClear();
    EXPECT_EQ(Build(GetParam().id), nullptr);
    EXPECT_EQ(Host().LastError()->Code(), 553u);
    EXPECT_EQ(LastText(), c.text);
    Released(m_built.back());
  }
  // A partition start at or below the one before is not taken: the
  // partition starts at N and is not used.
  Settings s;
  s.start[1] = 16;
  s.start[2] = 0xFFFFFFFFu;
  BadBlockMgr* ok = Make(s);
  ASSERT_NE(ok, nullptr) << LastText();
  for (uint32_t b = 16; b < kN; b += 97) EXPECT_TRUE(Host().Ranges().Selected(1, b)) << b;
  Released(ok);
  // The construction values the layout needs.
  for (auto [bad, img, text] : {std::tuple<uint32_t, uint32_t, const char*>{kDevBlocks, kDevBlocks,
                                                                           "UBA start block is in RBA area."},
                                {kBadMax, kDevBlocks + 1, "Image blks exceed device blks"}}) {
    SettingsSet(Host(), Settings());
    EXPECT_EQ(Build(GetParam().id, SchemeParams(&Host(), kDevBlocks, bad, img)), nullptr);
    EXPECT_EQ(LastText(), text);
    Released(m_built.back());
  }
}

TEST_P(Icera, ReturnsWhatItTookWhenTheHostRunsOutOfMemory) {
  const size_t before = Host().MemLiveCount();
  for (uint32_t after = 0; after < 13; ++after) {
    SCOPED_TRACE(after);
    SettingsSet(Host(), Settings());
    Host().MemFailSet(after);
    EXPECT_EQ(Build(GetParam().id), nullptr);
    EXPECT_EQ(LastText(), after < 12 ? "No enough memory for the page buffers" : "assert failed: m_BadBlockInfo_p");
    EXPECT_EQ(Host().LastError()->Code(), after < 12 ? 553u : 32u);
    Released(m_built.back());
    EXPECT_EQ(Host().MemLiveCount(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, Icera, testing::ValuesIn(kVariants), VariantName);

// ---- Whole jobs ----

class IceraJob : public testing::TestWithParam<Variant> {};

TEST_P(IceraJob, ProgramsTheLayoutAndAReprogrammingTakesTheBadBlocksFromTheBitmaps) {
  const Bytes image = schemejob::PatternedImage(24, 31);
  const BadLists bad = {{5}, {16}, {}, {9, 20, 4095}};
  testjob::StdNandJob job(schemejob::World(GetParam().id, bad, image));
  ASSERT_TRUE(schemejob::ProgramVerifyRun(job));
  const Layout L{Settings()};
  for (int k = 0; k < 4; ++k) {
    // Every image block where the rules put it.
    const std::vector<uint32_t> map = ExpectedMap(L, bad[k]);
    for (uint32_t l = 4; l < 24; ++l) {
      if (!L.Kept(l)) continue;
      const uint32_t p = map[l];
      EXPECT_EQ(job.Dev(k).PageGet(p, 7), schemejob::ImagePage(image, l, 7)) << "socket " << k << " logical " << l;
    }
    std::vector<uint32_t> pos;
    for (uint32_t c = 0; c < 4; ++c) pos.push_back(NthGood(bad[k], 4, c));
    for (uint32_t h = 0; h < 4; ++h) {
      const std::string what = "socket index " + std::to_string(k) + " copy " + std::to_string(h);
      const Bytes header = job.Dev(k).PageGet(h, 0);
      if (GetParam().bch) {
        HeaderPageCheck(header, schemejob::ImagePage(image, h, 0), h, pos, true, what);
        EXPECT_EQ(LoadLE32(header.data() + 56), NthGood(bad[k], 4, 3));
      } else {
        HeaderPageCheck(header, schemejob::ImagePage(image, h, 0), h, pos, false, what);
      }
      BitmapPageCheck(job.Dev(k).PageGet(h, 1), bad[k], GetParam().bch, what);
      EXPECT_EQ(job.Dev(k).PageGet(h, 2), schemejob::ImagePage(image, h, 2)) << what;
    }
  }
  // The programmed devices again, their bad blocks from the bitmaps.
  job.Host().ParamSet("bad block detection", 1);
  job.Host().RecordsClear();
  ASSERT_TRUE(job.Host().Run([&] { job.Nand().Initialize(); }));
  ASSERT_EQ(job.Op([&] { return job.Nand().PowerUp(); }), 0) << testing::PrintToString(job.Host().EventLog());
  EXPECT_NE(ose::DebugText().find("BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE"), std::string::npos);
  bool listed = false;
  for (const std::string& l : job.Host().EventLog()) listed |= l.find("Skt1 bad blocks= < 3> 9, 20, 4095,") == 0;
  EXPECT_TRUE(listed) << testing::PrintToString(job.Host().EventLog());
  EXPECT_EQ(job.Host().ImageOperationRun(job.Nand(), sim::SimHost::ImageOperation::kVerify), 0);
  EXPECT_TRUE(job.Failures().empty());
}

INSTANTIATE_TEST_SUITE_P(Variants, IceraJob, testing::ValuesIn(kVariants), VariantName);

}  // namespace
