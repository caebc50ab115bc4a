// "UBIFS Multiple Partition Style": the partitioned image of the UBI image
// header, every UBI partition filled up to its physical size with filler
// blocks whose page 0 is the partition's erase-counter header page, taken
// from the header block (page i + 1 for entry i). Image blocks are
// programmed as they come.
//
// A filler range that would pass the image's block count is cut there; of
// the filler blocks cut off, the one in the partition's last good block is
// written through logical block 0.
#pragma once

#include "bbm/ftl/UbiImageScheme.h"

class BBMgr_UBIFSMPF : public UbiImageScheme {
 public:
  using UbiImageScheme::UbiImageScheme;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  ~BBMgr_UBIFSMPF() override;

 protected:
  const char* ClassNameGet() const override { return "BBMgr_UBIFSMPF"; }
  bool BlankDataChecked() const override { return false; }
};
