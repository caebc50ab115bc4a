// Translation through one logical-to-physical map per socket, as the
// schemes that build their own maps keep them.
#pragma once

#include <cstdint>

// phys[s] = maps[s][logical] for the four sockets; false, phys untouched,
// when a map is missing or `logical` lies past its `entries`.
inline bool BlockMapLookup(uint32_t* const maps[4], uint32_t entries, uint32_t logical, uint32_t phys[4]) {
  if (logical >= entries) return false;
  for (int s = 0; s < 4; ++s)
    if (!maps[s]) return false;
  for (int s = 0; s < 4; ++s) phys[s] = maps[s][logical];
  return true;
}
