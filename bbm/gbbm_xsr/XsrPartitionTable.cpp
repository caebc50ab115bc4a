#include "bbm/gbbm_xsr/XsrPartitionTable.h"

#include <cstdio>
#include <cstring>

#include "platform/byteorder.h"

const char* const XsrPartitionTable::m_format_str = "Partition Table Format start size";
const char* const XsrPartitionTable::m_count_str = "NumOfPartEntry";

namespace {
constexpr uint32_t kFields = 4;  // ID, attribute, start, length
const char* const kFieldNames[kFields] = {"ID", "Attribute", "Start", "Length"};
}  // namespace

// Cleared, so that an entry no reading filled holds zeros.
XsrPartitionTable::XsrPartitionTable()
    : m_dwDevicePartitionID{},
      m_dwDevicePartitionAttribute{},
      m_dwDevicePartitionStart{},
      m_dwDevicePartitionLength{},
      m_pPartTable(nullptr),
      m_dwEntries(0) {}

void XsrPartitionTable::NamesGet(uint32_t n, char names[4][32]) {
  for (uint32_t f = 0; f < kFields; ++f)
    std::snprintf(names[f], sizeof names[f], "Partition %d %s", static_cast<int>(n), kFieldNames[f]);
}

uint32_t* XsrPartitionTable::Slot(uint32_t field, uint32_t index) {
  uint32_t* const arrays[kFields] = {m_dwDevicePartitionID, m_dwDevicePartitionAttribute, m_dwDevicePartitionStart,
                                     m_dwDevicePartitionLength};
  return &arrays[field][index];
}

uint32_t XsrPartitionTable::OpenListRead(FlashProgAPI* api) {
  for (uint32_t n = 1; n <= MAX_ENTRIES; ++n) {
    char names[kFields][32];
    NamesGet(n, names);
    for (uint32_t f = 0; f < kFields; ++f) {
      if (api->SFValueGet(names[f], Slot(f, n - 1))) continue;
      const uint32_t read = n - 1;
      // No partition read completely: the line shows zeros.
      uint32_t shown[kFields] = {};
      if (read)
        for (uint32_t g = 0; g < kFields; ++g) shown[g] = *Slot(g, read - 1);
      char text[160];
      std::snprintf(text, sizeof text, "Partition info number is %d \n", static_cast<int>(read));
      api->EvtLogPost(text);
      std::snprintf(text, sizeof text,
                    "Last partition info = %d, ID = %4X, Attribute = %4X, Start = %4X, m_Length = %4X, \n",
                    static_cast<int>(read), shown[0], shown[1], shown[2], shown[3]);
      api->EvtLogPost(text);
      return read;
    }
  }
  return MAX_ENTRIES;
}

uint32_t XsrPartitionTable::CountedListRead(BadBlockMgr& scheme, FlashProgAPI* api, uint16_t line, const char* file) {
  uint32_t count = 0;
  scheme.SFValueGetPrivate(m_count_str, &count, line, file);
  if (count > MAX_ENTRIES) {
    // The table and the page hold 31 entries; a larger count would index past them.
    char text[80];
    std::snprintf(text, sizeof text, "NumOfPartEntry = %u exceeds %u partitions", count, MAX_ENTRIES);
    api->ExceptionThrow(ERR_ALG, line, file, text);
  }
  for (uint32_t n = 1; n <= count; ++n) {
    char names[kFields][32];
    NamesGet(n, names);
    for (uint32_t f = 0; f < kFields; ++f) scheme.SFValueGetPrivate(names[f], Slot(f, n - 1), line, file);
  }
  return count;
}

uint32_t XsrPartitionTable::NonZeroStartRuleGet(uint32_t read) const {
  uint32_t n = 1;
  for (uint32_t i = 0; i < read && i < MAX_ENTRIES; ++i)
    if (m_dwDevicePartitionStart[i] != 0) ++n;
  return n < MAX_ENTRIES ? n : MAX_ENTRIES;
}

bool XsrPartitionTable::TableAlloc(FlashProgAPI* api) {
  if (!m_pPartTable) m_pPartTable = static_cast<uint32_t*>(api->MemAlloc(TABLE_BYTES));
  if (!m_pPartTable) return false;
  std::memset(m_pPartTable, 0xFF, 4);
  return true;
}

void XsrPartitionTable::TableFree(FlashProgAPI* api) {
  if (m_pPartTable && api) api->MemFree(m_pPartTable);
  m_pPartTable = nullptr;
}

void XsrPartitionTable::TableBuild(BadBlockMgr& scheme, uint32_t n, bool convert, uint32_t block_bytes) {
  m_dwEntries = n < MAX_ENTRIES ? n : MAX_ENTRIES;
  if (!m_pPartTable) {
    m_dwEntries = 0;
    return;
  }
  for (uint32_t i = 0; i < m_dwEntries; ++i) {
    uint32_t start = m_dwDevicePartitionStart[i];
    uint32_t length = m_dwDevicePartitionLength[i];
    if (convert) {
      uint32_t bytes = 0;
      scheme.SFValueGetPrivate(m_format_str, &bytes, __LINE__, __FILE__);
      if (bytes != 0 && block_bytes != 0) {
        start /= block_bytes;
        length /= block_bytes;
      }
    }
    uint32_t* e = m_pPartTable + 4 * i;
    e[0] = m_dwDevicePartitionID[i];
    e[1] = m_dwDevicePartitionAttribute[i];
    e[2] = start;
    e[3] = length;
  }
}

void XsrPartitionTable::PageWrite(uint8_t* page, uint32_t main_bytes, const char* signature, uint32_t version,
                                  uint8_t fill) const {
  const uint32_t used = 16 + ENTRY_BYTES * m_dwEntries;
  if (main_bytes < used) return;  // no page of the line is this small (its spare fill refuses it)
  std::memcpy(page, signature, 8);
  StoreLE32(page + 8, version);
  StoreLE32(page + 12, m_dwEntries);
  for (uint32_t i = 0; i < m_dwEntries; ++i)
    for (uint32_t f = 0; f < kFields; ++f) StoreLE32(page + 16 + ENTRY_BYTES * i + 4 * f, m_pPartTable[4 * i + f]);
  std::memset(page + used, fill, main_bytes - used);
}
