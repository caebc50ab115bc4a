/*
 * Varies the Monahans scheme in where the reserved area lies, in which direction it is used up and
 * in the code on the table page. Initialize settles the area from the job's settings before the
 * base class takes its range and buffers. The base then works through the overrides here, which
 * choose the assignment direction and write the code.
 */
#include "bbm/rba/BBMgr_BootRom.h"

#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/rba/BootRomTableEcc.h"
#include "bbm/rba/NrRelocationTable.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Boot Rom";
const char _BBFileName[] = "..\\BBMgr_BootRom.cpp";
const uint32_t _BBUniqueID = 0xE1;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_BootRom::Construct;

const char kSfDirection[] = "Reserved block direction";
constexpr uint32_t kSpareBytes = 64;
constexpr uint32_t kCodedMainBytes = 2048;  // the code reads the first 2080 bytes
}  // namespace

bool BBMgr_BootRom::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_BootRom::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_BootRom>(p); }

BBMgr_BootRom::BBMgr_BootRom(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                             uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                             uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                             uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Monahans(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                     die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_dwReserveStart(0),
      m_bTopDown(true) {
  DebugTextsSet("BBMgr_BootRom::Initialize () m_dev_word_size = #%dByte\n", "BBMgr_BootRom: dtor\n");
  // Two percent rounded down, so 2048 blocks give 40. Initialize replaces this value with the
  // count it reads.
  m_dwReservedBlks = 2 * dev_blocks / 100;
  m_bUpdateECC = true;
}

void BBMgr_BootRom::Initialize() {
  dbgprintf(m_szInitText, static_cast<int>(m_dev_word_size));
  BadBlockMgr::Initialize();
  // The spare size is held in bus words, hence the multiplication. The code's 2080 bytes are 2048
  // of main data and 32 of spare, so other page shapes are refused before anything is reserved.
  if (m_spare_sz * m_dev_word_size != kSpareBytes || m_mainarea_sz_bytes != kCodedMainBytes) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Only Large page devices supportted by this BBM now");
    return;
  }
  m_dwReservedBlks = NrRelocationTable::ReservedCountRead(m_flashapi_p, NrRelocationTable::RBA_RESERVE, m_dev_blocks,
                                                          m_mainarea_sz_bytes, __FILE__, __LINE__);
  uint32_t value = 0;
  // The value 1 means top down and other values mean upwards; without the setting the
  // constructor's top-down choice stays.
  if (m_flashapi_p->SFValueGet(kSfDirection, &value)) m_bTopDown = value == 1;
  // Without a start setting the area is the tail of the device: 2048 blocks with 40 reserved start
  // at 2008.
  m_dwReserveStart = m_dev_blocks - m_dwReservedBlks;
  if (m_flashapi_p->SFValueGet(m_spec_func_RBA_start, &value)) {
    // An area that starts past the device has no block to give.
    if (value >= m_dev_blocks) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "the value of 'RBA area: Start block' is over range!");
      return;
    }
    m_dwReserveStart = value;
    // A start of 1000 with 40 blocks moves the end to 1040. An area that would reach or pass the
    // device end keeps the end it had, and the 64-bit sum cannot wrap in this test.
    if (static_cast<uint64_t>(value) + m_dwReservedBlks < m_dev_blocks) m_dwReserveEnd = value + m_dwReservedBlks;
  }
  // This comes last, when start, end and count are settled.
  ReserveRangeAndBuffersTake();
}

void BBMgr_BootRom::SocketDebugPost(int s) {
  dbgprintf("m_usBadBlkFound[skt] %d", static_cast<int>(m_num_bad_found[s]));
}

// The list is the same in both directions, but the starting point differs: the area's end when
// going down, its start when going up.
void BBMgr_BootRom::ReplaceBlocksAssign(const BadBlkTable* list, uint32_t n, uint32_t* replace) {
  if (m_bTopDown)
    NrRelocationTable::ReplaceBlocksAssign(list, n, m_dwReserveEnd, replace);
  else
    NrRelocationTable::ReplaceBlocksAssignUp(list, n, m_dwReserveStart, replace);
}

void BBMgr_BootRom::TableWordSizeRefused() { ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Not Supportted A\n"); }

// Source and destination are the same buffer, so the code is placed into the page itself.
void BBMgr_BootRom::TablePageEccUpdate(uint8_t* page) {
  // The page as it is handed over, on a 16-bit bus too.
  BootRomTableEccPlace(page, page, m_mainarea_sz_bytes, m_dev_word_size);
}
