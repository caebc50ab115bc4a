// Compile-time text for the module's data blocks. Writing past the end of a
// block's array stops the constant evaluation, so a text that does not fit
// fails the build instead of being cut.
#pragma once

#include <cstddef>

constexpr size_t ConstTextLen(const char* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Copies src (without its NUL) to dst[pos...]; answers the position after it.
template <size_t N>
constexpr size_t ConstTextPut(char (&dst)[N], size_t pos, const char* src) {
  for (; *src; ++src) dst[pos++] = *src;
  return pos;
}
