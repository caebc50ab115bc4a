// The table page of the i.MX NAND-flash-controller schemes of the table
// family, in the controller's interleaved page: unit u (u = 0..3 for a
// 2112-byte page) is bytes 528u .. 528u + 527, 512 data bytes and 16 spare
// bytes, and the controller's Reed-Solomon code (calc_ecc) of the unit's
// first 519 bytes fills its spare bytes 7..15.
//
//   data areas    the two-bit map (MtdStyleBbt), map byte j at page byte
//                 j + 16 (j / 512): unit 0 carries blocks 0..2047, unit 1
//                 blocks 2048..4095, and so on
//   512 .. 515    "Bbt0" (main copy) or "1tbB" (mirror)
//   516           version 0x01
//   517, 518      0xFF
//   528u + 519 .. 528u + 527   the code of unit u
#pragma once

#include <cstdint>

#include "bbm/framework/BadBlockMgr.h"

class NfcTablePage {
 public:
  static constexpr uint32_t UNIT_BYTES = 528;
  static constexpr uint32_t UNIT_DATA_BYTES = 512;
  static constexpr uint32_t RECORD_AT = 512;
  static constexpr uint32_t RECORD_BYTES = 7;
  static constexpr uint32_t CODE_AT = 519;  // within a unit
  static constexpr uint32_t CODE_BYTES = 9;
  static constexpr uint32_t BLOCKS_PER_UNIT = 4 * UNIT_DATA_BYTES;

  // Page byte of map byte j.
  static uint32_t MapByteAt(uint32_t j) { return j + (UNIT_BYTES - UNIT_DATA_BYTES) * (j / UNIT_DATA_BYTES); }
  // Whole units of a page of page_bytes bytes.
  static uint32_t UnitsGet(uint32_t page_bytes) { return page_bytes / UNIT_BYTES; }

  // The record of the main copy or the mirror at bytes 512..518.
  static void RecordWrite(uint8_t* page, bool mirror);
  // The code of a unit of 0xFF data bytes followed by that record: what the
  // encoder must give for bytes 0..518 of an empty table page.
  static const uint8_t* RecordCodeGet(bool mirror);
  // Bytes 512..517 are "Bbt0", 0x01, 0xFF.
  static bool MainRecordFound(const uint8_t* page);
  // Clears block b's two bits in the map of the first `units` units; false
  // (nothing changed) for a block beyond them. *at = its page byte.
  static bool BlockBadSet(uint8_t* page, uint32_t units, uint32_t block, uint32_t* at);
  // calc_ecc of unit u's bytes 0..518 into its bytes 519..527.
  static void UnitCodeWrite(uint8_t* page, uint32_t unit);
  // The code unit u would get, into code[0..8]; the page is not changed.
  static void UnitCodeGet(const uint8_t* page, uint32_t unit, uint8_t* code);
  // Gathers map bytes 0 .. map_bytes - 1 from their page bytes to the front
  // of the page, in place (the page is scratch afterwards).
  static void MapGather(uint8_t* page, uint32_t map_bytes);
};
