#include "bbm/mediatek/BBMgr_MTK_QPD_V310.h"

#include <cstdio>
#include <cstring>

#include "bbm/ecc/Bch4Gf13Sector528Lsb.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "platform/byteorder.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "MTK QPD/RW7/TJ3 Style V310";
const char _BBFileName[] = "..\\BBMgr_MTK_QPD_V310.cpp";
const uint32_t _BBUniqueID = 0xE8;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_MTK_QPD_V310::Construct;

const uint32_t kRangeProgram = 1;
const uint32_t kGoodBiDefault = 0xFFFF1234u;
const uint32_t kSectorData = 512;
const uint32_t kSectorSpare = 16;
const uint32_t kHeaderBytes = 48;
const uint32_t kRemarkTextMax = 512;  // the indicator follows at byte 512
const char kImError[] = "IM File Error.\n";

enum PageKind { kImage, kBrlyt, kCbr, kList, kSpace, kBlockTable, kMapping };
}  // namespace

uint32_t BBMgr_MTK_QPD_V310::GOOD_BI = kGoodBiDefault;
const uint32_t BBMgr_MTK_QPD_V310::BI_OFFSET[2] = {512, 512};
const char BBMgr_MTK_QPD_V310::REMARK_PATTERN[] = "REMARKED BLOCK";

bool BBMgr_MTK_QPD_V310::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_MTK_QPD_V310::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeBuild<BBMgr_MTK_QPD_V310>(p); }

void BBMgr_MTK_QPD_V310::ClassStateReset() { GOOD_BI = kGoodBiDefault; }

BBMgr_MTK_QPD_V310::BBMgr_MTK_QPD_V310(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                       uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                       FlashProgAPI* flashapi_p, uint8_t dev_word_bits, uint32_t die_avail_start,
                                       uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                                       uint32_t dev_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Qualcomm(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                     dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end, dev_avail_max,
                     bb_mark_offset),
      m_pMarkResult(),
      m_pRemarkText(nullptr),
      m_bOwnRemarkText(false),
      m_bStopRequested(false),
      m_ImHeader(),
      m_pBootTable(nullptr),
      m_dwBootCnt(0),
      m_pImageTable(nullptr),
      m_dwImageCnt(0),
      m_codeImageCnt(0),
      m_fsImageCnt(0),
      m_dwUImage(V310_NONE),
      m_pCtrlList(nullptr),
      m_dwCtrlCnt(0),
      m_normalCBRBlockCount(0),
      m_pRegionTables(nullptr),
      m_dwMappingBytes(0),
      m_pFlags(),
      m_pMap(),
      m_pRemap(),
      m_pBootRemap(),
      m_pCodeRemap(),
      m_dwBrlytStart(),
      m_dwBrlytEnd(),
      m_dwListValue(),
      m_pMapping(),
      m_pMappingCount(),
      m_pPageBuf(),
      m_pSharedPage(nullptr) {}

void BBMgr_MTK_QPD_V310::HostGive(void* p) {
  if (p && m_flashapi_p) m_flashapi_p->MemFree(p);
}

BBMgr_MTK_QPD_V310::~BBMgr_MTK_QPD_V310() {
  dbgprintf("BBMgr_MTK_QPD_V310: dtor\n");
  for (uint8_t*& p : m_pMarkResult) HostGive(p), p = nullptr;
  if (m_bOwnRemarkText) HostGive(const_cast<char*>(m_pRemarkText));
  m_pRemarkText = nullptr;
  HostGive(m_pBootTable);
  HostGive(m_pImageTable);
  HostGive(m_pCtrlList);
  HostGive(m_pRegionTables);
  m_pBootTable = m_pImageTable = nullptr;
  m_pCtrlList = m_pRegionTables = nullptr;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    HostGive(m_pFlags[s]);
    HostGive(m_pMap[s]);
    HostGive(m_pRemap[s]);
    HostGive(m_pBootRemap[s]);
    HostGive(m_pCodeRemap[s]);
    HostGive(m_pMapping[s]);
    HostGive(m_pMappingCount[s]);
    HostGive(m_pPageBuf[s]);
    m_pFlags[s] = m_pMapping[s] = m_pPageBuf[s] = nullptr;
    m_pMap[s] = m_pRemap[s] = m_pMappingCount[s] = nullptr;
    m_pBootRemap[s] = m_pCodeRemap[s] = nullptr;
  }
  HostGive(m_pSharedPage);
  m_pSharedPage = nullptr;
}

uint8_t* BBMgr_MTK_QPD_V310::HostTake(uint32_t bytes, uint8_t fill) {
  auto* p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(bytes ? bytes : 1));
  if (!p) ErrorRaise(ERR_NO_MEMORY, __LINE__, __FILE__, "No enough memory for the IM tables");
  std::memset(p, fill, bytes);
  return p;
}

uint32_t BBMgr_MTK_QPD_V310::NumBlocksProgGet() { return m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0; }

// ---- The IM file ----

void BBMgr_MTK_QPD_V310::GetImageData(uint64_t offset, uint8_t* buf, uint32_t size, bool skipSpare,
                                      bool exchange16) {
  const uint64_t P = m_page_sz_bytes, M = m_mainarea_sz_bytes;
  const uint64_t deviceBytes = uint64_t{m_dev_blocks} * m_pages_per_blk * P;
  if (offset >= deviceBytes || !buf || size == 0)
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Invalid parameter for GetImageData.\n");
  uint64_t pos = offset;
  uint32_t got = 0;
  while (got < size) {
    uint32_t n = size - got;
    if (skipSpare) {
      const uint64_t inPage = pos % P;
      if (inPage >= M) {
        pos += P - inPage;
        continue;
      }
      if (M - inPage < n) n = static_cast<uint32_t>(M - inPage);
    }
    uint8_t* at = buf + got;
    if (pos + n > deviceBytes || m_flashapi_p->ImageBufGet(static_cast<uint32_t>(pos), &at, n) != n)
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Size unmatch.\n");
    got += n;
    pos += n;
  }
  if (exchange16 && m_dev_word_size == 2) BBMgr_SwapEndian(buf, size & ~1u, nullptr, 16);
}

void BBMgr_MTK_QPD_V310::ImHeaderRead() {
  uint8_t* h = m_ImHeader;
  GetImageData(0, h, kHeaderBytes, true, true);
  const uint32_t ext = h[9] | h[10] << 8 | h[11] << 16;
  if (ext != 0 || LoadLE16(h + 12) != 0x500 || LoadLE16(h + 14) != 3 || LoadLE32(h + 16) != 1)
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "IM File is not supported");
  const uint32_t M = m_mainarea_sz_bytes;
  // The controller's sectors: 512 data and 16 spare bytes each.
  if (LoadLE16(h + 2) != m_pages_per_blk * M / 1024 || LoadLE16(h) != M || h[8] != m_dev_word_bits ||
      M % kSectorData != 0 || m_spare_sz_bytes != M / kSectorData * kSectorSpare)
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "IM File is unmatch with device");
}

void BBMgr_MTK_QPD_V310::TablesRead() {
  const uint8_t* h = m_ImHeader;
  const uint32_t M = m_mainarea_sz_bytes;
  m_dwBootCnt = LoadLE16(h + 44);
  m_dwImageCnt = LoadLE16(h + 46);
  // Each table is the scheme's before it is checked, so that an error
  // leaves nothing for the destructor to miss.
  auto tableRead = [&](tImage*& t, uint32_t offset, uint32_t count) {
    HostGive(t);
    t = nullptr;
    t = reinterpret_cast<tImage*>(HostTake(sizeof(tImage) * (count ? count : 1), 0));
    std::vector<uint8_t> raw(16 * static_cast<size_t>(count) + 16, 0);
    GetImageData(offset, raw.data(), 16 * count, true, true);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* r = &raw[16 * i];
      t[i] = {LoadLE32(r), LoadLE32(r + 4), LoadLE32(r + 8), LoadLE32(r + 12)};
      // Every image on the device.
      if (uint64_t{t[i].start} + t[i].size > m_dev_blocks || t[i].maximum > m_dev_blocks)
        ErrorRaise(ERR_ALG, __LINE__, __FILE__, kImError);
    }
  };
  tableRead(m_pBootTable, LoadLE32(h + 32), m_dwBootCnt);
  tableRead(m_pImageTable, LoadLE32(h + 36), m_dwImageCnt);
  // The boot-ROM layout page lists the boot images from boot image 1 on,
  // the list page the code images: what their pages hold. Images carry
  // at least two boot images.
  if (m_dwBootCnt == 1 || 20 * uint64_t{m_dwBootCnt} + 16 > M || 16 * uint64_t{m_dwImageCnt} + 44 > M)
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, kImError);
  m_codeImageCnt = m_dwImageCnt;
  for (uint32_t i = 0; i < m_dwImageCnt; ++i)
    if (m_pImageTable[i].flags & 0x04) {
      m_codeImageCnt = i;
      break;
    }
  m_fsImageCnt = m_dwImageCnt - m_codeImageCnt;

  const uint32_t ctrl = LoadLE32(h + 40);
  uint8_t count[4];
  GetImageData(ctrl, count, 4, true, true);
  m_dwCtrlCnt = LoadLE32(count);
  if (m_dwCtrlCnt > m_dev_blocks) ErrorRaise(ERR_ALG, __LINE__, __FILE__, kImError);
  std::vector<uint8_t> raw(4 + 4 * static_cast<size_t>(m_dwCtrlCnt));
  GetImageData(ctrl, raw.data(), m_dwCtrlCnt ? 4 + 4 * m_dwCtrlCnt : 0, true, true);
  HostGive(m_pCtrlList);
  m_pCtrlList = nullptr;
  m_pCtrlList = reinterpret_cast<uint32_t*>(HostTake(4 * m_dwCtrlCnt, 0));
  for (uint32_t i = 0; i < m_dwCtrlCnt; ++i) m_pCtrlList[i] = LoadLE32(&raw[4 + 4 * i]);
}

void BBMgr_MTK_QPD_V310::InitCodeData() {
  const uint32_t last = m_codeImageCnt - 1;
  const bool bImage = (m_pImageTable[last].flags & 0x80) != 0;
  m_dwUImage = V310_NONE;
  for (uint32_t i = 0; i < last; ++i) {
    if (m_pImageTable[i].flags & 0x80) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "B-Image is not the last code image");
    if (!(m_pImageTable[i].flags & 0x10)) continue;
    if (!bImage) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "U-Image is not the last code image");
    m_dwUImage = i;
  }
  tImage& cbr = m_pImageTable[0];
  uint8_t word[4];
  GetImageData(uint64_t{cbr.start} * m_pages_per_blk * m_page_sz_bytes + 20, word, 4, true, true);
  m_normalCBRBlockCount = LoadLE32(word);
  if (2 * uint64_t{m_normalCBRBlockCount} + cbr.start > m_dev_blocks) ErrorRaise(ERR_ALG, __LINE__, __FILE__, kImError);
  cbr.maximum = cbr.size;
  cbr.size = 2 * m_normalCBRBlockCount;
}

void BBMgr_MTK_QPD_V310::InitFSData() {
  if (m_fsImageCnt == 0) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "There is no need to make FS.\n");
  const uint64_t B = uint64_t{m_pages_per_blk} * m_page_sz_bytes;
  const uint32_t M = m_mainarea_sz_bytes, BM = m_pages_per_blk * M;
  m_vRegions.clear();
  uint64_t entries = 0, mapping = 0;
  for (uint32_t i = m_codeImageCnt; i < m_dwImageCnt; ++i) {
    const tImage& img = m_pImageTable[i];
    const uint64_t end = uint64_t{img.start} + img.size;
    for (uint64_t b = img.start; b < end;) {
      uint8_t h[kHeaderBytes];
      GetImageData(B * b, h, kHeaderBytes, false, true);
      Region r{};
      r.image = i;
      r.start = static_cast<uint32_t>(b);
      r.HB = LoadLE32(h);
      r.GroupNum = LoadLE32(h + 4);
      r.PhysicalBlkNum = LoadLE32(h + 8);
      r.DataBlknum = LoadLE32(h + 12);
      r.RvdBlkStartAddr = LoadLE32(h + 20);
      r.mapping_table_size = LoadLE32(h + 28);
      r.nMap = static_cast<uint32_t>((uint64_t{r.mapping_table_size} + BM - 1) / BM);
      const uint64_t regionEnd = b + r.HB + r.nMap + r.DataBlknum;
      // A region the walk and the placement can trust: inside its image and
      // not empty, groups that fit the entries' group byte, its data and
      // reserve inside its table, the tables of all regions no more entries
      // than the device has blocks, a mapping table that holds its 16 bytes
      // of group rows (its mapping blocks lie inside the image).
      if (regionEnd > end || regionEnd == b || r.GroupNum == 0 || r.GroupNum > 256 ||
          r.PhysicalBlkNum < r.DataBlknum || r.RvdBlkStartAddr > r.PhysicalBlkNum ||
          entries + r.PhysicalBlkNum > m_dev_blocks || r.mapping_table_size < 16)
        ErrorRaise(ERR_ALG, __LINE__, __FILE__, kImError);
      // Placement writes the data blocks' rows from byte 0 and the group
      // rows in the last 16 bytes: only their pages are kept per socket, so
      // the buffers hold a few pages a region whatever the table's size.
      r.tablePages = static_cast<uint32_t>((uint64_t{r.mapping_table_size} + M - 1) / M);
      const uint64_t rows = (2ull * r.DataBlknum + M - 1) / M;
      r.rowPages = static_cast<uint32_t>(rows < r.tablePages ? rows : r.tablePages);
      r.groupPage = (r.mapping_table_size - 16) / M;
      if (r.groupPage <= r.rowPages) r.rowPages = r.groupPage = r.tablePages;
      r.tableAt = static_cast<uint32_t>(entries);
      r.mapAt = static_cast<uint32_t>(mapping);
      entries += r.PhysicalBlkNum;
      mapping += (uint64_t{r.rowPages} + r.tablePages - r.groupPage) * m_page_sz_bytes;
      EnableBlocks(static_cast<uint32_t>(b + r.HB), static_cast<uint32_t>(regionEnd));
      m_vRegions.push_back(r);
      b = regionEnd;
    }
  }
  HostGive(m_pRegionTables);
  m_pRegionTables = nullptr;
  m_pRegionTables = reinterpret_cast<uint32_t*>(HostTake(static_cast<uint32_t>(4 * entries), 0));
  for (const Region& r : m_vRegions) {
    if (r.PhysicalBlkNum == 0) continue;
    std::vector<uint8_t> raw(4 * static_cast<size_t>(r.PhysicalBlkNum));
    GetImageData(B * r.start + kHeaderBytes, raw.data(), 4 * r.PhysicalBlkNum, false, true);
    for (uint32_t e = 0; e < r.PhysicalBlkNum; ++e) m_pRegionTables[r.tableAt + e] = LoadLE32(&raw[4 * e]);
  }
  m_dwMappingBytes = static_cast<uint32_t>(mapping);
  for (uint8_t*& buf : m_pMapping) {
    HostGive(buf);
    buf = nullptr;
    buf = HostTake(m_dwMappingBytes, 0);
  }
}

void BBMgr_MTK_QPD_V310::DisableBlocks(uint32_t from, uint32_t to) {
  for (uint32_t b = from; b < to; ++b) m_flashapi_p->RangeUnitSelect(kRangeProgram, b, 0);
}

void BBMgr_MTK_QPD_V310::EnableBlocks(uint32_t from, uint32_t to) {
  for (uint32_t b = from; b < to; ++b) m_flashapi_p->RangeUnitSelect(kRangeProgram, b, 1);
}

void BBMgr_MTK_QPD_V310::Initialize() {
  BadBlockMgr::Initialize();
  for (uint8_t*& p : m_pMarkResult)
    if (!p) p = HostTake(m_dev_blocks, 0);
  DisableBlocks(0, NumBlocksProgGet());
  ImHeaderRead();
  TablesRead();
  if (m_codeImageCnt) InitCodeData();
  if (m_fsImageCnt) InitFSData();

  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_pMap[s]) m_pMap[s] = reinterpret_cast<uint32_t*>(HostTake(4 * m_dev_blocks, 0xFF));
    if (!m_pRemap[s]) m_pRemap[s] = reinterpret_cast<uint32_t*>(HostTake(4 * m_dev_blocks, 0xFF));
    if (!m_pPageBuf[s]) m_pPageBuf[s] = HostTake(m_page_sz_bytes, 0xFF);
    if (!m_pFlags[s]) m_pFlags[s] = HostTake(m_dev_blocks, 0);
    if (!m_pMappingCount[s]) m_pMappingCount[s] = reinterpret_cast<uint32_t*>(HostTake(4 * m_dev_blocks, 0));
    // Sized by this image's tables.
    HostGive(m_pBootRemap[s]);
    HostGive(m_pCodeRemap[s]);
    m_pBootRemap[s] = m_pCodeRemap[s] = nullptr;
    m_pBootRemap[s] = reinterpret_cast<Remap*>(HostTake(sizeof(Remap) * (m_dwBootCnt ? m_dwBootCnt : 1), 0));
    m_pCodeRemap[s] = reinterpret_cast<Remap*>(HostTake(sizeof(Remap) * (m_codeImageCnt ? m_codeImageCnt : 1), 0));
  }

  for (uint32_t i = 0; i < m_dwBootCnt; ++i)
    EnableBlocks(m_pBootTable[i].start, m_pBootTable[i].start + m_pBootTable[i].size);
  for (uint32_t c = 0; c < m_codeImageCnt; ++c)
    EnableBlocks(m_pImageTable[c].start, m_pImageTable[c].start + m_pImageTable[c].size);
  if (m_flashapi_p->RangeUnitSelected(kRangeProgram, 0))
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "DummyBlk shouldn't be programmed!");
  EnableBlocks(0, 1);
  m_flashapi_p->RangeUnitCommit();

  if (!m_pSharedPage) m_pSharedPage = HostTake(m_page_sz_bytes, 0xFF);
  m_vBuilt.assign(m_page_sz_bytes, 0xFF);
  if (!m_pRemarkText) {
    const char* text = nullptr;
    if (m_flashapi_p->SFStringGet("MTK: Rmark pattern", &text) && text) {
      // The indicator follows the text at byte 512.
      if (std::strlen(text) > kRemarkTextMax)
        ErrorRaise(ERR_ALG, __LINE__, __FILE__, "MTK: Rmark pattern is longer than 512 bytes.");
      m_pRemarkText = text;
      m_bOwnRemarkText = false;
      dbgprintf("MTK: Rmark pattern: %s\n", text);
    } else {
      char* own = reinterpret_cast<char*>(HostTake(sizeof REMARK_PATTERN, 0));
      std::memcpy(own, REMARK_PATTERN, sizeof REMARK_PATTERN);
      m_pRemarkText = own;
      m_bOwnRemarkText = true;
    }
  }
  uint32_t bi = 0;
  if (m_flashapi_p->SFValueGet("MTK: Rmark pattern BI", &bi)) {
    GOOD_BI = (GOOD_BI & 0xFFFF0000u) | (bi & 0xFFFF);
    dbgprintf("MTK: Rmark pattern BI: 0x%X\n", bi);
  }
}

// ---- Placement ----

void BBMgr_MTK_QPD_V310::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_pMap[s]) std::memset(m_pMap[s], 0xFF, 4 * m_dev_blocks);
    if (m_pRemap[s]) std::memset(m_pRemap[s], 0xFF, 4 * m_dev_blocks);
    if (m_pPageBuf[s]) std::memset(m_pPageBuf[s], 0xFF, m_page_sz_bytes);
    if (m_pFlags[s]) std::memset(m_pFlags[s], 0, m_dev_blocks);
  }
}

int BBMgr_MTK_QPD_V310::NotEnoughBlocks(int s) {
  char text[64];
  std::snprintf(text, sizeof text, "Not enough blocks on SKT %d \n", static_cast<int>(SocketNumChange(s + 1)));
  m_flashapi_p->EvtLogPost(text);
  return m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1);
}

uint32_t BBMgr_MTK_QPD_V310::FreePositionFrom(int s, uint32_t p) const {
  while (p < m_dwCtrlCnt && !Free(s, m_pCtrlList[p])) ++p;
  return p < m_dwCtrlCnt ? p : m_dwCtrlCnt;
}

int BBMgr_MTK_QPD_V310::MakeLastGoodBlockTable(int s) {
  for (uint32_t b = m_dev_blocks; b-- > 0;)
    if (m_pFlags[s][b] == 0) {
      m_pFlags[s][b] = 1;  // the re-mark block
      m_pMap[s][0] = b;
      return 1;
    }
  return m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1);
}

bool BBMgr_MTK_QPD_V310::BadBlockOverNum(int s, const tImage& e) {
  if (e.maximum == 0) return true;
  uint32_t flagged = 0;
  for (uint64_t b = e.start; b < uint64_t{e.start} + e.size && b < m_dev_blocks; ++b) flagged += m_pFlags[s][b] == 1;
  if (flagged <= e.maximum) return true;
  char text[64];
  std::snprintf(text, sizeof text, "Not enough blocks on SKT %d \n", static_cast<int>(SocketNumChange(s + 1)));
  m_flashapi_p->EvtLogPost(text);
  return false;
}

int BBMgr_MTK_QPD_V310::MakeBootRemapTable(int s) {
  const uint32_t N = m_pages_per_blk;
  uint32_t* map = m_pMap[s];
  uint32_t* remap = m_pRemap[s];
  uint64_t j = 0;
  for (uint32_t i = 0; i < m_dwBootCnt; ++i) {
    const tImage& e = m_pBootTable[i];
    if (!BadBlockOverNum(s, e))
      return m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1);
    for (uint32_t L = e.start; L < e.start + e.size; ++L) {
      if (i == 0) {
        while (j < m_dev_blocks && !Free(s, static_cast<uint32_t>(j))) ++j;
        if (j >= m_dev_blocks) return NotEnoughBlocks(s);
        map[L] = static_cast<uint32_t>(j);
      } else {
        j = FreePositionFrom(s, static_cast<uint32_t>(j < m_dwCtrlCnt ? j : m_dwCtrlCnt));
        if (j >= m_dwCtrlCnt) return NotEnoughBlocks(s);
        map[L] = m_pCtrlList[j];
      }
      remap[L] = static_cast<uint32_t>(j++);
      Take(s, map[L]);
    }
    if (i == 0 && m_dwCtrlCnt > 0 && e.size > 0)
      for (uint32_t k = 0; k < m_dwCtrlCnt; ++k)
        if (m_pCtrlList[k] == map[e.start + e.size - 1]) {
          j = k + 1;
          break;
        }
    Remap& r = m_pBootRemap[s][i];
    r.w0 = i == 0 || e.size == 0 ? e.start * N : remap[e.start] * N;
    r.w2 = static_cast<uint32_t>(j * N - 1);
    r.w1 = e.maximum != 0 ? r.w0 + e.maximum * N : static_cast<uint32_t>(j * N);
    j = r.w1 / N;
  }
  m_dwBrlytStart[s] = m_dwBootCnt > 1 ? m_pBootRemap[s][1].w0 : 0;
  m_dwBrlytEnd[s] = m_dwBootCnt > 0 ? m_pBootRemap[s][m_dwBootCnt - 1].w1 : 0;
  return 1;
}

int BBMgr_MTK_QPD_V310::MakeCodeRemapTable(int s) {
  const uint32_t N = m_pages_per_blk;
  const uint32_t i0 = m_dwBrlytEnd[s] / N;
  if (m_codeImageCnt == 0) return 1;
  const tImage& cbr = m_pImageTable[0];
  m_dwListValue[s][0] = i0 - 1;
  m_dwListValue[s][1] = i0;
  m_dwListValue[s][2] = i0 + cbr.maximum - 1;
  if (cbr.maximum == 0 || cbr.size == 0) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Invalid mImage[0] blocks");
  uint32_t* map = m_pMap[s];
  uint32_t* remap = m_pRemap[s];
  uint64_t p = i0;
  for (uint32_t c = 0; c < m_codeImageCnt; ++c) {
    const tImage& e = m_pImageTable[c];
    if (!BadBlockOverNum(s, e))
      return m_flashapi_p->FailureReport(AlgorithmTypes::READ, static_cast<uint8_t>(1u << s), 0, 1);
    uint64_t alt = p + 2ull * m_normalCBRBlockCount;
    for (uint32_t L = e.start; L < e.start + e.size; ++L) {
      if (c == 0) {
        if (p < m_dwCtrlCnt && Free(s, m_pCtrlList[p])) {
          map[L] = m_pCtrlList[p];
        } else {
          // The CBR's bad blocks are replaced from behind its normal positions.
          alt = FreePositionFrom(s, static_cast<uint32_t>(alt < m_dwCtrlCnt ? alt : m_dwCtrlCnt));
          if (alt >= m_dwCtrlCnt) return NotEnoughBlocks(s);
          map[L] = m_pCtrlList[alt++];
        }
      } else {
        p = FreePositionFrom(s, static_cast<uint32_t>(p < m_dwCtrlCnt ? p : m_dwCtrlCnt));
        if (p >= m_dwCtrlCnt) return NotEnoughBlocks(s);
        map[L] = m_pCtrlList[p];
      }
      remap[L] = static_cast<uint32_t>(p++);
      Take(s, map[L]);
      if ((e.flags & 0x40) && L != e.start) {
        std::swap(map[L], map[e.start]);
        std::swap(remap[L], remap[e.start]);
      }
    }
    Remap& r = m_pCodeRemap[s][c];
    r.w0 = c == 0 ? i0 * N : m_pCodeRemap[s][c - 1].w1 + 1;
    if (c == 0) p = alt;
    r.w2 = static_cast<uint32_t>(p * N - 1);
    r.w1 = e.maximum != 0 ? r.w0 + e.maximum * N - 1 : static_cast<uint32_t>(p * N - 1);
    p = (uint64_t{r.w1} + 1) / N;
  }
  return 1;
}

int BBMgr_MTK_QPD_V310::MakeFSRemapTable(int s) {
  const uint32_t M = m_mainarea_sz_bytes, P = m_page_sz_bytes, BM = m_pages_per_blk * M;
  const uint64_t B = uint64_t{m_pages_per_blk} * P;
  uint32_t* map = m_pMap[s];
  std::memset(m_pMappingCount[s], 0, 4 * m_dev_blocks);
  if (m_dev_word_size != 1 && m_dev_word_size != 2) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Unsupported data width.\n");
  for (const Region& r : m_vRegions) {
    const uint32_t* table = m_pRegionTables + r.tableAt;
    const uint64_t mappingAt = B * (uint64_t{r.start} + r.HB);
    if (r.rowPages) GetImageData(mappingAt, m_pMapping[s] + r.mapAt, r.rowPages * P, false, false);
    if (r.groupPage < r.tablePages)
      GetImageData(mappingAt + uint64_t{r.groupPage} * P, m_pMapping[s] + MappingPageAt(r, r.groupPage),
                   (r.tablePages - r.groupPage) * P, false, false);
    // Mapping-table byte x, little-endian (a 16-bit device's bus word).
    auto put = [&](uint64_t x, uint32_t v) {
      if (x + 2 > r.mapping_table_size) return;
      uint8_t* at = m_pMapping[s] + MappingPageAt(r, x / M) + x % M;
      if (m_dev_word_size == 2)
        StoreBE16(at, static_cast<uint16_t>(v));
      else
        StoreLE16(at, static_cast<uint16_t>(v));
    };
    std::vector<uint32_t> cursor(r.GroupNum, r.RvdBlkStartAddr);
    bool replaced = false;
    for (uint32_t d = 0; d < r.DataBlknum; ++d) {
      const uint32_t e = table[d];
      const uint32_t L = r.start + r.HB + r.nMap + d;
      if (Free(s, e >> 8)) {
        map[L] = e >> 8;
        Take(s, map[L]);
        continue;
      }
      const uint32_t g = e & 0xFF;
      uint32_t idx = g < r.GroupNum ? cursor[g] : r.PhysicalBlkNum;
      while (idx < r.PhysicalBlkNum && ((table[idx] & 0xFF) != g || !Free(s, table[idx] >> 8))) ++idx;
      if (idx >= r.PhysicalBlkNum) return NotEnoughBlocks(s);
      map[L] = table[idx] >> 8;
      Take(s, map[L]);
      const uint32_t q = idx / r.GroupNum;
      put(2ull * d, q);
      put(uint64_t{r.mapping_table_size} - 16 + 2 * g, q + 1);
      cursor[g] = idx + 1;
      replaced = true;
    }
    uint64_t idx = r.PhysicalBlkNum;
    for (uint32_t l = 0; l < r.nMap; ++l) {
      const uint32_t L = r.start + r.HB + l;
      do {
        if (idx == 0 || idx - 1 < cursor[0]) return NotEnoughBlocks(s);
        --idx;
      } while ((table[idx] & 0xFF) != 0 || !Free(s, table[idx] >> 8));
      map[L] = table[idx] >> 8;
      Take(s, map[L]);
      if (replaced) {
        const uint64_t left = uint64_t{r.mapping_table_size} - uint64_t{l} * BM;
        m_pMappingCount[s][L] = static_cast<uint32_t>(left < BM ? left : BM);
      }
    }
  }
  return 1;
}

int BBMgr_MTK_QPD_V310::BadBlocksReadNotify() {
  int result = BadBlockMgr::BadBlocksReadNotify();
  if (result) return result;
  // The host asked to stop at the detection's report.
  if (m_bStopRequested) {
    m_bStopRequested = false;
    return 1;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    for (uint32_t i = 0; i < m_num_bad_listed[s]; ++i)
      if (m_bad_blk_tbl[s][i].bad_blk < m_dev_blocks) m_pFlags[s][m_bad_blk_tbl[s][i].bad_blk] = 1;
    if (!MakeLastGoodBlockTable(s) || !MakeBootRemapTable(s) || !MakeCodeRemapTable(s) || !MakeFSRemapTable(s))
      return 1;
  }
  return 0;
}

int BBMgr_MTK_QPD_V310::BlockNumTranslate(uint32_t logical, uint32_t phys[4]) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint32_t p = m_pMap[s] && logical < m_dev_blocks ? m_pMap[s][logical] : V310_NONE;
    if (p == V310_NONE) dbgprintf("unused %d blk has called\n", static_cast<int>(logical));
    phys[s] = p == V310_NONE ? m_dev_blocks - 1 : p;
  }
  return 0;
}

// ---- Pages ----

void BBMgr_MTK_QPD_V310::ConvertFormat(uint8_t* dev, const uint8_t* img) const {
  const uint32_t M = m_mainarea_sz_bytes;
  for (uint32_t k = 0; k < M / kSectorData; ++k) {
    std::memcpy(dev + (kSectorData + kSectorSpare) * k, img + kSectorData * k, kSectorData);
    std::memcpy(dev + (kSectorData + kSectorSpare) * k + kSectorData, img + M + kSectorSpare * k, kSectorSpare);
  }
}

void BBMgr_MTK_QPD_V310::SectorsFinish(uint8_t* dev, const uint8_t* built) const {
  ConvertFormat(dev, built);
  // The parity of the sectors as the bus carries them, in byte order.
  auto* self = const_cast<BBMgr_MTK_QPD_V310*>(this);
  if (m_dev_word_size == 2) self->BBMgr_SwapEndian(dev, m_page_sz_bytes, nullptr, 16);
  for (uint32_t k = 0; k < m_page_sz_bytes / (kSectorData + kSectorSpare); ++k)
    make_ecc_512_4bit_v31(dev + (kSectorData + kSectorSpare) * k);
  if (m_dev_word_size == 2) self->BBMgr_SwapEndian(dev, m_page_sz_bytes, nullptr, 16);
}

void BBMgr_MTK_QPD_V310::RemarkPageBuild(uint8_t* page, uint32_t pageNo) const {
  std::memset(page, 0xFF, m_page_sz_bytes);
  if (pageNo != 0) return;
  const size_t len = m_pRemarkText ? std::strlen(m_pRemarkText) : 0;
  std::memcpy(page, m_pRemarkText, len);
  const uint16_t indicator = static_cast<uint16_t>(GOOD_BI & 0xFFFF);
  if (m_dev_word_size == 2) {
    auto* self = const_cast<BBMgr_MTK_QPD_V310*>(this);
    self->BBMgr_SwapEndian(page, (len + 1) & ~size_t{1}, nullptr, 16);
    StoreBE16(page + BI_OFFSET[1], indicator);
  } else {
    StoreLE16(page + BI_OFFSET[1], indicator);
  }
}

void BBMgr_MTK_QPD_V310::MakeBRLYTPage(uint8_t* page, int s) const {
  StoreLE32(page + 12, m_dwBrlytStart[s]);
  StoreLE32(page + 16, m_dwBrlytEnd[s]);
  for (uint32_t j = 1; j < m_dwBootCnt; ++j) {
    StoreLE32(page + 20 * j + 8, m_pBootRemap[s][j].w0);
    StoreLE32(page + 20 * j + 12, m_pBootRemap[s][j].w1);
  }
}

void BBMgr_MTK_QPD_V310::MakeCBRPage(uint8_t* page, int s) const {
  StoreLE32(page + 64, m_dwBrlytEnd[s] / m_pages_per_blk);
}

void BBMgr_MTK_QPD_V310::MakeListPage(uint8_t* page, int s) const {
  for (int k = 0; k < 3; ++k) StoreLE32(page + 20 + 4 * k, m_dwListValue[s][k]);
  const uint32_t cnt = LastIsBImage() ? m_codeImageCnt - 1 : m_codeImageCnt;
  for (uint32_t c = 1; c < cnt; ++c) {
    if (m_pImageTable[c].flags & 0x10) continue;
    StoreLE32(page + 16 * c + 36, m_pCodeRemap[s][c].w0);
    StoreLE32(page + 16 * c + 40, m_pCodeRemap[s][c].w1);
  }
}

void BBMgr_MTK_QPD_V310::MakeSpacePage(uint8_t* page, int s) const {
  const uint32_t N = m_pages_per_blk;
  for (uint32_t c = 1; c <= 20; ++c) {
    if (c >= m_codeImageCnt || (m_pImageTable[c].flags & 0x90)) continue;
    uint8_t* rec = page + 4 * (c <= 10 ? 2 + 3 * (c - 1) : 36 + 3 * (c - 11));
    const Remap& r = m_pCodeRemap[s][c];
    const uint32_t start = r.w0 / N, end = r.w2 / N;
    StoreLE32(rec, start);
    StoreLE32(rec + 4, end);
    StoreLE32(rec + 8, m_pImageTable[c].maximum ? start + m_pImageTable[c].maximum - 1 : end);
  }
  auto special = [&](uint8_t* at, bool present, uint32_t c) {
    StoreLE32(at, present ? m_pCodeRemap[s][c].w0 / N : V310_NONE);
    StoreLE32(at + 4, present ? m_pCodeRemap[s][c].w2 / N : V310_NONE);
  };
  special(page + 4 * 32, m_dwUImage != V310_NONE, m_dwUImage);
  special(page + 4 * 34, LastIsBImage(), m_codeImageCnt - 1);
  uint32_t sum = 0;
  for (uint32_t w = 0; w < 67; ++w) sum += LoadLE32(page + 4 * w);
  StoreLE32(page + 4 * 67, sum);
}

uint32_t BBMgr_MTK_QPD_V310::MappingPageAt(const Region& r, uint64_t p) const {
  if (p < r.rowPages) return r.mapAt + static_cast<uint32_t>(p) * m_page_sz_bytes;
  if (p >= r.groupPage && p < r.tablePages)
    return r.mapAt + static_cast<uint32_t>(r.rowPages + (p - r.groupPage)) * m_page_sz_bytes;
  return V310_NONE;
}

uint32_t BBMgr_MTK_QPD_V310::MappingRegionGet(uint32_t logical) const {
  for (uint32_t i = 0; i < m_vRegions.size(); ++i) {
    const Region& r = m_vRegions[i];
    if (logical >= uint64_t{r.start} + r.HB && logical < uint64_t{r.start} + r.HB + r.nMap) return i;
  }
  return static_cast<uint32_t>(m_vRegions.size());
}

int BBMgr_MTK_QPD_V310::MakeMappingTablePage(uint8_t* page, int s, uint32_t c, uint32_t pageNo) const {
  const tImage& e = m_pImageTable[c];
  const uint32_t E = m_mainarea_sz_bytes / 4;
  const bool fromPage1 = (e.flags & 0x20) != 0;
  if (fromPage1 && pageNo == 0) return 1;
  const uint64_t e0 = uint64_t{fromPage1 ? pageNo - 1 : pageNo} * E;
  if (e0 >= e.size) return 1;
  const uint64_t n = e.size - e0 < E ? e.size - e0 : E;
  for (uint64_t k = 0; k < n; ++k) {
    const uint64_t L = uint64_t{e.start} + 1 + e0 + k;
    StoreLE32(page + 4 * k, L < m_dev_blocks ? m_pRemap[s][L] : V310_NONE);
  }
  return 0;
}

void BBMgr_MTK_QPD_V310::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                     ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(block, page, mode, data, window);
  if (block == 0) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      RemarkPageBuild(m_pPageBuf[s], page);
      data[s] = m_pPageBuf[s];
    }
    mode = DATA_MODE_SCHEME;
    return;
  }
  const uint32_t M = m_mainarea_sz_bytes, P = m_page_sz_bytes;
  PageKind kind = kImage;
  uint32_t image = 0;
  if (m_dwBootCnt && m_pBootTable[0].size && block == m_pBootTable[0].start && page == 1) {
    kind = kBrlyt;
  } else if (m_codeImageCnt && m_pImageTable[0].size && block == m_pImageTable[0].start && page != 1 && page < 4) {
    kind = page == 0 ? kCbr : page == 2 ? kList : kSpace;
  } else {
    for (uint32_t c = 1; c < m_codeImageCnt; ++c)
      if ((m_pImageTable[c].flags & 0x41) && m_pImageTable[c].start == block) {
        kind = kBlockTable;
        image = c;
        break;
      }
  }
  bool builtAny = false;
  bool built[MAX_SOCKET_NUM] = {};
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* b = m_vBuilt.data();
    std::memcpy(b, data[s], P);
    switch (kind) {
      case kBrlyt:
        MakeBRLYTPage(b, s);
        built[s] = true;
        break;
      case kCbr:
        MakeCBRPage(b, s);
        built[s] = true;
        break;
      case kList:
        MakeListPage(b, s);
        built[s] = true;
        break;
      case kSpace:
        MakeSpacePage(b, s);
        built[s] = true;
        break;
      case kBlockTable:
        built[s] = MakeMappingTablePage(b, s, image, page) == 0;
        break;
      default:
        break;
    }
    const uint32_t m = block < m_dev_blocks && m_pMappingCount[s] ? m_pMappingCount[s][block] : 0;
    if (!built[s] && m > 0 && page < (m + M - 1) / M) {
      const uint32_t r = MappingRegionGet(block);
      if (r >= m_vRegions.size() || !m_pMapping[s])
        ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Algo logic error!.\n");
      const Region& reg = m_vRegions[r];
      const uint64_t p = uint64_t{block - (reg.start + reg.HB)} * m_pages_per_blk + page;
      if (p >= reg.tablePages) ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Algo logic error!.\n");
      // A page that placement does not write is the image's, as b holds it.
      const uint32_t at = MappingPageAt(reg, p);
      if (at != V310_NONE) std::memcpy(b, m_pMapping[s] + at, P);
      built[s] = true;
    }
    if (built[s]) {
      SectorsFinish(m_pPageBuf[s], b);
      builtAny = true;
    }
  }
  if (!builtAny) {
    ConvertFormat(m_pSharedPage, data[0]);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pSharedPage;
    mode = DATA_MODE_IMAGE;
    return;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!built[s]) ConvertFormat(m_pPageBuf[s], data[s]);
    data[s] = m_pPageBuf[s];
  }
  mode = DATA_MODE_SCHEME;
}

// ---- Detection of devices programmed before ----

int BBMgr_MTK_QPD_V310::BB_QueryStyle() { return BBMARK_PAGECHECK; }

int BBMgr_MTK_QPD_V310::BB_MarkGetNumPages(int) { return 2; }

int BBMgr_MTK_QPD_V310::BB_MarkQueryPage(int index, int, int& page, uint16_t* compare, uint16_t* mask) {
  page = index / 2;
  const uint32_t half = index % 2 == 0 ? GOOD_BI >> 16 : GOOD_BI & 0xFFFF;
  if (m_dev_word_size == 1) {
    const uint32_t w = BI_OFFSET[index % 2];
    compare[w] = static_cast<uint16_t>(half & 0xFF);
    compare[w + 1] = static_cast<uint16_t>(half >> 8);
    mask[w] = mask[w + 1] = 0xFF00;
  } else if (m_dev_word_size == 2) {
    const uint32_t w = BI_OFFSET[index % 2] / 2;
    compare[w] = static_cast<uint16_t>(half);
    mask[w] = 0;
  } else {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Unsupported data width");
  }
  return 0;
}

int BBMgr_MTK_QPD_V310::BB_MarkAnalyzePageResult(int index, int block, uint16_t* result) {
  if (block < 0 || static_cast<uint32_t>(block) >= m_dev_blocks || !m_pMarkResult[index % 2])
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Parament Error");
  uint16_t v = 0;
  if (m_dev_word_size == 1) {
    // Differing only when both bytes of the indicator differ.
    const uint32_t w = BI_OFFSET[index % 2];
    v = static_cast<uint16_t>(result[w] & result[w + 1]);
  } else if (m_dev_word_size == 2) {
    v = result[BI_OFFSET[index % 2] / 2];
  } else {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Unsupported data width");
  }
  m_pMarkResult[index % 2][block] = static_cast<uint8_t>(v);
  return v;
}

bool BBMgr_MTK_QPD_V310::BB_GetBadBlockInfo(uint8_t* info) {
  if (!m_pMarkResult[0] || !m_pMarkResult[1]) return false;
  bool fresh = false, unknown = false;
  uint8_t reprogrammed = 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint32_t number = SocketNumChange(s + 1);
    if (m_flashapi_p->SocketStateGet(static_cast<uint16_t>(number)) != 1) {
      dbgprintf("Socket %d is not active !\n", static_cast<int>(number));
      continue;
    }
    const uint8_t bit = static_cast<uint8_t>(1u << s);
    bool ended = false;
    for (uint32_t b = m_dev_blocks; b-- > 0 && !ended;) {
      const bool a = (m_pMarkResult[0][b] & bit) != 0, i = (m_pMarkResult[1][b] & bit) != 0;
      if (!a) {
        fresh = true;
        ended = true;
      } else if (!i) {
        m_pMarkResult[0][b] &= static_cast<uint8_t>(~bit);  // the re-mark block is good
        reprogrammed |= bit;
        ended = true;
      }
    }
    if (ended) continue;
    unknown = true;
    char text[100];
    std::snprintf(text, sizeof text,
                  "BBMgr_MTK_QPD_V310::BB_GetBadBlockInfo BI != 0xFFFF && BI != 0x1234 on socket %d\n",
                  static_cast<int>(number));
    m_flashapi_p->EvtLogPost(text);
  }
  if (!fresh && !unknown) {
    std::memcpy(info, m_pMarkResult[0], m_dev_blocks);
    return true;
  }
  if (fresh && reprogrammed) {
    char text[64];
    std::snprintf(text, sizeof text, "BYTE %d will to disable re-program ones\n", static_cast<int>(reprogrammed));
    m_flashapi_p->EvtLogPost(text);
    // A stop answer refuses the device set that follows.
    if (m_flashapi_p->FailureReport(AlgorithmTypes::PROGRAM, reprogrammed, 0, 1) == 0) m_bStopRequested = true;
  }
  return false;
}
