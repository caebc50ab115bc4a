// Leaving erased pages unprogrammed: while the host programs, an image page
// whose main and spare bytes are all 0xFF gets no data (the four pointers
// NULL), so it is neither programmed nor compared and stays erased. Verify
// and read see the image's bytes, which match the erased page.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SW/SRC/include/ProgAPI.h"

// One page of `bytes` 0xFF bytes from the heap (heap_free returns it); NULL
// when the heap has none.
uint8_t* ErasedPageTake(size_t bytes);

// Drops `data` when the host programs and data[0] equals `erased`, with the
// debug line naming block and page; true when dropped.
bool ErasedPageSkip(FlashProgAPI* api, const uint8_t* erased, size_t bytes, uint32_t block, uint32_t page,
                    uint8_t* data[4]);
