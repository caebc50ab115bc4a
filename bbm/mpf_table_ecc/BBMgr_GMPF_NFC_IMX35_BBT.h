// "Generic MPF NFC BBT ECC" (0xdc), for targets whose NAND flash controller
// protects every 512-byte sector with its 4-bit Reed-Solomon code: the 16
// partitions of the table family and, unless "BBT Enabled" is 1 (0 = on),
// a main ("Bbt0", logical block m_dev_blocks - 1) and a mirror table page
// ("1tbB", m_dev_blocks - 2) built from each socket's bad-block list in the
// controller's interleaved page (NfcTablePage), every unit with its code.
//
// The last used partition is the table partition, programmed from its End
// down and mapped top-down onto its good blocks: the main copy, programmed
// ahead of the image, on its highest good block, the mirror on the next
// one. A table partition with fewer than two good blocks fails the socket.
// With the tables off every used partition is a data partition.
//
// Before a page is built the encoder is checked against the code of an
// empty table page. Devices that already carry a main table are recognised
// at power-up from page 0 of the last four blocks.
#pragma once

#include <cstdint>
#include <cstdio>

#include "algorithm/LM_Phapi.h"
#include "bbm/framework/TableReadBack.h"
#include "bbm/mpf_table_ecc/BBMgr_GMPF_NFC_IMX_ECC_BBT.h"
#include "bbm/mpf_table_ecc/NfcTablePage.h"

class BBMgr_GMPF_NFC_IMX35_BBT : public BBMgr_GMPF_NFC_IMX_ECC_BBT {
 public:
  BBMgr_GMPF_NFC_IMX35_BBT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                           uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                           uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                           uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  // Page 0 of the last two blocks: the socket's table pages.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  // The framework's checks, the maps, and the listing.
  int BadBlocksReadNotify() override;
  uint32_t GetPreProgBlock(uint32_t index, uint32_t phys[4]) override;
  int BB_TableAnalyzeResult(int index, uint16_t* pages[4]) override;

  // "SKT:%d, Blocks mapped %d --> %d", or "--> Not used" for an unmoved one.
  void PrintMappedBlocks(int s);
  // The controller's code of data[offset .. offset + 518] into out[0..8].
  void ComputeNFC_ECC_IMX35(const uint8_t* data, uint8_t* out, int offset);

 protected:
  // The class name of the build line.
  virtual const char* BuildNameGet() const;
  // "BBT Enabled" and "Debug Messages in Eventlog" as this scheme takes
  // them; false after raising.
  virtual bool TableSwitchRead();
  // Whether BadBlocksReadNotify lists partitions and mapped blocks.
  virtual bool ListingGet() const;
  // Whether the page holds the layout of the table pages.
  virtual bool GeometryFits() const;
  // Raises 553 unless "BBT Enabled" is 0 or 1; false then.
  bool TableSwitchCheck();
  // Socket s's table page in buf (0xFF already), for blk (m_dev_blocks - 1
  // main, m_dev_blocks - 2 mirror); false after raising.
  bool NfcTablePageBuild(int s, uint8_t* buf, uint32_t blk);
  // The encoder against the code of an empty table page in buf, whose
  // record is written (the line `sanity_head` and the nine bytes first, when
  // given): the first differing byte's index and values in the line, then
  // 552. False after raising.
  bool EncoderCheck(const uint8_t* buf, bool mirror, const char* sanity_head);
  // head followed by the nine bytes "%X %X ...", posted.
  void NineBytesPost(const char* head, const uint8_t* b);
  // Where the read-back's per-socket lines go: the event log.
  virtual void DiagnosticPost(const char* text);
  // The map bytes of socket s's bad blocks into buf's first `units` units,
  // with the per-block line above debug level 1.
  void NfcMapMark(int s, uint8_t* buf, uint32_t units, uint32_t blk);
  // One read table page of every active socket: the record at 512, the map
  // merged into the information; own(s, b, skip) handles a table marking
  // its own block. `prefix` starts the lines.
  template <class OwnFn>
  void NfcTablesTake(int index, uint16_t* pages[4], const char* prefix, bool signature_line, OwnFn own);

  uint32_t DataPartitionsGet() override;
  void TablePartitionMap(int s, uint32_t j) override;
  // The level of this scheme: at least 1.
  void DebugLevelRead() override;

  uint32_t m_bbt_enabled;  // "BBT Enabled": 0 = the tables are written, 1 = not
};

template <class OwnFn>
void BBMgr_GMPF_NFC_IMX35_BBT::NfcTablesTake(int index, uint16_t* pages[4], const char* prefix, bool signature_line,
                                             OwnFn own) {
  const uint32_t here = m_dev_blocks - TABLE_SEARCH_BLOCKS + static_cast<uint32_t>(index);
  const uint16_t active = theLM_Phapi.ActiveDUTMaskGet();
  char text[100];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* buf = m_bbt_page_buf[s];
    if (!(active >> s & 1) || !pages[s] || !buf || !m_bbt_bad_info) continue;
    Flexmemcpy(buf, pages[s], m_page_size + m_spare_sz, 0);
    BBMgr_SwapEndian(buf, 0, nullptr, 0);
    if (m_alg_debug > 1) {
      std::snprintf(text, sizeof text, "%s- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x", prefix, s,
                    static_cast<unsigned>(here), index, static_cast<unsigned>(m_page_size),
                    static_cast<unsigned>(active), static_cast<unsigned>(s), buf[512], buf[513]);
      DiagnosticPost(text);
    }
    if (!NfcTablePage::MainRecordFound(buf)) continue;
    const int dut = static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1));
    if (signature_line) {
      std::snprintf(text, sizeof text, "BB-Signature found in device: %d  block: %d  index: %d", dut,
                    static_cast<int>(here), index);
      DiagnosticPost(text);
    }
    // The map as far as the units' data areas and the device reach.
    const uint32_t units = NfcTablePage::UnitsGet(m_page_sz_bytes);
    uint32_t mapBytes = m_mainarea_sz_bytes < m_dev_blocks / 4 ? m_mainarea_sz_bytes : m_dev_blocks / 4;
    if (mapBytes > units * NfcTablePage::UNIT_DATA_BYTES) mapBytes = units * NfcTablePage::UNIT_DATA_BYTES;
    NfcTablePage::MapGather(buf, mapBytes);
    TableMapMerge(buf, mapBytes, m_dev_blocks, m_bbt_bad_info, s, here,
                  [&](uint32_t b) { own(dut, b, static_cast<int>(NfcTablePage::MapByteAt(b / 4) - b / 4)); });
    m_bbt_found_block[s] = here;
    m_bbt_found_index = index;
  }
}
