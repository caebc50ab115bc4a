#include "bbm/rba/RbaBmpPage.h"

#include <cstring>

#include "platform/byteorder.h"

namespace {
constexpr uint32_t kHeaderA = 12;
constexpr uint32_t kHeaderB = 4;
constexpr uint32_t kPairA = 8;
constexpr uint32_t kPairB = 4;
}  // namespace

uint32_t RbaBmpPage::SlotsMaxGet(FORM_E form, uint32_t main_bytes) {
  switch (form) {
    case FORM_B:
      return main_bytes > kHeaderB ? (main_bytes - kHeaderB) / kPairB : 0;
    case FORM_C: {
      const uint32_t data = main_bytes / CHUNK_DATA * CHUNK_DATA;
      return data > kHeaderA ? (data - kHeaderA) / kPairA : 0;
    }
    default:
      return main_bytes > kHeaderA ? (main_bytes - kHeaderA) / kPairA : 0;
  }
}

void RbaBmpPage::Build(FORM_E form, uint8_t* page, uint32_t main_bytes, uint32_t spare_bytes, const Header& header,
                       const BadBlockMgr::BadBlkTable* list, uint32_t count, uint32_t pair_limit) {
  const uint32_t max = SlotsMaxGet(form, main_bytes);
  if (count > max) count = max;
  if (form == FORM_B) {
    std::memset(page, 0xFF, static_cast<size_t>(main_bytes) + spare_bytes);
    StoreBE16(page, SIGNATURE_B);  // the bytes 81 7E
    StoreLE16(page + 2, static_cast<uint16_t>(header.dwBadBlkCnt));
    uint32_t at = kHeaderB;
    for (uint32_t i = 0; i < count; ++i)
      if (list[i].bad_blk < pair_limit) {
        StoreLE16(page + at, static_cast<uint16_t>(list[i].bad_blk));
        StoreLE16(page + at + 2, static_cast<uint16_t>(list[i].aux_word));
        at += kPairB;
      }
    return;
  }
  // Forms A and C share one stream of 32-bit numbers: A big-endian from
  // byte 0, C little-endian through the data parts of the chunks.
  if (form == FORM_C) {
    std::memset(page, 0xFF, static_cast<size_t>(main_bytes) + spare_bytes);
    InterleavedBuild(page, main_bytes / CHUNK_DATA, nullptr, 0);
  } else {
    std::memset(page, 0x00, main_bytes);
    std::memset(page + main_bytes, 0xFF, spare_bytes);
  }
  auto put = [&](uint32_t at, uint32_t v) {
    uint8_t b[4];
    if (form == FORM_C)
      StoreLE32(b, v);
    else
      StoreBE32(b, v);
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t pos = at + k;
      page[form == FORM_C ? pos / CHUNK_DATA * CHUNK_BYTES + pos % CHUNK_DATA : pos] = b[k];
    }
  };
  put(0, header.dwSignature);
  put(4, header.dwBadBlkCnt);
  put(8, header.dwReDirectBlkIdx);
  uint32_t at = kHeaderA;
  for (uint32_t i = 0; i < count; ++i)
    if (list[i].bad_blk < pair_limit) {
      put(at, list[i].bad_blk);
      put(at + 4, list[i].aux_word);
      at += kPairA;
    }
}

void RbaBmpPage::InterleavedBuild(uint8_t* page, uint32_t chunks, const uint8_t* content, uint32_t length) {
  for (uint32_t i = 0; i < chunks; ++i) {
    uint8_t* chunk = page + static_cast<size_t>(i) * CHUNK_BYTES;
    std::memset(chunk, 0x00, CHUNK_DATA);
    std::memset(chunk + CHUNK_DATA, 0xFF, CHUNK_SPARE);
    const uint64_t from = static_cast<uint64_t>(i) * CHUNK_DATA;
    if (content && from < length) {
      const uint64_t n = length - from < CHUNK_DATA ? length - from : CHUNK_DATA;
      std::memcpy(chunk, content + from, static_cast<size_t>(n));
    }
  }
}
