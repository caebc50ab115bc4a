#include "bbm/qmp/QrvnBlock0Table.h"

#include <cstring>

#include "bbm/ecc/Bch8Gf13Lut512.h"
#include "platform/byteorder.h"

namespace {
constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kSectors = QrvnBlock0Table::MAIN_BYTES / kSectorBytes;
constexpr uint32_t kParityAt = 4;     // spare offset of sector 0's parity
constexpr uint32_t kParitySlot = 14;  // 13 parity bytes and one left erased
constexpr uint32_t kStatusCrcAt = 2020;
constexpr uint32_t kStatusZerosAt = 1266;
const uint8_t kTableMagic[4] = {0xBA, 0xDD, 0xB1, 0x0C};
const uint8_t kStatusMagic[4] = {'S', 'T', 'A', 'T'};
const uint8_t kStatusWords[4] = {0x00, 0x01, 0x00, 0x01};
}  // namespace

void QrvnBlock0Table::ParityFill(uint8_t* page) {
  for (uint32_t k = 0; k < kSectors; ++k) {
    codeparams cp;
    decparams dp;
    initialize_BCH(&cp, &dp);
    bch_compute_checks(&cp, page + k * kSectorBytes, page + MAIN_BYTES + kParityAt + k * kParitySlot);
  }
}

void QrvnBlock0Table::TablePageBuild(uint8_t* page, uint32_t page_bytes, const BadBlockMgr::BadBlkTable* list,
                                     uint32_t n) {
  std::memset(page, 0xFF, page_bytes);
  std::memcpy(page, kTableMagic, sizeof kTableMagic);
  StoreBE16(page + 4, static_cast<uint16_t>(n));
  for (uint32_t i = 0; i < n; ++i) StoreBE16(page + 6 + 2 * i, static_cast<uint16_t>(list[i].bad_blk));
  const uint32_t covered = 6 + 2 * n;
  StoreBE16(page + covered, CalcCRC(page, covered));
  ParityFill(page);
}

void QrvnBlock0Table::StatusPageBuild(uint8_t* page, uint32_t page_bytes, uint32_t n) {
  std::memset(page, 0xFF, page_bytes);
  std::memcpy(page, kStatusMagic, sizeof kStatusMagic);
  StoreBE16(page + 4, static_cast<uint16_t>(n));
  std::memcpy(page + 6, kStatusWords, sizeof kStatusWords);
  std::memset(page + 10, 0x00, 6);
  std::memset(page + kStatusZerosAt, 0x00, 4);
  StoreBE16(page + kStatusCrcAt, CalcCRC(page, kStatusCrcAt));
  ParityFill(page);
}
