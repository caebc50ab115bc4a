// The boot-ROM BCH code on a relocation table page of 2048 + 64 bytes: the
// 30 parity bytes of the page's first 2080 bytes (the main area and spare
// bytes 0..31) at spare bytes 32..61, the last parity byte first (spare
// byte 32 + i holds p[29 - i]); on a 16-bit bus the two bytes of every pair
// are exchanged in the page buffer, so that the device holds that order.
#pragma once

#include <cstdint>

// `input` is the 2080 bytes coded (the page itself, or a copy of it in the
// order the device holds it); the parity goes into `page`.
void BootRomTableEccPlace(uint8_t* page, const uint8_t* input, uint32_t main_bytes, uint32_t word_size);
