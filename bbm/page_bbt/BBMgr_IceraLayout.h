// The device layout of the ICERA schemes, shared by the code variants. From
// block 0 upward:
//   header area      blocks 0 .. H-1, one header copy a block, never moved;
//   boot-code area   C copies of B blocks from block H, bad blocks skipped
//                    from H, spare blocks up to F;
//   file system      up to five partitions, each skipping bad blocks from
//                    its own start (partition 1 at F), with the blocks up
//                    to the next partition as its reserve.
// Page 0 of each header block is the image's page with the device size,
// the copy number and each socket's physical boot-copy positions written in
// and a checksum over bytes 4..59; page 1 is the socket's bad-block bitmap
// (bit b of the main area set for each listed block b, spare 0xFF). Both
// carry a code per 528-byte fragment, which the variants choose. At power-up
// the bitmap pages of all header copies are read back and their union is
// the bad-block information.
//
// Fields are little-endian in the page's logical layout; on a 16-bit bus the
// pages are programmed with the two bytes of every word exchanged.
#pragma once

#include <cstdint>

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_IceraLayout : public BadBlockMgr {
 public:
  static constexpr uint32_t FS_PARTITIONS = 5;
  static constexpr uint32_t FRAGMENT_BYTES = 528;
  static constexpr uint32_t CHECKSUM_FIELD = 0;
  static constexpr uint32_t CHECKSUM_FROM = 4;
  static constexpr uint32_t CHECKSUM_BYTES = 56;
  static constexpr uint32_t DEVICE_BLOCKS_FIELD = 16;
  static constexpr uint32_t COPY_FIELD = 20;
  static constexpr uint32_t BOOT_COPIES_FIELD = 24;
  static constexpr uint32_t BOOT_FIELDS = 4;

  // `class_name` names the debug lines.
  BBMgr_IceraLayout(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                    uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                    uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                    uint32_t dev_avail_max, uint32_t bb_mark_offset, const char* class_name);

  // Parameters, file-system partitions, program range, page buffers and
  // the bad-block information array.
  void Initialize() override;
  // Header blocks in place; boot-code area skipping from H; a file-system
  // block skipping from its partition's start (F outside the partitions).
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // The image, with the header and bitmap pages of each header block built
  // per socket; a header block bad on a socket is left out there when the
  // header area may hold bad blocks.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  // The framework's checks, then too many bad blocks in all, in the header
  // area, the boot-code area or a partition and its reserve.
  int BadBlocksReadNotify() override;
  int BBMDisturbBlankCheck() override;
  int BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  // Page 1 of header block `index`.
  int BB_TableQueryPage(int index, int& block, int& page) override;
  // The bitmap page of header copy `index` from every active socket, its
  // codes checked, merged into the information; 0 on a mismatch.
  int BB_TableAnalyzeResult(int index, uint16_t* data[4]) override;
  int BB_TableGetNumPages() override;
  // The merged bitmaps, once every header copy passed.
  bool BB_GetBadBlockInfo(uint8_t* info) override;
  ~BBMgr_IceraLayout() override;

  // The used file-system partition whose data blocks hold `block`; -1.
  int FindFSPartition(uint32_t block);

 protected:
  // Further fields of a header page (logical layout) before its checksum.
  virtual void HeaderFieldsAdd(int socket, uint8_t* page);
  // The fragment codes into a page in its logical layout.
  virtual void FragmentCodesSet(uint8_t* page) = 0;
  // Whether the codes of a read bitmap page (bus layout) match.
  virtual bool BitmapCodesMatch(int socket, int index, uint8_t* page) = 0;

  // Boot-copy position: logical block `logical` of the boot-code area on
  // `socket`, by the skip walk from H (a block past the device as it is).
  uint32_t BootPositionGet(int socket, uint64_t logical) const;
  // Posts `text` and reports the socket; true when the host answered stop.
  bool SocketReport(int socket, const char* text);

  const char* m_class_name;
  // The reserved area the remapping schemes keep, for the layout checks.
  uint32_t m_dwRBAStartBlock;
  uint32_t m_dwRBASize;
  uint32_t m_dwUBAStartBlock;
  uint32_t m_dwUBASize;
  int32_t m_table_index;
  uint8_t* m_BadBlockInfo_p;
  uint32_t m_dwNumHeaderCpy;
  uint32_t m_dwMaxBBallowedWithinHeaderArea;
  uint32_t m_dwBootCodeBlocks;
  uint32_t m_dwBootCodeCopies;
  uint32_t m_dwImageFSStartBlock;
  uint32_t m_dwFSStartBlock[FS_PARTITIONS];
  uint32_t m_dwFSDataBlocks[FS_PARTITIONS];
  uint32_t m_dwFSMaxBB[FS_PARTITIONS];
  uint32_t m_dwBootSpareBlocks;
  uint8_t* m_header_buf[MAX_SOCKET_NUM];
  uint8_t* m_bitmap_buf[MAX_SOCKET_NUM];
  uint8_t* m_work_buf[MAX_SOCKET_NUM];

 private:
  void HeaderPageBuild(int socket, const uint8_t* image, uint32_t copy);
  void BitmapPageBuild(int socket);
  bool Listed(int socket, uint32_t block) const;
  uint32_t ListedIn(int socket, uint64_t first, uint64_t end) const;
  // Partition i is used: it starts below N and has data blocks.
  bool FSPartitionUsed(uint32_t i) const;
  uint8_t* PageTake();
};
