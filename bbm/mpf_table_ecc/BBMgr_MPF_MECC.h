// "MPF MECC" (0xea): the i.MX NAND-flash-controller table scheme of
// "Generic MPF NFC BBT ECC" (0xdc) with its own table page: the map spans
// the data areas of the first two units (devices of up to 4096 blocks), the
// page is byte-swapped on a 16-bit bus before the codes, and only units 0
// and 1 get a code. Any nonzero "BBT Enabled" switches the tables off; the
// debug level may be 0.
#pragma once

#include <cstdint>

#include "bbm/mpf_table_ecc/BBMgr_GMPF_NFC_IMX35_BBT.h"

class BBMgr_MPF_MECC : public BBMgr_GMPF_NFC_IMX35_BBT {
 public:
  using BBMgr_GMPF_NFC_IMX35_BBT::BBMgr_GMPF_NFC_IMX35_BBT;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  int BB_TableAnalyzeResult(int index, uint16_t* pages[4]) override;

 protected:
  static constexpr uint32_t MECC_MAP_UNITS = 2;

  const char* BuildNameGet() const override;
  bool TableSwitchRead() override;
  bool GeometryFits() const override;
  void DebugLevelRead() override;
};
