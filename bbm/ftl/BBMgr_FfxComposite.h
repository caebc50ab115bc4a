// What the two composite schemes with a FlashFX Pro 4.1 area share: a front
// scheme and the FlashFX scheme, each built by its unique ID through the
// registry at the first initialisation and owned until the destructor
// releases them (the FlashFX scheme first: the pool gives back its most
// recent buffer first); the FlashFX scheme sees a device that starts at
// the composite's block `fx start`; every operation goes to the scheme
// that owns the block.
//
// Logical blocks below `front end` belong to the front scheme; from there
// to `fx end` to the FlashFX scheme (a data offset of O blocks shifts its
// image blocks, not its two map blocks, which close the program range).
// Page 0 of a map block is the FlashFX scheme's page with the composite's
// spare marker FF FF 8A 0C 13 0F BB BB; every other page is the front
// scheme's, image pages of the FlashFX area included.
#pragma once

#include <cstdint>

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_FfxComposite : public BadBlockMgr {
 public:
  BBMgr_FfxComposite(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                     uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                     uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                     uint32_t dev_avail_max, uint32_t bb_mark_offset);
  ~BBMgr_FfxComposite() override;

  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  // The least of the FlashFX blocks after its start, the device and the
  // image.
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  // The image bytes of the page.
  void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window) override;
  void NewDevicesNotify() override;
  // The framework's, the front scheme's and the FlashFX scheme's checks in
  // turn; the first that refuses answers.
  int BadBlocksReadNotify() override;

  // A scheme by its unique ID through the registry, with the given
  // construction values; 553 when the registry has none or cannot build it.
  BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, uint32_t id);

  BadBlockMgr* FrontSchemeGet() const { return m_pFront; }
  BadBlockMgr* FxSchemeGet() const { return m_pFx; }

 protected:
  // Builds both schemes unless built (the FlashFX one from `fx_start` on),
  // initialises each (missing one: 553 with its text), sets the areas and
  // adds the two map blocks to the program range.
  void InnerSchemesInitialize(uint32_t front_id, const char* front_missing, uint32_t fx_start, uint32_t data_offset,
                              uint32_t fx_end);
  // The framework's report, then the front scheme's (every block, or only
  // those below the FlashFX start) and the FlashFX scheme's for its area.
  int InnerReportBadBlock(uint16_t socket_mask, uint32_t block, bool front_all);
  // "Only 2048 page devices supportted by this BBM now" unless the main
  // area is 2048 bytes.
  void LargePageCheck();

  const char* m_szDtorText;
  uint32_t m_dwFxStart;     // the FlashFX scheme's block 0
  uint32_t m_dwDataOffset;  // O
  uint32_t m_dwFrontEnd;    // fx start + O
  uint32_t m_dwFxEnd;       // the first block past the FlashFX area

 private:
  bool MapBlockIs(uint32_t logical) const;

  BadBlockMgr* m_pFront;
  BadBlockMgr* m_pFx;
};
