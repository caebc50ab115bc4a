// A skip scheme whose optional answers a test sets: a blank check that asks
// for page data per block, erase through the translation, erase before the
// zero fill, new bad blocks to mark at power-up, and physical blocks moved
// off the skip layout. It records the private windows the blank check hands
// it.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/skip/BBMgr_Skip.h"

namespace testjob {

class KnobScheme : public BBMgr_Skip {
 public:
  static constexpr uint32_t kId = 0x7E5;

  struct Knobs {
    bool disturb = false;
    std::vector<uint8_t> socketsWithData;  // per block (bit s = socket s); absent blocks: every socket
    bool eraseThroughScheme = false;
    bool eraseBeforeFill = false;
    std::vector<uint32_t> newBad[4];
    std::vector<uint8_t> markPage;  // the mark data, from byte 0; 0xFF after it
    int markPages = 0;
    uint32_t physShift[4] = {0, 0, 0, 0};  // added to each socket's translated block

    // What the blank check handed over.
    struct Window {
      uint32_t block;
      uint64_t offset;
      uint32_t firstSector;
      uint32_t sectors;
      uint64_t streamOffset;
      uint32_t paging;
      size_t bytes;
      bool erased;
    };
    std::vector<Window> windows;
  };
  static Knobs& KnobsGet() {
    static Knobs k;
    return k;
  }
  static void Register() {
    KnobsGet() = Knobs();
    BadBlockMgr::AddBBScheme(&KnobScheme::QueryBBScheme);
  }

  using BBMgr_Skip::BBMgr_Skip;
  using BBMgr_Skip::BlockNumTranslate;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<KnobScheme>(p); }
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
    return BBSchemeQueryAnswer(code, answer, "Knob scheme", kId, "..\\KnobScheme.cpp", &KnobScheme::Construct);
  }

  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override {
    const int r = BBMgr_Skip::BlockNumTranslate(logical, phys);
    for (int s = 0; s < 4; ++s) phys[s] += KnobsGet().physShift[s];
    return r;
  }
  int BBMDisturbBlankCheck() override { return KnobsGet().disturb ? 1 : 0; }
  int NeedBBMStyleErase() override { return KnobsGet().eraseThroughScheme ? 1 : 0; }
  int EraseBadBlockBeforeFillWithZeros() override { return KnobsGet().eraseBeforeFill ? 1 : 0; }

  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override {
    Knobs& k = KnobsGet();
    if (!k.disturb) {
      BBMgr_Skip::PageDataGet(block, page, mode, data, window);
      return;
    }
    const size_t bytes = static_cast<size_t>(window.end_data_p - window.beg_data_p) + 1;
    bool erased = true;
    for (size_t i = 0; i < bytes; ++i) erased = erased && window.beg_data_p[i] == 0xFF;
    k.windows.push_back({block, uint64_t{window.beg_offset_hi} << 32 | window.beg_offset, window.beg_sector,
                         window.num_sectors, window.stream_offset, window.paging_mode, bytes, erased});
    const uint8_t with = block < k.socketsWithData.size() ? k.socketsWithData[block] : 0xF;
    mode = DATA_MODE_SCHEME;
    for (int s = 0; s < 4; ++s) data[s] = (with >> s & 1) ? window.beg_data_p : nullptr;
  }

  int GetBlocksToMarkBad(int* counts, uint32_t** lists, uint8_t* page_buf, int* info) override {
    Knobs& k = KnobsGet();
    bool any = false;
    for (int s = 0; s < 4; ++s) {
      counts[s] = static_cast<int>(k.newBad[s].size());
      lists[s] = k.newBad[s].data();
      any = any || !k.newBad[s].empty();
    }
    if (!any) return 2;
    std::memcpy(page_buf, k.markPage.data(), k.markPage.size());
    *info = k.markPages;
    return 0;
  }
  void CleanUpGetBlocksToMarkBad(int* counts, uint32_t** lists) override {
    for (int s = 0; s < 4; ++s) {
      counts[s] = 0;
      lists[s] = nullptr;
    }
  }
};

}  // namespace testjob
