// The host's descriptor of one window of the user's image, passed to
// Program, Verify and Read and on to the scheme's page-data operations.
#pragma once

#include <cstdint>

struct ImagePageInfo {
  uint8_t* beg_data_p;   // first byte of the window
  uint8_t* end_data_p;   // last byte of the window
  uint32_t beg_offset;   // low word of the window's 64-bit byte offset in the image
  uint32_t beg_sector;   // first logical block
  uint32_t num_sectors;  // block count
  // Host attributes; only private descriptors fill them.
  uint8_t host_attr_b1;
  uint8_t host_attr_b2;
  uint16_t host_attr_h1;
  uint16_t host_attr_h2;
  uint8_t host_attr_b3;
  uint32_t beg_offset_hi;  // high word of the window's byte offset
  uint32_t paging_mode;    // 4 = super-boost streaming
  uint64_t stream_offset;  // stream position; all ones = take the window offset
};

constexpr uint32_t PAGING_MODE_SUPER_BOOST = 4;
constexpr uint64_t STREAM_OFFSET_FROM_WINDOW = ~0ull;
