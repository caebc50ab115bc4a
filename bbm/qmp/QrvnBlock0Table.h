// The boot loader's view of a socket's bad blocks, written into block 0 by
// "Skip MPF QRVN": a table page (programmed into pages 0, 1 and 2) and a
// status page (page 3), each a whole page of main and spare bytes.
//
// Table page, n listed bad blocks: BA DD B1 0C, n (big-endian 16 bits), the
// blocks in list order (low 16 bits each, big-endian), then the CRC-16 of
// all that, low byte first. Status page: "STAT", n (big-endian), 00 01 00
// 01, six bytes 00, four bytes 00 at 1266 and the CRC-16 of bytes 0 ..
// 2019 at 2020, low byte first. Both pages carry the BCH-8 parity of main
// sector k (512 bytes) at spare offset 4 + 14 k; every other byte is 0xFF.
#pragma once

#include <cstdint>

#include "bbm/ecc/Crc.h"
#include "bbm/framework/BadBlockMgr.h"

class QrvnBlock0Table {
 public:
  static constexpr uint32_t MAIN_BYTES = 2048;  // the one page geometry served
  static constexpr uint32_t SPARE_BYTES_MIN = 64;
  // Bad blocks a table page holds with its CRC inside the main area.
  static constexpr uint32_t ENTRIES_MAX = (MAIN_BYTES - 8) / 2;

  // `page` is page_bytes long (main + spare); n at most ENTRIES_MAX.
  static void TablePageBuild(uint8_t* page, uint32_t page_bytes, const BadBlockMgr::BadBlkTable* list, uint32_t n);
  static void StatusPageBuild(uint8_t* page, uint32_t page_bytes, uint32_t n);

 private:
  static void ParityFill(uint8_t* page);
};
