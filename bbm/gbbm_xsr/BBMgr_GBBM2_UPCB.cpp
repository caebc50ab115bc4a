/*
 * Programs the GBBM2 layout with a second unlocked PCB block that names the first, and takes the
 * image bytes under the locked PCB page from a selectable place. Initialize reads that choice into
 * m_LPCB_Location; LargePagesGet tests it when programming and PageDataGetRead when reading back.
 * Both can go through PageDataGetExtra, which may hand out m_pExtraPage, one buffer shared by
 * these requests, so its content lasts until the next request that goes to the host. The base
 * class must have filled the PCB and map buffers before LargePagesGet composes from them.
 */
#include "bbm/gbbm_xsr/BBMgr_GBBM2_UPCB.h"

#include <cstdio>
#include <cstring>

#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Samsung GBBM2_UPCB";
const char _BBFileName[] = "..\\BBMgr_GBBM2_UPCB.cpp";
const uint32_t _BBUniqueID = 0x1C;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_GBBM2_UPCB::Construct;

// Where the image part of the locked PCB page comes from.
enum LPCB_LOCATION_E : uint32_t { LPCB_NEXT_BLOCK = 0, LPCB_LAST_BLOCK = 1, LPCB_LAST_BLOCK_DLL = 2 };
}  // namespace

const char* const BBMgr_GBBM2_UPCB::m_LPCB_location_str = "LPCB location in image file";

bool BBMgr_GBBM2_UPCB::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_GBBM2_UPCB::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_GBBM2_UPCB>(p); }

BBMgr_GBBM2_UPCB::BBMgr_GBBM2_UPCB(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                   uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                   FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                   uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                   uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Gbbm2Line(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                      dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                      bb_mark_offset),
      m_LPCB_Location(LPCB_NEXT_BLOCK),
      m_pExtraPage(nullptr) {}

BBMgr_GBBM2_UPCB::~BBMgr_GBBM2_UPCB() {
  dbgprintf("BBMgr_GBBM2_UPCB: dtor\n");
  // The base destructor frees the other page buffers but does not know this one.
  if (m_flashapi_p && m_pExtraPage) m_flashapi_p->MemFree(m_pExtraPage);
}

void BBMgr_GBBM2_UPCB::Initialize() {
  AreaInitialize();
  if (!m_flashapi_p) return;
  PageBuffersAlloc();
  // The test keeps a repeated Initialize from taking a second buffer and losing the first.
  if (!m_pExtraPage) m_pExtraPage = BufferTake();
  AreaParamsRead(true);
  SFValueGetPrivate(m_LPCB_location_str, &m_LPCB_Location, __LINE__, __FILE__);
  char text[100];
  switch (m_LPCB_Location) {
    case LPCB_NEXT_BLOCK:
      m_flashapi_p->EvtLogPost("m_LPCB_Location=0, Next block after UPCB#2");
      break;
    case LPCB_LAST_BLOCK:
      m_flashapi_p->EvtLogPost("m_LPCB_Location=1, Last block of device image");
      break;
    case LPCB_LAST_BLOCK_DLL:
      m_flashapi_p->EvtLogPost("m_LPCB_Location=2, Last block of device image (DLL handle)");
      break;
    default:
      // A value such as 3 is logged and then replaced by 0, so the later tests meet 0, 1 or 2.
      std::snprintf(text, sizeof text, "Error: m_LPCB_Location = %u is larger than 2", m_LPCB_Location);
      m_flashapi_p->EvtLogPost(text);
      m_LPCB_Location = LPCB_NEXT_BLOCK;
      break;
  }
  AreaCheck();
  // The read count is the program count: the loop of the line selects no
  // block, and the extra blocks are programmed when the job's range holds them.
  for (uint32_t n = NumBlocksReadGet(); n < NumBlocksProgGet(); ++n) {
    m_flashapi_p->RangeUnitSelect(RANGE_PROGRAM, n, 1);
    m_flashapi_p->RangeUnitSelect(RANGE_ERASE, n, 1);
  }
  m_flashapi_p->RangeUnitCommit();
  // The PCB pages lie over image pages (the locked one's, for the
  // last-block locations, from block D - 1 of the image), which the stream
  // of a page does not give the scheme.
  m_pSuperBoostRefusal = "Disable SB as BBM lays its PCB pages over image pages\n";
}

uint32_t BBMgr_GBBM2_UPCB::NumBlocksReadGet() { return NumBlocksProgGet(); }

// Turns block and page into a byte offset in the image file, then serves the page from the window
// or through the host. The sockets share one pointer. On an error data is left as it came in,
// which is why both callers start with null pointers.
void BBMgr_GBBM2_UPCB::PageDataGetExtra(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                        ImagePageInfo& window) {
  const uint64_t bytes = m_page_sz_bytes;
  // Worked out in 64 bits: with 64 pages of 2112 bytes, block 40000 starts at 5406720000, beyond
  // 32 bits. The host call takes a 32-bit offset, so the test below refuses such a page instead of
  // letting the offset be cut.
  const uint64_t offset = (static_cast<uint64_t>(block) * m_pages_per_blk + page) * bytes;
  const uint64_t image_end = static_cast<uint64_t>(m_img_blocks) * m_pages_per_blk * bytes;
  if (offset >= image_end || page >= m_pages_per_blk || offset > 0xFFFFFFFFu) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return;
  }
  mode = DATA_MODE_IMAGE;
  uint8_t* p = nullptr;
  const uint64_t window_at = static_cast<uint64_t>(window.beg_offset_hi) << 32 | window.beg_offset;
  const bool window_valid = window.beg_data_p && window.end_data_p >= window.beg_data_p;
  // end_data_p points at the last byte, not past it, hence the + 1: pointers 0x1000 and 0x183F
  // span 2112 bytes.
  const uint64_t window_bytes = window_valid ? static_cast<uint64_t>(window.end_data_p - window.beg_data_p) + 1 : 0;
  // The page must lie wholly inside the window; one that overlaps it partly is fetched from the
  // host.
  if (window_valid && offset >= window_at && offset + bytes <= window_at + window_bytes) {
    p = window.beg_data_p + (offset - window_at);
  } else {
    uint8_t* got = m_pExtraPage;
    const uint32_t delivered = m_flashapi_p->ImageBufGet(static_cast<uint32_t>(offset), &got, m_page_sz_bytes);
    if (delivered == 0 || !got) {
      ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
      return;
    }
    // The host may fill the buffer or point got at its own memory. In the second case the data is
    // copied, at most one page of it, so that p refers to memory this object owns.
    if (got != m_pExtraPage) std::memcpy(m_pExtraPage, got, delivered < m_page_sz_bytes ? delivered : m_page_sz_bytes);
    p = m_pExtraPage;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = p;
}

void BBMgr_GBBM2_UPCB::PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window) {
  DATA_MODE_E mode = DATA_MODE_IMAGE;
  uint8_t* pages[MAX_SOCKET_NUM] = {};
  // Location 1 alone redirects the read to block D - 1; location 2 reads L + 2 the ordinary way,
  // while LargePagesGet treats 1 and 2 alike.
  if (m_LPCB_Location == LPCB_LAST_BLOCK && block == m_dwLogicalBlks + PCB_LPCB)
    PageDataGetExtra(m_dev_blocks - 1, page, mode, pages, window);
  else
    BadBlockMgr::PageDataGet(block, page, mode, pages, window);
  data = pages[0];
}

void BBMgr_GBBM2_UPCB::LargePagesGet(uint32_t k, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                     ImagePageInfo& window) {
  ComposedLayoutCheck();
  if (page >= 2) {
    mode = DATA_MODE_IMAGE;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pBlankPage;
    return;
  }
  if (page == 1) {
    mode = DATA_MODE_SCHEME;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
      data[s] = MapPageCompose(s, k == PCB_LPCB ? m_pLMapPage[s] : m_pUMapPage[s]);
    return;
  }
  // Page 0: the PCB page over the image page it takes.
  uint8_t* got[4] = {};
  if (k == PCB_LPCB && m_LPCB_Location != LPCB_NEXT_BLOCK)
    PageDataGetExtra(m_dev_blocks - 1, 0, mode, got, window);
  else
    BadBlockMgr::PageDataGet(m_dwLogicalBlks + k, 0, mode, got, window);
  const uint8_t* image = got[0];
  // The same test as in PCBBufferGenerate, which has already swapped the stored pages; the number
  // patched in below must follow the same byte order.
  const bool swap = m_dev_word_size == 2 && m_flashapi_p->ByteLaneGet(8) == 0;
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    // Both unlocked blocks start from m_pUPCBPage. The patch below goes into the composed copy, so
    // the stored page goes on naming the second block for the first one's use.
    uint8_t* dst = PcbPageCompose(s, k == PCB_LPCB ? m_pLPCBPage[s] : m_pUPCBPage[s], image);
    if (k == PCB_SECOND_UPCB) {
      // The second unlocked PCB block names the first, as stored on the bus.
      for (uint32_t at : {10u, SECTOR_BYTES + 10u}) {
        // Block 0x1234 is written as 12 34 on a swapped page and 34 12 otherwise, once in each of
        // the two sector copies of the PCB page.
        if (swap)
          StoreBE16(dst + at, static_cast<uint16_t>(m_first_UPCB_blk[s]));
        else
          StoreLE16(dst + at, static_cast<uint16_t>(m_first_UPCB_blk[s]));
      }
    }
    data[s] = dst;
  }
}
