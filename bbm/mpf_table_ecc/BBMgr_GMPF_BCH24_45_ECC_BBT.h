// "Generic MPF NFC BBT ECC" (0x130), for a controller that codes the pages
// itself: the Xilinx scheme's partitions, maps and main and mirror table
// pages, without a code of their own. Table page: the map from byte 0,
// "Bbt0" or "1tbB" at 2059, version 1 at 2063, everything else 0xFF. On a
// 16-bit bus the page is byte-swapped in pairs only when the host carries
// 8-bit data in byte lane 0.
#pragma once

#include <cstdint>

#include "bbm/mpf_table_ecc/BBMgr_GMPF_Xilinx_ECC_BBT.h"

class BBMgr_GMPF_BCH24_45_ECC_BBT : public BBMgr_GMPF_Xilinx_ECC_BBT {
 public:
  using BBMgr_GMPF_Xilinx_ECC_BBT::BBMgr_GMPF_Xilinx_ECC_BBT;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

 protected:
  static constexpr uint32_t BCH24_RECORD_AT = 2059;

  const char* ClassNameGet() const override;
  uint32_t PageBytesNeededGet() const override;
  void SpareTablePageBuild(int s, uint8_t* buf, bool mirror) override;
};
