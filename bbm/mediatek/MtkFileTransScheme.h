// The MediaTek file-transfer format ("MTK File Trans format" and its FDM
// 4.5 extension): a MediaTek image of up to 16 partitions, the code
// partitions first, then one file-system partition the target's FDM driver
// manages in regions of 256 blocks.
//
// The code area (every logical block below the file-system start) is one
// skip run from block 0. The file system is placed region by region: each
// region's first good block is its pattern block, the region's data blocks
// follow it, and an image table names the region of every file-system
// block. The header page of block 0, the partition table page and the
// block tables of flagged code partitions carry where blocks landed on each
// socket; every built page gets the scheme's spare layout.
//
// The schemes differ in their parameters, the code area's placement, the
// control pages of partition 2's first block and the spare layout: the
// virtual steps below.
#pragma once

#include <cstdint>
#include <vector>

#include "bbm/skip/BBMgr_Qualcomm.h"

class MtkFileTransScheme : public BBMgr_Qualcomm {
 public:
  static constexpr uint32_t MTK_PARTITIONS = 16;
  static constexpr uint32_t MTK_REGION_BLOCKS = 256;
  static constexpr uint32_t MTK_REGION_FS_BLOCKS = 244;
  static constexpr uint32_t MTK_UNMAPPED = 0xFFFFFFFFu;

  MtkFileTransScheme(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
            uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
            uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
            uint32_t dev_avail_max, uint32_t bb_mark_offset);

  void Initialize() override;
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  int BadBlocksReadNotify() override;
  ~MtkFileTransScheme() override;

 protected:
  enum PageKind { kImage, kHeader, kPartitionTable, kBlockTable, kPattern, kFotaHeader, kFotaSpace, kFotaList };

  // Reads the job's partitions (raising 553 for a start past the device)
  // and anything else the scheme takes from the job.
  virtual void ParamsRead();
  // The file-system blocks of partition n when it is the file-system one.
  virtual uint32_t FsBlocksGet(uint32_t n) const { return m_mflag[n]; }
  // The code area (logical blocks below m_FS_Start) of one socket; false
  // when it cannot be placed (the socket is reported).
  virtual bool CodeAreaMap(int socket);
  // Which page the scheme builds, and for a block table the partition.
  virtual PageKind PageKindGet(uint32_t block, uint32_t page, uint32_t& part) const;
  // The last page of partition 2's first block.
  virtual bool PartitionTablePageIs(uint32_t block, uint32_t page) const {
    return block == m_start[1] && page == m_pages_per_blk - 1;
  }
  virtual void PageBuild(PageKind kind, int socket, uint8_t* page, uint32_t part, uint32_t pageNo,
                         uint32_t region) const;
  // After PartitionsRead: the file-system partition's values.
  void FsPartitionFind();
  // The required parameters "MTK Partition N <kind>" into tables[k][N - 1],
  // partition by partition, each Start checked as it is read.
  void PartitionsRead(const char* const kinds[], uint32_t* const tables[], uint32_t count);
  // Reads one required partition parameter and, for a Start, checks it.
  void PartitionParamRead(const char* name, uint32_t* value, bool start);
  // Code partition i carries a block table.
  virtual bool BlockTableFlagged(uint32_t i) const { return m_codeflag[i] == 1 && m_mflag[i] == 1; }
  // The skip run from block 0 over logical blocks [0, end).
  void SkipRunMap(int socket, uint32_t end);

  // The physical block of a logical block on a socket; the last device block
  // for a block that is not mapped.
  uint32_t MappedBlockGet(int socket, uint32_t logical) const;
  // The file-system block table value of FS block l, read from the image.
  uint32_t FsTableValueGet(uint32_t l);
  // Region counts, pattern blocks and file-system blocks of one socket;
  // false when the image's table does not fit the socket's regions.
  bool FsPlace(int socket);
  // Refuses the sockets whose file-system area has more bad blocks than the
  // regions can spare; 1 when the host wants the job stopped.
  int FsBudgetCheck();
  // Marker 0 (control page: sector codes and checksum) or marker 1 (pattern
  // page: two sector codes and the value).
  virtual void SpareLayoutApply(uint8_t* page, bool pattern, uint32_t value) const;

  void HeaderPageBuild(int socket, uint8_t* page) const;
  virtual void PartitionTablePageBuild(int socket, uint8_t* page) const;
  // "ENFB" for flag 1 (and "RESB" for 2 where the scheme knows it) into the
  // 16-byte slot of partition j.
  virtual void PartitionTagSet(uint8_t* slot, uint32_t j) const;
  void BlockTablePageBuild(int socket, uint8_t* page, uint32_t part, uint32_t pageNo) const;

  uint32_t m_start[MTK_PARTITIONS];
  uint32_t m_size[MTK_PARTITIONS];
  uint32_t m_codeflag[MTK_PARTITIONS];
  uint32_t m_mflag[MTK_PARTITIONS];
  char m_sf_names[5 * MTK_PARTITIONS][32];

  uint32_t m_Codepart_num;
  uint32_t m_FS_Start;
  uint32_t m_region_num;
  uint32_t m_logical_blk_num;
  bool m_bFsArea;
  bool m_bFsLog;  // region lines on the debug console
  std::vector<uint32_t> m_BadBlksInRegion[MAX_SOCKET_NUM];
  uint32_t* m_blk_map[MAX_SOCKET_NUM];
  std::vector<uint8_t> m_page_buf[MAX_SOCKET_NUM];
};
