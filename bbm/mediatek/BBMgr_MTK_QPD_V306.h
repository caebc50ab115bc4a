// "MTK QPD/RW7/TJ3 Style V306": the QPD images of a later release. The
// B-Image (attribute bit 7) may only be the last code partition, and with
// it a U-Image (bit 4) may stand before it; the list and space pages leave
// the U-Image out of their records and counts and carry both in the space
// page's special slot. Attribute bit 6 rotates a partition's blocks (FDM 5)
// and marks a block table; each ex-header block keeps its own bytes around
// the entries.
#pragma once

#include "bbm/mediatek/MtkQpdScheme.h"

class BBMgr_MTK_QPD_V306 : public MtkQpdScheme {
 public:
  using MtkQpdScheme::MtkQpdScheme;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // The framework's, then the FDM 5 remap records emptied.
  void NewDevicesNotify() override;
  ~BBMgr_MTK_QPD_V306() override;

 protected:
  void ImageKindsCheck() override;
  uint32_t BlockTableAttrGet() const override { return Layout() == 1 ? 0x41 : 0x01; }
  void ListLimitsGet(bool space, uint32_t& f0, uint32_t& lim, uint32_t& cnt, uint32_t& skip) const override;
  void SpaceSpecialSlotSet(int socket, uint8_t* slot) const override;
  void CodePartitionMapped(int socket, uint32_t b) override;
  bool RecordsClearedByMapping() const override { return false; }
  bool ExHeaderOwnBytes() const override { return true; }

  uint32_t m_dwUImage = QPD_NONE;  // the U-Image partition before a B-Image
};
