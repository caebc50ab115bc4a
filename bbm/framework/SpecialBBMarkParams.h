// Job parameters with which a job tells a scheme where the bad-block marks
// of its target sit, and the mark-offset selector some constructors read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SW/SRC/include/ProgAPI.h"

extern const char* const kSpecialBBMarkValidParam;     // "Special BB Mark Valid"
extern const char* const kBBMarkerOffsetParam;         // "Bad Block Marker Offset"
extern const char* const kBBMarkMasksParam;            // "Bad Block Mark Masks"

// One value of the selector and the mark offset it asks for.
struct BBMarkerOffsetChoice {
  uint32_t value;
  uint32_t offset;
};

// "Bad Block Marker Offset" read as a mark-offset selector. Absent, or a
// value not among the choices: 0 (the algorithm keeps its own offset). A
// listed value on a device whose main area is not required_page_size words
// raises 553 'Invalid setting for "BB Marker Offset"'.
uint32_t BBMarkerOffsetSelect(FlashProgAPI* api, uint32_t page_size, uint32_t required_page_size,
                              const BBMarkerOffsetChoice* choices, size_t count);
