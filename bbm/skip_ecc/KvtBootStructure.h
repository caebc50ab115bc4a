// The boot structure through which some targets' boot loaders find their
// images: fields at the start of page 0 of a boot block, every word 32-bit
// little-endian. Offsets are the structure's own; the target's controller
// stores the first 512 of them in the first sector's data and the rest after
// that sector's spare (or code) bytes, so a structure offset x lies at page
// byte x below 512 and at x + gap from 512 on.
#pragma once

#include <cstdint>

namespace kvt {

constexpr uint32_t kSignature = 0x400DB1B1;  // bytes B1 B1 0D 40
constexpr uint32_t kOffSignature = 0;
constexpr uint32_t kOffBootWord = 40;
constexpr uint32_t kOffBlock = 52;  // a block number every scheme rewrites
constexpr uint32_t kOffWord56 = 56;
constexpr uint32_t kOffWord60 = 60;
constexpr uint32_t kOffBadCount = 68;  // bad blocks of the socket
constexpr uint32_t kRecords = 16;
constexpr uint32_t kRecordUnused = 255;  // flag word of a record not in use

constexpr uint32_t kFirstSectorData = 512;

constexpr uint32_t RecordFlagOffset(uint32_t j) { return 96 + 48 * j + 4; }
constexpr uint32_t RecordBlockOffset(uint32_t j) { return 96 + 48 * j + 8; }

// Page byte of structure offset x when the first sector's data is followed
// by `gap` bytes.
constexpr uint32_t PageByte(uint32_t x, uint32_t gap) { return x < kFirstSectorData ? x : x + gap; }

}  // namespace kvt
