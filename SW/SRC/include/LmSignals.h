// The load module's signals, shared by the module and the host side.
//
// Word 0 is the signal number in the board's byte order. A signal that
// carries a pointer carries a real pointer field, so the buffers are sized by
// these layouts, not by the board's 8 bytes.
#pragma once

#include "platform/byteorder.h"
#include "platform/ose.h"

class ProgAPI;
class ZyrAlgorithm;

enum : SIGSELECT {
  LM_SIG_ALGO_CREATE = 3,   // host: here is the ProgAPI; module: here is the algorithm
  LM_SIG_ALGO_DESTROY = 4,  // host: destroy the algorithm; module: done
};

struct LmProgApiSig {
  BE32 sig_no;
  ProgAPI* prog_api_p;
};

struct LmAlgoSig {
  BE32 sig_no;
  ZyrAlgorithm* algo_p;
};

struct LmDestroySig {
  BE32 sig_no;
};

union SIGNAL {
  BE32 sig_no;
  LmProgApiSig prog_api;
  LmAlgoSig algo;
  LmDestroySig destroy;
};
