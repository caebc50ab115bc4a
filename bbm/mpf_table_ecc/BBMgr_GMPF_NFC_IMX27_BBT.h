// "Generic MPF IMX27 BBT" (0x10e): the 16 partitions of the table family,
// every used one a data partition, and the table moved out of them into the
// four top blocks of the device, which the partitions must leave free: a
// main table ("Bbt0", logical block m_dev_blocks - 1) and its mirror ("1tbB",
// m_dev_blocks - 2), each on its own one of the first two good blocks from
// the top of those four. Both pages are built from scratch in the layout of
// "Generic MPF NFC_IMX_ECC & BBT" (record at m_page_size / 4, the i.MX
// Hamming codes; blocks beyond the map's room in front of the record are
// left out), so the image needs no template; the other pages of the two
// table blocks are not programmed.
//
// At power-up page 0 of the four top blocks is read: a main table, or a
// mirror where no table was found yet, is merged, until every active socket
// has one.
#pragma once

#include <cstdint>

#include "bbm/mpf_table_ecc/BBMgr_GMPF_NFC_IMX_ECC_BBT.h"

class BBMgr_GMPF_NFC_IMX27_BBT : public BBMgr_GMPF_NFC_IMX_ECC_BBT {
 public:
  using BBMgr_GMPF_NFC_IMX_ECC_BBT::BBMgr_GMPF_NFC_IMX_ECC_BBT;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  uint32_t NumBlocksReadGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  void NewDevicesNotify() override;
  int BadBlocksReadNotify() override;
  void MapBlocks() override;
  int GetNumBlocksPreProg() override;
  // Index 0 the main table's block, 1 the mirror's.
  uint32_t GetPreProgBlock(uint32_t index, uint32_t phys[4]) override;
  int BB_TableAnalyzeResult(int index, uint16_t* pages[4]) override;

 protected:
  static constexpr uint32_t IMX27_RESERVED = 4;  // the top blocks the tables use

  uint32_t DataPartitionsGet() override;
};
