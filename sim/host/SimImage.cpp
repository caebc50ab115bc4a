/*
 * Stores the image from block 0, the parts placed further up and the OTP bytes, and answers reads
 * over the whole device from them. StretchOf decides which stored stretch, if any, holds a block,
 * and the page, window and copy look-ups go through it. Blocks without a stretch take no memory
 * and are made up as 0xFF while copying. Set starts afresh and drops earlier parts, so parts are
 * added after it.
 */
#include "sim/host/SimImage.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {
// Rounds up: 135168 bytes give 1 block, 135169 give 2, and 0 give 0.
uint32_t WholeBlocks(size_t bytes) { return static_cast<uint32_t>((bytes + SimImage::kBlockBytes - 1) / SimImage::kBlockBytes); }
}  // namespace

void SimImage::Set(std::vector<uint8_t> pages, std::vector<uint8_t> otp) {
  if (pages.size() > kDeviceBytes) pages.resize(kDeviceBytes);
  // Taken before the padding below, so the size counts the user's bytes only.
  m_dwSize = static_cast<uint32_t>(pages.size());
  m_vMain = std::move(pages);
  m_vMain.resize(size_t{WholeBlocks(m_vMain.size())} * kBlockBytes, 0xFF);
  m_mParts.clear();
  m_bOtp = !otp.empty();
  if (otp.size() > kOtpBytes) otp.resize(kOtpBytes);
  m_vOtp = std::move(otp);
  m_vOtp.resize(kOtpBytes, 0xFF);
}

bool SimImage::PartAdd(uint32_t first, std::vector<uint8_t> pages) {
  const uint32_t blocks = WholeBlocks(pages.size());
  // Subtracting from kDeviceBlocks, after first is known to be below it, keeps a large block count
  // from wrapping the sum.
  if (blocks == 0 || first >= kDeviceBlocks || blocks > kDeviceBlocks - first) return false;
  for (uint32_t b = first; b < first + blocks; ++b) {
    uint32_t at = 0;
    if (StretchOf(b, at)) return false;
  }
  const uint64_t end = uint64_t{first} * kBlockBytes + pages.size();
  m_dwSize = std::max(m_dwSize, static_cast<uint32_t>(end));
  pages.resize(size_t{blocks} * kBlockBytes, 0xFF);
  m_mParts[first] = std::move(pages);
  return true;
}

std::vector<uint32_t> SimImage::DataBlocksGet() const {
  std::vector<uint32_t> blocks;
  for (uint32_t b = 0; b < BlocksGet(); ++b) blocks.push_back(b);
  // Parts never overlap the main image, which starts at block 0, and the map is sorted by first
  // block, so the result stays ascending.
  for (const auto& part : m_mParts)
    for (uint32_t b = part.first; b < part.first + WholeBlocks(part.second.size()); ++b) blocks.push_back(b);
  return blocks;
}

const std::vector<uint8_t>* SimImage::StretchOf(uint32_t block, uint32_t& first) const {
  if (block < BlocksGet()) {
    first = 0;
    return &m_vMain;
  }
  // Steps back from the first part beyond block to the last one starting at or before it. With a
  // 2-block part at 10, block 11 finds it, while block 12 is past its end.
  auto it = m_mParts.upper_bound(block);
  if (it == m_mParts.begin()) return nullptr;
  --it;
  if (block - it->first >= WholeBlocks(it->second.size())) return nullptr;
  first = it->first;
  return &it->second;
}

const uint8_t* SimImage::PageData(uint32_t block, uint32_t page) const {
  uint32_t first = 0;
  const std::vector<uint8_t>* s = StretchOf(block, first);
  return s ? s->data() + size_t{block - first} * kBlockBytes + size_t{page} * kPageBytes : nullptr;
}

uint8_t* SimImage::BlocksData(uint32_t first, uint32_t count) {
  uint32_t at = 0;
  const std::vector<uint8_t>* s = StretchOf(first, at);
  // Two stretches that touch are still separate buffers, so a run across their border gets NULL.
  if (!s || count == 0 || uint64_t{first} + count > uint64_t{at} + WholeBlocks(s->size())) return nullptr;
  return const_cast<uint8_t*>(s->data()) + size_t{first - at} * kBlockBytes;
}

// With 3 main blocks and a part at 10, block 1 gives 3 and block 3 gives 10.
uint32_t SimImage::EdgeAfter(uint32_t block) const {
  if (block >= kDeviceBlocks) return kDeviceBlocks;
  uint32_t at = 0;
  if (const std::vector<uint8_t>* s = StretchOf(block, at)) return at + WholeBlocks(s->size());
  uint32_t next = kDeviceBlocks;
  if (block < BlocksGet()) next = BlocksGet();
  auto it = m_mParts.upper_bound(block);
  if (it != m_mParts.end()) next = std::min(next, it->first);
  return next;
}

bool SimImage::DeviceCopy(uint64_t pos, uint8_t* dst, uint64_t n) const {
  if (pos > kDeviceBytes || n > kDeviceBytes - pos) return false;
  while (n > 0) {
    const auto block = static_cast<uint32_t>(pos / kBlockBytes);
    const uint64_t in = pos % kBlockBytes;
    // Stops at the block's end, as the next block may be in another stretch or erased.
    const uint64_t piece = std::min<uint64_t>(n, kBlockBytes - in);
    uint32_t first = 0;
    if (const std::vector<uint8_t>* s = StretchOf(block, first))
      std::memcpy(dst, s->data() + uint64_t{block - first} * kBlockBytes + in, piece);
    else
      std::memset(dst, 0xFF, piece);
    dst += piece;
    pos += piece;
    n -= piece;
  }
  return true;
}

uint32_t SimImage::Copy(uint32_t offset, uint8_t* dst, uint32_t length) const {
  if (!dst) return 0;
  if (offset < kDeviceBytes) {
    // A request running past the last block is cut there, though the OTP offsets follow directly.
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(kDeviceBytes - offset, length));
    DeviceCopy(offset, dst, n);
    return n;
  }
  if (offset >= kOtpOffset && offset - kOtpOffset < kOtpBytes) {
    const uint32_t n = std::min(kOtpBytes - (offset - kOtpOffset), length);
    std::memcpy(dst, m_vOtp.data() + (offset - kOtpOffset), n);
    return n;
  }
  return 0;
}

std::vector<uint8_t> SimImage::Pattern(uint32_t blocks, uint32_t seed) {
  std::vector<uint8_t> v(size_t{blocks} * kBlockBytes);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < v.size(); ++i) {
    x = x * 1103515245u + 12345u;
    // Takes the middle bits, since the low bits of such a generator repeat quickly.
    v[i] = static_cast<uint8_t>(x >> 16);
  }
  return v;
}

}  // namespace sim
