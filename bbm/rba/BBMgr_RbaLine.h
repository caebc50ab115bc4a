// What the reserved-block-area (RBA) schemes with a bad-block information
// page share: a reserved area at the top of the device, every bad block of
// the user area replaced one for one by a block taken from the top of that
// area downwards, a per-socket block map through which every logical block
// is translated, and per socket an information page (RbaBmpPage) in page 0
// of one or two table blocks telling the target the replacements and where
// to go on allocating.
//
// Each scheme sets its layout and its replacement rule (RBA_RULE) in
// Initialize; a power-up then rebuilds, per socket, the replacements (in
// the list entries' aux words; 0 = none, no replacement is ever block 0),
// the block map, the table blocks' physical copies and the page.
#pragma once

#include <cstdint>

#include "bbm/framework/BadBlockMgr.h"
#include "bbm/rba/RbaBmpPage.h"

class BBMgr_RbaLine : public BadBlockMgr {
 public:
  BBMgr_RbaLine(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                uint32_t dev_avail_max, uint32_t bb_mark_offset);
  ~BBMgr_RbaLine() override;

  // The socket's map entry of the logical block; 40 for a block beyond the
  // map or a result beyond the device.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksReadGet() override;
  // The bad-block check (the framework's unless the scheme has its own),
  // then per socket MapBlocks and BMPBufferGenerate. 1 when the host asked
  // to stop after any socket's report.
  int BadBlocksReadNotify() override;

  // The socket's replacement bookkeeping, as the page carries it.
  const RbaBmpPage::Header& BadBlkInfoGet(int s) const { return m_stBadBlkInfo[s]; }
  const uint8_t* BmpPageGet(int s) const { return m_pBmpPage[s]; }

 protected:
  // Which list entries get a replacement, from where, and what is counted.
  struct RBA_RULE {
    uint32_t dwFirstCandidate;
    uint32_t dwCandidateLow;  // candidates allowed while above it ...
    bool bCandidateAtLow;     // ... or at it
    uint32_t dwEntryLimit;    // entries replaced while their block is below it ...
    bool bEntryAtLimit;       // ... or at it
    uint32_t dwCountBelow;    // the count starts at the listed blocks below it (0: at 0)
    bool bCountTaken;         // every block taken counts, not only bad candidates
    uint32_t dwPairLimit;     // the page pairs the entries below it
    uint32_t dwMapLimit;      // the map replaces the blocks below it
  };

  // The information lines of the layout.
  void LayoutPost();
  // The four layout errors (553) at the scheme's lines: image beyond the
  // device, user start beyond it, RBA beyond it, user start in the RBA.
  void LayoutCheck(const uint16_t lines[4]);
  // The framework's maximum of bad blocks clamped to the reserved count and
  // to the slots the page holds, then the framework's initialisation.
  void ListsInitialize();
  // Per socket the block map (0xFF) and the page buffer (`fill`), once.
  void MapsAlloc(uint8_t fill);
  // A page buffer from the host; 553 "No Enough memory allocated\n" when refused.
  uint8_t* PageTake();
  // Adds or removes logical blocks first .. last of the program range (no commit).
  void ProgramRangeSet(uint32_t first, uint32_t last, uint32_t on);

  // The check before the maps: the framework's.
  virtual int BadBlocksCheck();
  // Replacements, map and table copies of a socket; 1 when the host asked to stop.
  virtual int MapBlocks(int s);
  // The socket's page, then its spare codes.
  virtual void BMPBufferGenerate(int s);
  // The scheme's spare codes over the socket's built page.
  virtual void BmpSpareSet(int s, uint8_t* page) = 0;

  // The replacement procedure of the rule; 1 when the area ran out and the
  // host asked to stop after the report.
  int ReplacementsAssign(int s);
  // Map entry m = the user block start + m, or its block's replacement.
  void BlockMapBuild(int s);
  // An event-log line and a READ failure report for the socket; 1 when the
  // host asked to stop.
  int SocketRefuse(int s, const char* text);
  bool BlockIsBad(int s, uint32_t block) const;
  // The replacement of the socket's first list entry of `block`; 0 = none.
  uint32_t ReplacementGet(int s, uint32_t block) const;

  RbaBmpPage::FORM_E m_eForm;
  uint32_t m_dwSignature;
  RBA_RULE m_stRule;
  uint32_t m_usRBAStart;
  uint32_t m_dwReservedBlks;  // R
  uint32_t m_dwUserBlkStart;
  uint32_t m_dwTableBlk[2];  // logical table blocks
  uint32_t m_dwTableBlks;    // 1 or 2
  RbaBmpPage::Header m_stBadBlkInfo[MAX_SOCKET_NUM];
  uint32_t* m_pdwBlockMap[MAX_SOCKET_NUM];  // dwBlockMap
  uint8_t* m_pBmpPage[MAX_SOCKET_NUM];
};
