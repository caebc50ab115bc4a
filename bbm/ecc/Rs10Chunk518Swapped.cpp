#include "bbm/ecc/Rs10Chunk518Swapped.h"

#include "bbm/ecc/ReedSolomon.h"

const uint16_t gx[9] = {0x344, 0x24B, 0x03A, 0x3A0, 0x297, 0x143, 0x033, 0x1FE, 0x001};

namespace {
constexpr uint32_t kDataBytes = 512;
constexpr uint32_t kSpareCovered = 6;
constexpr uint32_t kMessage = kDataBytes + kSpareCovered;  // 518, an even count
constexpr uint32_t kParity = 8;

const ReedSolomon& Code() {
  static const ReedSolomon code(10, 0x409, kParity, 1);
  return code;
}
}  // namespace

void Rs10Zkt14ChunkParity(const uint8_t* data, uint8_t* spare) {
  const ReedSolomon& code = Code();
  auto byteAt = [&](uint32_t i) { return i < kDataBytes ? data[i] : spare[i - kDataBytes]; };
  uint16_t p[kParity] = {};
  for (uint32_t i = 0; i < kMessage; i += 2) {
    code.SymbolPush(p, byteAt(i + 1));
    code.SymbolPush(p, byteAt(i));
  }
  // 80 bits p7 .. p0, most significant first, as five 16-bit words.
  uint64_t high = 0;  // the first 40 bits
  uint64_t low = 0;   // the last 40 bits
  for (uint32_t i = 0; i < 4; ++i) high = high << 10 | p[i];
  for (uint32_t i = 4; i < 8; ++i) low = low << 10 | p[i];
  const uint16_t words[5] = {static_cast<uint16_t>(high >> 24), static_cast<uint16_t>(high >> 8),
                             static_cast<uint16_t>((high & 0xFF) << 8 | (low >> 32)), static_cast<uint16_t>(low >> 16),
                             static_cast<uint16_t>(low)};
  for (uint32_t w = 0; w < 5; ++w) {
    spare[kSpareCovered + 2 * w] = static_cast<uint8_t>(words[w]);
    spare[kSpareCovered + 2 * w + 1] = static_cast<uint8_t>(words[w] >> 8);
  }
}
