/*
 * Serves the boot area of an i.MX28 image: it fits a DBBT header page and list page to the bad
 * blocks of each socket, checks the FCB in the image and can add one CHIP-ID page. Initialize
 * loads the header template and takes the buffers; BadBlocksReadNotify then maps the partitions
 * and fills the DBBT pages, which PageDataGet hands out. The CHIP-ID page depends on
 * m_fcb_matched, so block 0 page 0 has to be requested before it. At power-up the search methods
 * collect the DBBT lists of used devices in m_bbt_bad_info, which BB_GetBadBlockInfo passes on.
 */
#include "bbm/mpf_table_ecc/BBMgr_GMPF_NFC_IMX28_BBT.h"

#include <cstdio>
#include <cstring>

#include "algorithm/LM_Phapi.h"
#include "bbm/ecc/Bch8Imx28Unit.h"
#include "bbm/ecc/ByteHamming5.h"
#include "bbm/ecc/ByteSumChecksum.h"
#include "bbm/framework/BBSchemeRegistry.h"
#include "bbm/partition_skip/PartitionSkipMap.h"
#include "platform/byteorder.h"
#include "platform/clock.h"
#include "platform/ose.h"

namespace {
const char _BBSchemeName[] = "Generic MPF NFC IMX28 BBT";
const char _BBFileName[] = "..\\BBMgr_GMPF_NFC_IMX28_BBT.cpp";
const uint32_t _BBUniqueID = 0x119;
const BadBlockMgr::BBSchemeCtrFn _fpBBSchemeCtr = BBMgr_GMPF_NFC_IMX28_BBT::Construct;

const char kNoMemoryText[] = "Malloc is not successful.";
const char kNotEnoughText[] = "Not enough blocks in partition %d on DUT%d \n";
const char kNoGoodText[] = "Not enough good blocks in partition %d on DUT%d \n";
const uint8_t kDbbtMark[] = {'D', 'B', 'B', 'T'};
constexpr uint32_t kDbbtMarkAt = 14;
constexpr uint32_t kDbbtChecksumAt = 10;
// The sum starts right behind its own four bytes at 10 to 13 and covers 14 to 521, so storing it
// does not change what was summed.
constexpr uint32_t kDbbtChecksumFrom = 14;
constexpr uint32_t kDbbtChecksumBytes = 508;
constexpr uint32_t kHeaderCountAt = 22;
constexpr uint32_t kHeaderPagesAt = 26;
constexpr uint32_t kListDeviceAt = 10;
constexpr uint32_t kListCountAt = 14;
constexpr uint32_t kListEntriesAt = 18;
constexpr uint32_t kEntriesPerListPage = 512;  // four-byte entries of a 2048-byte page
// Within a DBBT block, page 0 carries the header and this page the list.
constexpr uint32_t kListPage = 4;
constexpr uint32_t kFcbChecksumAt = 12;
constexpr uint32_t kFcbChecksumFrom = 16;
constexpr uint32_t kFcbChecksumBytes = 508;
// The parity covers the checksum as well: bytes 12 to 523 have one parity byte each at 524 to
// 1035, so byte 12 pairs with 524 and byte 523 with 1035.
constexpr uint32_t kFcbParityFrom = 12;
constexpr uint32_t kFcbParityAt = 524;
constexpr uint32_t kFcbParityBytes = 512;
constexpr uint32_t kFirstSearchBlock = 4;
constexpr size_t kTextMax = 100;
// The last unit of the header template: zero but for its byte 463 (page
// byte 2048), whose parity begins and ends so.
const uint8_t kTemplateParityHead[] = {0x92, 0x2A, 0xBD};
const uint8_t kTemplateParityTail[] = {0x22, 0x28, 0x92};

int Dut(int s) { return static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<uint32_t>(s) + 1)); }
}  // namespace

bool BBMgr_GMPF_NFC_IMX28_BBT::QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer) {
  return BBSchemeQueryAnswer(code, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_GMPF_NFC_IMX28_BBT::Construct(BB_SCHEME_PARAMS* p) {
  return BBSchemeBuild<BBMgr_GMPF_NFC_IMX28_BBT>(p);
}

BBMgr_GMPF_NFC_IMX28_BBT::BBMgr_GMPF_NFC_IMX28_BBT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                                   uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_sz,
                                                   FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                                                   uint32_t die_avail_start, uint32_t die_img_start,
                                                   uint32_t die_avail_end, uint32_t die_img_end,
                                                   uint32_t dev_avail_max, uint32_t)
    : BBMgr_GMPF_NFC_IMX_ECC_BBT(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_sz, flashapi_p,
                                 dev_word_bits, die_avail_start, die_img_start, die_avail_end, die_img_end,
                                 dev_avail_max, 0),
      m_dbbt_header_buf{nullptr, nullptr, nullptr, nullptr},
      m_dbbt_list_buf{nullptr, nullptr, nullptr, nullptr},
      m_dbbt_image_page(nullptr),
      m_dbbt_found_count(-1),
      m_dbbt_entries{0, 0, 0, 0},
      m_dbbt_header_block{0, 0, 0, 0},
      m_fw_start_block(8),
      m_fcb_copies(4),
      m_dbbt_create(0),
      m_dbbt_copies(4),
      m_dbbt_last_partition(0),
      m_dbbt_limit_block(0),
      m_chipid_programming(0),
      m_chipid_block(4096),
      m_signature{},
      m_fcb_matched(0),
      m_once(0),
      m_msg_buf{} {
  m_alg_debug = 1;
}

// The encoder keeps no host memory: the destructor's mask shows none of the
// encoder's buffers, only its own bit.
BBMgr_GMPF_NFC_IMX28_BBT::~BBMgr_GMPF_NFC_IMX28_BBT() {
  // The buffers came from the host's allocator and go back through the same interface; without it
  // nothing can have been allocated.
  if (!m_flashapi_p) return;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_dbbt_header_buf[s]) m_flashapi_p->MemFree(m_dbbt_header_buf[s]);
    if (m_dbbt_list_buf[s]) m_flashapi_p->MemFree(m_dbbt_list_buf[s]);
    m_dbbt_header_buf[s] = m_dbbt_list_buf[s] = nullptr;
  }
  if (m_dbbt_image_page) m_flashapi_p->MemFree(m_dbbt_image_page);
  m_dbbt_image_page = nullptr;
  char text[kTextMax];
  std::snprintf(text, sizeof text, "IMX28 dtor %x", 0x40u);
  m_flashapi_p->EvtLogPost(text);
}

// Raises the error itself, so a caller just has to stop on null. Initialize returns at once in
// that case and does not reach MapsTake.
void* BBMgr_GMPF_NFC_IMX28_BBT::BufferTake(uint32_t bytes) {
  void* p = m_flashapi_p->MemAlloc(bytes);
  if (!p) ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
  return p;
}

void BBMgr_GMPF_NFC_IMX28_BBT::Initialize() {
  if (!m_flashapi_p) return;
  FlashProgAPI& api = *m_flashapi_p;
  m_alg_debug = 1;
  api.SFValueGet("Debug Messages in Eventlog", &m_alg_debug);
  api.SFValueGet("iMX FW Starting Block #", &m_fw_start_block);
  api.SFValueGet("iMX DBBT Create?", &m_dbbt_create);
  api.SFValueGet("iMX FCB Copies", &m_fcb_copies);
  api.SFValueGet("iMX DBBT Copies (if enabled)", &m_dbbt_copies);
  m_dbbt_limit_block = 0;
  api.SFValueGet("iMX DBBT last partition included in DBBT", &m_dbbt_last_partition);
  api.SFValueGet("ChipID-Programming", &m_chipid_programming);
  api.SFValueGet("ChipID-Sector", &m_chipid_block);
  // Erased bytes stand for "no signature": ChipIdPageBuild looks at the first two to choose
  // between this text and the image's own bytes.
  std::memset(m_signature, 0xFF, sizeof m_signature);
  const char* sig = nullptr;
  if (api.SFStringGet("SIGNATURE", &sig) && sig) {
    // The host's text ends at its NUL: a shorter signature leaves the rest
    // erased rather than reading past it.
    uint32_t n = 0;
    while (n < SIGNATURE_BYTES && sig[n]) ++n;
    std::memcpy(m_signature, sig, n);
    if (m_signature[0] != 0xFF) {
      std::snprintf(m_msg_buf, sizeof m_msg_buf, "BBMgr_CHIP_ID Signature found blk#: %d  %x %x %x...%x",
                    static_cast<int>(m_chipid_block), m_signature[0], m_signature[1], m_signature[2],
                    m_signature[30]);
      api.EvtLogPost(m_msg_buf);
    }
    // The tests in this class ask for nonzero alone, so 2 enables the page just as 1 does; it
    // shows in the log that the host supplied a signature text.
    if (m_chipid_programming) m_chipid_programming = 2;
  }
  std::snprintf(m_msg_buf, sizeof m_msg_buf, "BBMgr_IMX28_BBT built on %s %s - FW Blk:%d FCB:%x DBBT:%x %x %d %d dbg:%d",
                __DATE__, __TIME__, static_cast<int>(m_fw_start_block), static_cast<unsigned>(m_fcb_copies),
                static_cast<unsigned>(m_dbbt_copies), static_cast<unsigned>(m_dbbt_create),
                static_cast<int>(m_chipid_programming), static_cast<int>(m_chipid_block),
                static_cast<int>(m_alg_debug));
  api.EvtLogPost(m_msg_buf);
  dbgprintf("\n");
  BBMgr_Qualcomm::Initialize();
  dbgprintf("\n");

  // The unit layout and the boot block's checked bytes must fit the page.
  const uint32_t units = m_page_sz_bytes / IMX28_UNIT_BYTES;
  // A page of 2112 bytes holds 2112 / 512 = 4 units, which end at 10 + 4 * 525 = 2110 and fit;
  // 2048 bytes without spare would also count 4 units and is refused. Zero units must be refused
  // too, since CreateDBBTPage computes units - 1 unsigned.
  if (units == 0 || IMX28_META_BYTES + units * IMX28_UNIT_STRIDE > m_page_sz_bytes ||
      kFcbParityAt + kFcbParityBytes > m_page_sz_bytes) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Page Size is not supported");
    return;
  }

  if (!PageBuffersTake()) return;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    // Buffers that exist already are kept, so a repeated Initialize does not allocate them twice.
    if (!m_dbbt_header_buf[s] && !(m_dbbt_header_buf[s] = static_cast<uint8_t*>(BufferTake(m_page_sz_bytes))))
      return;
    if (!m_dbbt_list_buf[s] && !(m_dbbt_list_buf[s] = static_cast<uint8_t*>(BufferTake(m_page_sz_bytes)))) return;
  }
  if (!m_dbbt_image_page) {
    if (!(m_dbbt_image_page = static_cast<uint8_t*>(BufferTake(m_page_sz_bytes)))) return;
    // The template load below copies m_page_size_bytes, while CreateDBBTPage copies
    // m_page_sz_bytes; zeroing gives a value to whatever the load leaves untouched.
    std::memset(m_dbbt_image_page, 0, m_page_sz_bytes);
  }

  if (m_dbbt_create) {
    // The template is the first page behind the FCB blocks of the image: 4 copies of 64 pages of
    // 2112 bytes put it at 540672. The product is taken in 64 bits so that it cannot wrap before
    // the range test.
    const uint64_t offset = uint64_t{m_fcb_copies} * m_pages_per_blk * m_page_size_bytes;
    dbgprintf("BBMgr_GMPF_NFC_IMX28_BBT::Initialize: loading %d bytes from offset %08X\n",
              static_cast<int>(m_page_size_bytes), static_cast<unsigned>(offset));
    uint8_t* into = m_dbbt_image_page;
    // An offset the host cannot address is as good as a failed copy.
    const bool copied = offset <= 0xFFFFFFFFu &&
                        api.ImageBufGet(static_cast<uint32_t>(offset), &into, m_page_size_bytes) == m_page_size_bytes;
    if (!copied) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "ImageBufGet failed");
      return;
    }
    // The host may answer with a pointer of its own instead of filling the buffer; the page is
    // then copied, as it has to outlast this call.
    if (into != m_dbbt_image_page) std::memcpy(m_dbbt_image_page, into, m_page_size_bytes);
    // Checked here so that a wrong image or FCB copy count stops the job before any device is
    // handled, not when the pages are built.
    if (std::memcmp(m_dbbt_image_page + kDbbtMarkAt, kDbbtMark, sizeof kDbbtMark) != 0) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "Image: DBBT signature incorrect");
      return;
    }
  }

  PartitionsRead(PARTITION_CHECK_LENGTH | PARTITION_CHECK_ENDS_ONLY | PARTITION_CHECK_LINES);
  MaxPartitionsSet();
  // The setting counts partitions from 1, and 0 means no limit. The test has to precede the array
  // access below: a value of 3 reads m_part_end[2].
  if (m_dbbt_last_partition > QMP_PARTITIONS) {
    ErrorRaise(ERR_ALG, __LINE__, __FILE__, "iMX DBBT last partition included in DBBT exceeds the partitions.");
    return;
  }
  if (m_dbbt_last_partition) m_dbbt_limit_block = m_part_end[m_dbbt_last_partition - 1];

  if (m_chipid_programming) {
    // Only a block of the device can carry the page: the translation knows
    // no other.
    if (m_chipid_block >= m_dev_blocks) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, "ChipID-Sector exceeds device size.");
      return;
    }
    // The CHIP-ID block may lie outside the partitions, so it is selected separately, and before
    // the commit that closes the selection.
    api.RangeUnitSelect(RANGE_PROGRAM, m_chipid_block, 1);
    std::snprintf(m_msg_buf, sizeof m_msg_buf, "iMX28 - Enabled CHIP_ID Block: %d", static_cast<int>(m_chipid_block));
    api.EvtLogPost(m_msg_buf);
  }
  api.RangeUnitCommit();

  if (!MapsTake()) return;
  MarkTableBuild();
}

// Initialize refuses a CHIP-ID block past the device.
uint32_t BBMgr_GMPF_NFC_IMX28_BBT::NumBlocksProgGet() { return m_dev_blocks; }

int BBMgr_GMPF_NFC_IMX28_BBT::GetNumBlocksPreProg() { return 0; }

int BBMgr_GMPF_NFC_IMX28_BBT::BBMDisturbBlankCheck() { return 1; }

void BBMgr_GMPF_NFC_IMX28_BBT::MapBlocks() {
  // Both flags belong to one run: the DBBT log line appears once again, and the FCB has to match
  // anew before a CHIP-ID page is issued.
  m_once = 0;
  m_fcb_matched = 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t* map = m_dwBlockMap[s];
    if (!map) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
      return;
    }
    const BadBlkTable* list = m_bad_blk_tbl[s];
    const uint32_t n = list ? ListedCountGet(s) : 0;
    // Blocks outside the used partitions keep this one-to-one mapping.
    for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = b;
    for (uint32_t& bad : m_part_bad[s]) bad = 0;
    for (uint32_t j = 0; j < m_max_partitions; ++j) {
      if (!IsPartitionUsed(j)) continue;
      const uint32_t start = m_part_start[j];
      const uint32_t end = m_part_end[j];
      // Outside the first two partitions, bad blocks may use up the reserve but no more: size 100
      // and length 90 allow 10, and the 11th is reported. The report does not end the mapping, so
      // the remaining partitions and sockets are still handled.
      const uint32_t bad = PartitionBadCount(list, n, start, end);
      m_part_bad[s][j] = bad;
      // The boot partitions need one good block; the others their reserve.
      if (j < 2 ? bad >= m_part_size[j] : bad > m_part_size[j] - m_part_length[j])
        PartitionShortReport(s, j, j < 2 ? kNoGoodText : kNotEnoughText);
      // The end is used as an index into the map below, so it is tested before the first write of
      // this partition.
      if (end >= m_dev_blocks) {
        ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, "assert failed: endPart<m_dev_blocks");
        return;
      }
      if (static_cast<int32_t>(start) < 0) {
        ErrorRaise(ERR_ASSERT, __LINE__, __FILE__, "assert failed: logBlock>=0");
        return;
      }
      // Boot copies keep their blocks: a bad one stays where it is and is
      // left unprogrammed.
      const bool kept = j == 0 || (j == 1 && m_dbbt_create);
      // c is the next physical block and k the next entry of the bad list. The single pass depends
      // on the list being in ascending order, since k never moves back.
      uint32_t c = start;
      uint32_t k = 0;
      while (k < n && list[k].bad_blk < start) ++k;
      for (uint32_t l = start; l <= end; ++l) {
        // A loop and not a plain test, because several bad blocks can follow each other. In a
        // partition from 20 with 21 bad, logical 20 stays at 20, 21 goes to 22 and 22 to 23.
        while (k < n && list[k].bad_blk == c) {
          if (kept && m_alg_debug) {
            std::snprintf(m_msg_buf, sizeof m_msg_buf,
                          "BB found & ignored for Skt: %d P: %d i:%d LogB:%5d Map2:%5d EndP:%5d", Dut(s),
                          static_cast<int>(j), static_cast<int>(k), static_cast<int>(l), static_cast<int>(c),
                          static_cast<int>(end));
            m_flashapi_p->EvtLogPost(m_msg_buf);
          }
          // In a kept partition c stays put, so the logical block maps onto the bad block itself,
          // and just the list entry is consumed.
          if (!kept) ++c;
          ++k;
        }
        map[l] = c++;
      }
    }
  }
}

int BBMgr_GMPF_NFC_IMX28_BBT::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result) return result;
  // The order matters: MapBlocks clears m_once, which CreateDBBTPage uses to log one sample page
  // per run. Both need the bad-block lists, hence the earlier return when the inherited step
  // fails.
  MapBlocks();
  CreateDBBTPage();
  if (m_alg_debug > 1) {
    const uint16_t active = theLM_Phapi.ActiveDUTMaskGet();
    for (int s = MAX_SOCKET_NUM - 1; s >= 0; --s)
      if (active >> s & 1)
        for (uint32_t j = 0; j < m_max_partitions; ++j) PrintPartitionTable(s, static_cast<int>(j));
    for (int s = MAX_SOCKET_NUM - 1; s >= 0; --s) PrintMappedBlocks(s);
  }
  return 0;
}

void BBMgr_GMPF_NFC_IMX28_BBT::PrintMappedBlocks(int s) {
  MappedBlocksList(s, m_alg_debug >= 2 ? MAPPED_LIST_UNMOVED_NOT_USED : MAPPED_LIST_MOVED_ONLY);
}

// Returns how many entries from the front of the ascending bad list belong in the DBBT. The limit
// block itself is included, and a limit of 0 takes the whole list. Bad blocks 12, 40 and 900 with
// a limit of 511 give 2, so CreateDBBTPage can simply write entries 0 and 1.
uint32_t BBMgr_GMPF_NFC_IMX28_BBT::DbbtEntriesGet(int s) {
  const BadBlkTable* list = m_bad_blk_tbl[s];
  const uint32_t listed = list ? ListedCountGet(s) : 0;
  if (!m_dbbt_limit_block) return listed;
  uint32_t n = 0;
  while (n < listed && list[n].bad_blk <= m_dbbt_limit_block) ++n;
  return n;
}

// The last argument is the unit number, not a byte offset. The code of unit 0 also covers the
// metadata in front of it, so for that unit data must point IMX28_META_BYTES into a page; later
// units are coded alone.
void BBMgr_GMPF_NFC_IMX28_BBT::BCH_8bits_m13(const uint8_t* data, uint8_t* ecc, int offset) {
  if (offset == 0)
    Bch8Imx28UnitParity(data - IMX28_META_BYTES, IMX28_META_BYTES + IMX28_UNIT_BYTES, ecc);
  else
    Bch8Imx28UnitParity(data, IMX28_UNIT_BYTES, ecc);
}

// Sums count bytes from pos and stores the result in out, low byte first. When out lies in the
// same page, it has to be outside the summed range, as it is for the DBBT header.
uint32_t BBMgr_GMPF_NFC_IMX28_BBT::ComputeCheckSum_IMX28(const uint8_t* buf, uint8_t* out, int pos, int count) {
  const uint32_t sum = ByteSum32Inverted(buf + pos, static_cast<uint32_t>(count));
  StoreLE32(out, sum);
  if (m_alg_debug > 1 && m_flashapi_p) {
    std::snprintf(m_msg_buf, sizeof m_msg_buf, "CheckSum32 : %4x %2x %2x %2x %2x ", static_cast<unsigned>(sum),
                  out[0], out[1], out[2], out[3]);
    m_flashapi_p->EvtLogPost(m_msg_buf);
  }
  if (m_alg_debug > 2 && m_flashapi_p) {
    for (int o = 0; o + 16 <= count; o += 10) {
      uint8_t p[16];
      for (int i = 0; i < 16; ++i) p[i] = ByteHamming5Parity(buf[pos + o + i]);
      std::snprintf(m_msg_buf, sizeof m_msg_buf,
                    "Partity : %4x %2x %2x %2x %2x  %2x %2x %2x %2x  %2x %2x %2x %2x  %2x %2x %2x %2x", 0u, p[0],
                    p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]);
      m_flashapi_p->EvtLogPost(m_msg_buf);
    }
  }
  return sum;
}

// Writes the parity of each unit directly behind its data. It has to run when the data is final
// and before the byte swap for a 16-bit bus, because the code is taken over the unswapped bytes.
void BBMgr_GMPF_NFC_IMX28_BBT::PageParityWrite(uint8_t* page) {
  const uint32_t units = m_page_sz_bytes / IMX28_UNIT_BYTES;
  for (uint32_t u = 0; u < units; ++u) {
    uint8_t* data = page + IMX28_META_BYTES + u * IMX28_UNIT_STRIDE;
    BCH_8bits_m13(data, data + IMX28_UNIT_BYTES, static_cast<int>(u));
  }
}

void BBMgr_GMPF_NFC_IMX28_BBT::CreateDBBTPage() {
  if (!m_dbbt_create || !m_flashapi_p) return;
  const uint64_t began = vclock::NowNs();
  const uint32_t units = m_page_sz_bytes / IMX28_UNIT_BYTES;
  // Position of the last unit's parity: with four units 10 + 3 * 525 + 512 = 2097, so its 13 bytes
  // end at 2109.
  const uint32_t lastParity = IMX28_META_BYTES + (units - 1) * IMX28_UNIT_STRIDE + IMX28_UNIT_BYTES;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* head = m_dbbt_header_buf[s];
    uint8_t* list = m_dbbt_list_buf[s];
    if (!head || !list || !m_dbbt_image_page) {
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, kNoMemoryText);
      return;
    }
    // An absent list counts as 0 entries. The pages are still built, and the entry loop below then
    // never touches the null list.
    const uint32_t n = DbbtEntriesGet(s);
    // More entries would run into the first unit's parity and then past
    // the page.
    if (n > DBBT_LIST_MAX) {
      std::snprintf(m_msg_buf, sizeof m_msg_buf, "DBBT holds at most %d bad blocks: %d on DUT%d",
                    static_cast<int>(DBBT_LIST_MAX), static_cast<int>(n), Dut(s));
      ErrorRaise(ERR_ALG, __LINE__, __FILE__, m_msg_buf);
      return;
    }

    // Starts from the untouched template for each socket, so no count, checksum or parity of an
    // earlier run or another socket remains.
    std::memcpy(head, m_dbbt_image_page, m_page_sz_bytes);
    if (std::memcmp(head + kDbbtMarkAt, kDbbtMark, sizeof kDbbtMark) != 0) {
      ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__, "DBBT->ECC Signature error!");
      return;
    }
    StoreLE32(head + kHeaderCountAt, n);
    // An empty list still announces one page: 0 / 512 + 1 = 1, and 37 bad blocks give 1 as well.
    StoreLE32(head + kHeaderPagesAt, n / kEntriesPerListPage + 1);
    // Counts first, then the checksum over them, then the parity over both. Any other order would
    // leave a stale code in the page.
    ComputeCheckSum_IMX28(head, head + kDbbtChecksumAt, kDbbtChecksumFrom, kDbbtChecksumBytes);
    PageParityWrite(head);
    const uint8_t* ecc = head + lastParity;
    if (m_once == 0) {
      m_once = 1;
      std::snprintf(m_msg_buf, sizeof m_msg_buf,
                    "DBBT Page:%d Added CRC: %2X %2X %2X %2X,  ECC: %2X%2X%2X%2X  %2X%2X%2X%2X  %2X%2X%2X%2X %2X ", 0,
                    head[10], head[11], head[12], head[13], ecc[0], ecc[1], ecc[2], ecc[3], ecc[4], ecc[5], ecc[6],
                    ecc[7], ecc[8], ecc[9], ecc[10], ecc[11], ecc[12]);
      m_flashapi_p->EvtLogPost(m_msg_buf);
    }
    // The counts and the checksum sit in the first unit, so the parity of the last unit does not
    // depend on the socket's bad blocks. Comparing it with known bytes therefore tests both the
    // encoder and the template the image brought.
    if (std::memcmp(ecc, kTemplateParityHead, 3) != 0 || std::memcmp(ecc + 10, kTemplateParityTail, 3) != 0) {
      ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__, "DBBT->ECC Generation error!");
      return;
    }
    // Comes last, since the checks above read the page in plain byte order.
    if (m_dev_word_size == 2) SwapEndianBuff(head, m_page_sz_bytes);

    std::memset(list, 0, m_page_sz_bytes);
    // Byte 0 stays zero and the rest of the metadata is set to 0xFF, before the parity of unit 0
    // is taken over it.
    std::memset(list + 1, 0xFF, IMX28_META_BYTES - 1);
    list[m_page_size] = 0xFF;
    StoreLE32(list + kListDeviceAt, 0);
    // BB_TableAnalyzeResult accepts a list page when this count equals the one in the header page,
    // so both have to be written from the same n.
    StoreLE32(list + kListCountAt, n);
    for (uint32_t i = 0; i < n; ++i) StoreLE32(list + kListEntriesAt + 4 * i, m_bad_blk_tbl[s][i].bad_blk);
    PageParityWrite(list);
    if (m_dev_word_size == 2) SwapEndianBuff(list, m_page_sz_bytes);
  }
  dbgprintf("BBMgr_GMPF_NFC_IMX28_BBT::CreateDBBTPage() took %04d ms\n",
            static_cast<int>((vclock::NowNs() - began) / 1000 / 1000));
}

// Recomputes checksum and parity of the image's FCB and compares them; the page itself is not
// changed. A checksum mismatch is just logged, while a parity mismatch behind a good checksum
// raises an error.
void BBMgr_GMPF_NFC_IMX28_BBT::FcbCheck(const uint8_t* page, uint32_t block, uint32_t pageNo) {
  uint8_t sum[4];
  ComputeCheckSum_IMX28(page, sum, kFcbChecksumFrom, kFcbChecksumBytes);
  const uint8_t* stored = page + kFcbChecksumAt;
  if (std::memcmp(sum, stored, sizeof sum) != 0) {
    // Without a matching checksum the block is no FCB to check byte by
    // byte, and no CHIP-ID page follows it.
    std::snprintf(m_msg_buf, sizeof m_msg_buf,
                  "FCB  Blk:%d P:%d S:%x ChkSum32: %02X%02X%02X%02X <-> %02X%02X%02X%02X does not match, not checked.",
                  static_cast<int>(block), static_cast<int>(pageNo), static_cast<unsigned>(m_page_sz_bytes), stored[0],
                  stored[1], stored[2], stored[3], sum[0], sum[1], sum[2], sum[3]);
    m_flashapi_p->EvtLogPost(m_msg_buf);
    return;
  }
  // Opens the way for the CHIP-ID page in PageDataGet.
  m_fcb_matched = 1;
  std::snprintf(m_msg_buf, sizeof m_msg_buf, "FCB  Blk:%d P:%d S:%x ChkSum32: %X%X%X%X recalculated & matched image.",
                static_cast<int>(block), static_cast<int>(pageNo), static_cast<unsigned>(m_page_sz_bytes), stored[0],
                stored[1], stored[2], stored[3]);
  m_flashapi_p->EvtLogPost(m_msg_buf);
  for (uint32_t i = 0; i < kFcbParityBytes; ++i) {
    const uint8_t computed = ByteHamming5Parity(page[kFcbParityFrom + i]);
    const uint8_t held = page[kFcbParityAt + i];
    // Compares pair by pair and stops at the first difference, so one damaged page gives one
    // message.
    if (held == computed) continue;
    std::snprintf(m_msg_buf, sizeof m_msg_buf, "FCB  Blk:%d P:%d S:%x ECC: %X <-> %X does not match image!",
                  static_cast<int>(block), static_cast<int>(pageNo), static_cast<unsigned>(m_page_sz_bytes), held,
                  computed);
    m_flashapi_p->EvtLogPost(m_msg_buf);
    ErrorRaise(ERR_INTERNAL, __LINE__, __FILE__, "FCB ECC error in Image!");
    return;
  }
  std::snprintf(m_msg_buf, sizeof m_msg_buf, "FCB  Blk:%d P:%d S:%x ECC-SED: recalculated & Verified with image.",
                static_cast<int>(block), static_cast<int>(pageNo), static_cast<unsigned>(m_page_sz_bytes));
  m_flashapi_p->EvtLogPost(m_msg_buf);
}

// Turns a raw copy of the page in buf into the programmed form. The signature, either the host's
// or the bytes at the front of the image page, moves behind the metadata and the units get their
// parity. If those bytes are all 0xFF there is nothing to place, and the page keeps its content
// apart from the byte swap.
void BBMgr_GMPF_NFC_IMX28_BBT::ChipIdPageBuild(uint8_t* buf, uint32_t block, uint32_t page) {
  if (m_signature[0] != 0xFF || m_signature[1] != 0xFF) std::memcpy(buf, m_signature, SIGNATURE_BYTES);
  bool erased = true;
  for (uint32_t i = 0; i < SIGNATURE_BYTES; ++i) erased = erased && buf[i] == 0xFF;
  if (!erased) {
    std::snprintf(m_msg_buf, sizeof m_msg_buf, "CHIP-ID - Blk:%d P:%d - Relocated to offset %d  %2X %2X %2X %2X",
                  static_cast<int>(block), static_cast<int>(page), static_cast<int>(IMX28_META_BYTES), buf[0], buf[1],
                  buf[2], buf[3]);
    m_flashapi_p->EvtLogPost(m_msg_buf);
    // Source and target overlap, hence memmove; the metadata may be filled only after the move, or
    // the start of the signature would be lost.
    std::memmove(buf + IMX28_META_BYTES, buf, SIGNATURE_BYTES);
    std::memset(buf, 0xFF, IMX28_META_BYTES);
    PageParityWrite(buf);
    ++m_once;
    const uint32_t units = m_page_sz_bytes / IMX28_UNIT_BYTES;
    const uint8_t* e = buf + IMX28_META_BYTES + (units - 1) * IMX28_UNIT_STRIDE + IMX28_UNIT_BYTES;
    const uint8_t* d = buf + IMX28_META_BYTES;
    std::snprintf(m_msg_buf, sizeof m_msg_buf,
                  "CID B:%d P:%d d: %2X%2X%2X%2X %2X%2X%2X%2X  %2X%2X%2X%2X  crc: %2X%2X%2X%2X %2X%2X%2X%2X  "
                  "%2X%2X%2X%2X %2X ",
                  static_cast<int>(block), static_cast<int>(page), d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7],
                  d[8], d[9], d[10], d[11], e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8], e[9], e[10], e[11],
                  e[12]);
    m_flashapi_p->EvtLogPost(m_msg_buf);
  }
  if (m_dev_word_size == 2) SwapEndianBuff(buf, m_page_sz_bytes);
}

void BBMgr_GMPF_NFC_IMX28_BBT::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                                           ImagePageInfo& window) {
  // Chooses the source of a page. Boot blocks get the image's FCB, or the DBBT pages when they are
  // created; the CHIP-ID page is rebuilt per socket; other pages pass through as image data.
  mode = DATA_MODE_IMAGE;
  const uint64_t windowBytes =
      window.beg_data_p && window.end_data_p >= window.beg_data_p
          ? static_cast<uint64_t>(window.end_data_p - window.beg_data_p) + 1
          : 0;
  // end_data_p points at the last byte, not behind it, hence the + 1 in windowBytes. A null or
  // reversed window counts as 0 bytes and takes the normal path.
  if (block == m_chipid_block && window.num_sectors == 1 && windowBytes == m_page_sz_bytes) {
    // The host's window of the one CHIP-ID page.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = window.beg_data_p;
  } else {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_IMAGE;
  }
  // Without data there is nothing to check or replace, and the code below reads data[0].
  if (!data[0]) return;

  if (block < m_fw_start_block) {
    if (block < m_fcb_copies) {
      // One copy is checked and decides for the whole run; the other FCB copies go out as they
      // are.
      if (block == 0 && page == 0) FcbCheck(data[0], block, page);
    } else if (m_dbbt_create && (page == 0 || page == kListPage)) {
      mode = DATA_MODE_SCHEME;
      for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = page == 0 ? m_dbbt_header_buf[s] : m_dbbt_list_buf[s];
    }
    // MapBlocks leaves bad boot blocks mapped onto themselves, so the sockets affected have to be
    // dropped here.
    BadSocketsLeaveOut(block, page, mode, data, "PageDataGet-Device bad block igored DUT %x block: %x");
    return;
  }

  if (block != m_chipid_block || page != 0 || !m_fcb_matched || !m_chipid_programming) return;
  std::snprintf(m_msg_buf, sizeof m_msg_buf, "CHIP-ID - blk: %d %d %x %x %x", static_cast<int>(block),
                static_cast<int>(m_chipid_programming), m_signature[0], m_signature[1], m_signature[2]);
  m_flashapi_p->EvtLogPost(m_msg_buf);
  mode = DATA_MODE_SCHEME;
  // Remembered before the loop, because data[0] itself is redirected to a socket buffer there.
  uint8_t* image = data[0];
  // ChipIdPageBuild works in place, so it gets copies and the host's image stays unchanged.
  for (uint8_t* buf : m_bbt_page_buf) std::memcpy(buf, image, m_page_sz_bytes);
  const uint16_t active = theLM_Phapi.ActiveDUTMaskGet();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    // Inactive sockets keep pointing at the plain image page.
    data[s] = image;
    if (!(active >> s & 1)) continue;
    ChipIdPageBuild(m_bbt_page_buf[s], block, page);
    data[s] = m_bbt_page_buf[s];
  }
}

int BBMgr_GMPF_NFC_IMX28_BBT::BB_InitialHandleBBMark() {
  // -1 means that no header was found; the first find raises it to 0. BB_GetBadBlockInfo relies on
  // this value to tell new devices from used ones.
  m_dbbt_found_count = -1;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_dbbt_entries[s] = m_dbbt_header_block[s] = 0;
  // One byte per block with one bit per socket. It is cleared here because the search just sets
  // bits.
  if (m_bbt_bad_info) std::memset(m_bbt_bad_info, 0, m_dev_blocks);
  return 1;
}

int BBMgr_GMPF_NFC_IMX28_BBT::BB_TableGetNumPages() { return DBBT_SEARCH_PAGES; }

int BBMgr_GMPF_NFC_IMX28_BBT::BB_TableQueryPage(int index, int& block, int& page) {
  if (index < 0 || index >= DBBT_SEARCH_PAGES) return 0;
  page = index % 5;
  block = static_cast<int>(kFirstSearchBlock) + index / 4;
  if (m_alg_debug > 2 && m_flashapi_p) {
    std::snprintf(m_msg_buf, sizeof m_msg_buf, "TableQuery  pI, bchkI, pchkI  %d %d %d", index, block, page);
    m_flashapi_p->EvtLogPost(m_msg_buf);
  }
  return 1;
}

// Takes each socket through two stages: first it looks for a header page and keeps its count, then
// for a list page with that same count, whose entries go into m_bbt_bad_info. As the stage is kept
// per socket, devices may show their pages at different indices.
int BBMgr_GMPF_NFC_IMX28_BBT::BB_TableAnalyzeResult(int index, uint16_t* pages[4]) {
  if (!m_flashapi_p) return 0;
  if (index == 0 && m_alg_debug) {
    std::snprintf(m_msg_buf, sizeof m_msg_buf, "Searching DBBT pageindex:#%d MaxBlk#:%d Psize:%X", index,
                  DBBT_SEARCH_PAGES, static_cast<unsigned>(m_page_size));
    m_flashapi_p->EvtLogPost(m_msg_buf);
  }
  if (m_alg_debug > 2 && index >= 0 && index < 10) {
    std::snprintf(m_msg_buf, sizeof m_msg_buf, "Searching DBBT pageindex:#%d MaxBlk#:%x Psize:%X", index,
                  static_cast<unsigned>(m_dev_blocks), static_cast<unsigned>(m_page_size));
    m_flashapi_p->EvtLogPost(m_msg_buf);
  }
  if (index < 0 || index >= DBBT_SEARCH_PAGES) return 0;
  // Must stay the same formula as in BB_TableQueryPage, or the recorded header block would be
  // wrong.
  const uint32_t here = kFirstSearchBlock + static_cast<uint32_t>(index) / 4;
  const uint16_t active = theLM_Phapi.ActiveDUTMaskGet();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* buf = m_bbt_page_buf[s];
    if (!(active >> s & 1) || !pages[s] || !buf || !m_bbt_bad_info) continue;
    Flexmemcpy(buf, pages[s], m_page_size + m_spare_sz, 0);
    // The page is brought back to plain byte order before the mark and the numbers are read.
    BBMgr_SwapEndian(buf, 0, nullptr, 0);
    if (m_alg_debug > 1) {
      std::snprintf(m_msg_buf, sizeof m_msg_buf, "Dut:%d Indx:%d, p_size:%x Active_dut:%x dut:%x, Adr:%x data: %x %x %x %x",
                    Dut(s), index, static_cast<unsigned>(m_page_size), static_cast<unsigned>(active),
                    static_cast<unsigned>(s), kDbbtMarkAt, buf[14], buf[15], buf[16], buf[17]);
      m_flashapi_p->EvtLogPost(m_msg_buf);
    }
    const bool header = std::memcmp(buf + kDbbtMarkAt, kDbbtMark, sizeof kDbbtMark) == 0;
    // The block number doubles as the "header seen" flag. That works because the search starts at
    // block 4, so a found header is never recorded as 0, whereas its count may well be 0.
    if (!m_dbbt_header_block[s]) {
      if (!header) continue;
      // The count where the header page carries it.
      m_dbbt_entries[s] = LoadLE32(buf + kHeaderCountAt);
      m_dbbt_header_block[s] = here;
      ++m_dbbt_found_count;
      if (m_alg_debug && index < 5) {
        std::snprintf(m_msg_buf, sizeof m_msg_buf, "DBBT-Signature found-      Dut:%d  indx:%d  Adr: %x BB Countt: %x",
                      Dut(s), index, kHeaderCountAt, static_cast<unsigned>(m_dbbt_entries[s]));
        m_flashapi_p->EvtLogPost(m_msg_buf);
      }
      // A header page holds no entries, so the list is looked for from the next page on.
      continue;
    }
    // Further header copies are passed over below, and an erased page fails because its device
    // field reads 0xFFFFFFFF. A second copy of the list does no harm: it sets the same bits again.
    const uint32_t count = m_dbbt_entries[s];
    if (m_alg_debug > 1) {
      std::snprintf(m_msg_buf, sizeof m_msg_buf,
                    "Searching DBBT table-      Dut %d  indx: %d  count: %x adr:0x0 BB Count: %x %x %x %x ", Dut(s),
                    index, static_cast<unsigned>(count), buf[14], buf[15], buf[16], buf[17]);
      m_flashapi_p->EvtLogPost(m_msg_buf);
    }
    // The list page as it is written: device 0 at 10, the count at 14.
    if (header || LoadLE32(buf + kListDeviceAt) != 0 || LoadLE32(buf + kListCountAt) != count) continue;
    if (m_alg_debug) {
      std::snprintf(m_msg_buf, sizeof m_msg_buf, "DBBT-Table found in Dut: %d  indx: %d  BB Count: %x", Dut(s),
                    index, static_cast<unsigned>(count));
      m_flashapi_p->EvtLogPost(m_msg_buf);
    }
    // A count from the device is bounded by the page it was read from.
    for (uint32_t e = 0; e < count && kListEntriesAt + 4 * (e + 1) <= m_page_sz_bytes; ++e) {
      const uint8_t* at = buf + kListEntriesAt + 4 * e;
      const uint32_t b = LoadLE32(at);
      // Numbers beyond the device are dropped, as they would write past the array. Socket 2 sets
      // the value 4 in the block's byte.
      if (b < m_dev_blocks) m_bbt_bad_info[b] |= static_cast<uint8_t>(1u << s);
      if (m_alg_debug > 1) {
        std::snprintf(m_msg_buf, sizeof m_msg_buf, "  Tables here: DUT:  %x %x BB-cnt %d   BB-Blk#: %d %d",
                      static_cast<unsigned>(Dut(s)), static_cast<unsigned>(e), static_cast<int>(count),
                      static_cast<int>(b), at[0] | at[1] << 8);
        m_flashapi_p->EvtLogPost(m_msg_buf);
      }
    }
  }
  // Asks for the next page even when all lists have been read; the search ends with the index
  // range.
  return 1;
}

bool BBMgr_GMPF_NFC_IMX28_BBT::BB_GetBadBlockInfo(uint8_t* info) {
  // Returning false reports that there is no table to use, either because no socket showed a
  // header or because a buffer is absent.
  if (!info || m_dbbt_found_count == -1 || !m_bbt_bad_info) return false;
  // The header blocks show which sockets carry a table. The lambda words the message for a mix of
  // new and used devices.
  return BadInfoHandOver(info, m_dbbt_header_block, [this](int s, char* text, size_t size) {
    std::snprintf(text, size, "Fresh and Reprogram devices are mixed  skt:%x badDUT:%x %x",
                  static_cast<unsigned>(Dut(s)), 1u << s, static_cast<unsigned>(m_dbbt_found_count));
  });
}
