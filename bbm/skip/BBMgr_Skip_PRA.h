// "Skip Bad Blocks within PrivateArea": the skip scheme on large-page
// devices (a copy of BBMgr_Skip's walk, with its start-block form) that
// programs only the image's first blocks, the private area, whose size the
// job gives in "Blocks of Private Area".
#pragma once

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_Skip_PRA : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  // min(image blocks, private-area blocks).
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  ~BBMgr_Skip_PRA() override;
  // The skip walk from `start`; raises 40 past the device on every socket,
  // active or not.
  virtual void BlockNumTranslate(uint32_t logical, uint32_t phys[4], uint32_t start);

 protected:
  uint32_t m_private_blocks = 33;
};
