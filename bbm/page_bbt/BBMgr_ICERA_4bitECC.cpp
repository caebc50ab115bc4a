#include "bbm/page_bbt/BBMgr_ICERA_4bitECC.h"

#include <cstring>

#include "bbm/ecc/Bch4Gf13Poly25AfLsb.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/byteorder.h"

namespace {
const char _BBSchemeName[] = "BBM ICERA 4bit ECC";
const char _BBFileName[] = "..\\BBMgr_ICERA_4bitECC.cpp";
const uint32_t _BBUniqueID = 0xF0;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_ICERA_4bitECC::Construct;

// The last fragment stops where its parity starts.
constexpr uint32_t kLastFragmentBytes = 520;
}  // namespace

bool BBMgr_ICERA_4bitECC::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_ICERA_4bitECC::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_ICERA_4bitECC>(p); }

BBMgr_ICERA_4bitECC::BBMgr_ICERA_4bitECC(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                         uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                         FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                         uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                         uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_IceraLayout(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                        dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                        bb_mark_offset, "BBMgr_ICERA_4bitECC"),
      m_spare_copy(nullptr) {}

void BBMgr_ICERA_4bitECC::HeaderFieldsAdd(int socket, uint8_t* page) {
  const uint64_t last = m_dwNumHeaderCpy + 4ull * m_dwBootCodeBlocks;
  StoreLE32(page + LAST_BOOT_FIELD, BootPositionGet(socket, last - 1));
}

void BBMgr_ICERA_4bitECC::FragmentCodesSet(uint8_t* page) {
  const uint32_t fragments = m_page_sz_bytes / FRAGMENT_BYTES;
  for (uint32_t f = 0; f < fragments; ++f)
    CalculateParity(page + FRAGMENT_BYTES * f, f + 1 == fragments ? kLastFragmentBytes : FRAGMENT_BYTES,
                    page + m_mainarea_sz_bytes + 8 + 16 * f);
}

void BBMgr_ICERA_4bitECC::Calculate4bitECC(uint8_t* page) {
  BBMgr_SwapEndian(page, 0, nullptr, 0);
  FragmentCodesSet(page);
  BBMgr_SwapEndian(page, 0, nullptr, 0);
}

int BBMgr_ICERA_4bitECC::BB_TableAnalyzeResult(int index, uint16_t* data[4]) {
  if (index < 0 || static_cast<uint32_t>(index) >= m_dwNumHeaderCpy) return 0;
  m_spare_copy = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_spare_sz_bytes));
  if (!m_spare_copy) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No Enough memory allocated\n");
    return 0;
  }
  // Returned however the reading ends.
  struct Scratch {
    BBMgr_ICERA_4bitECC* self;
    ~Scratch() {
      self->m_flashapi_p->MemFree(self->m_spare_copy);
      self->m_spare_copy = nullptr;
    }
  } scratch{this};
  return BBMgr_IceraLayout::BB_TableAnalyzeResult(index, data);
}

bool BBMgr_ICERA_4bitECC::BitmapCodesMatch(int, int, uint8_t* page) {
  uint8_t* spare = page + m_mainarea_sz_bytes;
  std::memcpy(m_spare_copy, spare, m_spare_sz_bytes);
  Calculate4bitECC(page);
  return std::memcmp(m_spare_copy, spare, m_spare_sz_bytes) == 0;
}
