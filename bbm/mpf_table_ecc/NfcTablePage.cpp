#include "bbm/mpf_table_ecc/NfcTablePage.h"

#include <cstring>

#include "bbm/ecc/Rs9NfcEcc.h"
#include "bbm/framework/MtdStyleBbt.h"

namespace {
// calc_ecc of 512 bytes 0xFF followed by each record.
const uint8_t kMainCode[NfcTablePage::CODE_BYTES] = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
const uint8_t kMirrorCode[NfcTablePage::CODE_BYTES] = {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};
}  // namespace

void NfcTablePage::RecordWrite(uint8_t* page, bool mirror) {
  std::memcpy(page + RECORD_AT, mirror ? MtdStyleBbt::m_mirror_pattern : MtdStyleBbt::m_main_pattern,
              MtdStyleBbt::BBT_PATTERN_BYTES);
  page[RECORD_AT + 4] = MtdStyleBbt::BBT_VERSION;
  page[RECORD_AT + 5] = 0xFF;
  page[RECORD_AT + 6] = 0xFF;
}

const uint8_t* NfcTablePage::RecordCodeGet(bool mirror) { return mirror ? kMirrorCode : kMainCode; }

bool NfcTablePage::MainRecordFound(const uint8_t* page) {
  return std::memcmp(page + RECORD_AT, MtdStyleBbt::m_main_pattern, MtdStyleBbt::BBT_PATTERN_BYTES) == 0 &&
         page[RECORD_AT + 4] == MtdStyleBbt::BBT_VERSION && page[RECORD_AT + 5] == 0xFF;
}

bool NfcTablePage::BlockBadSet(uint8_t* page, uint32_t units, uint32_t block, uint32_t* at) {
  const uint32_t j = block / 4;
  if (j >= units * UNIT_DATA_BYTES) return false;
  *at = MapByteAt(j);
  page[*at] = static_cast<uint8_t>(page[*at] & MtdStyleBbt::m_clear_mask[block % 4]);
  return true;
}

void NfcTablePage::UnitCodeWrite(uint8_t* page, uint32_t unit) {
  uint8_t* u = page + UNIT_BYTES * unit;
  calc_ecc(u, u + UNIT_DATA_BYTES);
}

void NfcTablePage::UnitCodeGet(const uint8_t* page, uint32_t unit, uint8_t* code) {
  uint8_t spare[UNIT_BYTES - UNIT_DATA_BYTES];
  calc_ecc(page + UNIT_BYTES * unit, spare);
  std::memcpy(code, spare + CODE_AT - UNIT_DATA_BYTES, CODE_BYTES);
}

void NfcTablePage::MapGather(uint8_t* page, uint32_t map_bytes) {
  // Each map byte moves down or stays: ascending order reads every byte
  // before it is overwritten.
  for (uint32_t j = 0; j < map_bytes; ++j) page[j] = page[MapByteAt(j)];
}
