// "Generic MPF NFC IMX25 BBT" (0xfc): the i.MX NAND-flash-controller table
// pages of "Generic MPF NFC BBT ECC" (main "Bbt0" in logical block
// m_dev_blocks - 1, mirror "1tbB" in m_dev_blocks - 2) in a table area of
// the four top logical blocks, which the last used partition's four top
// blocks carry: no pre-program block, no table switch, and most lines on
// the debug console.
//
// Table page (the other pages of the two table blocks are all 0xFF):
//   map byte j at j + 16 (j / 512) (units 0 and 1: up to 4096 blocks)
//   512 .. 518   the record; 519 .. 527 the code of unit 0
//   1047 .. 1055 the code of unit 1, on devices of more than 2048 blocks
// On a 16-bit bus the page is byte-swapped word by word before the codes.
//
// The four table-area blocks map from the top of the device down onto its
// good blocks; a socket that needs more than four bad blocks skipped, or
// blocks below the table partition, fails.
#pragma once

#include <cstdint>

#include "bbm/mpf_table_ecc/BBMgr_GMPF_NFC_IMX35_BBT.h"

class BBMgr_GMPF_NFC_IMX25_BBT : public BBMgr_GMPF_NFC_IMX35_BBT {
 public:
  using BBMgr_GMPF_NFC_IMX35_BBT::BBMgr_GMPF_NFC_IMX35_BBT;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  int GetNumBlocksPreProg() override;
  uint32_t GetPreProgBlock(uint32_t index, uint32_t phys[4]) override;
  int BB_TableAnalyzeResult(int index, uint16_t* pages[4]) override;
  void MapBlocks() override;

  bool IspartUsed(uint32_t j) { return IsPartitionUsed(j); }
  // The controller's code of data[offset .. offset + 518] into out[0..8],
  // shown on the debug console.
  void ComputeNFC_ECC_IMX25(const uint8_t* data, uint8_t* out, int offset);

 protected:
  static constexpr uint32_t IMX25_TABLE_AREA = 4;
  static constexpr uint32_t IMX25_MAP_UNITS = 2;

  bool ListingGet() const override;
  bool GeometryFits() const override;
  void DebugLevelRead() override;
  void DiagnosticPost(const char* text) override;
  const char* NotEnoughTextGet() const override;
  void TablePartitionMap(int s, uint32_t j) override;
  // The mark code table, on the first call only: code 3 (8-bit bus) or 1
  // (16-bit bus) at the default mark word and at "Bad Block Marker Offset"
  // (a byte offset, halved on a 16-bit bus).
  void Imx25MarkTableBuild();
};
