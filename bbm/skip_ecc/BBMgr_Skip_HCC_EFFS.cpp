#include "bbm/skip_ecc/BBMgr_Skip_HCC_EFFS.h"

#include <cstring>

#include "bbm/ecc/BitPositionXorCode.h"
#include "bbm/ecc/Crc.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Skip HCC EFFS";
const char _BBFileName[] = "..\\BBMgr_Skip_HCC_EFFS.cpp";
const uint32_t _BBUniqueID = 0xA6;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_Skip_HCC_EFFS::Construct;

// The layout is the target's, for a 2048 + 64-byte page.
constexpr uint32_t kMainBytes = 2048;
constexpr uint32_t kLayoutBytes = 2112;
constexpr uint32_t kCrcAt = 4;
constexpr uint32_t kCountAt = 8;
constexpr uint32_t kListAt = 10;
constexpr uint32_t kListRoom = (kMainBytes - kListAt) / 2;
constexpr uint32_t kCodeAt = kMainBytes + 4;
constexpr uint32_t kSignature2At = kMainBytes + 8;
const uint8_t kSignature1[] = {0x42, 0x23, 0x1A, 0xBB};
const uint8_t kSignature2[] = {0x53, 0x74, 0x98, 0x78};
}  // namespace

bool BBMgr_Skip_HCC_EFFS::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip_HCC_EFFS::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_Skip_HCC_EFFS>(p); }

BBMgr_Skip_HCC_EFFS::BBMgr_Skip_HCC_EFFS(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                         uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                         FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                         uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                         uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p, dev_word_bits,
                 die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max, bb_mark_offset),
      m_page_bytes(m_page_sz_bytes),
      m_page_buf{nullptr, nullptr, nullptr, nullptr} {}

BBMgr_Skip_HCC_EFFS::~BBMgr_Skip_HCC_EFFS() {
  dbgprintf("BBMgr_Skip_HCC_EFFS: dtor\n");
  for (uint8_t*& buf : m_page_buf) {
    if (buf) m_flashapi_p->MemFree(buf);
    buf = nullptr;
  }
}

void BBMgr_Skip_HCC_EFFS::Initialize() {
  BBMgr_Skip::Initialize();
  // Never less than the layout, so that a smaller page cannot be overrun.
  const uint32_t bytes = m_page_bytes > kLayoutBytes ? m_page_bytes : kLayoutBytes;
  for (uint8_t*& buf : m_page_buf) {
    if (buf) continue;
    buf = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(bytes));
    if (!buf) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "No enough memory for the bad block pages");
      return;
    }
    std::memset(buf, 0xFF, bytes);
  }
}

uint32_t BBMgr_Skip_HCC_EFFS::CRC32Helper(uint32_t crc, uint8_t byte) { return Crc32Reflected84088000Byte(crc, byte); }

void BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(uint32_t* out, const uint8_t* data, uint32_t length) {
  *out = Crc32Reflected84088000(data, length);
}

void BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(uint32_t* out, const uint8_t* data, uint32_t length) {
  *out = BitPositionXorCode(data, length);
}

int BBMgr_Skip_HCC_EFFS::BadBlocksReadNotify() {
  const int result = BBMgr_Skip::BadBlocksReadNotify();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) PageBuild(s);
  return result;
}

void BBMgr_Skip_HCC_EFFS::PageBuild(int socket) {
  uint8_t* page = m_page_buf[socket];
  if (!page || !m_bad_blk_tbl[socket]) return;  // not initialised
  std::memset(page, 0xFF, m_page_bytes > kLayoutBytes ? m_page_bytes : kLayoutBytes);
  std::memcpy(page, kSignature1, sizeof kSignature1);
  std::memcpy(page + kSignature2At, kSignature2, sizeof kSignature2);
  // A list longer than the main area keeps the entries that fit, and says so.
  const uint32_t n = m_num_bad_listed[socket] < kListRoom ? m_num_bad_listed[socket] : kListRoom;
  StoreLE16(page + kCountAt, static_cast<uint16_t>(n));
  for (uint32_t i = 0; i < n; ++i)
    StoreLE16(page + kListAt + 2 * i, static_cast<uint16_t>(m_bad_blk_tbl[socket][i].bad_blk));
  uint32_t value = 0;
  CalculateECC_Page63_CRC32(&value, page + kCountAt, kMainBytes - kCountAt);
  StoreLE32(page + kCrcAt, value);
  CalculateECC_SpareArea(&value, page, kMainBytes);
  StoreLE32(page + kCodeAt, value);
}

void BBMgr_Skip_HCC_EFFS::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                      ImagePageInfo& window) {
  if (block != 0 || page + 1 != m_pages_per_blk) {
    BBMgr_Skip::PageDataGet(block, page, mode, data, window);
    return;
  }
  mode = DATA_MODE_SCHEME;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_page_buf[s];
}
