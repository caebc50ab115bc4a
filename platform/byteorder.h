// Byte-order helpers. The board is big-endian; every multi-byte value that
// reaches a device, a table, a signal or a record is stored byte by byte in
// the order its description gives, never through the host's own layout.
#pragma once

#include <cstdint>

inline void StoreBE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void StoreBE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}
inline void StoreLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreLE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline uint16_t LoadBE16(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t LoadBE32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
inline uint16_t LoadLE16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t LoadLE32(const uint8_t* p) {
  return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// A 32-bit word kept in the board's byte order, for records, tables and
// signals that are declared as structs. Reads and writes convert; the storage
// is 4 bytes, so a struct of them has the board's layout byte for byte.
struct BE32 {
  uint8_t b[4];
  BE32() = default;
  constexpr BE32(uint32_t v)  // NOLINT: converts like the plain word it stands for
      : b{static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
          static_cast<uint8_t>(v)} {}
  operator uint32_t() const { return LoadBE32(b); }
  BE32& operator=(uint32_t v) {
    StoreBE32(b, v);
    return *this;
  }
};

struct BE16 {
  uint8_t b[2];
  BE16() = default;
  constexpr BE16(uint16_t v)  // NOLINT: converts like the plain word it stands for
      : b{static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)} {}
  operator uint16_t() const { return LoadBE16(b); }
  BE16& operator=(uint16_t v) {
    StoreBE16(b, v);
    return *this;
  }
};

inline void StoreBE64(uint8_t* p, uint64_t v) {
  StoreBE32(p, static_cast<uint32_t>(v >> 32));
  StoreBE32(p + 4, static_cast<uint32_t>(v));
}
inline uint64_t LoadBE64(const uint8_t* p) {
  return (static_cast<uint64_t>(LoadBE32(p)) << 32) | LoadBE32(p + 4);
}

// A 64-bit word in the board's order: the high word first.
struct BE64 {
  uint8_t b[8];
  BE64() = default;
  constexpr BE64(uint64_t v)  // NOLINT: converts like the plain word it stands for
      : b{static_cast<uint8_t>(v >> 56), static_cast<uint8_t>(v >> 48), static_cast<uint8_t>(v >> 40),
          static_cast<uint8_t>(v >> 32), static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 8),  static_cast<uint8_t>(v)} {}
  operator uint64_t() const { return LoadBE64(b); }
  BE64& operator=(uint64_t v) {
    StoreBE64(b, v);
    return *this;
  }
};
