// The GBBM version 2.2 layout: the image from the UBA start, bad blocks
// replaced from the RBA, six control blocks per socket as the logical
// blocks L .. L + 5 (two blank blocks, the unlocked PCB block and a blank
// second one at the bottom of the RBA; the locked PCB block and a blank
// second one at the top of the device), and beside the PCB and map pages
// the "XSRPARTI" partition-table page in the locked PCB block.
//
// Spare areas: pages of 512 main words on an 8-bit bus the line's values;
// on a 16-bit bus FE in spare bytes 5 and 21; pages of 1024 and 2048 main
// words FF FF FF FF FF FE FF FF and the four-byte EccGen3WithParity of
// main bytes 0..511.
#pragma once

#include <cstdint>

#include "bbm/gbbm_xsr/BBMgr_GbbmLine.h"
#include "bbm/gbbm_xsr/XsrPartitionTable.h"

class BBMgr_GbbmV22Line : public BBMgr_GbbmLine {
 public:
  static constexpr uint32_t CTRL_BLOCKS = 6;
  // Control blocks in logical order (k = logical - L).
  enum CTRL_E : uint32_t {
    CTRL_BLANK1 = 0,
    CTRL_BLANK2 = 1,
    CTRL_UPCB = 2,
    CTRL_UPCB2 = 3,
    CTRL_LPCB = 4,
    CTRL_LPCB2 = 5,
  };

  BBMgr_GbbmV22Line(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                    uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                    uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                    uint32_t dev_avail_max, uint32_t bb_mark_offset);
  ~BBMgr_GbbmV22Line() override;

  void Initialize() override;
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  uint32_t NumWordsProgPerPageGet(uint32_t block, uint32_t page) override;
  uint32_t NumWordsReadPerPageGet(uint32_t block, uint32_t page) override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  void NewImageDataNotify() override;

  uint32_t PCBBufferGenerate() override;
  uint8_t* PageBufferGet(int s, uint8_t kind) override;

  uint32_t PartitionNumGet() const { return m_partition_num; }
  const XsrPartitionTable& PartitionTableGet() const { return m_part; }

 protected:
  // The partition list and the number of table entries.
  virtual void InitializePartInfo();
  // The page buffers, the table and the blank page.
  virtual void BuffersPlace();
  // Job parameters read between the areas and their checks.
  virtual void ExtraParamsRead() {}
  // Entries built into the table at each generation, and whether their
  // start and length may be byte counts.
  virtual bool PartitionsConverted() const { return true; }
  // The pages of control block k on pages of 1024 and 2048 main words:
  // blank but for pages 0 and 1 of the two PCB blocks, which are the
  // socket's composed page.
  virtual void LargeControlPageGet(uint32_t k, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4]);
  virtual uint8_t* LargePcbPageCompose(int s, uint32_t k, uint32_t page);

  void ReplacementsPost(int s) override;
  void PagesClear(int s) override;
  void PageBuild(int s, uint8_t kind, uint8_t* page) override;
  void SpareAreaFill(uint8_t* page, uint8_t kind) override;
  void SetSpareAreaValuesLargeDW(uint8_t* page, uint8_t* spare, uint8_t kind) override;

  // Every socket gets `page` (mode 1), or the one buffer (mode 0).
  static void AllGet(uint8_t* page, DATA_MODE_E mode_to_set, DATA_MODE_E& mode, uint8_t* data[4]);
  // The lists hold the RBA less the six control blocks: a smaller RBA has
  // no such number and is refused (553).
  void ControlRoomCheck();

  uint8_t m_ucDevWordBits;
  // Pages of 1024 and 2048 main words carry the four-byte code in their spare area.
  bool m_bLargeSpareEcc;
  // The debug line for a control block numbered 511.
  bool m_bPost511;
  uint32_t m_partition_num;
  uint32_t m_dwPartTableVersion;
  XsrPartitionTable m_part;
  uint8_t* m_pPartTablePage[MAX_SOCKET_NUM];

 private:
  void SmallControlPageGet(uint32_t k, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4]);
};
