// "MPF DavinCi with Bbt" (0x13e), for DaVinci targets: the image carries the
// table pages itself, page 0 of each of the last two logical blocks, whose
// two-bit map (MtdStyleBbt, from byte 0) the scheme completes with each
// socket's bad blocks before it writes the 4-bit Reed-Solomon code of every
// 512-byte sector (Rs10Ecc4Parity) at spare bytes 6..15 of the sector's
// 16-byte group. No record is written or checked.
//
// Table page of one socket (2048 + 64 bytes, the only geometry served):
//   0 .. blocks / 4 - 1      the image's map with the socket's bad blocks
//                            cleared (00)
//   the rest of 0 .. 2047    the image's
//   2048 + 16k + 0 .. 5      the image's
//   2048 + 16k + 6 .. 15     the code of bytes 512k .. 512k + 511, k = 0..3
// On a 16-bit bus the page is byte-swapped word by word before the codes.
//
// "BBT Enabled" 0 (or absent) writes the tables, 1 leaves both pages to the
// image; other values are refused. The last used partition is then the
// table partition, programmed from its End down and mapped top-down: the
// main page on its highest good block, the mirror on the next one. Both go
// in the main program pass. Detection names table pages but never takes
// one, so the factory marks are used.
#pragma once

#include <cstdint>

#include "bbm/mpf_table_ecc/BBMgr_GMPF_NFC_IMX35_BBT.h"

class BBMgr_MPF_DaVinci_BBT : public BBMgr_GMPF_NFC_IMX35_BBT {
 public:
  using BBMgr_GMPF_NFC_IMX35_BBT::BBMgr_GMPF_NFC_IMX35_BBT;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  int GetNumBlocksPreProg() override;
  int BB_TableAnalyzeResult(int index, uint16_t* pages[4]) override;

  // The code of the 512 bytes at data into ecc[0..9].
  static void Compute512_ReedSolomon(const uint8_t* data, uint8_t* ecc);

 protected:
  static constexpr uint32_t DAVINCI_MAIN_BYTES = 2048;
  static constexpr uint32_t DAVINCI_PAGE_BYTES = 2112;
  static constexpr uint32_t DAVINCI_CODES_AT = 2054;  // + 16 per sector

  const char* BuildNameGet() const override;
  bool TableSwitchRead() override;
  bool ListingGet() const override;
  bool GeometryFits() const override;
  void DebugLevelRead() override;
};
