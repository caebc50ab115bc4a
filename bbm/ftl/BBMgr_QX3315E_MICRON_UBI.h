// "Trelvon QX3315E Ubi Style": the T7XX UBI layout (with its blank-data
// check) for a set-top box whose boot loader reads a boot descriptor page
// in block 0 and whose controller checks the QX3315E BCH-8 spare code. The
// erase-counter header pages are built in UBI's own byte order; each
// socket's descriptor page gives the first pages of partitions 1 and 2 on
// that socket. Pages built here carry 12 spare bytes 0xFF and the parity of
// each 512-byte sector behind them.
#pragma once

#include "bbm/ftl/UbiImageScheme.h"

class BBMgr_QX3315E_MICRON_UBI : public UbiImageScheme {
 public:
  using UbiImageScheme::UbiImageScheme;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  ~BBMgr_QX3315E_MICRON_UBI() override;

 protected:
  const char* ClassNameGet() const override { return "BBMgr_QX3315E_MICRON_UBI"; }
  // The descriptor pages, and block 0 on every socket.
  void MapsDone() override;

  uint32_t m_dwDescriptorBlock = 0;
  uint8_t* m_pDescriptor[MAX_SOCKET_NUM] = {};
};
