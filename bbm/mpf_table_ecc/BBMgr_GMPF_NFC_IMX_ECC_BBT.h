// "Generic MPF NFC_IMX_ECC & BBT": up to 16 job-given partitions, each
// programmed from its first block with the socket's bad blocks skipped
// inside it, and a two-bit-per-block table (MtdStyleBbt) for the target's
// boot software in page 0 of the highest good block of the last used
// partition, which is programmed ahead of the image.
//
// Table page of one socket (q = main words / 4, 512 for a 2048-byte page;
// the record falls into the spare bytes behind the first 512-byte sector of
// the controller's interleaved page):
//   0 .. q-1        map of the socket's listed bad blocks (blocks < 4q)
//   q .. q+5        "Bbt0", 01, FF
//   q+6 .. q+8      make_ecc_512byte of bytes 0..511, low byte first
//   q+9 .. q+10     make_ecc_3byte of bytes q..q+2, low byte first
//   the rest        the image's page 0 of the last block, which must begin
//                   with "Bbt0" 01 FF as the template
// On a 16-bit bus the page is byte-swapped word by word before the codes.
//
// Devices that already carry a table are recognised at power-up: page 0 of
// the last four blocks is read, and every table found is merged into the
// bad-block information the algorithm uses instead of the factory marks.
#pragma once

#include <cstdint>
#include <cstdio>

#include "algorithm/LM_Phapi.h"
#include "bbm/framework/TableReadBack.h"
#include "bbm/skip/BBMgr_QualcommPartitions.h"

class BBMgr_GMPF_NFC_IMX_ECC_BBT : public BBMgr_QualcommPartitions {
 public:
  static constexpr uint32_t MARK_TABLE_ENTRIES = 64;
  static constexpr int TABLE_SEARCH_BLOCKS = 4;

  BBMgr_GMPF_NFC_IMX_ECC_BBT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                             uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                             uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                             uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  using BBMgr_QualcommPartitions::BlockNumTranslate;
  // 552 "Wrong Block # Passed In" past the device.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  // Page 0 of the last block is each socket's table page; every other page
  // is the image's.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  // The framework's checks, the maps, and the listing when asked for.
  int BadBlocksReadNotify() override;
  int HasSpecialBBmark() override;
  int GetNumBlocksPreProg() override;
  // The last logical block, where the table goes.
  uint32_t GetPreProgBlock(uint32_t index, uint32_t phys[4]) override;
  int BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int index, int& block, int& page) override;
  int BB_TableAnalyzeResult(int index, uint16_t* pages[4]) override;
  int BB_TableGetNumPages() override;
  // False when no socket showed a table: the factory marks are used.
  bool BB_GetBadBlockInfo(uint8_t* info) override;
  ~BBMgr_GMPF_NFC_IMX_ECC_BBT() override;

  void MapBlocks() override;
  void PrintPartitionTable(int s, int j);
  // "SKT:%d, Blocks mapped %d --> %d" for every listed bad block.
  void PrintMappedBlocks(int s);
  // Exchanges the two bytes of every 16-bit word of buf[0..n-1].
  static void SwapEndianBuff(uint8_t* buf, uint32_t n);
  // The algorithm's read words to the page's bytes as BBTable_Flexmemcpy
  // lays them out, with this scheme's own 553 "Flexmemcpy Error\n" for a
  // width other than 8 or 16.
  void Flexmemcpy(uint8_t* dst, const uint16_t* src, uint32_t count, uint8_t width);

 protected:
  // Checks PartitionsRead makes beside the end past the device, End below
  // Start and the overlap with the previous partition.
  enum PARTITION_CHECK_E : uint32_t {
    PARTITION_CHECK_LENGTH = 1,     // a Length above the partition's size
    PARTITION_CHECK_ENDS_ONLY = 2,  // a partition whose End is all ones is not checked
    PARTITION_CHECK_LINES = 4,      // the partition-table error line before each error
    PARTITION_CHECK_PART_TEXT = 8,  // the Length error reads "... exceeds part size."
  };
  // How MappedBlocksList shows a listed bad block whose map entry is itself.
  enum MAPPED_LIST_E {
    MAPPED_LIST_ALL_AS_MAPPED,      // "--> b" like any other
    MAPPED_LIST_UNMOVED_NOT_USED,   // "--> Not used"
    MAPPED_LIST_MOVED_ONLY,         // not shown
  };

  // The four page buffers and the info array (cleared), the first time; false
  // after raising 553 "Malloc is not successful.".
  bool PageBuffersTake();
  // Whether the four page buffers are there; 553 "Malloc is not successful."
  // before the first Initialize, false then.
  bool PageBuffersReady();
  // "PageDataGet Blk:%d P:%d S:%d BBT-enabled? %X" in the event log.
  void TablePageRequestPost(uint32_t block, uint32_t page, uint32_t enabled);
  // "Added BB-TABLE in image.bin %d %d %x %x" with bytes 512 and 513 of page.
  void TablePageAddedPost(uint32_t block, uint32_t page, const uint8_t* page_data);
  // The four maps, identity, the first time; false after raising.
  bool MapsTake();
  // m_max_partitions: the number of the highest used partition.
  void MaxPartitionsSet();
  // Reads the 48 partition parameters (required), sets the sizes and raises
  // 553 at the first partition that fails a check.
  void PartitionsRead(uint32_t checks);
  // The mark code table, on the first call only (later jobs keep it).
  void MarkTableBuild();
  // Partitions below this index are mapped as data partitions, the others
  // (the last used one) as the table partition.
  virtual uint32_t DataPartitionsGet();
  // The table partition j of socket s, whose bad blocks are counted.
  virtual void TablePartitionMap(int s, uint32_t j);
  // The table partition mapped from its End down onto its good blocks, so
  // that the main copy (logical m_dev_blocks - 1) and the mirror (m_dev_blocks
  // - 2) land on its two highest good blocks, never on one block or a bad
  // one; fewer than two good blocks fail the socket.
  void TableCopiesMapTopDown(int s, uint32_t j);
  // The line of a partition without enough good blocks.
  virtual const char* NotEnoughTextGet() const;
  // Every block out of the program range, then the Length blocks from Start
  // of each used partition below `data_parts` and, when `table_top` is not
  // 0, that many blocks of the table partition counted down from its End;
  // committed. Nothing past the device is selected.
  void ProgramRangeSet(uint32_t data_parts, uint64_t table_top);
  // "Too many bad (%d) blocks in partition %d on DUT%d" and the socket's
  // failure report (count, 0x4444).
  void TableRoomMissingReport(int s, uint32_t j);
  // "Mapped socket: %d  BB/PP-table blocks to: %d ".
  void TableBlockMovedPost(int s, uint32_t c);
  void MappedBlocksList(int s, MAPPED_LIST_E style);
  // Sockets without a table (found[s] 0) reported as mixed with the line of
  // `line`, then the merged information into info; true.
  template <class LineFn>
  bool BadInfoHandOver(uint8_t* info, const uint32_t* found, LineFn line) {
    TableMixedSocketsReport(m_flashapi_p, found, m_bbt_bad_info, m_dev_blocks, info, line);
    return true;
  }
  // The family's Initialize after a scheme's own parameters: the framework's
  // Initialize, the page buffers (with `page_buffers`) for a page of at
  // least `page_bytes_needed` bytes (553 "Page Size is not supported"
  // otherwise), the partitions read with `checks`, the program range
  // (ProgramRangeSet with `table_top` blocks of the table partition, or
  // TABLE_RANGE_FROM_END / TABLE_RANGE_FROM_START for its Length from either
  // end), the maps and the mark table. False after raising.
  static constexpr int64_t TABLE_RANGE_FROM_END = -1;
  static constexpr int64_t TABLE_RANGE_FROM_START = -2;
  bool FamilyInitialize(uint32_t page_bytes_needed, bool page_buffers, uint32_t checks, int64_t table_top);
  // The partition rows of every active socket from index 3 down and, with
  // `mapped`, each socket's mapped bad blocks in `style`.
  void ListingPost(bool mapped, MAPPED_LIST_E style);
  // Translates `block` into phys and announces it: the line "<head>
  // PreProgram (BB-table) Block # <block> " in the event log, or with a line
  // end on the debug console. The block.
  uint32_t PreProgBlockAnnounce(uint32_t block, uint32_t phys[4], const char* head, bool console);
  // Every socket on which `block` is listed bad (with `mapped`, the block its
  // map gives) gets no data (mode 1, its pointer NULL); at page 0 with a
  // debug level, `line` with the socket number and the block.
  void BadSocketsLeaveOut(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], const char* line,
                          bool mapped = false);
  // One read table page of the layout of this class (record at
  // m_table_record) from every active socket: the page is taken when
  // accept(s, buf) says so, its map merged into the information, and the
  // socket's found block set.
  template <class AcceptFn>
  void HammingTablesTake(int index, uint16_t* pages[4], AcceptFn accept);
  // The read-back's "Searching" line for index 0 and the debug level read
  // again; false for an index past the four table blocks.
  bool TableSearchBegin(int index);
  // The table page for socket s into buf, over the template already there;
  // the mirror's record is "1tbB".
  void TablePageBuild(int s, uint8_t* buf, bool mirror = false);
  // Re-reads "Debug Messages in Eventlog"; absent leaves the level as it is.
  virtual void DebugLevelRead();
  void* MemTake(uint32_t bytes);
  // A mark table of MARK_TABLE_ENTRIES codes, all BBMK_SKIP but the last,
  // BBMK_END; NULL after raising 553 when the host has no memory.
  uint16_t* MarkTableTake();

  uint32_t m_table_record;           // q: byte of the record in the table page
  uint32_t m_max_partitions;         // number of the highest used partition
  uint32_t m_alg_debug;              // "Debug Messages in Eventlog"
  uint8_t* m_bbt_page_buf[MAX_SOCKET_NUM];
  int32_t m_bbt_found_index;         // last table page found at detection, -1 = none
  uint8_t* m_bbt_bad_info;           // m_dev_blocks bytes merged from the tables, bit s = bad on s
  uint32_t m_bbt_found_block[MAX_SOCKET_NUM];  // last table block seen per socket, 0 = none
};

template <class AcceptFn>
void BBMgr_GMPF_NFC_IMX_ECC_BBT::HammingTablesTake(int index, uint16_t* pages[4], AcceptFn accept) {
  const uint32_t here = m_dev_blocks - TABLE_SEARCH_BLOCKS + static_cast<uint32_t>(index);
  const uint32_t q = m_table_record;
  const uint16_t active = theLM_Phapi.ActiveDUTMaskGet();
  char text[100];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* buf = m_bbt_page_buf[s];
    if (!(active >> s & 1) || !pages[s] || !buf || !m_bbt_bad_info) continue;
    Flexmemcpy(buf, pages[s], m_page_size + m_spare_sz, 0);
    BBMgr_SwapEndian(buf, 0, nullptr, 0);
    if (!accept(s, buf)) continue;
    const int dut = static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1));
    if (m_alg_debug > 1) {
      std::snprintf(text, sizeof text, "BB-Signature found in device: %d  block: %d  index: %d", dut,
                    static_cast<int>(here), index);
      m_flashapi_p->EvtLogPost(text);
    }
    // Only the map in front of the record: the bytes from q on are the
    // record, its codes and the page's other data.
    const uint32_t mapBytes = q < m_mainarea_sz_bytes ? q : m_mainarea_sz_bytes;
    TableMapMerge(buf, mapBytes, m_dev_blocks, m_bbt_bad_info, s, here, [&](uint32_t b) {
      TableOwnBlockRange(m_flashapi_p, m_alg_debug, dut, b, index, m_dev_blocks - 1);
    });
    m_bbt_found_block[s] = here;
    m_bbt_found_index = index;
  }
}
