/*
 * Places two boot images and a file system on a device with bad blocks, using two translation
 * methods split at m_dwFsStart. Below it, each image slides past bad blocks into the padding
 * behind it, through m_pdwBootMap; from it on, BBMgrDatalight_v3 translates. Initialize reads and
 * checks the partition values and must run before BadBlocksReadNotify, which weighs each socket's
 * bad blocks against the padding, fills the boot maps and then generates the file system's block
 * map pages.
 */
#include "bbm/ftl/BBMgr_TI_XL_FFX3.h"

#include <cstdio>

#include "algorithm/LM_Phapi.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/ftl/FfxBlockMapPage.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "TI X-Loader and FFX3.0";
const char _BBFileName[] = "..\\BBMgr_TI_XL_FFX3.cpp";
const uint32_t _BBUniqueID = 0x8D;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_TI_XL_FFX3::Construct;
}  // namespace

bool BBMgr_TI_XL_FFX3::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_TI_XL_FFX3::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_TI_XL_FFX3>(p); }

BBMgr_TI_XL_FFX3::BBMgr_TI_XL_FFX3(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                   uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                   FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                   uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                   uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgrDatalight_v3(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                        dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                        bb_mark_offset),
      m_pdwBootMap{},
      m_dwStart1(0),
      m_dwStart2(53),
      m_dwFsStart(165),
      m_dwSize1(52),
      m_dwSize2(56),
      m_dwPad1(0),
      m_dwPad2(0) {
  DtorTextSet("");
}

BBMgr_TI_XL_FFX3::~BBMgr_TI_XL_FFX3() {
  dbgprintf("BBMgr_TI_XL_FFX3: dtor\n");
  for (uint32_t*& map : m_pdwBootMap) {
    if (map && m_flashapi_p) m_flashapi_p->MemFree(map);
    map = nullptr;
  }
}

int BBMgr_TI_XL_FFX3::HasSpecialBBmark() { return 0; }

void BBMgr_TI_XL_FFX3::Initialize() {
  BadBlockMgr::Initialize();
  // Set again although the constructor did so, so that a repeated call does not start from values
  // read the time before.
  m_dwStart1 = 0, m_dwStart2 = 53, m_dwFsStart = 165, m_dwSize1 = 52, m_dwSize2 = 56;
  m_flashapi_p->SFValueGet("TI Parition: 1st Image Start Block", &m_dwStart1);
  m_flashapi_p->SFValueGet("TI Partition: 2nd Image Start Block", &m_dwStart2);
  m_flashapi_p->SFValueGet("TI Partition: FS Image Start Block", &m_dwFsStart);
  m_flashapi_p->SFValueGet("TI Partition: 1st Image Code Size (blocks)", &m_dwSize1);
  m_flashapi_p->SFValueGet("TI Partition: 2nd Image Code Size (blocks)", &m_dwSize2);
  char text[100];
  std::snprintf(text, sizeof text, "1st ptn, start at blk #%d, total #%d blks\n", static_cast<int>(m_dwStart1),
                static_cast<int>(m_dwSize1));
  m_flashapi_p->EvtLogPost(text);
  std::snprintf(text, sizeof text, "2nd ptn, start at blk #%d, total #%d blks\n", static_cast<int>(m_dwStart2),
                static_cast<int>(m_dwSize2));
  m_flashapi_p->EvtLogPost(text);
  std::snprintf(text, sizeof text, "FFX ptn, start at blk #%d\n", static_cast<int>(m_dwFsStart));
  m_flashapi_p->EvtLogPost(text);
  // The order is strict, so image 1 and image 2 each have at least one block of room. The area
  // loops in MapBlocks and the counts per area in BadBlocksReadNotify rely on it.
  if (!(m_dwStart1 < m_dwStart2 && m_dwStart2 < m_dwFsStart)) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Image 1 followed by 2 then File System");
    return;
  }
  // Each image must fit before the next area, and the file system must
  // leave room for its map blocks below the reserve.
  if (static_cast<uint64_t>(m_dwStart1) + m_dwSize1 > m_dwStart2 ||
      static_cast<uint64_t>(m_dwStart2) + m_dwSize2 > m_dwFsStart) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Image code size exceeds its partition");
    return;
  }
  if (m_blk_bad_max >= m_dev_blocks || static_cast<uint64_t>(m_dwFsStart) + m_blk_bad_max >= m_img_blocks) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "File System start exceeds the user area");
    return;
  }
  // The padding is the number of bad blocks an image can absorb. The defaults give 53 - 0 - 52 = 1
  // block for image 1 and 165 - 53 - 56 = 56 for image 2.
  m_dwPad1 = m_dwStart2 - m_dwStart1 - m_dwSize1;
  m_dwPad2 = m_dwFsStart - m_dwStart2 - m_dwSize2;
  // One map per socket, as bad blocks differ between devices. The identity contents hold until
  // MapBlocks runs; a repeated call reuses the memory.
  for (uint32_t*& map : m_pdwBootMap) {
    if (!map) map = static_cast<uint32_t*>(m_flashapi_p->MemAlloc(4 * m_dev_blocks));
    if (!map) {
      ErrorRaise(ERR_NO_MEMORY, __LINE__, __FILE__, "Malloc is not successful.");
      return;
    }
    for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = b;
  }
  // Padding must leave the program range because MapBlocks gives its entries the value 0: a
  // padding block still selected would be translated to block 0.
  for (uint32_t b = m_dwStart1 + m_dwSize1; b < m_dwStart2; ++b) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 0);
  for (uint32_t b = m_dwStart2 + m_dwSize2; b < m_dwFsStart; ++b) m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, b, 0);
  LayoutInitialize();
}

int BBMgr_TI_XL_FFX3::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  if (logical >= m_dwFsStart) return BBMgrDatalight_v3::BlockNumTranslate(logical, phys);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_pdwBootMap[s] ? m_pdwBootMap[s][logical] : logical;
  return 0;
}

// Checks every socket before acting on a stop, so each one gets its own message. On a stop neither
// the maps nor the map pages are built.
int BBMgr_TI_XL_FFX3::BadBlocksReadNotify() {
  const int base = BadBlockMgr::BadBlocksReadNotify();
  if (base != 0) return base;
  bool stop = false;
  char text[120];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? m_num_bad_listed[s] : 0;
    const int dut = static_cast<int>(SocketNumChange(s + 1));
    // Counts per area, padding included, since a bad padding block uses up room just as a bad
    // image block does. With the default layout, two bad blocks anywhere in 0 to 52 are too many
    // for image 1. Blocks from m_dwFsStart on count towards the total n alone.
    uint32_t front = 0, count1 = 0, count2 = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t b = list[i].bad_blk;
      if (b < m_dwStart1)
        ++front;
      else if (b < m_dwStart2)
        ++count1;
      else if (b < m_dwFsStart)
        ++count2;
    }
    text[0] = '\0';
    // The first condition that applies supplies the text, so a socket is reported once at most.
    if (n > m_blk_bad_max)
      std::snprintf(text, sizeof text, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                    static_cast<int>(n), dut, static_cast<int>(m_blk_bad_max));
    else if (front > 0)
      // The blocks before image 1 fill their area exactly: a bad one would
      // push the last of them into image 1's first block.
      std::snprintf(text, sizeof text,
                    "There are bad blocks before Image 1 on the device, no room for them on DUT%d \n", dut);
    else if (count1 > m_dwPad1)
      std::snprintf(text, sizeof text,
                    "There are too many bad blocks in Image 1 on the device need:%d blocks of padding on DUT%d \n",
                    static_cast<int>(m_dwPad1), dut);
    else if (count2 > m_dwPad2)
      std::snprintf(text, sizeof text,
                    "There are too many bad blocks in Image 2 on the device need:%d blocks of padding on DUT%d \n",
                    static_cast<int>(m_dwPad2), dut);
    if (text[0] && SocketRefuse(s, text)) stop = true;
  }
  if (stop) return 1;
  MapBlocks();
  return BMPBufferGenerate();
}

// Walks each area once, with p as the device block and i as the place in the bad block list, so
// the list must be ascending and free of duplicates. With the defaults and block 3 bad, logical
// blocks 0 to 2 stay, 3 goes to 4 and so on up to 51, which goes to 52, the last block before
// image 2.
void BBMgr_TI_XL_FFX3::MapBlocks() {
  struct Area {
    uint32_t logical, count, first, end;  // logical blocks placed from block `first` below `end`
  };
  const Area areas[] = {
      {0, m_dwStart1, 0, m_dwStart1},
      {m_dwStart1, m_dwSize1, m_dwStart1, m_dwStart2},
      {m_dwStart2, m_dwSize2, m_dwStart2, m_dwFsStart},
  };
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t* map = m_pdwBootMap[s];
    if (!map) continue;
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? m_num_bad_listed[s] : 0;
    for (uint32_t b = 0; b < m_dwFsStart; ++b) map[b] = 0;  // the padding
    for (const Area& a : areas) {
      // Each area starts over at its own first block, so a shift in one image does not carry into
      // the next.
      uint32_t p = a.first, i = 0;
      for (uint32_t l = 0; l < a.count; ++l, ++p) {
        while (i < n && list[i].bad_blk < p) ++i;
        while (i < n && list[i].bad_blk == p) ++p, ++i;
        // A refused socket that goes on keeps its area's last block.
        map[a.logical + l] = p < a.end ? p : a.end - 1;
      }
    }
  }
}

int BBMgr_TI_XL_FFX3::BMPBufferGenerate() {
  // The header counts from the file-system start alone; the replacements
  // come from the last m_blk_bad_max blocks whatever it says.
  const uint32_t g = m_dev_blocks - m_dwFsStart;
  // A share of 3/128, rounded down, is taken off the block count given to the header. With 2048
  // device blocks and the default start of 165, g is 1883, the share is 44 and 1839 remain.
  const uint32_t rt = (3 * g) / 128;
  return ClusterMapsGenerate(MapHeaderGet(g - rt, (m_page_size * m_pages_per_blk) & 0xFFFF, rt, false), m_dwFsStart,
                             true);
}
