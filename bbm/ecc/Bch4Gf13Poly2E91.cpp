#include "bbm/ecc/Bch4Gf13Poly2E91.h"

#include <array>

namespace {
constexpr int kParityBits = 52;
constexpr uint64_t kMask = (uint64_t{1} << kParityBits) - 1;
// The generator without its x^52 term.
constexpr uint64_t kGenerator = []() {
  const int terms[] = {49, 48, 47, 40, 39, 37, 32, 27, 25, 24, 23, 22, 20, 19, 17, 13, 11, 10, 8, 7, 3, 2, 1, 0};
  uint64_t g = 0;
  for (int t : terms) g |= uint64_t{1} << t;
  return g;
}();

// Entry v = the remainder of v(x) * x^52, v a byte: the division eight data
// bits at a time.
struct ByteStep {
  std::array<uint64_t, 256> rem{};
  ByteStep() {
    for (uint32_t v = 0; v < 256; ++v) {
      uint64_t r = static_cast<uint64_t>(v) << (kParityBits - 8);
      for (int k = 0; k < 8; ++k) r = (r & (uint64_t{1} << (kParityBits - 1))) ? ((r << 1) & kMask) ^ kGenerator
                                                                                : (r << 1) & kMask;
      rem[v] = r;
    }
  }
};
const ByteStep kStep;
}  // namespace

void BCH_4bits_m13(const uint8_t* data, uint8_t* parity, uint32_t data_len, uint32_t parity_len) {
  uint64_t r = 0;
  for (uint32_t i = 0; i < data_len; ++i) {
    const uint32_t top = static_cast<uint32_t>(r >> (kParityBits - 8)) ^ data[i];
    r = ((r << 8) & kMask) ^ kStep.rem[top & 0xFFu];
  }
  const uint64_t word = r << 12;  // 52 bits at the top of 64
  for (uint32_t k = 0; k < parity_len && k < 8; ++k) parity[k] = static_cast<uint8_t>(word >> (56 - 8 * k));
}
