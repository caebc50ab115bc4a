// "MTK QPD/RW7/TJ3 Style V310": MediaTek images in the IM file format, which
// describe themselves: a 48-byte header at the image's start points to a
// table of boot images, a table of code and file-system images and a
// control list of physical blocks; the file-system images are FDM regions.
//
// Per socket the image's blocks are placed around the socket's bad blocks:
// boot image 0 from block 0, the other boot and code images along the
// control list (the CBR's bad blocks replaced from behind its normal
// positions), the file-system regions with their reserve groups; the pages
// that publish where blocks landed (boot-ROM layout, CBR, list and space
// pages, block tables, FDM mapping tables) are rebuilt. Every page goes to
// the device in the controller's layout: 528-byte sectors of 512 data and
// 16 spare bytes, the spare guarded by a 4-bit BCH code.
//
// Each device is marked: logical block 0 goes to the socket's last good
// block with a re-mark page (a text and a good-block indicator at byte 512
// of page 0). The page-check detection reads that word on every block; when
// every active socket holds a device programmed before, the scheme hands
// the framework the bad blocks it found then.
#pragma once

#include <cstdint>
#include <vector>

#include "bbm/skip/BBMgr_Qualcomm.h"

class BBMgr_MTK_QPD_V310 : public BBMgr_Qualcomm {
 public:
  static uint32_t GOOD_BI;  // half 0 (high) the erased value, half 1 (low) the good-block indicator
  static const uint32_t BI_OFFSET[2];
  static const char REMARK_PATTERN[];
  static constexpr uint32_t V310_NONE = 0xFFFFFFFFu;

  BBMgr_MTK_QPD_V310(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                     uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                     uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                     uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);
  // The class-wide indicator back to its default (module start-up, tests).
  static void ClassStateReset();

  void Initialize() override;
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  void NewDevicesNotify() override;
  int BadBlocksReadNotify() override;
  int BB_QueryStyle() override;
  int BB_MarkQueryPage(int index, int block, int& page, uint16_t* compare, uint16_t* mask) override;
  int BB_MarkAnalyzePageResult(int index, int block, uint16_t* result) override;
  int BB_MarkGetNumPages(int block) override;
  bool BB_GetBadBlockInfo(uint8_t* info) override;
  ~BBMgr_MTK_QPD_V310() override;

 protected:
  // One entry of the boot or image table (tImage).
  struct tImage {
    uint32_t start, size, flags, maximum;
  };
  // One FDM region of a file-system image.
  struct Region {
    uint32_t image;  // index into the image table
    uint32_t start;  // first logical block
    uint32_t HB, nMap, GroupNum, PhysicalBlkNum, DataBlknum, RvdBlkStartAddr, mapping_table_size;
    uint32_t tableAt;  // its block table's first entry in m_pRegionTables
    // Its mapping buffer, at mapAt in a socket's buffers: of the table's
    // pages those that placement writes, pages 0 .. rowPages - 1 (the data
    // blocks' rows) and, from groupPage on, the pages of the 16 bytes of
    // group rows; the others stay the image's.
    uint32_t mapAt;
    uint32_t rowPages, groupPage, tablePages;
  };
  // Placement results of one image: w0 start page, w1 end of the reserved
  // area, w2 last page used.
  struct Remap {
    uint32_t w0, w1, w2;
  };

  // Reads image bytes: `skipSpare` takes main-area bytes only from an image
  // offset on; 553 for an offset past the device, no buffer or no bytes,
  // and for a short read.
  void GetImageData(uint64_t offset, uint8_t* buf, uint32_t size, bool skipSpare, bool exchange16);
  void ImHeaderRead();
  void TablesRead();
  void InitCodeData();
  void InitFSData();
  // One range call per logical block of [from, to).
  void DisableBlocks(uint32_t from, uint32_t to);
  void EnableBlocks(uint32_t from, uint32_t to);
  uint8_t* HostTake(uint32_t bytes, uint8_t fill);
  void HostGive(void* p);

  // Placement steps; nonzero to go on.
  int MakeLastGoodBlockTable(int socket);
  int MakeBootRemapTable(int socket);
  int MakeCodeRemapTable(int socket);
  int MakeFSRemapTable(int socket);
  bool BadBlockOverNum(int socket, const tImage& entry);
  // The event-log line "Not enough blocks on SKT %d" and the report; the host's answer.
  int NotEnoughBlocks(int socket);
  // The first control-list position at or after `p` whose block is free;
  // the list's length when none is.
  uint32_t FreePositionFrom(int socket, uint32_t p) const;
  bool Free(int socket, uint32_t block) const { return block < m_dev_blocks && m_pFlags[socket][block] == 0; }
  // A block placed: no other image takes it, whatever the image's tables say.
  void Take(int socket, uint32_t block) {
    if (block < m_dev_blocks && m_pFlags[socket][block] == 0) m_pFlags[socket][block] = 2;
  }

  // Page builders on a copy of the image page (image layout).
  void MakeBRLYTPage(uint8_t* page, int socket) const;
  void MakeCBRPage(uint8_t* page, int socket) const;
  void MakeListPage(uint8_t* page, int socket) const;
  void MakeSpacePage(uint8_t* page, int socket) const;
  // 1 when the page holds no table entries (it is not built).
  int MakeMappingTablePage(uint8_t* page, int socket, uint32_t image, uint32_t pageNo) const;
  void ConvertFormat(uint8_t* devicePage, const uint8_t* imagePage) const;
  // Interleaves a built page and gives every sector its parity.
  void SectorsFinish(uint8_t* devicePage, const uint8_t* builtPage) const;
  void RemarkPageBuild(uint8_t* page, uint32_t pageNo) const;
  // The region whose mapping blocks hold logical block L; none: size().
  uint32_t MappingRegionGet(uint32_t logical) const;
  // Page p of a region's mapping table in a socket's buffers; V310_NONE for
  // a page the buffers do not hold.
  uint32_t MappingPageAt(const Region& r, uint64_t p) const;

  uint32_t CodeStart(uint32_t c) const { return m_pImageTable[c].start; }
  bool LastIsBImage() const {
    return m_codeImageCnt > 0 && (m_pImageTable[m_codeImageCnt - 1].flags & 0x80) != 0;
  }

  // The marks read at detection: bit s = socket s's word differed.
  uint8_t* m_pMarkResult[2];
  const char* m_pRemarkText;
  bool m_bOwnRemarkText;
  bool m_bStopRequested;  // the host answered stop to a report of the detection

  uint8_t m_ImHeader[48];
  tImage* m_pBootTable;
  uint32_t m_dwBootCnt;
  tImage* m_pImageTable;
  uint32_t m_dwImageCnt;
  uint32_t m_codeImageCnt;
  uint32_t m_fsImageCnt;
  uint32_t m_dwUImage;  // V310_NONE: none
  uint32_t* m_pCtrlList;  // m_ctrlInfo: the physical blocks, phyBlkIdx
  uint32_t m_dwCtrlCnt;
  uint32_t m_normalCBRBlockCount;
  std::vector<Region> m_vRegions;
  uint32_t* m_pRegionTables;
  uint32_t m_dwMappingBytes;  // one socket's mapping buffers

  // Per socket.
  uint8_t* m_pFlags[MAX_SOCKET_NUM];
  uint32_t* m_pMap[MAX_SOCKET_NUM];
  uint32_t* m_pRemap[MAX_SOCKET_NUM];
  Remap* m_pBootRemap[MAX_SOCKET_NUM];
  Remap* m_pCodeRemap[MAX_SOCKET_NUM];
  uint32_t m_dwBrlytStart[MAX_SOCKET_NUM];
  uint32_t m_dwBrlytEnd[MAX_SOCKET_NUM];
  uint32_t m_dwListValue[MAX_SOCKET_NUM][3];
  uint8_t* m_pMapping[MAX_SOCKET_NUM];
  uint32_t* m_pMappingCount[MAX_SOCKET_NUM];  // per logical block
  uint8_t* m_pPageBuf[MAX_SOCKET_NUM];
  uint8_t* m_pSharedPage;
  std::vector<uint8_t> m_vBuilt;  // a page as a builder writes it
};
