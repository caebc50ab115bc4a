/*
 * Turns each socket's bad block list into replacement blocks and builds the PCB and map pages that
 * record them. A scheme's Initialize calls AreaInitialize, takes the page buffers and then reads
 * and checks the area values. Once the bad blocks are read, BadBlocksReadNotify runs
 * PCBBufferGenerate, which first has CalculateReplacementBlks assign the control blocks and
 * replacements and then fills, per page kind, the main area, the spare area and the byte order.
 * Later requests copy these pages into one compose buffer per socket, so a composed page lasts
 * until the next one composed for that socket.
 */
#include "bbm/gbbm_xsr/BBMgr_GbbmLine.h"

#include <cstdio>
#include <cstring>

#include "bbm/ecc/Hamming3Byte512.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

const char* const BBMgr_GbbmLine::m_OS_startblk_str = "OS: Start block";
const char* const BBMgr_GbbmLine::m_OS_numblks_str = "OS: Number of blocks";
const char* const BBMgr_GbbmLine::m_unlocked_start_str = "Unlocked area: Start block";

namespace {
const uint8_t kMapHeader[4] = {0xFE, 0xFC, 0x01, 0x00};
// FE FF FF, the three code bytes, 00 00, five FF: the group the small-page
// spare areas share.
void SpareGroupPut(uint8_t* at) {
  at[0] = 0xFE;
  at[1] = 0xFF;
  at[2] = 0xFF;
  // Copies whatever code ecc_gen holds at this moment, so the code for the page must be worked out
  // just before, as SetSpareAreaValues does.
  std::memcpy(at + 3, ecc_gen, 3);
  at[6] = 0x00;
  at[7] = 0x00;
  std::memset(at + 8, 0xFF, 5);
}
void Store24LE(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
}
}  // namespace

// bottom_ctrl and top_ctrl say how many control blocks are taken from each end of the RBA;
// CtrlSlot has places for at most four and two.
BBMgr_GbbmLine::BBMgr_GbbmLine(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                               uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p,
                               uint8_t dev_word_bits, uint32_t die_avail_start, uint32_t die_img_start,
                               uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
                               uint32_t bb_mark_offset, uint32_t bottom_ctrl, uint32_t top_ctrl)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_bottom_ctrl(bottom_ctrl),
      m_top_ctrl(top_ctrl),
      m_dwRbaCountAsked(0),
      m_usRBAStartNo(0),
      m_usRBABlkAmount(0),
      m_usUBAStartNo(0),
      m_dwLogicalBlks(0),
      m_UnlockedAreaStartBlk(0),
      m_first_blank_blk{},
      m_second_blank_blk{},
      m_first_LPCB_blk{},
      m_second_LPCB_blk{},
      m_first_UPCB_blk{},
      m_second_UPCB_blk{},
      m_dwPageBytes(m_page_size_bytes),
      m_pUPCBPage{},
      m_pLPCBPage{},
      m_pUMapPage{},
      m_pLMapPage{},
      m_pComposePage{},
      m_pBlankPage(nullptr),
      m_bPagesInWorkSpace(false) {}

BBMgr_GbbmLine::~BBMgr_GbbmLine() {
  if (!m_flashapi_p) return;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    // With m_bPagesInWorkSpace set, the four built pages are not freed one by one; the compose
    // pages and the blank page are freed in either case.
    if (!m_bPagesInWorkSpace)
      for (uint8_t* p : {m_pUPCBPage[s], m_pLPCBPage[s], m_pUMapPage[s], m_pLMapPage[s]})
        if (p) m_flashapi_p->MemFree(p);
    if (m_pComposePage[s]) m_flashapi_p->MemFree(m_pComposePage[s]);
  }
  if (m_pBlankPage) m_flashapi_p->MemFree(m_pBlankPage);
}

// ---- Areas ----

void BBMgr_GbbmLine::AreaInitialize() {
  uint32_t rba_count = 0;
  SFValueGetPrivate(m_unlocked_start_str, &m_UnlockedAreaStartBlk, __LINE__, __FILE__);
  SFValueGetPrivate(m_spec_func_RBA_size, &rba_count, __LINE__, __FILE__);
  m_dwRbaCountAsked = rba_count;
  // An RBA smaller than its control blocks leaves no room for replacements
  // (the power-up's overflow check refuses it); one beyond the device is
  // refused by the area checks, after the lists are sized by the device.
  const uint32_t ctrl = ControlBlksGet();
  if (rba_count > m_dev_blocks) rba_count = m_dev_blocks;
  // An RBA of 40 blocks with 3 control blocks leaves 37 replacements. The comparison keeps a
  // smaller RBA from wrapping the unsigned difference. The base Initialize follows because it
  // needs this limit.
  m_blk_bad_max = rba_count > ctrl ? rba_count - ctrl : 0;
  BadBlockMgr::Initialize();
}

void BBMgr_GbbmLine::AreaParamsRead(bool os_params) {
  char text[100];
  SFValueGetPrivate(m_spec_func_RBA_start, &m_usRBAStartNo, __LINE__, __FILE__);
  SFValueGetPrivate(m_spec_func_RBA_size, &m_usRBABlkAmount, __LINE__, __FILE__);
  std::snprintf(text, sizeof text, "m_usRBAStartNo=%d, m_usRBABlkAmount=%d", static_cast<int>(m_usRBAStartNo),
                static_cast<int>(m_usRBABlkAmount));
  m_flashapi_p->EvtLogPost(text);
  SFValueGetPrivate(m_spec_func_UBA_start, &m_usUBAStartNo, __LINE__, __FILE__);
  std::snprintf(text, sizeof text, "m_usUBAStartNo=%d", static_cast<int>(m_usUBAStartNo));
  m_flashapi_p->EvtLogPost(text);
  if (os_params) {
    uint32_t unused = 0;
    SFValueGetPrivate(m_OS_startblk_str, &unused, __LINE__, __FILE__);
    SFValueGetPrivate(m_OS_numblks_str, &unused, __LINE__, __FILE__);
  }
  std::snprintf(text, sizeof text, "m_UnlockedAreaStartBlk=%d", static_cast<int>(m_UnlockedAreaStartBlk));
  m_flashapi_p->EvtLogPost(text);
}

void BBMgr_GbbmLine::AreaCheck() {
  // Added in 64 bits, so a start near the top of the 32-bit range cannot wrap round and pass the
  // tests.
  const uint64_t rba_end = static_cast<uint64_t>(m_usRBAStartNo) + m_usRBABlkAmount;
  const char* fault = nullptr;
  // The first test that hits gives the message, so order matters: an RBA running past the device
  // is told apart from one that merely ends early. Once the RBA is known to end at the device end,
  // the UBA test amounts to UBA start < RBA start, and the last two keep the unlocked area's start
  // at or above the UBA start and below the RBA.
  if (m_img_blocks > m_dev_blocks)
    fault = "Image blks exceed device blks";
  else if (m_usUBAStartNo >= m_dev_blocks)
    fault = "UBA area exceeds device size.";
  else if (rba_end > m_dev_blocks)
    fault = "RBA area exceeds device size.";
  else if (rba_end != m_dev_blocks)
    fault = "RBA area is not at the end of the device";
  else if (m_usRBAStartNo <= m_usUBAStartNo && m_usUBAStartNo <= rba_end)
    fault = "UBA start block is in RBA area.";
  else if (m_UnlockedAreaStartBlk < m_usUBAStartNo)
    fault = "Start of second partition is below UBA start";
  else if (m_UnlockedAreaStartBlk >= m_usRBAStartNo)
    fault = "Start of second partition overlaps with RBA area";
  if (fault) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, fault);
    return;
  }
  // An image smaller than the areas below and beside it has nothing to lay out.
  const uint64_t below = static_cast<uint64_t>(m_usUBAStartNo) + m_usRBABlkAmount;
  // With 4096 image blocks, UBA start 1 and an RBA of 100 blocks, L is 3995. An image no larger
  // than the two together gives 0 instead of a wrapped value.
  m_dwLogicalBlks = m_img_blocks > below ? static_cast<uint32_t>(m_img_blocks - below) : 0;
}

uint8_t* BBMgr_GbbmLine::BufferTake() {
  uint8_t* p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_dwPageBytes));
  if (!p) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the page buffers");
    return nullptr;
  }
  // Bytes that no builder writes stay 0xFF. The PCB pages rely on this fill, as PagesClear resets
  // just the map pages.
  std::memset(p, 0xFF, m_dwPageBytes);
  return p;
}

void BBMgr_GbbmLine::PageBuffersAlloc() {
  // Slots already filled are skipped, so a repeated call does not replace buffers in use.
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    for (uint8_t** p : {&m_pUPCBPage[s], &m_pLPCBPage[s], &m_pUMapPage[s], &m_pLMapPage[s], &m_pComposePage[s]})
      if (!*p) *p = BufferTake();
  if (!m_pBlankPage) m_pBlankPage = BufferTake();
}

// ---- Replacements ----

uint32_t* BBMgr_GbbmLine::CtrlSlot(uint32_t k, int s) {
  // The bottom list is used from its end: with two bottom blocks, k = 0 and 1 give the first and
  // second UPCB arrays and k = 2 the first LPCB; with four, the two blank blocks come first. k is
  // not checked here, so it must be below the control block count.
  uint32_t* const bottom4[4] = {m_first_blank_blk, m_second_blank_blk, m_first_UPCB_blk, m_second_UPCB_blk};
  uint32_t* const top[2] = {m_first_LPCB_blk, m_second_LPCB_blk};
  if (k < m_bottom_ctrl) return &bottom4[4 - m_bottom_ctrl + k][s];
  return &top[k - m_bottom_ctrl][s];
}

uint32_t BBMgr_GbbmLine::ControlBlkGet(int s, uint32_t k) const {
  return k < ControlBlksGet() ? *const_cast<BBMgr_GbbmLine*>(this)->CtrlSlot(k, s) : 0;
}

BBMgr_GbbmLine::GBBM_SIDE_E BBMgr_GbbmLine::ReplacementSideGet(uint32_t block) const {
  if (block < m_UnlockedAreaStartBlk) return SIDE_TOP;  // locked area, and everything below the UBA area
  if (block < m_usRBAStartNo) return SIDE_BOTTOM;
  // A bad block inside the RBA is its own entry: the searches step over it, so nothing has to
  // stand in for it.
  return SIDE_SELF;
}

void BBMgr_GbbmLine::ReplacementsPost(int) {}

// Two searches close in on each other from the ends of the RBA and skip listed bad blocks. Control
// blocks are taken first, then replacements in list order. Take D = 1024, RBA start 1000, block
// 1023 bad, one control block on top and two at the bottom: the top one becomes 1022, the bottom
// ones 1000 and 1001, the first bad locked block gets 1021 and the first bad unlocked block 1002.
// An overflow returns 1 at once, leaving later sockets unassigned.
uint32_t BBMgr_GbbmLine::CalculateReplacementBlks() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    // Signed: a search that runs off either end must still reach the check.
    int64_t top = static_cast<int64_t>(m_dev_blocks) - 1;
    int64_t bottom = m_usRBAStartNo;
    auto down = [&] {
      while (top >= 0 && BlockListedBad(s, static_cast<uint32_t>(top))) --top;
      // Hands out the block and steps past it, so one search does not give the same block twice.
      return top--;
    };
    auto up = [&] {
      while (bottom < static_cast<int64_t>(m_dev_blocks) && BlockListedBad(s, static_cast<uint32_t>(bottom))) ++bottom;
      return bottom++;
    };
    for (uint32_t k = 0; k < m_top_ctrl; ++k) *CtrlSlot(m_bottom_ctrl + k, s) = static_cast<uint32_t>(down());
    for (uint32_t k = 0; k < m_bottom_ctrl; ++k) *CtrlSlot(k, s) = static_cast<uint32_t>(up());
    BadBlkTable* t = m_bad_blk_tbl[s];
    for (uint32_t i = 0; t && i < m_num_bad_listed[s]; ++i) {
      const uint32_t b = t[i].bad_blk;
      switch (ReplacementSideGet(b)) {
        case SIDE_TOP:
          t[i].aux_word = static_cast<uint32_t>(down());
          break;
        case SIDE_BOTTOM:
          t[i].aux_word = static_cast<uint32_t>(up());
          break;
        default:
          t[i].aux_word = b;
          break;
      }
    }
    // bottom - 1 is the last block taken from below and top + 1 the last from above. If both are
    // 1010, that block was given out twice; equal or crossed therefore means the RBA is used up.
    if (bottom - 1 >= top + 1) {
      ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__, "RBA table overflow");
      return 1;
    }
    ReplacementsPost(s);
  }
  return 0;
}

// ---- Pages ----

uint8_t* BBMgr_GbbmLine::PageBufferGet(int s, uint8_t kind) {
  switch (kind) {
    case PAGE_UPCB:
      return m_pUPCBPage[s];
    case PAGE_LPCB:
      return m_pLPCBPage[s];
    case PAGE_UMAP:
      return m_pUMapPage[s];
    case PAGE_LMAP:
      return m_pLMapPage[s];
    default:
      return nullptr;
  }
}

// Writes the first 20 bytes and leaves the rest as it is. Offset 10, the named block, is also
// patched by BBMgr_GBBM2_UPCB::LargePagesGet, so the two places must agree.
void BBMgr_GbbmLine::PcbPageBuild(uint8_t* page, bool locked, uint32_t block) {
  std::memcpy(page, locked ? "LOCKPCHD" : "ULOCKPCH", 8);
  StoreLE16(page + 8, 1);
  StoreLE16(page + 10, static_cast<uint16_t>(block));
  std::memset(page + 12, 0, 8);
}

const uint8_t* BBMgr_GbbmLine::LockedMapHeaderGet() const { return kMapHeader; }

// Puts a header at the start of each map sector that fits the main area, then the bad block and
// replacement pairs of one side. The page must be 0xFF beforehand, because unused entries are not
// written.
void BBMgr_GbbmLine::MapPageBuild(int s, uint8_t* page, bool locked) {
  const uint8_t* header = locked ? LockedMapHeaderGet() : kMapHeader;
  const uint32_t sectors = MapSectorsGet();
  for (uint32_t k = 0; k < sectors && SECTOR_BYTES * k + 4 <= m_mainarea_sz_bytes; ++k)
    std::memcpy(page + SECTOR_BYTES * k, header, 4);
  const BadBlkTable* t = m_bad_blk_tbl[s];
  const uint64_t room = static_cast<uint64_t>(MAP_ENTRIES_MAX) * sectors;
  const uint32_t n = m_num_bad_listed[s] < room ? m_num_bad_listed[s] : static_cast<uint32_t>(room);
  uint32_t pairs = 0;
  for (uint32_t i = 0; t && i < n; ++i) {
    const uint32_t b = t[i].bad_blk;
    // pairs counts just the entries of the wanted side, so the map has no gaps where the other
    // side's blocks were passed over.
    if (ReplacementSideGet(b) != (locked ? SIDE_TOP : SIDE_BOTTOM)) continue;
    const uint32_t sector = pairs / MAP_ENTRIES_MAX;
    // Pair 0 lands at offset 4, behind the header; pair MAP_ENTRIES_MAX opens the next sector at
    // SECTOR_BYTES + 4.
    const uint32_t at = SECTOR_BYTES * sector + 4 + 4 * (pairs % MAP_ENTRIES_MAX);
    ++pairs;
    // A sector beyond a small page's main area is not written.
    if (at + 4 > m_mainarea_sz_bytes) continue;
    StoreLE16(page + at, static_cast<uint16_t>(b));
    // The replacement is stored relative to the RBA start: block 1021 with the RBA at 1000 is
    // stored as 21.
    StoreLE16(page + at + 2, static_cast<uint16_t>(t[i].aux_word - m_usRBAStartNo));
  }
}

void BBMgr_GbbmLine::SetSpareAreaValues(uint8_t* page, uint8_t* spare, uint8_t kind) {
  // Must come before SpareGroupPut copies the code, and needs the finished main area in its
  // unswapped order.
  EccGen3(page, false);
  uint32_t v = 0;
  switch (kind) {
    case PAGE_UPCB:
      // A page number, not a block number: RBA start 1000 with 64 pages per block gives 64000,
      // stored low byte first as 00 FA 00. The unlocked map page adds 2 and is stored as 02 FA 00.
      v = m_usRBAStartNo * m_pages_per_blk;
      break;
    case PAGE_LPCB:
      v = (m_dev_blocks - 1) * m_pages_per_blk;
      break;
    case PAGE_UMAP:
      v = m_usRBAStartNo * m_pages_per_blk + 2;
      break;
    case PAGE_PART_TABLE:
      return;
    default:  // the locked map page and the pages laid out like it
      // Without the page number the 13-byte group starts at 0 and three 0xFF bytes complete the
      // 16; the kinds with a number use 3 + 13 bytes.
      SpareGroupPut(spare);
      std::memset(spare + 13, 0xFF, 3);
      return;
  }
  Store24LE(spare, v);
  SpareGroupPut(spare + 3);
}

void BBMgr_GbbmLine::SetSpareAreaValuesLargeDW(uint8_t*, uint8_t* spare, uint8_t) {
  std::memset(spare, 0xFF, m_spare_sz_bytes);
  spare[5] = 0xFE;
}

// m_page_size counts words, so 1024 on a 16-bit bus is a page of 2048 main bytes. Unsupported
// sizes raise an error and give SIZE_NONE, on which the callers do nothing.
BBMgr_GbbmLine::PAGE_SIZE_E BBMgr_GbbmLine::PageSizeClassGet() {
  switch (m_page_size) {
    case 512:
      return SIZE_SMALL;
    case 1024:
    case 2048:
      return SIZE_LARGE;
    case 256:
      ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__, "Under development.");
      return SIZE_NONE;
    default:
      dbgprintf("m_page_size = %d\n", static_cast<int>(m_page_size));
      ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__, "Not defined spare area.");
      return SIZE_NONE;
  }
}

void BBMgr_GbbmLine::SpareAreaFill(uint8_t* page, uint8_t kind) {
  uint8_t* spare = page + m_mainarea_sz_bytes;
  switch (PageSizeClassGet()) {
    case SIZE_SMALL:
      SetSpareAreaValues(page, spare, kind);
      return;
    case SIZE_LARGE:
      SetSpareAreaValuesLargeDW(page, spare, kind);
      return;
    default:
      return;
  }
}

// A new list may be shorter than the last one, and its map would otherwise keep old pairs at the
// end. The PCB pages are rewritten in the same places and need no clearing.
void BBMgr_GbbmLine::PagesClear(int s) {
  std::memset(m_pUMapPage[s], 0xFF, m_dwPageBytes);
  std::memset(m_pLMapPage[s], 0xFF, m_dwPageBytes);
}

void BBMgr_GbbmLine::PageBuild(int s, uint8_t kind, uint8_t* page) {
  switch (kind) {
    case PAGE_UPCB:
      // The unlocked PCB page names the second unlocked block, which is how the first block leads
      // to it.
      PcbPageBuild(page, false, m_second_UPCB_blk[s]);
      return;
    case PAGE_LPCB:
      PcbPageBuild(page, true, LpcbNamedBlkGet(s));
      return;
    case PAGE_UMAP:
    case PAGE_LMAP:
      MapPageBuild(s, page, kind == PAGE_LMAP);
      return;
    default:
      return;
  }
}

int BBMgr_GbbmLine::BadBlocksReadNotify() {
  const int checked = BadBlockMgr::BadBlocksReadNotify();
  // A nonzero result of the base check is passed on, and the pages and replacements are not
  // touched.
  if (checked) return checked;
  return static_cast<int>(PCBBufferGenerate());
}

uint32_t BBMgr_GbbmLine::PCBBufferGenerate() {
  const uint32_t replaced = CalculateReplacementBlks();
  if (replaced) return replaced;
  uint32_t result = 0;
  const bool swap = m_dev_word_size == 2 && m_flashapi_p->ByteLaneGet(8) == 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    PagesClear(s);
    // A socket with more bad blocks than the map holds is skipped with its map pages blank, and
    // the other sockets are still built. The result becomes 1 if SocketRefuse returns true for it.
    if (m_num_bad_listed[s] > MapLimitGet()) {
      char text[100];
      std::snprintf(text, sizeof text, "Map table is too small for %d blocks on DUT%d \n",
                    static_cast<int>(m_num_bad_listed[s]), s + 1);
      if (SocketRefuse(s, text)) result = 1;
      continue;
    }
    for (uint8_t kind = 0; kind < PageKindsGet(); ++kind) {
      uint8_t* page = PageBufferGet(s, kind);
      if (!page) continue;
      // The order is fixed: the spare area's code is computed from the finished main area, and the
      // swap comes last so that it covers both.
      PageBuild(s, kind, page);
      SpareAreaFill(page, kind);
      if (swap) BBMgr_SwapEndian(page, m_dwPageBytes, nullptr, 16);
    }
  }
  return result;
}

// ---- 2048-byte page images ----

void BBMgr_GbbmLine::ComposedLayoutCheck() {
  // The composers address the spare area at COMPOSED_MAIN_BYTES and use up to four slots in it, so
  // the page has to have exactly that main size and enough spare bytes.
  if (m_mainarea_sz_bytes != COMPOSED_MAIN_BYTES || m_spare_sz_bytes < 4 * SPARE_SLOT_BYTES)
    ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__, "Under development.");
}

// Copies the first sector of the PCB page into sectors 0 and 1 and its first spare slot into slots
// 0 and 1. Sectors 2 and 3 with their slots keep the image's bytes, or 0xFF when image is null.
uint8_t* BBMgr_GbbmLine::PcbPageCompose(int s, const uint8_t* pcb, const uint8_t* image) {
  ComposedLayoutCheck();
  uint8_t* dst = m_pComposePage[s];
  if (image)
    std::memcpy(dst, image, m_dwPageBytes);
  else
    std::memset(dst, 0xFF, m_dwPageBytes);
  uint8_t* spare = dst + COMPOSED_MAIN_BYTES;
  for (uint32_t k = 0; k < 2; ++k) {
    std::memcpy(dst + k * SECTOR_BYTES, pcb, SECTOR_BYTES);
    std::memcpy(spare + k * SPARE_SLOT_BYTES, pcb + m_mainarea_sz_bytes, SPARE_SLOT_BYTES);
  }
  return dst;
}

uint8_t* BBMgr_GbbmLine::MapPageCompose(int s, const uint8_t* map) {
  ComposedLayoutCheck();
  uint8_t* dst = m_pComposePage[s];
  std::memset(dst, 0xFF, m_dwPageBytes);
  uint8_t* spare = dst + COMPOSED_MAIN_BYTES;
  for (uint32_t k = 0; k < 4; ++k) {
    // Sectors 0 and 1 carry the full map; 2 and 3 get just the four header bytes and so read as
    // maps without entries. The four spare slots are alike.
    if (k < 2)
      std::memcpy(dst + k * SECTOR_BYTES, map, SECTOR_BYTES);
    else
      std::memcpy(dst + k * SECTOR_BYTES, map, sizeof kMapHeader);
    std::memcpy(spare + k * SPARE_SLOT_BYTES, map + m_mainarea_sz_bytes, SPARE_SLOT_BYTES);
  }
  return dst;
}

uint8_t* BBMgr_GbbmLine::PairCompose(int s, const uint8_t* x, const uint8_t* y) {
  ComposedLayoutCheck();
  uint8_t* dst = m_pComposePage[s];
  std::memset(dst, 0xFF, m_dwPageBytes);
  uint8_t* spare = dst + COMPOSED_MAIN_BYTES;
  for (uint32_t k = 0; k < 4; ++k) {
    // The first source fills sectors 0 and 1, the second fills 2 and 3, each with its own spare
    // slot.
    const uint8_t* from = k < 2 ? x : y;
    std::memcpy(dst + k * SECTOR_BYTES, from, SECTOR_BYTES);
    std::memcpy(spare + k * SPARE_SLOT_BYTES, from + m_mainarea_sz_bytes, SPARE_SLOT_BYTES);
  }
  return dst;
}

uint8_t* BBMgr_GbbmLine::SmallPage16Compose(int s, const uint8_t* src) {
  uint8_t* dst = m_pComposePage[s];
  std::memcpy(dst, src, m_dwPageBytes);
  // The second sector repeats the first, provided the main area has room for two.
  if (m_mainarea_sz_bytes >= 2 * SECTOR_BYTES) std::memcpy(dst + SECTOR_BYTES, src, SECTOR_BYTES);
  return dst;
}

void BBMgr_GbbmLine::SmallSpare16Put(uint8_t* spare) {
  std::memset(spare, 0xFF, m_spare_sz_bytes);
  // The second mark sits 16 bytes after the first; the test below drops it when the spare area is
  // shorter than 22 bytes.
  for (uint32_t at : {5u, 21u})
    if (at < m_spare_sz_bytes) spare[at] = 0xFE;
}

// ---- Requests ----

bool BBMgr_GbbmLine::ControlPageAsked(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                      ImagePageInfo& window, uint32_t& k) {
  // False means the request is finished, either refused here or served as image data below; k is
  // set just when the result is true. The sum is 64-bit so that a large L cannot wrap.
  if (static_cast<uint64_t>(block) >= static_cast<uint64_t>(m_dwLogicalBlks) + ControlBlksGet() ||
      page >= m_pages_per_blk) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return false;
  }
  if (block < m_dwLogicalBlks) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    return false;
  }
  k = block - m_dwLogicalBlks;
  return true;
}

void BBMgr_GbbmLine::LineBlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  if (static_cast<uint64_t>(logical) >= static_cast<uint64_t>(m_dwLogicalBlks) + ControlBlksGet()) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return;
  }
  // With L = 3995, logical block 3995 is control block 0 and 3996 control block 1, each looked up
  // per socket.
  if (logical >= m_dwLogicalBlks) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = ControlBlkGet(s, logical - m_dwLogicalBlks);
    return;
  }
  // Image blocks start at the UBA: with UBA start 1, logical block 10 is device block 11, which
  // ListedReplacementGet then resolves for each socket. On a range error phys is left unchanged.
  const uint64_t b = static_cast<uint64_t>(m_usUBAStartNo) + logical;
  if (b >= m_dev_blocks) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "effective block number exceeds device size");
    return;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = ListedReplacementGet(s, static_cast<uint32_t>(b));
}
