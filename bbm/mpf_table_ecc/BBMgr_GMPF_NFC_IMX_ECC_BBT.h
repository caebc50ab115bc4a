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
  // The table page for socket s into buf, over the template already there.
  void TablePageBuild(int s, uint8_t* buf);
  // Re-reads "Debug Messages in Eventlog"; absent leaves the level as it is.
  void DebugLevelRead();
  void* MemTake(uint32_t bytes);

  uint32_t m_table_record;           // q: byte of the record in the table page
  uint32_t m_max_partitions;         // number of the highest used partition
  uint32_t m_alg_debug;              // "Debug Messages in Eventlog"
  uint8_t* m_bbt_page_buf[MAX_SOCKET_NUM];
  int32_t m_bbt_found_index;         // last table page found at detection, -1 = none
  uint8_t* m_bbt_bad_info;           // m_dev_blocks bytes merged from the tables, bit s = bad on s
  uint32_t m_bbt_found_block[MAX_SOCKET_NUM];  // last table block seen per socket, 0 = none
};
