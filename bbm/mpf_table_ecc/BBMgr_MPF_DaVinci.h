// "MPF - Davinci" (0x11c), for DaVinci targets whose boot area at the bottom
// of the device is programmed in place: "MPF IECC" without the on-chip ECC
// area, with partitions 1 and 2 mapped one to one (a bad block there keeps
// its logical block), and below "Kernel Block #" (50 unless the job says)
// no page data for a socket on which the block is bad, so that the socket
// leaves it unprogrammed while the others get the image; the blank check
// leaves such sockets out the same way.
//
// Page 0 of block 1 of the image must carry the boot-loader magic word
// (bytes 1..3 = ED AC A1). It is checked on the image's page when the page
// is programmed or verified, not on the scratch page the blank check asks
// with. A socket is left out where the block its map gives is bad, so that
// a skip-mapped partition below "Kernel Block #" keeps all its data.
#pragma once

#include <cstdint>

#include "bbm/mpf_table_ecc/BBMgr_MPF_IECC.h"

class BBMgr_MPF_DaVinci : public BBMgr_MPF_IECC {
 public:
  using BBMgr_MPF_IECC::BBMgr_MPF_IECC;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  void MapBlocks() override;
  int BBMDisturbBlankCheck() override;
  int QueryExpOnChipECCState(int block) override;

  // A moved bad block with its place; an unmoved one as "Not used" only
  // above debug level 1.
  void PrintMappedBlocks(int s);

 protected:
  static constexpr uint32_t BOOT_PARTITIONS = 2;
  static constexpr uint32_t SIGNATURE_BLOCK = 1;

  void OwnParamsRead() override;
  MAPPED_LIST_E MappedListStyleGet() const override;
  // Bytes 1..3 of the boot-loader page are the magic word's; 552 otherwise.
  bool SignatureCheck(const uint8_t* page);

  uint32_t m_kernel_block = 50;  // "Kernel Block #"
};
