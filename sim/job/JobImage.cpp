#include "sim/job/JobImage.h"

#include <array>
#include <fstream>

#include "sim/nand/NandRandom.h"

namespace simjob {

namespace {

constexpr uint32_t kMainBytes = 2048;

bool FileLoad(const std::string& path, uint64_t bytes, std::vector<uint8_t>& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  out.assign(bytes, 0xFF);
  if (in) in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(bytes));
  if (!in || static_cast<uint64_t>(in.gcount()) != bytes) {
    error = "cannot read " + std::to_string(bytes) + " bytes from \"" + path + "\"";
    return false;
  }
  return true;
}

}  // namespace

bool JobImage::Load(const JobSpec& spec, std::vector<uint8_t>& main, std::vector<uint8_t>& otp, std::string& error) {
  if (!spec.sImageFile.empty()) {
    if (!FileLoad(spec.sImageFile, spec.qwImageBytes, main, error)) return false;
  } else {
    main.resize(spec.qwImageBytes);
    const uint64_t pages = spec.qwImageBytes / kPageBytes;
    for (uint64_t p = 0; p < pages; ++p)
      PatternPageFill(static_cast<uint32_t>(p / kPagesPerBlock), static_cast<uint32_t>(p % kPagesPerBlock),
                      main.data() + p * kPageBytes);
  }
  otp.clear();
  return spec.sOtpFile.empty() || FileLoad(spec.sOtpFile, uint64_t{spec.dwOtpPages} * kPageBytes, otp, error);
}

bool JobImage::PartsLoad(const JobSpec& spec, std::vector<std::vector<uint8_t>>& parts, std::string& error) {
  parts.assign(spec.vImageParts.size(), {});
  for (size_t i = 0; i < parts.size(); ++i)
    if (!FileLoad(spec.vImageParts[i].sFile, spec.vImageParts[i].qwBytes, parts[i], error)) return false;
  return true;
}

void JobImage::PatternPageFill(uint32_t block, uint32_t page, uint8_t* out) {
  // One hash per page, spread over the bytes by their index: byte i is byte
  // i mod 8 of the hash XOR the byte of i ^ (i >> 8) x 0x53, whose bytes are
  // the same in every page. Eight bytes at a time, so that a whole-device
  // image takes a fraction of a second.
  struct IndexBytes {
    std::array<uint8_t, kPageBytes> a;
    IndexBytes() : a() {
      for (uint32_t i = 0; i < kPageBytes; ++i) a[i] = static_cast<uint8_t>(i ^ ((i >> 8) * 0x53));
    }
  };
  static const IndexBytes kIndex;
  const uint64_t h = simnand::NandRandom((uint64_t{block} << 8) | page).Next();
  uint8_t hash[8];
  for (uint32_t k = 0; k < 8; ++k) hash[k] = static_cast<uint8_t>(h >> (8 * k));
  static_assert(kPageBytes % 8 == 0, "whole runs of eight bytes");
  for (uint32_t i = 0; i < kPageBytes; i += 8)
    for (uint32_t k = 0; k < 8; ++k) out[i + k] = hash[k] ^ kIndex.a[i + k];
  out[kMainBytes] = 0xFF;
}

}  // namespace simjob
