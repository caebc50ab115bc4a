#include "sim/host/SimImage.h"

#include <algorithm>
#include <cstring>

namespace sim {

void SimImage::Set(std::vector<uint8_t> pages, std::vector<uint8_t> otp) {
  m_dwSize = static_cast<uint32_t>(pages.size());
  size_t blocks = (pages.size() + kBlockBytes - 1) / kBlockBytes;
  m_vMain = std::move(pages);
  m_vMain.resize(blocks * kBlockBytes, 0xFF);
  m_bOtp = !otp.empty();
  if (otp.size() > kOtpBytes) otp.resize(kOtpBytes);
  m_vOtp = std::move(otp);
  m_vOtp.resize(kOtpBytes, 0xFF);
}

const uint8_t* SimImage::PageData(uint32_t block, uint32_t page) const {
  return &m_vMain[size_t{block} * kBlockBytes + size_t{page} * kPageBytes];
}

uint32_t SimImage::Copy(uint32_t offset, uint8_t* dst, uint32_t length) const {
  const uint8_t* src = nullptr;
  size_t avail = 0;
  if (offset < m_vMain.size()) {
    src = m_vMain.data() + offset;
    avail = m_vMain.size() - offset;
  } else if (offset >= kOtpOffset && offset - kOtpOffset < kOtpBytes) {
    src = m_vOtp.data() + (offset - kOtpOffset);
    avail = kOtpBytes - (offset - kOtpOffset);
  }
  if (!src || !dst) return 0;
  uint32_t n = static_cast<uint32_t>(std::min<size_t>(avail, length));
  std::memcpy(dst, src, n);
  return n;
}

std::vector<uint8_t> SimImage::Pattern(uint32_t blocks, uint32_t seed) {
  std::vector<uint8_t> v(size_t{blocks} * kBlockBytes);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < v.size(); ++i) {
    x = x * 1103515245u + 12345u;
    v[i] = static_cast<uint8_t>(x >> 16);
  }
  return v;
}

}  // namespace sim
