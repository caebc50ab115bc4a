// "Generic MPF NFC BBT ECC" (0x121), for the Xilinx NAND controller: the 16
// partitions of the table family, and unless "BBT Enabled" switches it off
// (0 = on), a main and a mirror table page (MtdStyleBbt) built from scratch
// for each socket, with the record in the spare area and a 3-byte Hamming
// code of the controller's format per 512-byte sector.
//
// The last used partition holds the tables and is programmed from its top
// end down: its blocks are mapped top-down onto its good blocks, so logical
// block m_dev_blocks - 1 (main copy, "Bbt0") lands on its highest good
// block and m_dev_blocks - 2 (mirror, "1tbB") on the next one. A table
// partition with fewer than two good blocks fails the socket. With the
// tables off every used partition is a data partition.
//
// Table page (2112 bytes):
//   0 .. ceil(blocks / 4) - 1  map of the socket's bad blocks, 00 = bad
//   up to 2055                 0xFF
//   2056 .. 2059               "Bbt0" or "1tbB"; 2060 version 1
//   2100 + 3k .. 2102 + 3k     the code of sector k (bytes 512k ..)
//   the rest                   0xFF
// On a 16-bit bus the page is byte-swapped in pairs before the codes.
//
// No table is read back: detection announces the table style but never
// finds one, and the factory marks are used.
#pragma once

#include <cstdint>

#include "bbm/mpf_table_ecc/BBMgr_GMPF_NFC_IMX_ECC_BBT.h"

class BBMgr_GMPF_Xilinx_ECC_BBT : public BBMgr_GMPF_NFC_IMX_ECC_BBT {
 public:
  BBMgr_GMPF_Xilinx_ECC_BBT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                            uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                            uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                            uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  // Page 0 of the last two blocks: the socket's table pages.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  // The framework's checks, the maps, and the listing always.
  int BadBlocksReadNotify() override;
  int GetNumBlocksPreProg() override;
  int BB_TableAnalyzeResult(int index, uint16_t* pages[4]) override;
  bool BB_GetBadBlockInfo(uint8_t* info) override;

  // "SKT:%d, Blocks mapped %d --> %d", or "--> Not used" for an unmoved one.
  void PrintMappedBlocks(int s);
  // The controller's 3-byte code of data[offset .. offset + 511] into ecc.
  void Compute512_Xil(const uint8_t* data, uint8_t* ecc, int offset);

 protected:
  static constexpr uint32_t XIL_RECORD_AT = 2056;
  static constexpr uint32_t XIL_CODES_AT = 2100;

  // The build line's class name.
  virtual const char* ClassNameGet() const;
  // Bytes a page needs for the layout.
  virtual uint32_t PageBytesNeededGet() const;
  // Socket s's table page in buf (0xFF already): main copy or mirror.
  virtual void SpareTablePageBuild(int s, uint8_t* buf, bool mirror);
  // The socket's bad blocks into the map of a table page, at most
  // map_bytes bytes of it, with the debug line per block.
  void TableMapMark(int s, uint8_t* buf, uint32_t map_bytes, bool mirror);
  // The record ("Bbt0" or "1tbB") and its version at buf[at].
  static void TableRecordWrite(uint8_t* buf, uint32_t at, uint32_t version_at, bool mirror);

  uint32_t DataPartitionsGet() override;
  // Top-down onto the partition's good blocks; the two copies on its two
  // highest.
  void TablePartitionMap(int s, uint32_t j) override;

  uint32_t m_bbt_enabled;  // "BBT Enabled": 0 = the tables are written, 1 = not
};
