// The block-map page of the flash-translation-layer pre-format schemes: a
// header with parity-protected counts, then one 4-byte entry per block
// counted down from the last block of the device into the reserve area.
// Fields are little-endian in the page's byte stream; on a 16-bit bus the
// two bytes of every 16-bit unit of the main area are exchanged in the
// buffer handed to the programming engine.
#pragma once

#include <cstdint>

#include "SW/SRC/include/ProgAPI.h"

class FfxBlockMapPage {
 public:
  // Map entry values.
  static constexpr uint32_t FFX_MAP_FREE = 0xFFFFFFFFu;
  static constexpr uint32_t FFX_MAP_BAD_RESERVED = 0x7FFFFFFEu;
  static constexpr uint32_t FFX_MAP_BLOCK_MAP = 0x7FFFFFFFu;
  static constexpr uint32_t FFX_MAP_REPLACEMENT_FLAG = 0x80000000u;

  static constexpr uint32_t kHeaderBytes = 32;
  static constexpr int kOddParity = 1;

  // Header fields as stored, parity bits already inserted.
  struct Header {
    uint32_t data_blocks;  // offsets 8 and 16
    uint16_t block_size;   // offsets 12 and 20
    uint16_t reserve;      // offsets 26 and 28
  };

  // Map entries a page of `main_bytes` holds.
  static uint32_t EntriesGet(uint32_t main_bytes) { return main_bytes < kHeaderBytes ? 0 : (main_bytes - kHeaderBytes) / 4; }
  // 512 up to 512 main bytes, else 2048.
  static uint16_t PageSizeCodeGet(uint32_t main_bytes) { return main_bytes <= 512 ? 512 : 2048; }
  // Block bytes 32 KiB .. 2 MiB as their power of two (15 .. 21); any other
  // size stays its byte count.
  static uint32_t BlockSizeCodeGet(uint32_t block_bytes);

  // Clears the bit at `position`, then sets it when needed for odd parity
  // (mode 1) or even parity (any other mode) over the whole value. The
  // 16-bit form keeps the low 16 bits only. A position outside the value
  // raises 553 and leaves the value untouched.
  static void InsertParityBit(FlashProgAPI* api, uint16_t& value, int mode, int position);
  static void InsertParityBit(FlashProgAPI* api, uint32_t& value, int mode, int position);

  // Copy `copy` (0 or 1) of the page into `page` (main + spare bytes): the
  // header, EntriesGet(main_bytes) entries from `map`, and a spare area of
  // 0xFF. `word_size` 2 exchanges the bytes of every 16-bit unit of the
  // main area.
  static void Build(uint8_t* page, uint32_t main_bytes, uint32_t spare_bytes, uint32_t word_size,
                    const Header& header, uint32_t copy, const uint32_t* map);
};
