#include "bbm/gbbm_xsr/BBMgr_GbbmV22Image.h"

#include <cstring>
#include <initializer_list>

#include "bbm/ecc/Hamming3Byte512.h"
#include "platform/byteorder.h"

namespace {
const char* const kIdStr = "EZUAID";
const char* const kSizeStr = "EZUASize";
const char* const kInf1Str = "EZUAInf1";
const char* const kInf2Str = "EZUAInf2";
constexpr uint32_t kEccAt = 8;  // bytes 8..10 of a spare slot
}  // namespace

BBMgr_GbbmV22Image::BBMgr_GbbmV22Image(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                       uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                       FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                       uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                       uint32_t dev_avail_max, uint32_t bb_mark_offset, bool regenerate)
    : BBMgr_GbbmV22Line(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                        dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                        bb_mark_offset),
      m_bRegenerate(regenerate),
      m_EZUAInfo{},
      m_pWorkSpace(nullptr),
      m_pUPCBPage2{},
      m_pEZUAPage{} {
  m_bLargeSpareEcc = false;
  m_bPagesInWorkSpace = true;
  std::memset(m_EZUAInfo.text, 0xFF, sizeof m_EZUAInfo.text);
}

void BBMgr_GbbmV22Image::InitializePartInfo() {
  m_partition_num = m_part.CountedListRead(*this, m_flashapi_p, __LINE__, __FILE__);
}

void BBMgr_GbbmV22Image::BuffersPlace() {
  void* base = nullptr;
  const uint32_t size = m_flashapi_p->WorkSpaceGet(&base);
  // The 28 page buffers lie in the host's work space one after the other.
  if (!base || static_cast<uint64_t>(size) < static_cast<uint64_t>(KIND_BUFFERS) * m_dwPageBytes) {
    ErrorRaise(ERR_NO_MEMORY, __LINE__, __FILE__, "Work Space not large enough, check Database !!!");
    return;
  }
  m_pWorkSpace = static_cast<uint8_t*>(base);
  uint8_t* at = m_pWorkSpace;
  for (uint8_t** kind : {m_pUPCBPage, m_pPartTablePage, m_pUMapPage, m_pLMapPage, m_pLPCBPage, m_pEZUAPage,
                         m_pUPCBPage2})
    for (int s = 0; s < MAX_SOCKET_NUM; ++s, at += m_dwPageBytes) {
      kind[s] = at;
      std::memset(at, 0xFF, m_dwPageBytes);
    }
  // The composition buffers, the blank page and the table from the heap.
  PageBuffersAlloc();
  if (!m_part.TableAlloc(m_flashapi_p))
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the partition table");
}

void BBMgr_GbbmV22Image::EzuaTextCopy(const char* name, uint32_t at) {
  const char* text = nullptr;
  // An absent text leaves its field 0xFF; a shorter one is copied with its
  // terminator, and nothing after it is read.
  if (!m_flashapi_p->SFStringGet(name, &text) || !text) return;
  const size_t length = strnlen(text, EZUA_TEXT_BYTES);
  std::memcpy(m_EZUAInfo.text + at, text, length < EZUA_TEXT_BYTES ? length + 1 : EZUA_TEXT_BYTES);
}

void BBMgr_GbbmV22Image::ExtraParamsRead() {
  SFValueGetPrivate(kIdStr, &m_EZUAInfo.dwID, __LINE__, __FILE__);
  SFValueGetPrivate(kSizeStr, &m_EZUAInfo.dwSize, __LINE__, __FILE__);
  std::memset(m_EZUAInfo.text, 0xFF, sizeof m_EZUAInfo.text);
  EzuaTextCopy(kInf1Str, 0);
  EzuaTextCopy(kInf2Str, EZUA_TEXT_BYTES);
}

uint32_t BBMgr_GbbmV22Image::NumBlocksReadGet() { return m_dwLogicalBlks; }

uint8_t* BBMgr_GbbmV22Image::PageBufferGet(int s, uint8_t kind) {
  if (kind == PAGE_UPCB2) return m_pUPCBPage2[s];
  if (kind == PAGE_EZUA) return m_pEZUAPage[s];
  return BBMgr_GbbmV22Line::PageBufferGet(s, kind);
}

void BBMgr_GbbmV22Image::PagesClear(int s) {
  for (uint8_t* p : {m_pUMapPage[s], m_pLMapPage[s], m_pPartTablePage[s], m_pEZUAPage[s]})
    std::memset(p, 0xFF, m_dwPageBytes);
}

void BBMgr_GbbmV22Image::PageBuild(int s, uint8_t kind, uint8_t* page) {
  if (kind == PAGE_UPCB2) {
    PcbPageBuild(page, false, m_first_UPCB_blk[s]);
    return;
  }
  if (kind == PAGE_EZUA) {
    StoreLE32(page, m_EZUAInfo.dwID);
    StoreLE32(page + 4, m_EZUAInfo.dwSize);
    const uint32_t text = 2 * EZUA_TEXT_BYTES;
    if (m_mainarea_sz_bytes >= 8 + text) std::memcpy(page + 8, m_EZUAInfo.text, text);
    return;
  }
  BBMgr_GbbmV22Line::PageBuild(s, kind, page);
}

void BBMgr_GbbmV22Image::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                     ImagePageInfo& window) {
  // The first page of a pass: the control pages built again from the lists
  // of the last power-up.
  if (m_bRegenerate && block == 0 && page == 0) PCBBufferGenerate();
  BBMgr_GbbmV22Line::PageDataGet(block, page, mode, data, window);
}

uint8_t* BBMgr_GbbmV22Image::SectorsCompose(int s, const uint8_t* const sectors[4], const uint8_t* const slots[4]) {
  uint8_t* dst = m_pComposePage[s];
  std::memset(dst, 0xFF, m_dwPageBytes);
  uint8_t* spare = dst + COMPOSED_MAIN_BYTES;
  for (uint32_t k = 0; k < 4; ++k) {
    if (sectors[k]) std::memcpy(dst + k * SECTOR_BYTES, sectors[k], SECTOR_BYTES);
    if (!slots[k]) continue;
    uint8_t* slot = spare + k * SPARE_SLOT_BYTES;
    std::memcpy(slot, slots[k], SPARE_SLOT_BYTES);
    if (sectors[k]) EccGen_S(const_cast<uint8_t*>(sectors[k]), slot + kEccAt);
  }
  return dst;
}

uint8_t* BBMgr_GbbmV22Image::MapFormCompose(int s, const uint8_t* map, uint32_t a, uint32_t b) {
  const uint8_t* spare = map + m_mainarea_sz_bytes;
  const uint8_t* const sectors[4] = {map + a * SECTOR_BYTES, map + a * SECTOR_BYTES, map + b * SECTOR_BYTES,
                                     map + b * SECTOR_BYTES};
  const uint8_t* const slots[4] = {spare, spare, spare, spare};
  return SectorsCompose(s, sectors, slots);
}

void BBMgr_GbbmV22Image::LargeControlPageGet(uint32_t k, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4]) {
  ComposedLayoutCheck();
  const bool words2048 = m_page_size == 2048;
  // The second unlocked PCB block carries pages of its own on 2048-word pages.
  const bool written = k == CTRL_UPCB || k == CTRL_LPCB || (words2048 && k == CTRL_UPCB2);
  const uint32_t pages = words2048 ? 3 : 2;
  if (!written || page >= pages) {
    AllGet(m_pBlankPage, k == CTRL_BLANK1 || k == CTRL_BLANK2 ? DATA_MODE_IMAGE : DATA_MODE_SCHEME, mode, data);
    return;
  }
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const bool locked = k == CTRL_LPCB;
    const uint8_t* map = locked ? m_pLMapPage[s] : m_pUMapPage[s];
    if (page == 1) {
      data[s] = MapFormCompose(s, map, 0, 1);
      continue;
    }
    if (page == 2) {
      // Sectors 2 and 3 of the map carry pairs only past 254 bad blocks,
      // which the map pages do not take: such a socket's page 2 is its
      // (erased) map in the form (2, 3), every other socket's is blank.
      data[s] = m_num_bad_listed[s] > MapLimitGet() ? MapFormCompose(s, map, 2, 3) : m_pBlankPage;
      continue;
    }
    const uint8_t* x = locked ? m_pLPCBPage[s] : k == CTRL_UPCB ? m_pUPCBPage[s] : m_pUPCBPage2[s];
    const uint8_t* y = locked ? m_pPartTablePage[s] : words2048 ? m_pEZUAPage[s] : nullptr;
    const uint8_t* xs = x + m_mainarea_sz_bytes;
    // The locked page's slots 2 and 3 are the table's; on 2048-word pages
    // the unlocked ones' four slots are all the first PCB page's.
    const uint8_t* ys = locked ? y + m_mainarea_sz_bytes : words2048 ? m_pUPCBPage[s] + m_mainarea_sz_bytes : nullptr;
    if (!locked && words2048) xs = m_pUPCBPage[s] + m_mainarea_sz_bytes;
    const uint8_t* const sectors[4] = {x, x, y, y};
    const uint8_t* const slots[4] = {xs, xs, ys, ys};
    data[s] = SectorsCompose(s, sectors, slots);
  }
}
