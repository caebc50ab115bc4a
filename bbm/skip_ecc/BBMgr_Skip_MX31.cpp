#include "bbm/skip_ecc/BBMgr_Skip_MX31.h"

#include "bbm/ecc/HammingNfc512.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/skip_ecc/KvtBootStructure.h"
#include "bbm/framework/SpecialBBMarkParams.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip_MX31";
const char _BBFileName[] = "..\\BBMgr_Skip_MX31.cpp";
const uint32_t _BBUniqueID = 0x86;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_MX31::Construct;

constexpr uint32_t kBootBlocks = BBMgr_BootStructSkip::BOOT_BLOCKS;
constexpr uint32_t kStructPages = 8;
constexpr uint32_t kCodedPages = 3;  // pages whose sector codes are recomputed
constexpr uint32_t kSpareGap = 16;
constexpr uint32_t kSectorBytes = 528;
constexpr uint32_t kSectorData = 512;
constexpr uint32_t kEccAt = 518;
constexpr uint32_t kSpareEccAt = 521;
constexpr uint32_t kProgramRange = 1;

const BBMarkerOffsetChoice kMarkerOffsets[] = {{1, 48}};
constexpr uint32_t kMarkerPageSize = 2048;
}  // namespace

bool BBMgr_Skip_MX31::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_MX31::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Skip_MX31>(p); }

BBMgr_Skip_MX31::BBMgr_Skip_MX31(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                 uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                 FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                 uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                 uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_BootStructSkip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                           dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                           bb_mark_offset, kStructPages, kSpareGap) {
  const uint32_t offset = BBMarkerOffsetSelect(m_flashapi_p, m_page_size, kMarkerPageSize, kMarkerOffsets,
                                               sizeof kMarkerOffsets / sizeof kMarkerOffsets[0]);
  if (offset) m_bb_mark_offset = offset;
}

BBMgr_Skip_MX31::~BBMgr_Skip_MX31() { dbgprintf("BBMgr_Skip_MX31: dtor\n"); }

void BBMgr_Skip_MX31::Initialize() {
  BBMgr_Skip::Initialize();
  if (!MapsAllocate("No Enough memory allocated\n")) return;

  // The reserve between the upward range and the boot blocks holds nothing.
  const uint64_t upwardEnd = static_cast<uint64_t>(m_dev_blocks) > uint64_t{m_blk_bad_max} + kBootBlocks
                                 ? m_dev_blocks - m_blk_bad_max - kBootBlocks
                                 : 0;
  const uint32_t bootFirst = m_dev_blocks > kBootBlocks ? m_dev_blocks - kBootBlocks : 0;
  for (uint32_t i = 0; i < m_dev_blocks; ++i)
    m_flashapi_p->RangeUnitSelect(kProgramRange, i, (i < upwardEnd || i >= bootFirst) ? 1 : 0);
  m_flashapi_p->RangeUnitCommit();

  if (!StructPagesRead()) return;
  if (!CompareWordOutOfWorkspace(kvt::PageByte(kvt::kOffSignature, kSpareGap), kvt::kSignature)) {
    ErrorRaise(ERR_RANGE, __LINE__, __FILE__, nullptr);
    return;
  }
  RecordsRead();
  CopiesReset();
}

void BBMgr_Skip_MX31::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                  ImagePageInfo& window) {
  if (!BootPageServe(block, page, mode, data)) BadBlockMgr::PageDataGet(block, page, mode, data, window);
}

int BBMgr_Skip_MX31::BadBlocksReadNotify() {
  const int refused = BBMgr_Skip::BadBlocksReadNotify();
  if (refused) return refused;
  if (!m_map[0] || !m_work) return 0;

  MapsBuild();
  const uint32_t sectorsPerPage = m_page_bytes / kSectorBytes;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* copy = CopyPatch(s);
    for (uint32_t p = 0; p < kCodedPages && p < kStructPages; ++p)
      for (uint32_t k = 0; k < sectorsPerPage; ++k) {
        uint8_t* sector = copy + static_cast<size_t>(p) * m_page_bytes + kSectorBytes * k;
        const uint32_t e = make_ecc_512byte(sector);
        const uint32_t f = make_ecc_3byte(sector + kSectorData);
        sector[kEccAt] = static_cast<uint8_t>(e);
        sector[kEccAt + 1] = static_cast<uint8_t>(e >> 8);
        sector[kEccAt + 2] = static_cast<uint8_t>(e >> 16);
        sector[kSpareEccAt] = static_cast<uint8_t>(f);
        sector[kSpareEccAt + 1] = static_cast<uint8_t>(f >> 8);
      }
  }
  return 0;
}
