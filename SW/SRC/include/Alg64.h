// The 64-bit mix-in: sectors described by groups with 64-bit addresses.
#pragma once

#include "SW/SRC/include/DeviceTables.h"

class Alg64 {
 public:
  Alg64(DEVSECTORGROUPS* groups, DEVPARMS_64* parms64) : m_sector_groups_p(groups), m_devparms64_p(parms64) {}
  virtual DEVSECTORGROUPS* GetDevSectorGroups() { return m_sector_groups_p; }
  virtual DEVPARMS_64* GetDevParms64() { return m_devparms64_p; }
  virtual ~Alg64() = default;

 protected:
  DEVSECTORGROUPS* m_sector_groups_p;
  DEVPARMS_64* m_devparms64_p;
};
