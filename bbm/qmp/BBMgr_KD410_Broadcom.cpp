/*
 * Maps partitions for a processor that sees the flash blocks in a permuted order. Initialize reads
 * and checks the partitions, fixes the window offset and allocates a position list per socket.
 * MapBlocks turns the listed bad blocks into positions with XorPositionGet, skips those positions
 * inside each used partition, and stores the device block from XorBlockGet in the socket's map.
 * Both conversions depend on m_dwStartOffset, so it must be set before either is called.
 */
#include "bbm/qmp/BBMgr_KD410_Broadcom.h"

#include <algorithm>

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "BroadCom XOR Remapping";
const char _BBFileName[] = "..\\BBMgr_KD410_Broadcom.cpp";
const uint32_t _BBUniqueID = 0x56;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_KD410_Broadcom::Construct;

const char kNotEnoughText[] = "Not enough blocks in partition %d on DUT%d \n";
const char kNoMemoryText[] = "No enough memory for the partition block maps";
}  // namespace

bool BBMgr_KD410_Broadcom::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_KD410_Broadcom::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_KD410_Broadcom>(p); }

BBMgr_KD410_Broadcom::BBMgr_KD410_Broadcom(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                           uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                           FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                           uint32_t die_avail_start, uint32_t die_img_start,
                                           uint32_t die_avail_end, uint32_t die_img_end, uint32_t dev_avail_max,
                                           uint32_t bb_mark_offset)
    : BBMgr_QualcommPartitions(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz,
                               flashapi_p, dev_word_bits, die_avail_start, die_img_start, die_avail_end,
                               die_img_end, dev_avail_max, bb_mark_offset),
      m_xor_bad_list{nullptr, nullptr, nullptr, nullptr},
      m_dwStartOffset(0) {}

BBMgr_KD410_Broadcom::~BBMgr_KD410_Broadcom() {
  dbgprintf("BBMgr_KD410_Broadcom: dtor\n");
  for (uint32_t*& list : m_xor_bad_list) {
    if (list && m_flashapi_p) m_flashapi_p->MemFree(list);
    list = nullptr;
  }
}

// The first factor is widened so that the whole product is taken in 64 bits. Pages of 2048
// one-byte words, 64 to a block, give 131072 bytes.
uint64_t BBMgr_KD410_Broadcom::BlockBytesGet() const {
  return static_cast<uint64_t>(m_page_size) * m_dev_word_size * m_pages_per_blk;
}

uint32_t BBMgr_KD410_Broadcom::StartOffsetGet() const {
  // Taken in 64 bits: a device of 4 GiB or more must not wrap to a small one.
  const uint64_t deviceBytes = BlockBytesGet() * m_dev_blocks;
  // The limit itself still belongs to the smaller class: 1024 blocks of 128 KiB are exactly
  // 0x08000000 bytes and get 0x18000000.
  if (deviceBytes <= 0x08000000u) return 0x18000000u;
  if (deviceBytes <= 0x10000000u) return 0x10000000u;
  return 0;
}

// With 128 KiB blocks and offset 0x18000000, block 0 gives 0x1FC00000 - 0x18000000 = 0x07C00000,
// which is position 992, and block 1 gives 993. For a block inside the device the XOR sets the
// address bits that the offset takes away, so the subtraction does not go below zero.
uint32_t BBMgr_KD410_Broadcom::XorPositionGet(uint32_t block) const {
  const uint64_t bytes = BlockBytesGet();
  return static_cast<uint32_t>((((static_cast<uint64_t>(block) * bytes) ^ XOR_PATTERN) - m_dwStartOffset) / bytes);
}

// Undoes XorPositionGet in reverse order, adding the offset before the XOR: position 992 becomes
// 0x1FC00000 and then 0, which is block 0.
uint32_t BBMgr_KD410_Broadcom::XorBlockGet(uint32_t position) const {
  const uint64_t bytes = BlockBytesGet();
  return static_cast<uint32_t>(((static_cast<uint64_t>(position) * bytes + m_dwStartOffset) ^ XOR_PATTERN) / bytes);
}

void BBMgr_KD410_Broadcom::Initialize() {
  BBMgr_Qualcomm::Initialize();
  if (!m_flashapi_p) return;

  PartitionParamsRead();
  // The conversions divide by this size, so zero has to stop here.
  if (BlockBytesGet() == 0) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Page Size is not supported");
    return;
  }
  m_dwStartOffset = StartOffsetGet();
  dbgprintf("m_dev_blocks = %d, m_dwStartOffset = 0x%4X\n", static_cast<int>(m_dev_blocks), m_dwStartOffset);

  PartitionSpansCheck(true);
  ProgramRangeAroundData();
  BlockMapsAllocate();
  // At least one word is requested, so a limit of zero bad blocks does not become a zero-byte
  // allocation that could look like a lack of memory.
  const uint32_t words = m_blk_bad_max > 0 ? m_blk_bad_max : 1;
  for (uint32_t*& list : m_xor_bad_list) {
    if (!list) list = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(words * sizeof(uint32_t)));
    if (!list) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
      return;
    }
  }
}

void BBMgr_KD410_Broadcom::MapBlocks() {
  m_dwStartOffset = StartOffsetGet();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t* map = m_dwBlockMap[s];
    uint32_t* xlist = m_xor_bad_list[s];
    if (!map || !xlist) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
      return;
    }
    // The framework's check has cut an overfull list back to the maximum.
    const uint32_t n = m_bad_blk_tbl[s] ? std::min(m_num_bad_listed[s], m_blk_bad_max) : 0;
    for (uint32_t j = 0; j < n; ++j) xlist[j] = XorPositionGet(m_bad_blk_tbl[s][j].bad_blk);
    // The permutation breaks the device order, and the skip loop below moves only forwards through
    // the list. With 128 KiB blocks and offset 0x18000000, device blocks 0 and 32 are positions
    // 992 and 960.
    std::sort(xlist, xlist + n);

    for (uint32_t k = 0; k < m_dev_blocks; ++k) map[k] = 0xFFFFFFFFu;
    for (uint32_t& bad : m_part_bad[s]) bad = 0;
    for (uint32_t p = 0; p < QMP_PARTITIONS; ++p) {
      if (!IsPartitionUsed(p)) continue;
      const uint32_t start = m_part_start[p];
      const uint32_t end = m_part_end[p];
      uint32_t bad = 0;
      for (uint32_t j = 0; j < n; ++j)
        if (start <= xlist[j] && xlist[j] <= end) ++bad;
      m_part_bad[s][p] = bad;
      // The room for bad blocks is size less length: with 10 blocks and 8 of data, a third bad one
      // is reported. The mapping goes on after the report.
      if (bad > m_part_size[p] - m_part_length[p]) PartitionShortReport(s, p, kNotEnoughText);
      if (end >= m_dev_blocks) {
        ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, "assert failed: endPart<m_dev_blocks");
        return;
      }
      if (static_cast<int32_t>(start) < 0) {
        ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, "assert failed: logBlock>=0");
        return;
      }
      // Positions are skipped in the processor's numbering; beyond its
      // 512 MiB window the same permutation is taken, so that every block of
      // a partition is mapped.
      uint32_t x = start;
      // Here x is the next candidate position and j the next bad one. With Start 100 and bad
      // positions 101 and 102, logical 100 gets position 100, 101 gets 103 and 102 gets 104.
      uint32_t j = 0;
      while (j < n && xlist[j] < start) ++j;
      for (uint32_t l = start; l <= end; ++l) {
        while (j < n && xlist[j] == x) {
          ++x;
          ++j;
        }
        map[l] = XorBlockGet(x++);
      }
    }
  }
}
