// The job's image as the host holds it: raw pages (2048 + 64 bytes) back to
// back, from a file or generated, and an optional OTP part. Bytes are read on
// demand, so an image that fills the device costs no memory of its size.
//
// The generated pattern differs by block, page and byte index; spare byte 0
// of every page is 0xFF, so no page carries a bad-block mark.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "sim/job/JobSpec.h"

namespace simjob {

class JobImage {
 public:
  static constexpr uint32_t kPageBytes = 2112;
  static constexpr uint32_t kPagesPerBlock = 64;
  static constexpr uint32_t kBlockBytes = kPageBytes * kPagesPerBlock;

  // Opens the files the (checked) job names; false with the reason.
  bool Open(const JobSpec& spec, std::string& error);

  uint64_t SizeGet() const { return m_qwBytes; }
  uint32_t BlocksGet() const { return static_cast<uint32_t>((m_qwBytes + kBlockBytes - 1) / kBlockBytes); }
  uint32_t OtpPagesGet() const { return static_cast<uint32_t>(m_vOtp.size() / kPageBytes); }

  // Copies `length` bytes from image byte `offset` on; bytes past the image
  // read 0xFF (the padding of a last partial block).
  void Copy(uint64_t offset, uint8_t* out, uint64_t length);
  // OTP page bytes from `offset` within the OTP part, padded the same way.
  void OtpCopy(uint64_t offset, uint8_t* out, uint64_t length) const;

  // One raw page of the generated pattern.
  static void PatternPageFill(uint32_t block, uint32_t page, uint8_t* out);

 private:
  uint64_t m_qwBytes = 0;
  bool m_bPattern = false;
  std::ifstream m_file;
  std::vector<uint8_t> m_vOtp;
};

}  // namespace simjob
