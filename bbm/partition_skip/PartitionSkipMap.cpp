#include "bbm/partition_skip/PartitionSkipMap.h"

#include <cstdio>

#include "algorithm/LM_Phapi.h"

namespace {

void Raise(FlashProgAPI *api, uint32_t code, uint16_t line, const char *file, const char *text) {
  if (api) api->ExceptionThrow(code, line, file, text);
  LM_Phapi::ExceptionThrow(code, line, file, text);
}

}  // namespace

uint32_t *PartitionMapTake(FlashProgAPI *api, uint32_t entries) {
  auto *map = static_cast<uint32_t *>(api->MemAlloc(entries * sizeof(uint32_t)));
  if (!map) {
    Raise(api, ERR_ALG, __LINE__, __FILE__, "No enough memory for the block maps");
    return nullptr;
  }
  for (uint32_t k = 0; k < entries; ++k) map[k] = 0xFFFFFFFFu;
  return map;
}

int PartitionShortReport(FlashProgAPI *api, int socket, uint32_t index, const char *format) {
  char text[120];
  std::snprintf(text, sizeof text, format, static_cast<int>(index),
                static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<uint32_t>(socket) + 1)));
  api->EvtLogPost(text);
  return api->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << socket), 0, 1);
}

bool PartitionBoundsCheck(FlashProgAPI *api, uint32_t start, uint32_t end, uint32_t dev_blocks) {
  if (end >= dev_blocks) {
    Raise(api, ERR_ASSERT, __LINE__, __FILE__, "assert failed: endPart<m_dev_blocks");
    return false;
  }
  if (static_cast<int32_t>(start) < 0) {
    Raise(api, ERR_ASSERT, __LINE__, __FILE__, "assert failed: logBlock>=0");
    return false;
  }
  return true;
}

bool PartitionSkipMapChecked(FlashProgAPI *api, int socket, uint32_t index, bool too_few, uint32_t *map,
                             const BadBlockMgr::BadBlkTable *list, uint32_t listed, uint32_t start, uint32_t end,
                             uint32_t first, uint32_t dev_blocks) {
  if (too_few) PartitionShortReport(api, socket, index, "Not enough blocks in partition %d on DUT%d \n");
  if (!PartitionBoundsCheck(api, start, end, dev_blocks)) return false;
  PartitionSkipMap(map, list, listed, start, end, first);
  return true;
}
