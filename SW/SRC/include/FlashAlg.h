// The flash layer of the algorithm interface: every operation a flash
// algorithm does not provide raises "not supported" through the host.
#pragma once

#include <cstdint>

#include "SW/SRC/include/ZyrAlgorithm.h"

// Raises 33 (operation not supported, no message) through `api`, or prints
// it to the debug console while no host is known; answers 0 should the raise
// return. The defaults of FlashAlg and FlashAlg64 all go through it.
int UnsupportedOpRaise(FlashProgAPI* api, uint16_t line, const char* file);

class FlashAlg : public ZyrAlgorithm {
 public:
  FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, ALGO_TYPE_E algoType, PROG_API_TYPE_E apiType);
  ~FlashAlg() override;

  void ProgApiPtrSet(ProgAPI* api) override;
  int PowerUp() override;
  int PowerDown() override;
  int IDCheck() override;
  int BlankCheck() override;
  int Erase() override;
  int Program() override;
  int Protect() override;
  int Verify() override;
  DEVSECTORS* GetDevSectors() override;
  uint32_t GetNumSectors() override;
  int Read() override;

 protected:
  FlashProgAPI* m_flashapi_p;
  DEVSECTORS* m_devsectors_p;
};
