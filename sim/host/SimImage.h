// The user's image as the simulated host holds it: raw pages (2048 main +
// 64 spare bytes) back to back, padded with 0xFF to whole blocks, and an
// optional OTP part of up to 30 sectors of one raw page each, padded with
// 0xFF to all 30. The host's byte offsets follow the device's sector
// groups: the blocks from 0, OTP sector 4096 + k at 0x21000000 + k x 2112.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

class SimImage {
 public:
  static constexpr uint32_t kPageBytes = 2112;
  static constexpr uint32_t kPagesPerBlock = 64;
  static constexpr uint32_t kBlockBytes = kPageBytes * kPagesPerBlock;
  static constexpr uint32_t kDeviceBlocks = 4096;
  static constexpr uint32_t kOtpFirstSector = 4096;
  static constexpr uint32_t kOtpSectors = 30;
  static constexpr uint32_t kOtpBytes = kOtpSectors * kPageBytes;
  static constexpr uint32_t kOtpOffset = 0x21000000u;  // 4096 blocks x 135168 bytes

  SimImage() = default;

  // The main part (any length; its size is the job's image size) and the OTP
  // part (at most kOtpBytes; empty = none).
  void Set(std::vector<uint8_t> pages, std::vector<uint8_t> otp = {});

  // Bytes of the main part as given, and the blocks they reach into.
  uint32_t SizeGet() const { return m_dwSize; }
  uint32_t BlocksGet() const { return static_cast<uint32_t>(m_vMain.size() / kBlockBytes); }
  bool HasOtp() const { return m_bOtp; }

  // The padded main part and the padded OTP part (kOtpBytes, all 0xFF when
  // there is none).
  uint8_t* MainData() { return m_vMain.data(); }
  const uint8_t* MainData() const { return m_vMain.data(); }
  uint8_t* OtpData() { return m_vOtp.data(); }
  const uint8_t* OtpData() const { return m_vOtp.data(); }
  // Raw bytes of one page of the padded image (block < BlocksGet()).
  const uint8_t* PageData(uint32_t block, uint32_t page) const;

  // Copies up to `length` bytes from the host offset to dst and answers how
  // many it copied: 0 outside the image, fewer at the end of a part.
  uint32_t Copy(uint32_t offset, uint8_t* dst, uint32_t length) const;

  // A reproducible pattern of `blocks` whole blocks, different in every page.
  static std::vector<uint8_t> Pattern(uint32_t blocks, uint32_t seed = 1);

 private:
  std::vector<uint8_t> m_vMain;
  std::vector<uint8_t> m_vOtp = std::vector<uint8_t>(kOtpBytes, 0xFF);
  uint32_t m_dwSize = 0;
  bool m_bOtp = false;
};

}  // namespace sim
