// What the GBBM line of remapping schemes shares: the device laid out in a
// locked area (UBA start .. unlocked start - 1), an unlocked "second
// partition" (.. RBA start - 1) and a reserved block area (RBA) at the end;
// every bad block replaced one for one by a good RBA block, the locked
// ones from the top down, the unlocked ones from the bottom up above the
// control blocks; and per socket the PCB and map-table pages that tell the
// target's driver the replacements.
//
// Control blocks: the first good blocks of the RBA counted up from its
// start (two, or four: two blank ones below the two unlocked PCB blocks)
// and the last good blocks of the device counted down (the locked PCB
// block, or two). They are the extra logical blocks L, L + 1, ... after
// the image, the bottom ones first.
//
// PCB page: "ULOCKPCH" (unlocked) or "LOCKPCHD" (locked), 01 00, a block
// number (16-bit LE), eight zeros, 0xFF.
// Map page: per 512-byte sector FE FC 01 00, then up to 127 (bad block,
// replacement - RBA start) pairs, 16-bit LE, then 0xFF.
#pragma once

#include <cstdint>

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_GbbmLine : public BadBlockMgr {
 public:
  enum GBBM_PAGE_KIND_E : uint8_t {
    PAGE_UPCB = 0,        // unlocked PCB page
    PAGE_PART_TABLE = 1,  // partition-table page (schemes that write one)
    PAGE_LPCB = 2,        // locked PCB page
    PAGE_UMAP = 3,        // unlocked map page
    PAGE_LMAP = 4,        // locked map page
  };
  // Where a listed bad block takes its replacement from.
  enum GBBM_SIDE_E : uint8_t {
    SIDE_TOP,     // from the top of the device down; listed in the locked map page
    SIDE_BOTTOM,  // from the bottom of the RBA up; listed in the unlocked map page
    SIDE_SELF,    // itself (an RBA block); in no map page
    SIDE_NONE,    // not replaced (an area the scheme skip-maps); in no map page
  };
  static constexpr uint32_t MAP_ENTRIES_MAX = 127;  // 4 + 127 x 4 = 512 bytes a sector
  static constexpr uint32_t SECTOR_BYTES = 512;
  static constexpr uint32_t SPARE_SLOT_BYTES = 16;
  static constexpr uint32_t COMPOSED_MAIN_BYTES = 4 * SECTOR_BYTES;
  static constexpr uint32_t CTRL_BLOCKS_MAX = 6;

  // `bottom_ctrl` control blocks from the RBA start up (2 or 4), `top_ctrl`
  // from the device's end down (1 or 2).
  BBMgr_GbbmLine(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                 uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                 uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                 uint32_t dev_avail_max, uint32_t bb_mark_offset, uint32_t bottom_ctrl, uint32_t top_ctrl);
  ~BBMgr_GbbmLine() override;

  // The framework's judgement, then the pages: its refusal or PCBBufferGenerate's result.
  int BadBlocksReadNotify() override;

  // The replacements and every socket's PCB and map pages; 1 when the host
  // chose to stop after a socket with too many bad blocks, else 0.
  virtual uint32_t PCBBufferGenerate();
  // The control blocks and the replacement of every listed bad block (in
  // the entry's aux_word); raises 552 "RBA table overflow".
  virtual uint32_t CalculateReplacementBlks();

  uint32_t FirstUpcbBlkGet(int s) const { return m_first_UPCB_blk[s]; }
  uint32_t SecondUpcbBlkGet(int s) const { return m_second_UPCB_blk[s]; }
  uint32_t FirstLpcbBlkGet(int s) const { return m_first_LPCB_blk[s]; }
  uint32_t SecondLpcbBlkGet(int s) const { return m_second_LPCB_blk[s]; }
  // Control block k (extra logical block L + k) of a socket.
  uint32_t ControlBlkGet(int s, uint32_t k) const;
  uint32_t ControlBlksGet() const { return m_bottom_ctrl + m_top_ctrl; }
  uint32_t LogicalBlksGet() const { return m_dwLogicalBlks; }
  // The socket's page buffer of a kind; NULL for a kind the scheme keeps none of.
  virtual uint8_t* PageBufferGet(int s, uint8_t kind);

 protected:
  // Reads the unlocked start and the RBA count, sizes the lists to the RBA
  // less the control blocks and runs the framework's initialisation.
  void AreaInitialize();
  // Reads and posts the areas ("OS: Start block" and "OS: Number of blocks"
  // only when `os_params`), checks them against the device and sets L.
  void AreaParamsCheck(bool os_params) {
    AreaParamsRead(os_params);
    AreaCheck();
  }
  void AreaParamsRead(bool os_params);
  void AreaCheck();
  // The per-socket PCB, map and composition buffers and the blank page,
  // all 0xFF; buffers already placed are kept.
  void PageBuffersAlloc();
  // A page buffer of the host's memory, all 0xFF; raises 553 when there is none.
  uint8_t* BufferTake();

  // The side a listed bad block takes its replacement from.
  virtual GBBM_SIDE_E ReplacementSideGet(uint32_t block) const;
  // After each socket's control blocks and replacements are chosen.
  virtual void ReplacementsPost(int s);

  // ---- Page generation hooks ----
  // Page kinds built per socket, 0 .. n - 1.
  virtual uint8_t PageKindsGet() const { return 5; }
  // Before a socket's pages are built (the map pages go all 0xFF).
  virtual void PagesClear(int s);
  // Listed bad blocks the map pages hold.
  virtual uint32_t MapLimitGet() const { return MAP_ENTRIES_MAX; }
  // The block the locked PCB page names.
  virtual uint32_t LpcbNamedBlkGet(int s) const { return m_first_LPCB_blk[s]; }
  // The main area of a page kind (PCB and map pages; other kinds the scheme's).
  virtual void PageBuild(int s, uint8_t kind, uint8_t* page);
  // The spare values of a generated page by the main-area size.
  virtual void SpareAreaFill(uint8_t* page, uint8_t kind);
  // The map page's sectors (1, or 4 on pages of 2048 main bytes) and the
  // header of the locked one.
  virtual uint32_t MapSectorsGet() const { return 1; }
  virtual const uint8_t* LockedMapHeaderGet() const;

  void PcbPageBuild(uint8_t* page, bool locked, uint32_t block);
  void MapPageBuild(int s, uint8_t* page, bool locked);
  // Spare values of a page of 512 main words: a page address (unlocked
  // PCB, locked PCB, unlocked map), FE FF FF, EccGen3, 00 00, 0xFF.
  virtual void SetSpareAreaValues(uint8_t* page, uint8_t* spare, uint8_t kind);
  // Spare values of a page of 1024 or 2048 main words: FF FF FF FF FF FE FF
  // FF, then 0xFF.
  virtual void SetSpareAreaValuesLargeDW(uint8_t* page, uint8_t* spare, uint8_t kind);

  // The 2048-byte page images, into the socket's composition buffer: a PCB
  // page over `image` (NULL: blank form), a map-table page, and a pair of
  // pages (sectors 0, 1 and spare slots 0, 1 from `x`, sectors 2, 3 and
  // slots 2, 3 from `y`).
  uint8_t* PcbPageCompose(int s, const uint8_t* pcb, const uint8_t* image);
  uint8_t* MapPageCompose(int s, const uint8_t* map);
  uint8_t* PairCompose(int s, const uint8_t* x, const uint8_t* y);
  // The page image of 512 main words on a 16-bit bus: the buffer with main
  // bytes 512..1023 replaced by 0..511, in the socket's composition buffer.
  uint8_t* SmallPage16Compose(int s, const uint8_t* src);
  // The spare area of such pages in the v2.2 and XSR schemes: 0xFF with FE
  // in bytes 5 and 21.
  void SmallSpare16Put(uint8_t* spare);
  // Raises 552 when the page cannot hold the composed layout.
  void ComposedLayoutCheck();

  // The line's page sizes: 512 main words small, 1024 and 2048 large;
  // 256 raises 552 "Under development.", any other size 552 "Not defined
  // spare area." after its debug line (SIZE_NONE without a host).
  enum PAGE_SIZE_E { SIZE_SMALL, SIZE_LARGE, SIZE_NONE };
  PAGE_SIZE_E PageSizeClassGet();

  // The start of a page request: 40 for a block past the control blocks
  // or a page past the block, image data for a block below L. True, with
  // k = block - L, when a control block's page is asked for.
  bool ControlPageAsked(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window,
                        uint32_t& k);

  // Logical blocks below L live at UBA start + n unless replaced; the
  // control blocks follow. 40 past them, 553 past the device.
  void LineBlockNumTranslate(uint32_t logical, uint32_t phys[4]);

  static const char* const m_OS_startblk_str;
  static const char* const m_OS_numblks_str;
  static const char* const m_unlocked_start_str;

  uint32_t m_bottom_ctrl;
  uint32_t m_top_ctrl;
  uint32_t m_dwRbaCountAsked;  // "RBA area: Number of blocks" as AreaInitialize read it
  uint32_t m_usRBAStartNo;
  uint32_t m_usRBABlkAmount;
  uint32_t m_usUBAStartNo;
  uint32_t m_dwLogicalBlks;
  uint32_t m_UnlockedAreaStartBlk;
  uint32_t m_first_blank_blk[MAX_SOCKET_NUM];
  uint32_t m_second_blank_blk[MAX_SOCKET_NUM];
  uint32_t m_first_LPCB_blk[MAX_SOCKET_NUM];
  uint32_t m_second_LPCB_blk[MAX_SOCKET_NUM];
  uint32_t m_first_UPCB_blk[MAX_SOCKET_NUM];
  uint32_t m_second_UPCB_blk[MAX_SOCKET_NUM];
  uint32_t m_dwPageBytes;
  uint8_t* m_pUPCBPage[MAX_SOCKET_NUM];
  uint8_t* m_pLPCBPage[MAX_SOCKET_NUM];
  uint8_t* m_pUMapPage[MAX_SOCKET_NUM];
  uint8_t* m_pLMapPage[MAX_SOCKET_NUM];
  uint8_t* m_pComposePage[MAX_SOCKET_NUM];
  uint8_t* m_pBlankPage;
  // The kind buffers lie in the host's work space: never given back.
  bool m_bPagesInWorkSpace;

 private:
  // The control blocks in logical order: bottom ones, then top ones.
  uint32_t* CtrlSlot(uint32_t k, int s);
};
