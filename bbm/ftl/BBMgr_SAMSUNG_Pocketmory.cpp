/*
 * Turns seven configured areas and each socket's bad block list into a block map per socket and a
 * context per socket and bank, then hands both to the programming side. Initialize checks the
 * layout, narrows the program range and allocates the tables, so it has to run first.
 * BadBlocksReadNotify then has MapBlocks fill the contexts and, from them, the map, because the
 * map takes its replacements and its context slot from there. After that BlockNumTranslate is a
 * plain lookup, while PageDataGet puts built pages in place of image pages at two spots per bank.
 * Image block numbers and device block numbers use different bank strides, kept in dwStart and
 * m_dwBankStart.
 */
#include "bbm/ftl/BBMgr_SAMSUNG_Pocketmory.h"

#include <cstdio>
#include <cstring>

#include "algorithm/LM_Phapi.h"
#include "bbm/ecc/Bch4Gf13X1PocketMory.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Samsung PocketMory Filesystem";
const char _BBFileName[] = "..\\BBMgr_SAM_PocketMory.cpp";
const uint32_t _BBUniqueID = 0x6F;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_SAMSUNG_Pocketmory::Construct;
}  // namespace

bool BBMgr_SAMSUNG_Pocketmory::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_SAMSUNG_Pocketmory::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_SAMSUNG_Pocketmory>(p);
}

namespace {
constexpr uint32_t kSectorBytes = 512;
// Page of a bank's first image block where PageDataGet puts the four status bytes.
constexpr uint32_t kStatusPage = 126;
constexpr uint32_t kVfsEntries = 10;
const char kNoMemory[] = "No enough memory for the PocketMory tables";
}  // namespace

// Until Initialize has read the options, the layout counts as one bank spanning the device with a
// pair step of 1, so loops over banks and divisions by the step have usable values.
BBMgr_SAMSUNG_Pocketmory::BBMgr_SAMSUNG_Pocketmory(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                                   uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                                   FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                                   uint32_t die_avail_start, uint32_t die_img_start,
                                                   uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
                                                   uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_dwS{},
      m_dwE{},
      m_dwL{},
      m_dwOption{},
      m_dwPad{},
      m_dwTotBankNum(1),
      m_dwPairStep(1),
      m_dwBankBlocks(dev_blocks),
      dwStart{},
      m_dwBankStart{},
      m_pdwBlockMap{},
      m_pPageBuf{},
      m_pContext{},
      m_pErasedPage(nullptr) {
  dbgprintf("BBMgr_SAMSUNG_Pocketmory: ctor\n");
}

// Each buffer goes back to the allocator it came from: maps and contexts through the host's
// MemFree, page buffers and the erased page through heap_free.
BBMgr_SAMSUNG_Pocketmory::~BBMgr_SAMSUNG_Pocketmory() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_pdwBlockMap[s] && m_flashapi_p) m_flashapi_p->MemFree(m_pdwBlockMap[s]);
    for (PocketMoryVflContext*& c : m_pContext[s]) {
      if (c && m_flashapi_p) m_flashapi_p->MemFree(c);
      c = nullptr;
    }
    heap_free(m_pPageBuf[s]);
    m_pdwBlockMap[s] = nullptr;
    m_pPageBuf[s] = nullptr;
  }
  heap_free(m_pErasedPage);
  m_pErasedPage = nullptr;
  dbgprintf("BBMgr_SAMSUNG_Pocketmory: dtor\n");
}

// Every failed check raises an error and returns at once, so after a first call some pointers may
// still be null; MakeVFLCxtLs, MapBlocks, BlockNumTranslate and PageDataGet test for that. A
// repeated call keeps the buffers it already has and resets their contents.
void BBMgr_SAMSUNG_Pocketmory::Initialize() {
  dbgprintf("BBMgr_SAMSUNG_Pocketmory: Initialize\n");
  BadBlockMgr::Initialize();
  const uint32_t d = m_dev_blocks;
  char name[40];
  // Element 0 of these arrays stays unused, so that the index equals the area number in the
  // value's name.
  for (uint32_t n = 1; n <= AREAS; ++n) {
    std::snprintf(name, sizeof name, "PocketMory %u Start", static_cast<unsigned>(n));
    SFValueGetPrivate(name, &m_dwS[n], __LINE__, __FILE__);
    std::snprintf(name, sizeof name, "PocketMory %u End", static_cast<unsigned>(n));
    SFValueGetPrivate(name, &m_dwE[n], __LINE__, __FILE__);
    // An End of 0xFFFFFFFF passes here for any area, but the layout check further down still
    // rejects it for areas 2 and 7, whose ends are used in arithmetic there.
    if (m_dwE[n] > d && m_dwE[n] != 0xFFFFFFFFu) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Partition End Address exceeds device size.");
      return;
    }
    std::snprintf(name, sizeof name, "PocketMory %u Length", static_cast<unsigned>(n));
    SFValueGetPrivate(name, &m_dwL[n], __LINE__, __FILE__);
    std::snprintf(name, sizeof name, "PocketMory %u Option", static_cast<unsigned>(n));
    SFValueGetPrivate(name, &m_dwOption[n], __LINE__, __FILE__);
  }
  // Area 1's option alone sets the geometry, and any nonzero value in a tested nibble counts as
  // set. For example 0x11010000 gives 2 * 2 = 4 banks and a pair step of 2; on a 4096-block device
  // each bank then has 1024 blocks.
  const uint32_t option = m_dwOption[1];
  m_dwTotBankNum = ((option & 0x0F000000u) ? 2 : 1) * ((option & 0xF0000000u) ? 2 : 1);
  m_dwPairStep = (option & 0x000F0000u) ? 2 : 1;
  dbgprintf("m_dwTotBankNum = %d\n", static_cast<int>(m_dwTotBankNum));
  m_dwBankBlocks = d / m_dwTotBankNum;

  // Areas in ascending order inside one bank: every pad, the bank stride
  // and the device's end follow from them.
  uint64_t at = 0;
  for (uint32_t n = 1; n <= AREAS; ++n) {
    if (m_dwS[n] < at) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "PocketMory areas out of order or past their bank.");
      return;
    }
    // The sum is 64 bits wide so that it cannot wrap: a start of 0xFFFFFFF0 with a length of 0x20
    // must fail the order check, not pass as 0x10.
    at = static_cast<uint64_t>(m_dwS[n]) + m_dwL[n];
  }
  // Ends are inclusive, hence the + 1. These conditions keep the last pad from going below zero,
  // keep every bank inside the device and give area 5 at least one block for the context; area 6
  // may be empty.
  if (at > static_cast<uint64_t>(m_dwE[7]) + 1 || static_cast<uint64_t>(m_dwE[7]) + 1 > m_dwBankBlocks ||
      m_dwS[6] > m_dwS[7] || m_dwS[5] >= m_dwS[6] || m_dwS[2] > m_dwE[2] || m_dwE[2] >= m_dwBankBlocks) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "PocketMory areas out of order or past their bank.");
    return;
  }
  // Reserved blocks take the data areas' replacements and leave the
  // program range: the image must not fill any of them.
  if (m_dwL[6] != 0) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "PocketMory reserved area must not hold image blocks.");
    return;
  }
  // Pads 1 to 6 are the gaps in front of their areas, but pad 7 is the tail behind area 7. With
  // S[7] = 100, L[7] = 50 and E[7] = 159 it is 10, which is blocks 150 to 159.
  m_dwPad[1] = m_dwS[1];
  for (uint32_t n = 2; n < AREAS; ++n) m_dwPad[n] = m_dwS[n] - (m_dwS[n - 1] + m_dwL[n - 1]);
  m_dwPad[7] = m_dwE[7] - m_dwS[7] - m_dwL[7] + 1;
  for (uint32_t b = 0; b < MAX_BANKS; ++b) {
    // The image packs its banks at a stride of E[7] + 1 while the device spaces them by
    // m_dwBankBlocks. With E[7] = 999 and 1024 blocks per bank, bank 1 starts at image block 1000
    // and device block 1024.
    dwStart[b] = b < m_dwTotBankNum ? b * (m_dwE[7] + 1) : 0;
    m_dwBankStart[b] = b < m_dwTotBankNum ? b * m_dwBankBlocks : 0;
  }

  for (uint32_t n = AREAS; n >= 1; --n) {
    for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
      dbgprintf("dwBankCnt = %d, dwStart = %d, m_dwPad[%d] = %d\n", static_cast<int>(b), static_cast<int>(dwStart[b]),
                static_cast<int>(n - 1), static_cast<int>(m_dwPad[n]));
      if (n == AREAS) {
        for (uint32_t l = dwStart[b] + m_dwS[7] + m_dwL[7]; l <= dwStart[b] + m_dwE[7]; ++l)
          m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, l, 0);
      } else {
        for (uint32_t l = dwStart[b] + m_dwS[n] - m_dwPad[n]; l < dwStart[b] + m_dwS[n]; ++l)
          m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, l, 0);
      }
      // The context page goes to this block, so it must stay selected. When area 5 has no image
      // blocks, area 6's pad begins at S[5] and has just taken the block out.
      m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, dwStart[b] + m_dwS[5], 1);
    }
    // Area 1's pad includes block 0 whenever S[1] is above 0, yet bank 0's status page lies in
    // that block.
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, 0, 1);
  }
  // The reserved area holds the replacements alone: the image's blocks
  // there would be written over them.
  for (uint32_t b = 0; b < m_dwTotBankNum; ++b)
    for (uint32_t l = dwStart[b] + m_dwS[6]; l < dwStart[b] + m_dwS[7]; ++l)
      m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, l, 0);
  m_flashapi_p->RangeUnitCommit();

  // The context's last field ends at byte 2012, so a smaller main area would let it run into the
  // spare bytes.
  if (m_mainarea_sz_bytes < CONTEXT_BYTES) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Page too small for the VFL context.");
    return;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_pdwBlockMap[s]) m_pdwBlockMap[s] = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(4 * d));
    if (!m_pPageBuf[s]) m_pPageBuf[s] = static_cast<uint8_t*>(heap_alloc(m_page_sz_bytes));
    if (!m_pdwBlockMap[s] || !m_pPageBuf[s]) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemory);
      return;
    }
    // Blocks past the last bank's layout stay in place.
    for (uint32_t b = 0; b < d; ++b) m_pdwBlockMap[s][b] = b;
    std::memset(m_pPageBuf[s], 0xFF, m_page_sz_bytes);
    for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
      PocketMoryVflContext*& c = m_pContext[s][b];
      if (!c) c = static_cast<PocketMoryVflContext*>(m_flashapi_p->MemAlloc(sizeof(PocketMoryVflContext)));
      if (!c) {
        ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemory);
        return;
      }
      std::memset(c, 0xFF, sizeof *c);
    }
  }
  // Comparison pattern for PageDataGet. It spans the spare bytes too, so a page whose main area is
  // blank but whose spare is not does not count as erased.
  if (!m_pErasedPage) m_pErasedPage = static_cast<uint8_t*>(heap_alloc(m_page_sz_bytes));
  if (!m_pErasedPage) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemory);
    return;
  }
  std::memset(m_pErasedPage, 0xFF, m_page_sz_bytes);
}

// Takes a device block number, not one relative to a bank. The scan is linear and needs no sorted
// list, and a socket without a list has no bad blocks.
int BBMgr_SAMSUNG_Pocketmory::CheckInitialBad(uint32_t block, int s) const {
  const BadBlkTable* list = m_bad_blk_tbl[s];
  const uint32_t n = list ? m_num_bad_listed[s] : 0;
  for (uint32_t i = 0; i < n; ++i)
    if (list[i].bad_blk == block) return 0;
  return 1;
}

// Both ends are included, so 10 to 12 covers three blocks; a first above last gives 0.
uint32_t BBMgr_SAMSUNG_Pocketmory::BadCountIn(int s, uint64_t first, uint64_t last) const {
  const BadBlkTable* list = m_bad_blk_tbl[s];
  const uint32_t n = list ? m_num_bad_listed[s] : 0;
  uint32_t count = 0;
  for (uint32_t i = 0; i < n; ++i)
    if (list[i].bad_blk >= first && list[i].bad_blk <= last) ++count;
  return count;
}

// The mask carries this socket's bit alone, for example 0x04 for socket 2, and a zero answer from
// FailureReport is what counts as stop.
bool BBMgr_SAMSUNG_Pocketmory::SocketReport(int s, const char* text) {
  m_flashapi_p->EvtLogPost(text);
  return m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1) == 0;
}

// Rebuilds the context from scratch, so nothing from an earlier bad block list survives. Block
// numbers stored in it are relative to the bank; base is added just for the list lookups.
void BBMgr_SAMSUNG_Pocketmory::ContextBuild(int s, uint32_t b) {
  PocketMoryVflContext& c = *m_pContext[s][b];
  std::memset(&c, 0xFF, sizeof c);
  const uint32_t base = m_dwBankStart[b];
  const uint32_t a = m_dwPairStep;
  auto bad = [&](uint64_t x) {
    return base + x < m_dev_blocks && !CheckInitialBad(static_cast<uint32_t>(base + x), s);
  };
  c.bank = b;
  // With S[7] = 400 and a pair step of 2 the entries run from 200 to 209.
  for (uint32_t k = 0; k < kVfsEntries; ++k) c.vfs_start[k] = static_cast<uint16_t>(m_dwS[7] / a + k);

  // Area 5's status: a byte per pair of blocks, the later block of a pair
  // overwriting the earlier; bytes past the field are not written.
  for (uint64_t x = m_dwS[5]; x < m_dwS[6]; x += a) {
    // With S[5] = 64 and a step of 1, blocks 64 and 65 share byte 0 and block 65 decides it; with
    // a step of 2 block 65 is not looked at. Bytes that no block reaches keep 0xFF, so the slot
    // search below does not take them for good.
    const uint64_t byte = (x - m_dwS[5]) >> 1;
    if (byte < STATUS_BYTES) c.status[byte] = bad(x) ? 1 : 0;
  }
  uint32_t w = STATUS_BYTES;
  for (uint32_t i = 0; i < STATUS_BYTES && w == STATUS_BYTES; ++i)
    if (c.status[i] == 0) w = i;
  // One step back from the first zero byte, wrapping around: byte 0 gives slot 3 and byte 2 gives
  // slot 1. Without a zero byte the slot is 3 as well.
  c.slot = w == STATUS_BYTES ? 3 : (w + 3) & 3;

  // The data areas' bad blocks in ascending order: area 4, then from S[7]
  // on to the bank's end (a later bank's blocks are its own context's).
  uint32_t count = 0;
  // The total covers areas 4 to 7: areas 6 and 5 are added here, areas 4 and 7 by replaced(). With
  // a step of 2 every other block of area 5 is counted.
  for (uint64_t x = m_dwS[6]; x < m_dwS[7]; ++x) count += bad(x);
  for (uint64_t x = m_dwS[5]; x < m_dwS[6]; x += a) count += bad(x);
  // The reserved area: a bad reserved block is marked and never used.
  for (uint64_t x = m_dwS[6]; x < m_dwS[7] && x - m_dwS[6] < REPLACE_ENTRIES; ++x)
    c.replace[x - m_dwS[6]] = bad(x) ? 0xFFFF : 0;
  // Cursor into the replacement table. It moves forward only, so a reserved block is given out
  // once at most.
  uint32_t next = 0;
  auto replaced = [&](uint64_t x) {
    ++count;
    // Bits run from the top of each byte, one per group of eight blocks: block 100 is in group 12,
    // which clears bit 0x08 of byte 1. A block that finds the table full is still counted and
    // marked here, but gets no entry.
    const uint32_t g = static_cast<uint32_t>(x >> 3);
    if ((g >> 3) < sizeof c.bad_groups) c.bad_groups[g >> 3] &= static_cast<uint8_t>(~(0x80u >> (g & 7)));
    while (next < REPLACE_ENTRIES && next < m_dwS[7] - m_dwS[6] && c.replace[next] == 0xFFFF) ++next;
    if (next < REPLACE_ENTRIES && next < m_dwS[7] - m_dwS[6]) c.replace[next++] = static_cast<uint16_t>(x);
  };
  for (uint64_t x = m_dwS[4]; x < m_dwS[5]; ++x)
    if (bad(x)) replaced(x);
  for (uint64_t x = m_dwS[7]; x < m_dwBankBlocks; ++x)
    if (bad(x)) replaced(x);
  c.bad_count = static_cast<uint16_t>(count);
  // Halved and rounded up for a step of 2, so 5 bad blocks give 3.
  c.bad_count_pairs = static_cast<uint16_t>(a == 2 ? (count + 1) / 2 : count);
}

void BBMgr_SAMSUNG_Pocketmory::MakeVFLCxtLs() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    for (uint32_t b = 0; b < m_dwTotBankNum; ++b)
      if (m_pContext[s][b]) ContextBuild(s, b);
}

// Starts from the identity map and lets each later step overwrite entries of the earlier ones, so
// the order of the steps matters. The contexts must be rebuilt first, since the data areas and the
// context block are placed from them.
void BBMgr_SAMSUNG_Pocketmory::MapBlocks() {
  MakeVFLCxtLs();
  const uint32_t a = m_dwPairStep;
  char text[100];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t* map = m_pdwBlockMap[s];
    if (!map) continue;
    const int dut = static_cast<int>(SocketNumChange(s + 1));
    for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = b;
    // Banks must go in ascending order. With an image stride of 1000 and 1024 blocks per bank,
    // bank 0 also writes entries 1000 to 1023, and bank 1 then replaces them with its own,
    // starting with 1000 to 1024.
    for (uint32_t b = 0; b < m_dwTotBankNum; ++b)
      for (uint32_t k = 0; k < m_dwBankBlocks; ++k) map[dwStart[b] + k] = m_dwBankStart[b] + k;

    // Compares the bad blocks with the blocks the image leaves free: S[2] = 10, E[2] = 19 and L[2]
    // = 4 leave 6. The signed type matters because an image longer than the area gives a negative
    // margin, which is reported even without bad blocks.
    if (static_cast<int64_t>(BadCountIn(s, m_dwS[2], m_dwE[2])) >
        static_cast<int64_t>(m_dwE[2]) - m_dwS[2] - m_dwL[2] + 1) {
      std::snprintf(text, sizeof text, "Not enough blocks in TOC on DUT%d \n", dut);
      SocketReport(s, text);
    }
    for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
      const uint32_t vfs = BadCountIn(s, m_dwS[4], m_dwE[4]) + BadCountIn(s, m_dwS[7], m_dwE[7]);
      if (static_cast<int64_t>(vfs) > static_cast<int64_t>(m_dwE[6]) - m_dwS[6]) {
        std::snprintf(text, sizeof text, "Not enough blocks in VFS reserved area on DUT%d \n", dut);
        SocketReport(s, text);
      }
    }
    for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
      const uint32_t base = m_dwBankStart[b];
      // Not the exact opposite of bad() in ContextBuild: a block past the end of the device is
      // neither bad there nor good here.
      auto good = [&](uint64_t x) {
        return base + x < m_dev_blocks && CheckInitialBad(static_cast<uint32_t>(base + x), s);
      };
      // The table of contents starts at its area's first good block; its
      // other image blocks follow on the next good ones, so that none
      // shares a block with the first (a block past the area stays).
      uint32_t x = m_dwS[2];
      while (x < m_dwE[2] && !good(x)) ++x;
      // The search stops at E[2] without testing it, so the area's last block is taken when no
      // earlier one is good.
      map[dwStart[b] + m_dwS[2]] = base + x;
      // Runs only if the first block had to move. With S[2] = 10, L[2] = 3 and blocks 10 and 13
      // bad in bank 0, image blocks 10, 11 and 12 go to 11, 12 and 14.
      for (uint64_t k = 1, y = x + 1; k < m_dwL[2] && x != m_dwS[2]; ++k, ++y) {
        while (y <= m_dwE[2] && !good(y)) ++y;
        if (y > m_dwE[2]) break;
        map[dwStart[b] + m_dwS[2] + k] = static_cast<uint32_t>(base + y);
      }

      // Data areas: a bad block goes to the reserved block its table entry
      // names, or stays where no entry names it.
      const PocketMoryVflContext* c = m_pContext[s][b];
      // Goes in pairs and includes the pair at S + L: a start of 20 and a length of 4 visit blocks
      // 20 to 25. That pair can reach S[5], which is one reason the context block is mapped after
      // this loop.
      for (uint32_t area : {4u, 7u})
        for (uint64_t m = m_dwS[area]; m <= static_cast<uint64_t>(m_dwS[area]) + m_dwL[area]; m += 2)
          for (uint64_t y = m; y < m + 2 && y < m_dwBankBlocks; ++y) {
            map[dwStart[b] + y] = static_cast<uint32_t>(base + y);
            if (good(y) || !c) continue;
            for (uint32_t k = 0; k < REPLACE_ENTRIES && k < m_dwS[7] - m_dwS[6]; ++k)
              if (c->replace[k] == y && good(m_dwS[6] + k)) {
                // The entry's index is the offset in the reserved area: with S[6] = 900, an entry
                // 1 that holds 1203 sends block 1203 of the bank to block 901 of the bank.
                map[dwStart[b] + y] = base + m_dwS[6] + k;
                break;
              }
          }

      // The context block: a good block of the slot the context names
      // (status byte w covers blocks S[5] + 2w and S[5] + 2w + 1, the one
      // it records first), else the area's first good block; never a block
      // that holds another of the area's image blocks.
      if (!c) continue;
      // The slot may lie outside a short area. With six blocks, slot 3 begins at S[5] + 6, which
      // is S[6]; usable() refuses it and the scan over the whole area decides.
      const uint64_t slot0 = static_cast<uint64_t>(m_dwS[5]) + 2 * c->slot;
      auto usable = [&](uint64_t t) {
        return t < m_dwS[6] && (t == m_dwS[5] || t >= static_cast<uint64_t>(m_dwS[5]) + m_dwL[5]) && good(t);
      };
      // S[6] stands for "nothing found yet", a value usable() never accepts.
      uint64_t place = m_dwS[6];
      // With S[5] = 64 and slot 1 the order is 67, 66 for a step of 1 and 66, 67 for a step of 2.
      const uint64_t tries[2] = {a == 2 ? slot0 : slot0 + 1, a == 2 ? slot0 + 1 : slot0};
      for (uint64_t t : tries)
        if (place == m_dwS[6] && usable(t)) place = t;
      for (uint64_t t = m_dwS[5]; place == m_dwS[6] && t < m_dwS[6]; ++t)
        if (usable(t)) place = t;
      if (place == m_dwS[6]) {
        std::snprintf(text, sizeof text, "No good block for the VFL context on DUT%d \n", dut);
        SocketReport(s, text);
        place = m_dwS[5];
      }
      map[dwStart[b] + m_dwS[5]] = static_cast<uint32_t>(base + place);
    }

    // Area 3, in bank 0 only: good pairs in order.
    uint64_t pos = m_dwS[3];
    // One bad block drops its whole pair, and pos advances on good pairs alone. With S[3] = 30,
    // L[3] = 4 and block 32 bad, image blocks 32 and 33 go to 34 and 35, the last pair the loop
    // looks at.
    for (uint64_t m = m_dwS[3]; m <= static_cast<uint64_t>(m_dwS[3]) + m_dwL[3] && m + 1 < m_dwBankBlocks; m += 2)
      if (CheckInitialBad(static_cast<uint32_t>(m), s) && CheckInitialBad(static_cast<uint32_t>(m + 1), s) &&
          pos + 1 < m_dwBankBlocks) {
        map[pos] = static_cast<uint32_t>(m);
        map[pos + 1] = static_cast<uint32_t>(m + 1);
        pos += 2;
      }
  }
}

// Returns nonzero to stop. Area 1 has no replacement rule in MapBlocks, so a bad first block of a
// bank is put to the host instead. All sockets and banks are checked before the result is used,
// and after a stop the map keeps its previous contents.
int BBMgr_SAMSUNG_Pocketmory::BadBlocksReadNotify() {
  const int base = BadBlockMgr::BadBlocksReadNotify();
  if (base != 0) return base;
  int result = 0;
  char text[100];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    for (uint32_t b = 0; b < m_dwTotBankNum; ++b)
      if (!CheckInitialBad(m_dwBankStart[b], s)) {
        std::snprintf(text, sizeof text, "System block is bad, %d bad block in socket %d \n",
                      static_cast<int>(m_dwBankStart[b]), static_cast<int>(SocketNumChange(s + 1)));
        if (SocketReport(s, text)) result = 1;
      }
  if (result == 0) MapBlocks();
  return result;
}

// An out-of-range block is signalled through ErrorRaise and not by the return value; phys is then
// left unwritten. A socket without a map gets the logical number back.
int BBMgr_SAMSUNG_Pocketmory::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  if (logical >= m_dev_blocks) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return 0;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_pdwBlockMap[s] ? m_pdwBlockMap[s][logical] : logical;
  return 0;
}

// Padding and reserved blocks are left out through the program range set in Initialize, not by a
// smaller count here.
uint32_t BBMgr_SAMSUNG_Pocketmory::NumBlocksProgGet() { return m_img_blocks; }

uint32_t BBMgr_SAMSUNG_Pocketmory::NumBlocksReadGet() { return m_img_blocks; }

// Fields are stored one by one at fixed little-endian offsets, because the struct's layout differs
// from the page's: the slot, for instance, belongs at byte 140. The table fills bytes 152 to 1751,
// the group bits 1752 to 2007 and the status 2008 to 2011.
void BBMgr_SAMSUNG_Pocketmory::ContextPageFill(uint8_t* page, const PocketMoryVflContext& c) const {
  std::memset(page, 0xFF, m_page_sz_bytes);
  std::memset(page, 0x00, m_mainarea_sz_bytes);
  StoreLE32(page, c.bank);
  for (uint32_t k = 0; k < 65; ++k) StoreLE16(page + 4 + 2 * k, k < kVfsEntries ? c.vfs_start[k] : 0xFFFF);
  StoreLE16(page + 134, 0);
  StoreLE32(page + 136, 0xFFFFFFFFu);
  StoreLE32(page + 140, c.slot);
  StoreLE16(page + 144, c.bad_count);
  StoreLE16(page + 146, 0);
  StoreLE16(page + 148, 0);
  StoreLE16(page + 150, c.bad_count_pairs);
  for (uint32_t k = 0; k < REPLACE_ENTRIES; ++k) StoreLE16(page + 152 + 2 * k, c.replace[k]);
  std::memcpy(page + 1752, c.bad_groups, sizeof c.bad_groups);
  std::memcpy(page + 2008, c.status, sizeof c.status);
}

// The base class goes first, as it supplies the image data that the erased-page test at the end
// looks at. For a status or context page its result is replaced and that test is skipped.
void BBMgr_SAMSUNG_Pocketmory::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                           ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  const uint32_t main = m_mainarea_sz_bytes;
  for (uint32_t b = 0; b < m_dwTotBankNum; ++b) {
    // The block number is the image's, so banks are recognised by dwStart and not by
    // m_dwBankStart.
    const bool status = block == dwStart[b] && page == kStatusPage;
    const bool context = block == dwStart[b] + m_dwS[5] && page == 0;
    if (!status && !context) continue;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      // One buffer per socket serves both kinds of page in all banks, so a returned pointer holds
      // its contents only until the next built page.
      uint8_t* buf = m_pPageBuf[s];
      const PocketMoryVflContext* c = m_pContext[s][b];
      if (!buf || !c) {
        data[s] = nullptr;
        continue;
      }
      if (context) {
        ContextPageFill(buf, *c);
      } else {
        std::memset(buf, 0xFF, m_page_sz_bytes);
        std::memcpy(buf, c->status, sizeof c->status);
      }
      MakeSpareData(buf, buf + main, main, m_spare_sz_bytes, context ? 1 : 0);
      data[s] = buf;
    }
    mode = DATA_MODE_SCHEME;
    return;
  }
  if (data[0] && m_pErasedPage && std::memcmp(data[0], m_pErasedPage, m_page_sz_bytes) == 0) data[0] = nullptr;
}

void BBMgr_SAMSUNG_Pocketmory::MakeSpareData(const uint8_t* main, uint8_t* spare, uint32_t main_bytes,
                                             uint32_t spare_bytes, uint8_t marker) {
  if (spare_bytes < 4) return;
  spare[0] = 0xFF;
  spare[1] = 0x00;
  spare[2] = spare[3] = 0xFF;
  const uint32_t sectors = main_bytes / kSectorBytes;
  const uint32_t fields = main_bytes == 2048 ? 12 : main_bytes == 4096 ? 20 : 0;  // scratch bytes before the codes
  // For 2048 main bytes this is 4 + 12 + 32 = 48, and two 8-byte copies end at 64; for 4096 it is
  // 4 + 20 + 64 = 88, ending at 104. A smaller spare area keeps just the four mark bytes.
  const uint32_t code_at = 4 + fields + 8 * sectors;                              // spare code's first byte
  if (!fields || spare_bytes < code_at + 16) return;
  // Stands in for a full sector, so that the spare fields can go through the same 512-byte
  // encoder. The unused rest must stay 0xFF, as it is part of what gets encoded.
  uint8_t scratch[kSectorBytes];
  std::memset(scratch, 0xFF, sizeof scratch);
  scratch[4] = marker ? 0x00 : 0xFF;
  for (uint32_t i = 0; i < sectors; ++i) {
    enc_reg(kSectorBytes, main + kSectorBytes * i, scratch + fields + 8 * i);
    scratch[fields + 8 * i + 7] = 0x00;
  }
  std::memcpy(spare + 4, scratch, fields + 8 * sectors);
  // Encoded last, since it covers the sector codes collected in scratch.
  enc_reg(kSectorBytes, scratch, spare + code_at);
  spare[code_at + 7] = 0x00;
  // Copied after byte 7 is cleared, so that both copies are identical.
  std::memcpy(spare + code_at + 8, spare + code_at, 8);
}
