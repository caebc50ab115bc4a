// The algorithm family's combined interface: image paging, the flash layer
// and the 64-bit sector groups in one object, in this base order. Whatever an
// algorithm does not provide raises "not supported" through the host.
#pragma once

#include "SW/SRC/include/Alg64.h"
#include "SW/SRC/include/AlgImagePaging.h"
#include "SW/SRC/include/FlashAlg.h"

class FlashAlg64 : public AlgImagePaging, public FlashAlg, public Alg64 {
 public:
  FlashAlg64(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, DEVPARMS_64* parms64, ALGO_TYPE_E algoType)
      : FlashAlg(parms, pins, nullptr, algoType, PROG_API_FLASH), Alg64(groups, parms64) {}
  ~FlashAlg64() override = default;

  // The flash layer's forms stay callable beside the image-paging ones.
  using FlashAlg::Program;
  using FlashAlg::Read;
  using FlashAlg::Verify;

  int Function1(void*, int) override { return Unsupported(__LINE__); }
  int Function2(void*, int) override { return Unsupported(__LINE__); }
  int Function3(void*, int) override { return Unsupported(__LINE__); }
  int Op1(void*, int) override { return Unsupported(__LINE__); }
  int Op2(void*, int) override { return Unsupported(__LINE__); }
  int Op3(void*, int) override { return Unsupported(__LINE__); }
  int EraseBlock(int) override { return Unsupported(__LINE__); }
  int ProgramBlock(int) override { return Unsupported(__LINE__); }
  int ProtectBlock(int) override { return Unsupported(__LINE__); }

  int Program(ImagePageInfo&) override { return Unsupported(__LINE__); }
  int Verify(ImagePageInfo&) override { return Unsupported(__LINE__); }
  int VerifySecProt() override { return Unsupported(__LINE__); }
  int Read(ImagePageInfo&) override { return Unsupported(__LINE__); }
  int ReadSecProt() override { return Unsupported(__LINE__); }

 private:
  int Unsupported(uint16_t line) { return UnsupportedOpRaise(m_flashapi_p, line, "FlashAlg64.h"); }
};
