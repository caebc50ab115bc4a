#include "bbm/ecc/Rs10Zkt14ChunkEcc.h"

#include "bbm/ecc/ReedSolomonEncoder.h"

const uint16_t gx[9] = {0x344, 0x24B, 0x03A, 0x3A0, 0x297, 0x143, 0x033, 0x1FE, 0x001};

namespace {
constexpr int kDataBytes = 512;
constexpr int kSpareCovered = 6;
constexpr int kMessage = kDataBytes + kSpareCovered;  // 518, an even count
constexpr int kParity = 8;

const ReedSolomonEncoder& Encoder() {
  static const ReedSolomonEncoder encoder(10, 0x409, gx, kParity);
  return encoder;
}
}  // namespace

void Rs10Zkt14ChunkParity(const uint8_t* data, uint8_t* spare) {
  uint16_t symbols[kMessage];
  auto byteAt = [&](int i) { return i < kDataBytes ? data[i] : spare[i - kDataBytes]; };
  for (int i = 0; i < kMessage; i += 2) {
    symbols[i] = byteAt(i + 1);
    symbols[i + 1] = byteAt(i);
  }
  uint16_t p[kParity];
  Encoder().Encode(symbols, kMessage, p);
  // 80 bits p7 .. p0, most significant first: five 16-bit words.
  uint64_t high = 0;  // the first 40 bits
  uint64_t low = 0;   // the last 40 bits
  for (int i = 0; i < 4; ++i) high = high << 10 | p[i];
  for (int i = 4; i < 8; ++i) low = low << 10 | p[i];
  uint16_t words[5];
  words[0] = static_cast<uint16_t>(high >> 24);
  words[1] = static_cast<uint16_t>(high >> 8);
  words[2] = static_cast<uint16_t>((high & 0xFF) << 8 | (low >> 32));
  words[3] = static_cast<uint16_t>(low >> 16);
  words[4] = static_cast<uint16_t>(low);
  for (int w = 0; w < 5; ++w) {
    spare[kSpareCovered + 2 * w] = static_cast<uint8_t>(words[w]);
    spare[kSpareCovered + 2 * w + 1] = static_cast<uint8_t>(words[w] >> 8);
  }
}
