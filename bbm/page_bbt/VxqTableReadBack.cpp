#include "bbm/page_bbt/VxqTableReadBack.h"

#include <cstdio>
#include <cstring>

#include "algorithm/LM_Phapi.h"
#include "bbm/framework/MtdStyleBbt.h"
#include "platform/ose.h"

namespace {
constexpr uint32_t kMixedAddress = 0x4242;

uint32_t ActiveMask() {
  if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
  return theLM_Phapi.ActiveDUTMaskGet();
}
}  // namespace

VxqTableReadBack::VxqTableReadBack()
    : m_bBbt0Found{},
      m_bBbt1Found{},
      m_pBadBlockInfo(nullptr),
      m_dwInfoBytes(0),
      m_lLastTablePage(-1),
      m_dwTableBlock{} {}

bool VxqTableReadBack::InfoTake(FlashProgAPI* api, uint32_t dev_blocks) {
  if (m_pBadBlockInfo) return true;
  m_pBadBlockInfo = static_cast<uint8_t*>(api->MemAlloc(dev_blocks));
  if (!m_pBadBlockInfo) return false;
  m_dwInfoBytes = dev_blocks;
  std::memset(m_pBadBlockInfo, 0, m_dwInfoBytes);
  return true;
}

void VxqTableReadBack::InfoRelease(FlashProgAPI* api) {
  if (m_pBadBlockInfo && api) api->MemFree(m_pBadBlockInfo);
  m_pBadBlockInfo = nullptr;
  m_dwInfoBytes = 0;
}

void VxqTableReadBack::FoundClear() {
  std::memset(m_bBbt0Found, 0, sizeof m_bBbt0Found);
  std::memset(m_bBbt1Found, 0, sizeof m_bBbt1Found);
}

void VxqTableReadBack::NewDevices() { std::memset(m_dwTableBlock, 0, sizeof m_dwTableBlock); }

void VxqTableReadBack::Start() {
  m_lLastTablePage = -1;
  if (m_pBadBlockInfo) std::memset(m_pBadBlockInfo, 0, m_dwInfoBytes);
  FoundClear();
}

bool VxqTableReadBack::Pending(int s) const { return (ActiveMask() >> s & 1u) && m_dwTableBlock[s] == 0; }

void VxqTableReadBack::Taken(int s, uint32_t table_block, int32_t page) {
  m_dwTableBlock[s] = table_block;
  m_lLastTablePage = page;
}

void VxqTableReadBack::MapMerge(int s, const uint16_t* map, uint32_t bytes, uint32_t below, bool trace) {
  static const uint8_t kMasks[4] = {0x03, 0x0C, 0x30, 0xC0};
  if (!m_pBadBlockInfo || !map) return;
  if (below > m_dwInfoBytes) below = m_dwInfoBytes;
  for (uint32_t j = 0; j < bytes; ++j) {
    if (map[j] == 0xFF) continue;
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t block = 4 * j + k;
      if ((map[j] & kMasks[k]) != 0 || block >= below) continue;
      m_pBadBlockInfo[block] = static_cast<uint8_t>(m_pBadBlockInfo[block] | 1u << s);
      if (trace) dbgprintf("dut#%d found bb at block = #%d\n", s, static_cast<int>(block));
    }
  }
}

void VxqTableReadBack::PatternNote(int s, const uint16_t* rec) {
  uint8_t pattern[MtdStyleBbt::BBT_PATTERN_BYTES];
  for (uint32_t k = 0; k < MtdStyleBbt::BBT_PATTERN_BYTES; ++k) pattern[k] = static_cast<uint8_t>(rec[k]);
  const MtdStyleBbt::BBT_COPY_E copy = MtdStyleBbt::CopyRecognise(pattern);
  if (copy == MtdStyleBbt::BBT_MAIN) m_bBbt0Found[s] = 1;
  if (copy == MtdStyleBbt::BBT_MIRROR) m_bBbt1Found[s] = 1;
}

void VxqTableReadBack::MtdMapTake(int s, const uint16_t* map, uint32_t main_bytes, uint32_t dev_blocks,
                                  uint32_t table_block, int32_t page) {
  if (!m_bBbt0Found[s] && !m_bBbt1Found[s]) return;
  const uint32_t mapBytes = MtdStyleBbt::MapBytesGet(dev_blocks);
  MapMerge(s, map, mapBytes < main_bytes ? mapBytes : main_bytes, dev_blocks, true);
  Taken(s, table_block, page);
}

bool VxqTableReadBack::AnyActive() { return (ActiveMask() & 0xFu) != 0; }

bool VxqTableReadBack::InfoGet(uint8_t* info, FlashProgAPI* api) {
  if (!info || m_lLastTablePage == -1 || !m_pBadBlockInfo) return false;
  const uint32_t active = ActiveMask();
  for (int s = 0; s < SOCKETS; ++s) {
    if (!(active >> s & 1u) || m_dwTableBlock[s] != 0) continue;
    char text[100];
    std::snprintf(text, sizeof text, "Fresh and Reprogram devices are mixed %x",
                  static_cast<unsigned>(m_lLastTablePage));
    api->EvtLogPost(text);
    api->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), kMixedAddress, 1);
  }
  std::memcpy(info, m_pBadBlockInfo, m_dwInfoBytes);
  return true;
}
