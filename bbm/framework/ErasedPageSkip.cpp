#include "bbm/framework/ErasedPageSkip.h"

#include <cstring>

#include "bbm/framework/MlcSkipPages.h"
#include "platform/ose.h"

uint8_t* ErasedPageTake(size_t bytes) {
  auto* page = static_cast<uint8_t*>(heap_alloc(bytes ? bytes : 1));
  if (page) std::memset(page, 0xFF, bytes);
  return page;
}

bool ErasedPageSkip(FlashProgAPI* api, const uint8_t* erased, size_t bytes, uint32_t block, uint32_t page,
                    uint8_t* data[4]) {
  const uint32_t* op = api ? api->CurrentOperationGet() : nullptr;
  if (!erased || !op || op[0] != HOST_OP_PROGRAM || !data[0]) return false;
  if (std::memcmp(data[0], erased, bytes) != 0) return false;
  PageDataDrop(data);
  dbgprintf("Page Skip on Blk = %d, Page = %d\n", static_cast<int>(block), static_cast<int>(page));
  return true;
}
