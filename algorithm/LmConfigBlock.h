// The load-module configuration block the OSE program loader reads
// (section .lmcon): big-endian words, the title and the configuration text.
#pragma once

#include <cstdint>

#include "platform/byteorder.h"

struct LmConfigBlock {
  BE32 magic;           // 0x2BAD4ADA
  BE32 text_area_size;  // size of `text`
  BE32 text_used;       // length of the configuration text
  uint8_t zero_0c[8];
  BE32 self_addr;  // the block's own address (low 32 bits here), set at start-up
  uint8_t zero_18[12];
  char title[32];  // "OSE load module"
  char text[4096];  // key=value lines, NUL-padded
};
static_assert(sizeof(LmConfigBlock) == 4164, "the loader reads 4164 bytes");

extern LmConfigBlock theLmConfigBlock;
