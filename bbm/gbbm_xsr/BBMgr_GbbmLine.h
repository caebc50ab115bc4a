// What the GBBM line of remapping schemes shares: the device laid out in a
// locked area (UBA start .. unlocked start - 1), an unlocked "second
// partition" (.. RBA start - 1) and a reserved block area (RBA) at the end;
// every bad block replaced one for one by a good RBA block, the locked
// ones from the top down, the unlocked ones from the bottom up above the
// PCB blocks; and per socket the PCB and map-table pages that tell the
// target's driver the replacements.
//
// PCB page: "ULOCKPCH" (unlocked) or "LOCKPCHD" (locked), 01 00, the
// second unlocked / the locked PCB block (16-bit LE), eight zeros, 0xFF.
// Map page: FE FC 01 00, then (bad block, replacement - RBA start) pairs,
// 16-bit LE, then 0xFF.
#pragma once

#include <cstdint>

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_GbbmLine : public BadBlockMgr {
 public:
  enum GBBM_PAGE_KIND_E : uint8_t {
    PAGE_UPCB = 0,       // unlocked PCB page
    PAGE_PART_TABLE = 1, // partition-table page (schemes that write one)
    PAGE_LPCB = 2,       // locked PCB page
    PAGE_UMAP = 3,       // unlocked map page
    PAGE_LMAP = 4,       // locked map page
  };
  static constexpr uint32_t MAP_ENTRIES_MAX = 127;  // 4 + 127 x 4 = 512 bytes
  static constexpr uint32_t SECTOR_BYTES = 512;
  static constexpr uint32_t SPARE_SLOT_BYTES = 16;
  static constexpr uint32_t COMPOSED_MAIN_BYTES = 4 * SECTOR_BYTES;

  BBMgr_GbbmLine(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                 uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                 uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                 uint32_t dev_avail_max, uint32_t bb_mark_offset, uint32_t pcb_blocks);
  ~BBMgr_GbbmLine() override;

  // The replacements and every socket's PCB and map pages; 1 when the host
  // chose to stop after a socket with too many bad blocks, else 0.
  virtual uint32_t PCBBufferGenerate();
  // The PCB blocks and the replacement of every listed bad block (in the
  // entry's aux_word); raises 552 "RBA table overflow".
  virtual uint32_t CalculateReplacementBlks();

  uint32_t FirstUpcbBlkGet(int s) const { return m_first_UPCB_blk[s]; }
  uint32_t SecondUpcbBlkGet(int s) const { return m_second_UPCB_blk[s]; }
  uint32_t FirstLpcbBlkGet(int s) const { return m_first_LPCB_blk[s]; }
  // The socket's page buffer of a kind; NULL for a kind the scheme keeps none of.
  virtual uint8_t* PageBufferGet(int s, uint8_t kind);

 protected:
  // Reads the unlocked start and the RBA count, sizes the lists to the RBA
  // less the PCB blocks and runs the framework's initialisation.
  void AreaInitialize();
  // Reads and posts the areas, checks them against the device and sets L.
  void AreaParamsCheck();
  // The per-socket PCB, map and composition buffers and the blank page,
  // all 0xFF.
  void PageBuffersAlloc();

  // Spare values of a page of 512 main words.
  void SetSpareAreaValues(uint8_t* page, uint8_t* spare, uint8_t kind);
  // Spare values of a page of 1024 or 2048 main words.
  void SetSpareAreaValuesLargeDW(uint8_t* page, uint8_t* spare, uint8_t kind);
  // The spare values of a generated page by the main-area size.
  virtual void SpareAreaFill(uint8_t* page, uint8_t kind);

  // The 2048-byte page images: a PCB page over `image` (NULL: blank form)
  // and a map-table page, into the socket's composition buffer.
  uint8_t* PcbPageCompose(int s, const uint8_t* pcb, const uint8_t* image);
  uint8_t* MapPageCompose(int s, const uint8_t* map);
  // Raises 552 when the page cannot hold the composed layout.
  void ComposedLayoutCheck();

  bool BlockIsBad(int s, uint32_t block) const;
  // The replacement of the socket's first list entry for `block`, else `block`.
  uint32_t ReplacementGet(int s, uint32_t block) const;

  static const char* const m_OS_startblk_str;
  static const char* const m_OS_numblks_str;
  static const char* const m_unlocked_start_str;

  uint32_t m_pcb_blocks;
  uint32_t m_usRBAStartNo;
  uint32_t m_usRBABlkAmount;
  uint32_t m_usUBAStartNo;
  uint32_t m_dwLogicalBlks;
  uint32_t m_UnlockedAreaStartBlk;
  uint32_t m_first_LPCB_blk[MAX_SOCKET_NUM];
  uint32_t m_first_UPCB_blk[MAX_SOCKET_NUM];
  uint32_t m_second_UPCB_blk[MAX_SOCKET_NUM];
  uint32_t m_dwPageBytes;
  uint8_t* m_pUPCBPage[MAX_SOCKET_NUM];
  uint8_t* m_pLPCBPage[MAX_SOCKET_NUM];
  uint8_t* m_pUMapPage[MAX_SOCKET_NUM];
  uint8_t* m_pLMapPage[MAX_SOCKET_NUM];
  uint8_t* m_pComposePage[MAX_SOCKET_NUM];
  uint8_t* m_pBlankPage;

 private:
  uint8_t* BufferTake();
  void PcbPageBuild(uint8_t* page, uint8_t kind, uint32_t block);
  void MapPageBuild(int s, uint8_t* page, bool locked);
};
