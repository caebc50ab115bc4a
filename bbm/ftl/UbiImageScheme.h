// What the four UBI image schemes share: the partition header at the
// image's start, the job's logical layout, the program range, the
// per-socket block maps and the erase-counter filler blocks.
//
// The header (page 0 of image block 0): the number of entries as a
// little-endian word at byte 4, 15 entries of four little-endian words at
// byte 512 (LStart, LSize, PStart, PSize; on a 16-bit device the 240 bytes
// exchanged in pairs first), and one flag byte per entry at byte 752 (1 = a
// UBI volume that gets filler blocks). The list of partitions ends at the
// first entry with LSize 0: that entry and those behind it are no
// partitions, for every step.
//
// Logical blocks: 0 the header block; LStart + 1 .. LStart + LSize the data
// of each partition, in entry order; from m_tot_real_img_blks on, for every
// UBI partition in turn, PSize - LSize filler blocks, which carry only the
// partition's erase-counter header page in page 0, so that the target's
// UBI layer finds every physical block of its partition formatted.
//
// Each socket maps a partition's data to its good blocks from PStart on and
// its filler blocks to the good blocks after them; a block with no good
// block left inside the partition is not mapped and that socket gets no
// data for it.
#pragma once

#include <cstdint>

#include "bbm/skip/BBMgr_Qualcomm.h"

class UbiImageScheme : public BBMgr_Qualcomm {
 public:
  static constexpr uint32_t UBI_MAX_PARTITIONS = 15;
  static constexpr uint32_t UBI_NO_BLOCK = 0xFFFFFFFFu;

  UbiImageScheme(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                 uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                 uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                 uint32_t dev_avail_max, uint32_t bb_mark_offset);

  // A block a socket has no place for goes to the device's last block; the
  // scheme gives that socket no data for it.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  // The blank-data check below.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  // The image block count.
  uint32_t NumBlocksProgGet() override;
  // The framework's checks, then the maps; 1 when the host wants the job
  // stopped.
  int BadBlocksReadNotify() override;
  ~UbiImageScheme() override;

 protected:
  struct UbiEntry {
    uint32_t LStart, LSize, PStart, PSize;
  };
  // How a scheme's range differs.
  enum RangeStyle {
    RANGE_ASSERT,    // a filler range reaching the image's end is an error
    RANGE_OVERFLOW,  // such a range is cut at the image's end (logical 0 takes one more)
    RANGE_DESCRIPTOR,  // logical 0 is the boot descriptor block; logical 1 starts out of the range
  };

  // The scheme's class name, for its debug texts.
  virtual const char* ClassNameGet() const = 0;
  // The schemes of the blank-data check: their translation's debug lines
  // and the check's state reset with every device set.
  virtual bool BlankDataChecked() const { return true; }
  // After the maps of every socket are built.
  virtual void MapsDone();

  // Reads and checks the header; 553 for an image that cannot be laid out.
  void HeaderRead();
  // The program range and the filler ranges.
  void RangeSet(RangeStyle style);
  // The maps (first time) and the 0xFF page (first time).
  void MapsTake();
  void FFPageTake();
  // Each UBI partition's header page from page i + 1 of the header block.
  void HeaderPagesFromImage();
  // Entry i's erase-counter header page (page bytes), taken once.
  uint8_t* HeaderPageTake(uint32_t i);
  // The partition's image sequence number as its first image block's own
  // erase-counter header holds it (bytes 24..27), in the image's byte order.
  void ImageSeqRead(uint32_t i, uint8_t seq[4]);
  // The 64-byte UBI erase-counter header in UBI's own byte order (big-
  // endian): version 1, erase counter 0, the volume-identifier header in the
  // second page and the data in the third (no sub-pages), the given image
  // sequence bytes and the header CRC.
  void EcHeaderBuild(uint8_t* header, const uint8_t seq[4]) const;
  // Host memory for the scheme; 545 when the host has none.
  uint8_t* MemTake(uint32_t bytes);
  // The image bytes at `offset`; what the image does not hold reads 0xFF.
  void ImageRead(uint64_t offset, uint8_t* buf, uint32_t bytes);

  bool IsUbi(uint32_t i) const { return m_IsUBIFS[i] == 1; }
  // The UBI partition whose filler range holds `block`; UBI_MAX_PARTITIONS
  // when none does.
  uint32_t FillerOwnerGet(uint32_t block) const;
  // The UBI partition whose data blocks hold `block`, likewise.
  uint32_t DataOwnerGet(uint32_t block) const;
  uint32_t MapGet(int socket, uint32_t logical) const;
  // Points every socket at `page` (NULL: nothing to program), one buffer per
  // socket; sockets without a place for `block` get NULL.
  void PagesSet(uint32_t block, uint8_t* page, DATA_MODE_E& mode, uint8_t* data[4]) const;
  // Leaves out the sockets that have no place for `block`.
  void UnmappedLeftOut(uint32_t block, DATA_MODE_E& mode, uint8_t* data[4]) const;
  // The blank-data check of the schemes that write header pages into unused
  // UBI blocks: a UBI data block whose page 0 is erased in the image gets
  // the header page there and nothing in its other pages; a filler block
  // gets the header page where the image is erased, else nothing.
  void BlankDataPageGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                        ImagePageInfo& window);


  uint32_t m_num_partitions;  // entries the header gives
  uint32_t m_dwPartitions;    // entries before the first with LSize 0
  UbiEntry m_entry[UBI_MAX_PARTITIONS];  // every entry, decoded or not
  uint8_t m_IsUBIFS[UBI_MAX_PARTITIONS];
  uint32_t m_dwFillSt[UBI_MAX_PARTITIONS];   // filler range [start, end) of each UBI partition
  uint32_t m_dwFillEnd[UBI_MAX_PARTITIONS];
  uint32_t m_tot_real_img_blks;
  uint32_t m_tot_img_blks;
  bool m_bOverflow;          // the filler range of m_dwOverflowPart was cut at the image's end
  uint32_t m_dwOverflowPart;
  uint32_t m_dwOverflowCut;  // filler blocks of that range beyond the cut
  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM];
  uint8_t* m_pUbiPage[UBI_MAX_PARTITIONS];
  uint8_t* m_pFFPage;
  uint32_t blankdatacheck;
  uint32_t currentblocknum;

 private:
  // 1 when a report was answered with stop.
  int MapBlocks();
  int PartitionReport(int socket, uint32_t i);
};
