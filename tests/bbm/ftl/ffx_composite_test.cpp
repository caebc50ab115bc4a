// The composites with a FlashFX 4.1 area, "Monahans_FX41_MIX" and
// "Qualcomm V2.1 FlashFXPro 4": each area's translation and pages against
// the inner scheme built alone on the same sockets, the routing of bad
// blocks, the spare marker of the map pages, the parameters and errors,
// and whole jobs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bbm/ftl/BBMgr_FfxComposite.h"
#include "tests/algorithm/StdNandJob.h"
#include "tests/bbm/ftl/FfxMapPageReader.h"
#include "tests/bbm/shared/SchemeFixture.h"
#include "tests/bbm/shared/SchemeImageJob.h"
#include "tests/bbm/shared/SchemeJob.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Lists = std::vector<std::vector<uint32_t>>;
// Scheme ids for Build: kMix and kQfx are the composites, while kMon, kFx and kQmp build the inner
// schemes alone for comparison.
constexpr uint32_t kMix = 0xEC, kQfx = 0x117, kMon = 0x6C, kFx = 0xD2, kQmp = 0x73;
// Expected at bytes 2048 to 2055 of page 0 of both map blocks, on each socket.
const Bytes kMark = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};

// The bad blocks of an area as its inner scheme numbers them.
Lists Shifted(const Lists& bad, uint32_t first, uint32_t end) {
  // Sized per socket up front, so a socket with nothing in the area still has its empty list and
  // the socket order holds. With first 6 and end 4080, {1, 3990} becomes {3984}: 1 lies in front
  // of the area and is dropped. `end` is exclusive.
  Lists out(bad.size());
  for (size_t s = 0; s < bad.size(); ++s)
    for (uint32_t b : bad[s])
      if (b >= first && b < end) out[s].push_back(b - first);
  return out;
}

// The helpers return values by socket index 0 to 3, so a composite's result can be compared
// directly with that of a separately built scheme.
class FfxComposite : public SchemeFixture {
 protected:
  // Page `page` of `block` per socket from an image window of patterned
  // bytes around the block.
  std::vector<Bytes> Pages(BadBlockMgr& s, uint32_t block, uint32_t page, uint32_t imageBlock) {
    // The fill byte depends on the image block, from 0x30 to 0x6F, so it is never the erased value
    // 0xFF. Blocks 64 apart share a fill.
    ImageWindow w(imageBlock, 1, static_cast<uint8_t>(0x30 + imageBlock % 64));
    uint8_t* data[4] = {};
    BadBlockMgr::DATA_MODE_E mode{};
    // EXPECT, because gtest's ASSERT macros need a function returning void. After a failure the
    // code goes on with whatever pointers were set.
    EXPECT_TRUE(Host().Run([&] { s.PageDataGet(block, page, mode, data, w.Info()); })) << LastText();
    std::vector<Bytes> out;
    // A pointer left null becomes an empty vector, so callers check the size before indexing into
    // a page.
    for (uint8_t* p : data) out.push_back(p ? Bytes(p, p + kPageBytes) : Bytes());
    return out;
  }
  uint32_t Listed(BadBlockMgr& s, int socket) {
    uint32_t* list = nullptr;
    uint32_t n = 0;
    EXPECT_TRUE(Host().Run([&] { n = s.GetBadBlockTable(socket, &list); }));
    return n;
  }
  void MixParams() { Host().ParamSet("MON: Number of Reserved blocks", 16); }
  // Partition 0 ends right below fxStart and partition 1 runs to the device end. Both lengths are
  // shorter than their areas: 2040 and 1988 blocks for fxStart 2048. fxStart must lie between 8
  // and kDevBlocks - 60, or the unsigned subtractions wrap.
  void QmpParams(uint32_t fxStart, uint32_t offsetBytes) {
    Host().ParamSet("QMP Max Partitions", 2);
    Host().ParamSet("QMP Data Offset", offsetBytes);
    Host().ParamSet("QMP Partition 0 Start", 0);
    Host().ParamSet("QMP Partition 0 End", fxStart - 1);
    Host().ParamSet("QMP Partition 0 Length", fxStart - 8);
    Host().ParamSet("QMP Partition 1 Start", fxStart);
    Host().ParamSet("QMP Partition 1 End", kDevBlocks - 1);
    Host().ParamSet("QMP Partition 1 Length", kDevBlocks - fxStart - 60);
  }
  // The composite's area [first, end) against `inner` alone: translations
  // shifted by `first`, image pages, map pages with the marker over spare
  // bytes 0..7.
  void AreaMatches(BadBlockMgr& mix, BadBlockMgr& inner, uint32_t first, const std::vector<uint32_t>& logical,
                   uint32_t mapLogical) {
    for (uint32_t l : logical) {
      // Each logical block must be at least `first`, since the subtraction is unsigned. Both the
      // number going in and the blocks coming out are shifted: logical 100 with first 6 is asked
      // as 94, and 6 is added to each result.
      std::vector<uint32_t> alone = Translate(inner, l - first);
      for (uint32_t& p : alone) p += first;
      EXPECT_EQ(Translate(mix, l), alone) << "logical " << l;
    }
    // The map is held twice, in consecutive blocks. With first 6, block 3985 is filled with 0x41
    // and its inner counterpart 3979 with 0x3B, so image bytes leaking into a map page would break
    // the comparison.
    for (uint32_t copy = 0; copy < 2; ++copy) {
      const auto got = Pages(mix, mapLogical + copy, 0, mapLogical + copy);
      const auto alone = Pages(inner, mapLogical + copy - first, 0, mapLogical + copy - first);
      for (int s = 0; s < 4; ++s) {
        // Stops here on a missing page, as the signature reader below needs the full page. The
        // return leaves only this helper, not the calling test.
        ASSERT_EQ(got[s].size(), kPageBytes);
        Bytes expect = alone[s];
        // The marker is laid over the inner scheme's page, so every other byte, spare included,
        // must match exactly.
        std::copy(kMark.begin(), kMark.end(), expect.begin() + 2048);
        EXPECT_EQ(got[s], expect) << "copy " << copy << " socket " << s;
        EXPECT_TRUE(ffxmap::Read(got[s], 2048).signature);
      }
    }
  }
};

// ---- Monahans_FX41_MIX ----

TEST_F(FfxComposite, MixDefaultsSplitTheDeviceBetweenItsInnerSchemes) {
  MixParams();
  BadBlockMgr* s = Build(kMix);
  ASSERT_NE(s, nullptr) << LastText();
  EXPECT_TRUE(InEventLog("Monahans Managed Area takes #6 blocks(in the front of the chip) and reserved #16 blocks for "
                         "BB(at the end of the chip)\n"));
  EXPECT_TRUE(InEventLog("Bad blocking scheme = Monahans BBM"));
  EXPECT_TRUE(InEventLog("Bad blocking scheme = Datalight FlashFX Pro 4.1"));
  auto* mix = static_cast<BBMgr_FfxComposite*>(s);
  // The area has 4096 - 16 reserved - 6 front blocks = 4074.
  EXPECT_EQ(mix->FxSchemeGet()->NumBlocksProgGet(), 3981u);  // 4074 - 95 + 2
  // 6 front blocks + 3981 = 3987, which puts the map pair at 3985 and 3986, the last two blocks
  // programmed.
  EXPECT_EQ(s->NumBlocksProgGet(), 3987u);
  EXPECT_EQ(s->NumBlocksReadGet(), 3987u);
  EXPECT_TRUE(Host().RangeUnitSelected(1, 3985));
  EXPECT_TRUE(Host().RangeUnitSelected(1, 3986));
  // Blocks 5 and 6 sit on either side of the area boundary, so an off-by-one in the routing shows
  // here.
  for (int b : {0, 5}) EXPECT_EQ(s->QueryExpOnChipECCState(b), 0);
  for (int b : {6, 4000}) EXPECT_EQ(s->QueryExpOnChipECCState(b), 15);
}

TEST_F(FfxComposite, MixAreasEqualTheirInnerSchemesAlone) {
  MixParams();
  // One case per socket: front area, second area, reserve (from 4080 on), and front and second
  // area together.
  const Lists bad = {{3}, {100}, {4090}, {1, 3990}};
  BadBlockMgr* mix = Build(kMix);
  ASSERT_NE(mix, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*mix, bad), 0);
  auto* comp = static_cast<BBMgr_FfxComposite*>(mix);
  // Bad blocks: every one to the Monahans scheme, those of the FlashFX
  // area also to it in its own numbers, the reserve's to it alone.
  EXPECT_EQ(Listed(*comp->FrontSchemeGet(), 0), 1u);
  EXPECT_EQ(Listed(*comp->FxSchemeGet(), 0), 0u);
  EXPECT_EQ(Listed(*comp->FxSchemeGet(), 1), 1u);
  EXPECT_EQ(Listed(*comp->FxSchemeGet(), 2), 0u);
  EXPECT_EQ(Listed(*comp->FrontSchemeGet(), 2), 1u);
  // Of 1 and 3990 only the latter is passed on, so the count is 1.
  EXPECT_EQ(Listed(*comp->FxSchemeGet(), 3), 1u);

  BadBlockMgr* mon = Build(kMon);
  ASSERT_NE(mon, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*mon, bad), 0);
  for (uint32_t l = 0; l < 6; ++l) EXPECT_EQ(Translate(*mix, l), Translate(*mon, l)) << l;
  for (uint32_t page : {0u, 1u, 62u, 63u}) {
    const auto got = Pages(*mix, 0, page, 0), alone = Pages(*mon, 0, page, 0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(got[k], alone[k]) << "page " << page << " socket " << k;
  }
  // Built as a device of 4074 blocks, the size the composite gives its inner scheme; its bad
  // blocks must therefore be in area numbers.
  BadBlockMgr* fx = Build(kFx, SchemeParams(&Host(), 4074, kBadMax, 4074));
  ASSERT_NE(fx, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*fx, Shifted(bad, 6, 4080)), 0);
  // 6 is the area's first block, 100 is bad on socket 1, and 3984 is the last image block before
  // the map pair.
  AreaMatches(*mix, *fx, 6, {6, 7, 100, 3984}, 3985);
  // Page 1 of a map block is the image's, as the Monahans scheme gives it.
  EXPECT_EQ(Pages(*mix, 3985, 1, 3985)[0], Bytes(kPageBytes, static_cast<uint8_t>(0x30 + 3985 % 64)));
}

TEST_F(FfxComposite, MixRangeAndParameterErrors) {
  MixParams();
  BadBlockMgr* s = Build(kMix);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(PowerUp(*s, {{}, {}, {}, {}}), 0);
  uint32_t phys[4];
  // Translation is bounded by the start of the reserve, 4080, but page data already by the 3987
  // blocks to program, with a different error code.
  EXPECT_EQ(RunCode([&] { s->BlockNumTranslate(4080, phys); }), 553u);
  EXPECT_EQ(LastText(), "BlockNumTranslate() blk over range!");
  uint8_t* data[4] = {};
  BadBlockMgr::DATA_MODE_E mode{};
  ImageWindow w(3987, 1);
  EXPECT_EQ(RunCode([&] { s->PageDataGet(3987, 0, mode, data, w.Info()); }), 40u);
  EXPECT_EQ(RunCode([&] { s->PageDataGet(10, 64, mode, data, w.Info()); }), 40u);
  // The second area's scheme goes before the front one. Each inner scheme logs its own base
  // destructor; the last line is the composite's base.
  EXPECT_EQ(Released(s), "BBMgr_Monahans_FX41_MIX: dtor\nBBMgrDatalight_v41 Destruct()\nBBMgrDatalight_v3: dtor\n"
                         "BadBlockMgr: dtor\nBBMgr_Monahans: dtor\nBadBlockMgr: dtor\nBadBlockMgr: dtor\n");

  struct Row {
    const char* what;
    uint32_t monBlocks;
    // Counted in 16-bit words: 256 words are 512 bytes.
    uint32_t mainWords;
    const char* text;
  } rows[] = {
      {"512-byte pages", 6, 256, "Only 2048 page devices supportted by this BBM now"},
      {"no Monahans blocks", 0, kMainWords, "Monahans area and reserve exceed the device"},
      {"all ones", 0xFFFFFFFF, kMainWords, "Monahans area and reserve exceed the device"},
      {"the device", kDevBlocks - 16, kMainWords, "Monahans area and reserve exceed the device"},
  };
  // 0xFFFFFFFF + 16 wraps to 15 in 32 bits, so a plain sum would seem to fit. In the last row 4080
  // + 16 fills the device and leaves the second area nothing.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Host().ParamSet("MONFX41_MIX: Monahans blocks", r.monBlocks);
    BadBlockMgr::BB_SCHEME_PARAMS p = SchemeParams(&Host());
    p.page_size = r.mainWords;
    EXPECT_EQ(Build(kMix, p), nullptr);
    EXPECT_EQ(Host().LastError()->Code(), 553u);
    EXPECT_EQ(LastText(), r.text);
    // A refused build returns null but still leaves an entry in m_built, which must be dropped
    // before buffers are counted.
    Drop(m_built.back());
  }
  EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 0u);
}

// ---- Qualcomm V2.1 FlashFXPro 4 ----

TEST_F(FfxComposite, QmpFxAreasEqualTheirInnerSchemesAlone) {
  QmpParams(2048, 0);
  const Lists bad = {{1}, {100, 3000}, {4095}, {2050}};
  BadBlockMgr* mix = Build(kQfx);
  ASSERT_NE(mix, nullptr) << LastText();
  EXPECT_TRUE(InEventLog("m_FXstartBlock= #2048 \n"));
  auto* comp = static_cast<BBMgr_FfxComposite*>(mix);
  EXPECT_EQ(comp->FxSchemeGet()->NumBlocksProgGet(), 2002u);  // 2048 - 48 + 2
  // 2048 partition blocks + 2002 = 4050, with the map pair at 4048 and 4049.
  EXPECT_EQ(mix->NumBlocksProgGet(), 4050u);
  EXPECT_TRUE(Host().RangeUnitSelected(1, 4048));
  EXPECT_TRUE(Host().RangeUnitSelected(1, 4049));
  EXPECT_EQ(mix->QueryExpOnChipECCState(3000), 0);
  ASSERT_EQ(PowerUp(*mix, bad), 0);
  // 100 to the partition scheme alone, 3000 to the FlashFX scheme as 952.
  EXPECT_EQ(Listed(*comp->FrontSchemeGet(), 1), 1u);
  EXPECT_EQ(Listed(*comp->FxSchemeGet(), 1), 1u);
  uint32_t* list = nullptr;
  ASSERT_TRUE(Host().Run([&] { comp->FxSchemeGet()->GetBadBlockTable(1, &list); }));
  EXPECT_EQ(list[0], 952u);
  EXPECT_NE(ose::DebugText().find("blk 2048, translated_block_nums[3] 2048\n"), std::string::npos);

  BadBlockMgr* qmp = Build(kQmp);
  ASSERT_NE(qmp, nullptr) << LastText();
  // With first 0 nothing is renumbered; this only filters out blocks from 2048 on.
  ASSERT_EQ(PowerUp(*qmp, Shifted(bad, 0, 2048)), 0);
  for (uint32_t l : {0u, 1u, 2u, 5u, 99u, 100u, 2000u}) EXPECT_EQ(Translate(*mix, l), Translate(*qmp, l)) << l;
  for (uint32_t l : {3u, 101u})
    for (uint32_t page : {0u, 63u}) {
      const auto got = Pages(*mix, l, page, l), alone = Pages(*qmp, l, page, l);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(got[k], alone[k]) << l << " " << page << " " << k;
    }
  BadBlockMgr* fx = Build(kFx, SchemeParams(&Host(), 2048, kBadMax, 2048));
  ASSERT_NE(fx, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*fx, Shifted(bad, 2048, kDevBlocks)), 0);
  // 2050 and 3000 are bad on sockets 3 and 1, so replacements are compared too; 4047 is the last
  // image block.
  AreaMatches(*mix, *fx, 2048, {2048, 2050, 3000, 4047}, 4048);
}

TEST_F(FfxComposite, QmpFxDataOffsetKeepsItsFirstBlocksWithThePartitions) {
  // The offset is in bytes and counts whole pages with their spare.
  QmpParams(2048, 2 * 64 * kPageBytes);  // two blocks
  BadBlockMgr* mix = Build(kQfx);
  ASSERT_NE(mix, nullptr) << LastText();
  ASSERT_EQ(PowerUp(*mix, {{}, {2049}, {}, {}}), 0);
  auto* comp = static_cast<BBMgr_FfxComposite*>(mix);
  // 2050 - 2048 - 2 offset blocks = inner block 0. Physical results are shifted by the area start
  // alone, without the offset.
  std::vector<uint32_t> fx2 = Translate(*comp->FxSchemeGet(), 0);
  for (uint32_t& p : fx2) p += 2048;
  EXPECT_EQ(Translate(*mix, 2050), fx2);  // logical 2050 is the FlashFX scheme's block 0
  // Below the offset the front scheme gets the block under its device number, although 2049 lies
  // past the area start.
  std::vector<uint32_t> front = Translate(*comp->FrontSchemeGet(), 2049);
  EXPECT_EQ(Translate(*mix, 2049), front);
  // The map blocks keep their numbers.
  EXPECT_EQ(Translate(*mix, 4048)[0], 4094u);
  // The offset is not taken off here: the pair 4048 and 4049 still lands on the top two blocks of
  // the device.
  EXPECT_EQ(Translate(*mix, 4049)[0], 4095u);
}

TEST_F(FfxComposite, QmpFxParameterErrors) {
  struct Row {
    const char* what;
    // Changes applied over a valid parameter set, so each row has a single fault. The offset row
    // asks for 2001 blocks where the area has 2002 - 2 map blocks = 2000.
    std::vector<std::pair<const char*, uint32_t>> set;
    const char* remove;
    const char* text;
  } rows[] = {
      {"no data offset", {}, "QMP Data Offset", "Missing parameter: QMP Data Offset"},
      {"no partitions", {{"QMP Max Partitions", 0}}, nullptr, "Parameter out of range: QMP Max Partitions"},
      {"all ones partitions", {{"QMP Max Partitions", 0xFFFFFFFF}}, nullptr,
       "Parameter out of range: QMP Max Partitions"},
      {"start past the device", {{"QMP Partition 1 Start", kDevBlocks}}, nullptr,
       "Parameter out of range: QMP Partition Start of the FlashFX area"},
      {"offset past the area", {{"QMP Data Offset", 2001 * 64 * kPageBytes}}, nullptr, "Data offset exceeds the FlashFX area"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Sets every parameter again, undoing the previous row's change or removal.
    QmpParams(2048, 0);
    for (const auto& p : r.set) Host().ParamSet(p.first, p.second);
    if (r.remove) Host().ParamRemove(r.remove);
    EXPECT_EQ(Build(kQfx), nullptr);
    EXPECT_EQ(Host().LastError()->Code(), 553u);
    EXPECT_EQ(LastText(), r.text);
    Drop(m_built.back());
    EXPECT_EQ(LM_Phapi::AlignedBufCountGet(), 0u);
  }
}

// ---- Whole jobs ----

TEST(FfxCompositeJob, BothCompositesProgramTheirAreasAndMapPages) {
  struct Row {
    uint32_t id;
    uint32_t fxBlock;  // an image block of the FlashFX area, bad on socket 2
  } rows[] = {{kMix, 7}, {kQfx, 2050}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    // Eight blocks, 0 to 7: this reaches the second area of kMix, which starts at 6, but not that
    // of kQfx.
    std::vector<uint8_t> image = schemejob::PatternedImage(8, 5);
    sim::SimWorldConfig c = schemejob::World(r.id, {{3}, {r.fxBlock}, {}, {}}, image);
    c.Param("MON: Number of Reserved blocks", 16);
    c.Param("QMP Max Partitions", 2);
    c.Param("QMP Data Offset", 0);
    c.Param("QMP Partition 0 Start", 0);
    c.Param("QMP Partition 0 End", 2047);
    c.Param("QMP Partition 0 Length", 8);
    c.Param("QMP Partition 1 Start", 2048);
    c.Param("QMP Partition 1 End", 4095);
    c.Param("QMP Partition 1 Length", 4);
    std::vector<uint8_t> part = schemejob::PatternedImage(1, 9);
    // Places a one-block image straight at 2050, so its block 0 is what the replacement must hold.
    if (r.id == kQfx) c.ImagePart(r.fxBlock, part);
    testjob::StdNandJob job(c);
    ASSERT_TRUE(schemejob::ProgramVerifyRun(job));
    // Socket 2's FlashFX block went to the first replacement below its map
    // pair at the top of the FlashFX area.
    const uint32_t top = r.id == kMix ? kDevBlocks - 16 - 1 : kDevBlocks - 1;
    const Bytes expect = r.id == kQfx ? schemejob::ImagePage(part, 0, 0) : schemejob::ImagePage(image, r.fxBlock, 0);
    // Dev counts from 0, so Dev(1) is socket 2 of the comment above.
    EXPECT_EQ(job.Dev(1).PageGet(top - 2, 0), expect);
    for (int s = 0; s < 4; ++s)
      for (uint32_t copy = 0; copy < 2; ++copy) {
        const Bytes page = job.Dev(s).PageGet(top - 1 + copy, 0);
        const ffxmap::Page m = ffxmap::Read(page, 2048);
        EXPECT_TRUE(m.signature) << s;
        EXPECT_EQ(Bytes(page.begin() + 2048, page.begin() + 2056), kMark);
      }
  }
}

}  // namespace
