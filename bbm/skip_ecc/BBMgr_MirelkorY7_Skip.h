// "Mirelkor Bad Block Management": three areas at fixed block boundaries,
// each skipping its own bad blocks (Boot and DMSS from block 0, Data 1 from
// 384, Data 2 from 1024), and a file-system system block per socket as the
// first eight pages of logical block 0.
//
// The system block is a 16 KiB parameter image (version, three drive
// descriptors, the socket's bad blocks per drive, 32-bit numbers
// little-endian) laid out as eight 2112-byte pages of four 528-byte chunks,
// each chunk word-reversed and protected by the GF(2^10) Reed-Solomon code.
// On pages 0 and 1 the four parameter bytes that would land on page bytes
// 2048..2051 (where the factory mark is read) move into chunk 0's extra
// bytes, and those page bytes stay 0xFF.
#pragma once

#include "bbm/framework/BadBlockMgr.h"

class Rs10ChunkEcc;

class BBMgr_MirelkorY7_Skip : public BadBlockMgr {
 public:
  static constexpr uint32_t Y7_PARAM_BYTES = 16384;
  static constexpr uint32_t Y7_PAGE_BYTES = 2112;
  static constexpr uint32_t Y7_PAGES = 8;
  static constexpr uint32_t Y7_IMAGE_BYTES = Y7_PAGES * Y7_PAGE_BYTES;
  static constexpr uint32_t Y7_DRIVES = 3;
  static constexpr uint32_t Y7_DRIVE_ENTRIES = 507;

  static const char* const m_sBootDMSSSize;
  static const char* const m_sData1Size;
  static const char* const m_sData2Size;
  static const char* const m_nand_nfs_id;    // drive-record marker, 8 bytes
  static const char* const m_DUVFS_SYS_VER;  // version string

  BBMgr_MirelkorY7_Skip(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                        uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                        uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                        uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // Reads the area sizes, narrows the program range, takes the maps.
  void Initialize() override;
  // The socket's map entry; an unmapped block raises 553.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // Pages 0..7 of block 0: each socket's system block page; else the image.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  // The framework's checks; for accepted devices the maps and system blocks.
  int BadBlocksReadNotify() override;
  ~BBMgr_MirelkorY7_Skip() override;

  // Socket s's parameter image and system block image; NULL before built.
  const uint8_t* SysParamGet(int s) const { return m_pSysParam[s]; }
  const uint8_t* SysImageGet(int s) const { return m_pSysImage[s]; }

 private:
  void BMPBufferGenerate();
  void init_system_block(int s);
  void fill_y7_system_parameters(int s);
  void MapBlocks(int s);
  void gen_nand_system_block_image(int s);
  void add_bad_block(uint32_t drive, uint32_t block);
  static uint32_t getLogicalPartion(uint32_t block);
  // Maps logical [i, iEnd) from physical j on, over the sorted bad list
  // from index a, listing the bad blocks it steps over.
  void MapArea(int s, uint32_t i, uint32_t iEnd, uint32_t& j, uint32_t& a);
  void* MemTake(uint32_t bytes);

  uint32_t m_dwData1Start;
  uint32_t m_dwData2Start;
  uint32_t m_dwData2End;
  uint32_t m_dwBootDMSSBlocks;
  uint32_t m_dwData1Blocks;
  uint32_t m_dwData2Blocks;
  uint32_t* m_pdwBlockMap[MAX_SOCKET_NUM];
  uint8_t* m_pSysParam[MAX_SOCKET_NUM];
  uint8_t* m_pSysImage[MAX_SOCKET_NUM];
  uint8_t* m_pCurSysParam;
  uint32_t m_dwDriveCount[Y7_DRIVES];  // of the socket being built
  // The chunk code with its field tables, in host memory: they do not fit
  // the buffer pool beside the algorithm object.
  Rs10ChunkEcc* m_pRs;
};
