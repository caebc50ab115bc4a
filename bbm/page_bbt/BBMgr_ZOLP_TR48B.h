// "ZOLP_TR48B": the version 2.1 partitions ("QMP Max Partitions", "QMP Data
// Offset", BBMgr_QualcommMPF_21) with an MTD-style table (MtdStyleBbt) in
// each socket's two highest good blocks (logical D - 1 the main copy, D - 2
// the mirror), built whole in the host's work space (socket s at 2 s
// blocks):
//   page 0  the map, two bits a block, 00 for every listed bad block
//   page 1  "Bbt0" (main) or "1tbB" (mirror), then 01, the rest 0xFF
// each page's four 512-byte sectors coded with BCH-8 into the first 13
// bytes of its four 16-byte spare slots (the slot's last three bytes 00).
// No partition may reach the device's top four blocks, nor its data window
// the logical table blocks: the tables lie there.
//
// Read-back: page 1 (the record) and page 0 (the map) of D - 1 .. D - 4 in
// turn; a socket's first block with either pattern gives every bad block
// its map names.
#pragma once

#include <cstdint>

#include "bbm/page_bbt/VxqTableReadBack.h"
#include "bbm/partition_skip/BBMgr_QualcommMPF_21.h"

class BBMgr_ZOLP_TR48B : public BBMgr_QualcommMPF_21 {
 public:
  static constexpr uint32_t WORKSPACE_MIN = 0x200000;

  BBMgr_ZOLP_TR48B(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                   uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                   uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                   uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  void NewDevicesNotify() override;
  int BadBlocksReadNotify() override;
  int BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int index, int& block, int& page) override;
  int BB_TableAnalyzeResult(int index, uint16_t* data[4]) override;
  int BB_TableGetNumPages() override;
  bool BB_GetBadBlockInfo(uint8_t* info) override;
  ~BBMgr_ZOLP_TR48B() override;

  // The BCH-8 codes of the main area's sectors into the spare slots.
  void GenEccReConstruct(uint8_t* page);
  // The two bits of `block` in the map at `offset` of the work space.
  void SetMarkerInPrimBBT(uint8_t value, uint32_t block, uint32_t offset);
  void PutWordIntoWorkspace(uint32_t word, uint32_t offset);

 private:
  uint8_t* TableImagePage(int s, uint32_t mirror, uint32_t page);
  uint64_t WorkSpaceNeeded() const;
  bool LayoutCheck();

  uint32_t m_main_bytes;
  uint32_t m_spare_bytes;
  uint32_t m_page_bytes;
  uint32_t m_block_bytes;
  VxqTableReadBack m_rb;
  uint8_t* m_pWorkSpace;
  uint32_t m_dwPhysBlock[MAX_SOCKET_NUM];
};
