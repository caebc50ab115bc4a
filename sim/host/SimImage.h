// The programmer's image buffer as the simulated host holds it. It spans the
// whole device: the user's image (raw pages of 2048 main + 64 spare bytes,
// back to back) from block 0, padded with 0xFF to whole blocks, optional
// parts of whole raw pages placed at blocks of their own, and erased (0xFF)
// pages in every other block. Beside it an optional OTP part of up to 30
// sectors of one raw page each, padded with 0xFF to all 30. The host's byte
// offsets follow the device's sector groups: the blocks from 0, OTP sector
// 4096 + k at 0x21000000 + k x 2112.
//
// Only what the user gave is stored; the erased blocks cost nothing.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace sim {

class SimImage {
 public:
  static constexpr uint32_t kPageBytes = 2112;
  static constexpr uint32_t kPagesPerBlock = 64;
  static constexpr uint32_t kBlockBytes = kPageBytes * kPagesPerBlock;
  static constexpr uint32_t kDeviceBlocks = 4096;
  static constexpr uint64_t kDeviceBytes = uint64_t{kDeviceBlocks} * kBlockBytes;
  static constexpr uint32_t kOtpFirstSector = 4096;
  static constexpr uint32_t kOtpSectors = 30;
  static constexpr uint32_t kOtpBytes = kOtpSectors * kPageBytes;
  static constexpr uint32_t kOtpOffset = 0x21000000u;  // 4096 blocks x 135168 bytes

  SimImage() = default;

  // The image from block 0 (any length up to the device; the rest is cut)
  // and the OTP part (at most kOtpBytes; empty = none). Drops the parts.
  void Set(std::vector<uint8_t> pages, std::vector<uint8_t> otp = {});
  // Places raw pages from block `first` on, padded to whole blocks. False,
  // and nothing placed, when they reach past the device or into blocks that
  // already hold data.
  bool PartAdd(uint32_t first, std::vector<uint8_t> pages);

  // The job's image size: the bytes from block 0 to the end of the last
  // data given (a part's padding does not count).
  uint32_t SizeGet() const { return m_dwSize; }
  // The blocks the image from block 0 reaches into.
  uint32_t BlocksGet() const { return static_cast<uint32_t>(m_vMain.size() / kBlockBytes); }
  // Every block that holds data given by the user, ascending.
  std::vector<uint32_t> DataBlocksGet() const;
  bool HasOtp() const { return m_bOtp; }

  // The padded image from block 0 and the padded OTP part (kOtpBytes, all
  // 0xFF when there is none).
  uint8_t* MainData() { return m_vMain.data(); }
  const uint8_t* MainData() const { return m_vMain.data(); }
  uint8_t* OtpData() { return m_vOtp.data(); }
  const uint8_t* OtpData() const { return m_vOtp.data(); }
  // Raw bytes of one page of stored data (block and page must hold some).
  const uint8_t* PageData(uint32_t block, uint32_t page) const;

  // The stored bytes of blocks first .. first + count - 1 when they lie in
  // one stretch of data, NULL otherwise.
  uint8_t* BlocksData(uint32_t first, uint32_t count);
  // The first block after `block` where data starts or ends (kDeviceBlocks
  // at the latest): a window cut there lies wholly in data or wholly in
  // erased blocks.
  uint32_t EdgeAfter(uint32_t block) const;

  // Copies up to `length` bytes from the host offset to dst and answers how
  // many it copied: the device's blocks read as the buffer holds them, up to
  // the last block; the OTP part up to its end; 0 elsewhere.
  uint32_t Copy(uint32_t offset, uint8_t* dst, uint32_t length) const;
  // The buffer's bytes from a byte position of the blocks; false when they
  // reach past the device.
  bool DeviceCopy(uint64_t pos, uint8_t* dst, uint64_t n) const;

  // A reproducible pattern of `blocks` whole blocks, different in every page.
  static std::vector<uint8_t> Pattern(uint32_t blocks, uint32_t seed = 1);

 private:
  // The stored stretch holding `block` (its first block in `first`), NULL
  // in erased blocks.
  const std::vector<uint8_t>* StretchOf(uint32_t block, uint32_t& first) const;

  std::vector<uint8_t> m_vMain;
  std::map<uint32_t, std::vector<uint8_t>> m_mParts;  // by first block
  std::vector<uint8_t> m_vOtp = std::vector<uint8_t>(kOtpBytes, 0xFF);
  uint32_t m_dwSize = 0;
  bool m_bOtp = false;
};

}  // namespace sim
