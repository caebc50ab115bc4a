#include "sim/job/JobImage.h"

#include <algorithm>
#include <cstring>

#include "sim/nand/NandRandom.h"

namespace simjob {

namespace {
constexpr uint32_t kMainBytes = 2048;
}

bool JobImage::Open(const JobSpec& spec, std::string& error) {
  m_qwBytes = spec.qwImageBytes;
  m_bPattern = spec.sImageFile.empty();
  if (!m_bPattern) {
    m_file.open(spec.sImageFile, std::ios::binary);
    if (!m_file) {
      error = "cannot open the image \"" + spec.sImageFile + "\"";
      return false;
    }
  }
  m_vOtp.clear();
  if (!spec.sOtpFile.empty()) {
    std::ifstream otp(spec.sOtpFile, std::ios::binary);
    m_vOtp.assign(std::istreambuf_iterator<char>(otp), std::istreambuf_iterator<char>());
    if (!otp.good() && !otp.eof()) {
      error = "cannot read the OTP image \"" + spec.sOtpFile + "\"";
      return false;
    }
    m_vOtp.resize(uint64_t{spec.dwOtpPages} * kPageBytes, 0xFF);
  }
  return true;
}

void JobImage::PatternPageFill(uint32_t block, uint32_t page, uint8_t* out) {
  // One hash per page, spread over the bytes by their index.
  uint64_t h = simnand::NandRandom((uint64_t{block} << 8) | page).Next();
  for (uint32_t i = 0; i < kPageBytes; ++i)
    out[i] = static_cast<uint8_t>((h >> ((i & 7) * 8)) ^ i ^ ((i >> 8) * 0x53));
  out[kMainBytes] = 0xFF;
}

void JobImage::Copy(uint64_t offset, uint8_t* out, uint64_t length) {
  const uint64_t inImage = offset < m_qwBytes ? std::min(length, m_qwBytes - offset) : 0;
  if (m_bPattern) {
    uint8_t page[kPageBytes];
    for (uint64_t done = 0; done < inImage;) {
      const uint64_t at = offset + done;
      const uint64_t pageNo = at / kPageBytes;
      const uint64_t col = at % kPageBytes;
      const uint64_t n = std::min<uint64_t>(kPageBytes - col, inImage - done);
      PatternPageFill(static_cast<uint32_t>(pageNo / kPagesPerBlock), static_cast<uint32_t>(pageNo % kPagesPerBlock),
                      page);
      std::memcpy(out + done, page + col, n);
      done += n;
    }
  } else if (inImage > 0) {
    m_file.clear();
    m_file.seekg(static_cast<std::streamoff>(offset));
    m_file.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(inImage));
    const auto got = static_cast<uint64_t>(std::max<std::streamsize>(m_file.gcount(), 0));
    if (got < inImage) std::memset(out + got, 0xFF, inImage - got);  // a file that shrank under us
  }
  if (inImage < length) std::memset(out + inImage, 0xFF, length - inImage);
}

void JobImage::OtpCopy(uint64_t offset, uint8_t* out, uint64_t length) const {
  const uint64_t size = m_vOtp.size();
  const uint64_t in = offset < size ? std::min(length, size - offset) : 0;
  if (in) std::memcpy(out, m_vOtp.data() + offset, in);
  if (in < length) std::memset(out + in, 0xFF, length - in);
}

}  // namespace simjob
