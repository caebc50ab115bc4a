#include "bbm/framework/SpecialBBMarkParams.h"

const char* const kSpecialBBMarkValidParam = "Special BB Mark Valid";
const char* const kBBMarkerOffsetParam = "Bad Block Marker Offset";
const char* const kBBMarkMasksParam = "Bad Block Mark Masks";

uint32_t BBMarkerOffsetSelect(FlashProgAPI* api, uint32_t page_size, uint32_t required_page_size,
                              const BBMarkerOffsetChoice* choices, size_t count) {
  uint32_t value = 0;
  if (!api || !api->SFValueGet(kBBMarkerOffsetParam, &value)) return 0;
  for (size_t i = 0; i < count; ++i) {
    if (choices[i].value != value) continue;
    if (page_size != required_page_size) {
      api->ExceptionThrow(ERR_ALG, __LINE__, __FILE__, "Invalid setting for \"BB Marker Offset\"");
      return 0;
    }
    return choices[i].offset;
  }
  return 0;
}
