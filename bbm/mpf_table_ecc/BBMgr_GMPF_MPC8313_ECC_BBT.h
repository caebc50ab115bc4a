// "Generic MPF NFC BBT ECC" (0x123), for the MPC8313 NAND controller: the
// Xilinx scheme's partitions, maps and main and mirror table pages, with the
// controller's spare layout. Each 512-byte sector k has a 16-byte slot in
// the page's spare area (at main bytes + 16k on a page of 2048 + 64 bytes,
// at 512 on a page of 512 + 16):
//   slot 0 bytes 11..14  "Bbt0" or "1tbB"; slot 0 byte 15  version 1
//   slot k bytes 6..8    the inverted 3-byte SmartMedia-layout Hamming code
//                        of sector k
// everything else 0xFF but the map from byte 0. On the small page the record
// stands at 523 and sector 0's code at 518 as the controller's tables have
// them; on larger pages the same slot positions keep the record and its
// version clear of the codes and of the map (which a fixed byte 523 would
// cut on a device of more than 2092 blocks).
#pragma once

#include <cstdint>

#include "bbm/mpf_table_ecc/BBMgr_GMPF_Xilinx_ECC_BBT.h"

class BBMgr_GMPF_MPC8313_ECC_BBT : public BBMgr_GMPF_Xilinx_ECC_BBT {
 public:
  using BBMgr_GMPF_Xilinx_ECC_BBT::BBMgr_GMPF_Xilinx_ECC_BBT;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // The 3 code bytes of data[offset .. offset + 511]: EccGen3, inverted.
  void Compute512_MPC8313(const uint8_t* data, uint8_t* ecc, int offset);

 protected:
  const char* ClassNameGet() const override;
  uint32_t PageBytesNeededGet() const override;
  void SpareTablePageBuild(int s, uint8_t* buf, bool mirror) override;
  // Byte of sector k's spare slot.
  uint32_t SlotGet(uint32_t k) const;
};
