// "BBM Mixed QP4417": a TI-processor target (ARM and DSP cores) whose boot
// ROM loads a boot loader from blocks 1 to 3 and whose software finds its
// partitions through a system page. Most blocks are written where they
// stand; a boot-loader block bad on a socket is left out there; the RAW
// persistence window (3 blocks), the RSC partitions (25-block regions) and
// the ARM DSP instances (80-block regions) skip bad blocks inside their
// own region (a RAW window moved onto blocks that the program range fills
// with data of their own is refused). Blocks 1 to 3 start with a boot
// descriptor page (the boot loader follows from page 1), and the last page
// of block 0 and the first page of the RAW window carry the socket's
// system page.
//
// System page (32-bit little-endian words, 0xFF elsewhere):
//   200i       ARM DSP i: StartBlk on the socket, pages, SizeByte, checksum
//   200i + 100 its companion: StartBlk on the socket, 0, pages, SizeByte, 1, 1
//   400        RAW window start and end on the socket, last ARM DSP StartBlk
//              + 80, device blocks - 1
//   416        RSC partitions; 420 + 32i RSC i: attribute bits 0..23, the
//              StartBlk, StartPage, SizeByte of its information, its StartBlk
//              on the socket, StartPage, pages, SizeByte
//   2044       34 12 55 AA
#pragma once

#include "bbm/framework/BadBlockMgr.h"
#include "bbm/rba/Qp4417Partitions.h"

class BBMgr_Mixed_QP4417 : public BadBlockMgr {
 public:
  static constexpr uint32_t NOT_WRITTEN = 0xFFFFFFFFu;  // a block map entry left out
  static constexpr uint32_t DESCRIPTOR_WORDS = 128;

  BBMgr_Mixed_QP4417(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                     uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                     uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                     uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  // A block left out on a socket keeps its own number there: it is never
  // programmed (its pages go to no socket) and needs no other block.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window) override;
  int BadBlocksReadNotify() override;
  int BBMDisturbBlankCheck() override;
  ~BBMgr_Mixed_QP4417() override;

  // The four block maps.
  void MapBlocks();
  // A socket's map entry (NOT_WRITTEN for a left-out block).
  uint32_t BlockMapGet(int s, uint32_t logical) const;

 protected:
  // The physical block of `logical` on the socket, its own number past the map.
  uint32_t PhysicalGet(int s, uint32_t logical) const;
  void DescriptorsBuild();
  void SystemPageBuild(int s);
  // Skip translation of a region f .. f + blocks - 1; the end block must lie inside.
  void RegionMap(int s, const Qp4417Partitions::Partition& p, uint32_t blocks, const char* error);
  // The socket's RAW window, where it moved past its configured blocks, is
  // refused when a block programmed with data of its own lands there.
  void RawWindowFreeCheck(int s);

  Qp4417Partitions m_parts;
  uint32_t m_dwReservedBlks;  // R
  uint32_t m_dwReserveEnd;    // E (read, not used)
  uint32_t m_dwBootHeaderVersion;
  uint32_t m_dwStartBootAddr;
  uint32_t m_dwRawStartBlk;
  uint32_t m_startRaw[MAX_SOCKET_NUM];
  uint32_t m_endRaw[MAX_SOCKET_NUM];
  uint32_t m_dwArmDspChecksum[Qp4417Partitions::ARMDSP_MAX];
  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM];
  uint8_t* m_pDescPage[Qp4417Partitions::BOOT_COPIES_MAX];
  uint8_t* m_pSystemPage[MAX_SOCKET_NUM];
};
