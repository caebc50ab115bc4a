// The QPD/RW7/TJ3 MediaTek platform images ("MTK QPD/RW7/TJ3 Style" and its
// V306 release): a block-for-block copy of a device without bad blocks,
// header blocks, code partitions and optionally a file system managed by
// the target's FDM driver, each partition described by job parameters.
//
// Per socket the header blocks are dropped, the code partitions placed
// around the socket's bad blocks (skip runs, five good blocks kept in front
// of partition 3 in layout 1, and partitions with a maximum size placed
// behind their predecessors' reservations; with FDM 5 through the image's
// own block table), the file system placed region by region (FDM 4: 256-
// block regions with pattern blocks; FDM 5: the image's regions with their
// reserve groups, a bad data block replaced from its group and recorded in
// the region's mapping table), and the control pages rewritten with where
// things landed: the boot header, the list header, space and list pages,
// the partition block tables, the ex-header (layout 1) and the file
// system's pattern or mapping-table pages.
//
// The layout is "Feature set" AND 3: 1, 2 or 3. Values written into pages
// are little-endian; with FDM 4 a block is named by its physical block,
// with FDM 5 by its position in the image's block table.
#pragma once

#include <cstdint>
#include <vector>

#include "bbm/skip/BBMgr_Qualcomm.h"

class MtkQpdScheme : public BBMgr_Qualcomm {
 public:
  static constexpr uint32_t QPD_PARTITIONS = 16;
  static constexpr uint32_t QPD_MAX_REGIONS = 255;
  static constexpr uint32_t QPD_NONE = 0xFFFFFFFFu;
  static constexpr uint32_t QPD_EX_HEADER_BYTES = 128;

  MtkQpdScheme(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
               uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
               uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
               uint32_t dev_avail_max, uint32_t bb_mark_offset);

  void Initialize() override;
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  // Device blocks less the maximum of bad blocks.
  uint32_t NumBlocksProgGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  int BadBlocksReadNotify() override;
  ~MtkQpdScheme() override;

 protected:
  // What the V306 release does differently.
  // Its final checks of the U-Image and B-Image partitions (layout 1).
  virtual void ImageKindsCheck();
  // Partitions whose first block carries a partition block table.
  virtual uint32_t BlockTableAttrGet() const { return 0x01; }
  // The list and space pages' first partition f0, limit and count, and the
  // code partition left out of their records (QPD_NONE for none).
  virtual void ListLimitsGet(bool space, uint32_t& f0, uint32_t& lim, uint32_t& cnt, uint32_t& skip) const;
  // The 16 bytes before the space page's 11th record.
  virtual void SpaceSpecialSlotSet(int socket, uint8_t* slot) const;
  // After code partition b is mapped with FDM 5.
  virtual void CodePartitionMapped(int /*socket*/, uint32_t /*b*/) {}
  // The FDM 5 remap records are cleared by each mapping pass.
  virtual bool RecordsClearedByMapping() const { return true; }
  // The ex-header pages keep the block's own bytes around the entries.
  virtual bool ExHeaderOwnBytes() const { return false; }

  uint32_t Layout() const { return m_Feature & 3; }
  bool Fdm5() const { return m_dwFdmVersion == 0x500; }
  uint32_t MainBytes() const { return m_mainarea_sz_bytes; }
  // v(L): the physical block (FDM 4) or the block-table position (FDM 5).
  uint32_t ValueGet(int socket, uint32_t logical) const;
  uint32_t MapGet(int socket, uint32_t logical) const;
  // 4 image bytes at an image offset as a little-endian word (16-bit
  // devices: each 16-bit word's bytes exchanged first); 0xFFFFFFFF past
  // what the image holds.
  uint32_t ImageWordGet(uint64_t offset);
  // The FDM 5 block table's entry i (main-area offset, spare areas skipped).
  uint32_t BlockTableEntryGet(uint32_t i);
  // A socket refused: the event-log line and the failure report; 1 when
  // the host wants the job stopped.
  int SocketRefuse(int socket, const char* text);

  // The ex-header as the socket's entries complete it.
  void ExHeaderEntriesSet(int socket, uint8_t* exh) const;
  bool IsBad(int socket, uint64_t block) const;
  void BootHeaderPageBuild(int socket, uint8_t* page) const;
  void MakeSpacePage(uint8_t* page, int socket) const;
  void MakeListPage(uint8_t* page, int socket) const;
  void BlockTablePageBuild(int socket, uint8_t* page, uint32_t part, uint32_t e0) const;
  void ExHeaderPageBuild(int socket, uint8_t* page, uint32_t pageNo) const;
  void MakeMappingTablePage(uint8_t* page, int socket, uint32_t pageNo, uint32_t region) const;
  void SpareApply(uint8_t* page, bool marker, uint32_t w) const;

  // Partition table.
  uint32_t m_dwPartitionStartBlock[QPD_PARTITIONS];
  uint32_t m_dwPartitionSize[QPD_PARTITIONS];
  uint32_t m_dwPartitionAttr[QPD_PARTITIONS];
  uint32_t m_dwPartitionMaxblocks[QPD_PARTITIONS];
  uint32_t m_dwFdmVersion;
  uint32_t m_dwEccVersion;
  uint32_t m_Feature;
  uint32_t m_dwMapTableOffset;
  uint32_t m_dwMaxPartitions;
  uint32_t m_num_code_partitions;
  uint32_t m_num_fs_partitions;
  uint32_t m_dwHeaderBlocks;
  bool m_bFsPresent;
  uint32_t m_FS_Start_L;
  uint32_t m_FS_Start_P;
  uint32_t m_dwFsPhysBlocks;
  uint32_t m_region_num;
  uint32_t m_logical_blk_num;
  uint32_t m_ex_header0;
  uint32_t m_ex_header1;
  uint32_t m_ex_addr;
  uint8_t m_ExHeaderImage[QPD_EX_HEADER_BYTES];  // block m_ex_header0's bytes in the image

  // Per socket.
  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM];
  uint32_t* m_dwRemapIndex[MAX_SOCKET_NUM];
  std::vector<uint8_t> m_PageBuf[MAX_SOCKET_NUM];
  std::vector<uint32_t> m_BadBlksInRegion[MAX_SOCKET_NUM];
  uint8_t* m_pRemapRecords[MAX_SOCKET_NUM];  // FdmRemapRecord, 10 bytes each
  uint32_t m_dwRemapCount[MAX_SOCKET_NUM];

  // Shared.
  std::vector<uint8_t> m_pattern_data;
  uint32_t* m_logical_remap_blk;          // per region: log_blk_num, mapping_table_size
  std::vector<uint32_t> m_dwRegionStart;  // per region: its first logical block
  std::vector<uint32_t> m_dwRegionDisk;   // per region: its disk

 private:
  void ParamsRead();
  void PartitionsCheck();
  void TablesTake();
  void RangeSet();
  // FDM 5: the regions of every disk, their range changes and table.
  void MakeFSData();
  void GetExtBlkData();
  int FMD4MapBlocks();
  int FMD5MapBlocks();
  // One socket's FDM 5 file system; 1 when the host wants the job stopped.
  int Fdm5FsPlace(int socket);
  // Reserved placement from `first`: logical start .. start + size - 1 onto
  // the good blocks from candidate c; false past the device.
  bool ReservedPlace(int socket, uint32_t part, uint64_t c);
  bool RemapRecordAdd(int socket, uint32_t region, uint32_t d, uint32_t g, uint32_t q);
};
