// What the skip schemes that refuse bad blocks in a range share: the skip
// walk of BBMgr_Skip (a copy, with its start-block form) on large-page
// devices, and a refused block range. A bad block inside the range fails
// its socket the moment it is reported and never enters the socket's list,
// so the walk does not step over it.
#pragma once

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_SkipRefused : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;

  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  // min(image blocks, device blocks - maximum bad blocks).
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // Fails each socket on which the block lies in the refused range and
  // records it for the others; 1 when the host answered stop.
  int ReportBadBlock(uint16_t socket_mask, uint32_t block) override;
  // The skip walk from `start`; raises 40 past the device on every socket,
  // active or not.
  virtual void BlockNumTranslate(uint32_t logical, uint32_t phys[4], uint32_t start);

 protected:
  // The class named in the refusal's debug line.
  virtual const char* RefusingClassGet() const = 0;

  uint32_t m_refused_start = 0;
  uint32_t m_refused_count = 0;
};
