// CRC-16/MCRF4XX: the polynomial 0x1021 processed least significant bit
// first (0x8408 reflected), initial value 0xFFFF, no final XOR; a 256-entry
// table of 16-bit values. "123456789" gives 0x6F91.
#pragma once

#include <cstddef>
#include <cstdint>

uint16_t Crc16Mcrf4xx(const uint8_t* data, size_t length);
