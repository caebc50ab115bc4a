// The spare layouts of the pages the MediaTek schemes build: version 1
// (a 4-byte Hamming code per 512-byte sector and the spare checksum, or for
// the pattern and mapping-table pages the sector codes and a value) and
// version 2 (two inverted 3-byte codes per 256 bytes, and for those pages
// the 2-byte code of the sector's 8 spare bytes). A page has four sectors
// (`four`: its main area is 2048 bytes, or words, as each scheme counts) or
// one. On a four-sector page the marker pages code `marked` sectors from
// sector 0: the file-transfer schemes two, the QPD schemes all four.
#pragma once

#include <cstdint>

// The sectors a four-sector marker page codes.
constexpr uint32_t MTK_MARKED_SECTORS_FILE_TRANS = 2;  // file-transfer and FDM 4.5
constexpr uint32_t MTK_MARKED_SECTORS_QPD = 4;

// Version 1. Control page (marker 0): sector i's code at spare byte 44 +
// 4i (one sector: 8), then the checksum in the last two spare bytes.
// Marker 1: sectors 0 .. marked - 1 at 16i + 8 (one sector: 0) and, with
// `value_written`, the value little-endian at spare byte 4 (one sector: 12).
void MtkSpareV1Set(uint8_t* page, uint32_t main_bytes, uint32_t spare_bytes, bool four, bool marker,
                   uint32_t marked, bool value_written, uint32_t value);
// Version 2: sector i's two codes at q = 16i + 8 (one sector: 8), q + 3,
// and with the marker the code of spare bytes q - 8 .. q - 1 at q + 6;
// with the marker on a four-sector page sectors 0 .. marked - 1.
void MtkSpareV2Set(uint8_t* page, uint32_t main_bytes, bool four, bool marker, uint32_t marked);
