// The work-space layout of the boot-structure skip schemes: the image's boot
// structure first, then one patched copy per socket, each `copyBytes` long;
// words in it are little-endian.
#pragma once

#include <cstdint>
#include <cstring>

#include "bbm/framework/BadBlockMgr.h"

namespace bootcopies {

inline uint8_t* CopyGet(uint8_t* work, uint32_t copyBytes, int socket) {
  return work ? work + static_cast<size_t>(copyBytes) * (socket + 1) : nullptr;
}

// Every socket's copy back to the image's boot structure.
inline void CopiesReset(uint8_t* work, uint32_t copyBytes) {
  if (!work) return;
  for (int s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) std::memcpy(CopyGet(work, copyBytes, s), work, copyBytes);
}

inline bool WordMatches(const uint8_t* at, uint32_t value) {
  for (uint32_t i = 0; i < 4; ++i)
    if (at[i] != static_cast<uint8_t>(value >> (8 * i))) return false;
  return true;
}

}  // namespace bootcopies
