// Geometry of the simulated target NAND device: 4096 blocks of 64 pages of
// 2048 main and 64 spare bytes on an 8-bit bus, and 30 OTP pages that live
// in block 0, pages 2 to 31, of a separate one-time-programmable array.
#pragma once

#include <cstdint>

namespace simnand {

struct NandGeometry {
  static constexpr uint32_t kBlocks = 4096;
  static constexpr uint32_t kPagesPerBlock = 64;
  static constexpr uint32_t kMainBytes = 2048;
  static constexpr uint32_t kSpareBytes = 64;
  static constexpr uint32_t kPageBytes = kMainBytes + kSpareBytes;
  static constexpr uint32_t kPages = kBlocks * kPagesPerBlock;

  // Row address: page in bits 0-5, block in bits 6-17.
  static constexpr uint32_t kPageBits = 6;
  static constexpr uint32_t kRowLimit = kBlocks << kPageBits;

  // The OTP area as the address cycles name it.
  static constexpr uint32_t kOtpPages = 30;
  static constexpr uint32_t kOtpFirstPage = 2;
  static constexpr uint32_t kOtpLockPage = 1;

  // Factory bad-block mark: this byte of page 0 reads 0x00 in a marked block.
  static constexpr uint32_t kBadBlockMarkColumn = kMainBytes;

  static constexpr uint32_t RowOf(uint32_t block, uint32_t page) { return (block << kPageBits) | page; }
  static constexpr uint32_t BlockOfRow(uint32_t row) { return row >> kPageBits; }
  static constexpr uint32_t PageOfRow(uint32_t row) { return row & (kPagesPerBlock - 1); }
};

}  // namespace simnand
