// The GBBM v2.2 image-format schemes: the layout of "Samsung GBBM2.2 For
// ZUA File" with the partition list read with an explicit count
// ("NumOfPartEntry", entries taken as they are), a second unlocked PCB page
// (kind 5, naming the first unlocked PCB block) and an image-information
// page (kind 6: "EZUAID", "EZUASize" and the texts "EZUAInf1" and
// "EZUAInf2"), map pages of four sectors of 127 pairs (254 listed bad
// blocks at most), the page buffers in the host's work space, and on pages
// of 1024 and 2048 main words the inverted EccGen3 of each sector in bytes
// 8..10 of its spare slot. The extra blocks are not read back.
#pragma once

#include "bbm/gbbm_xsr/BBMgr_GbbmV22Line.h"

class BBMgr_GbbmV22Image : public BBMgr_GbbmV22Line {
 public:
  static constexpr uint8_t PAGE_UPCB2 = 5;
  static constexpr uint8_t PAGE_EZUA = 6;
  static constexpr uint32_t KIND_BUFFERS = 7 * MAX_SOCKET_NUM;  // in the work space
  static constexpr uint32_t EZUA_TEXT_BYTES = 252;

  // The image-information record.
  struct EZUA_INFO {
    uint32_t dwID;
    uint32_t dwSize;
    uint8_t text[512];  // "EZUAInf1" at 0, "EZUAInf2" at 252, 0xFF elsewhere
  };

  // `regenerate`: the control pages are built again whenever block 0, page
  // 0 is asked for.
  BBMgr_GbbmV22Image(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                     uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                     uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                     uint32_t dev_avail_max, uint32_t bb_mark_offset, bool regenerate);

  uint32_t NumBlocksReadGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  uint8_t* PageBufferGet(int s, uint8_t kind) override;

  const EZUA_INFO& EzuaInfoGet() const { return m_EZUAInfo; }

 protected:
  void InitializePartInfo() override;
  void BuffersPlace() override;
  void ExtraParamsRead() override;
  bool PartitionsConverted() const override { return false; }
  void LargeControlPageGet(uint32_t k, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4]) override;

  uint8_t PageKindsGet() const override { return 7; }
  uint32_t MapSectorsGet() const override { return 4; }
  uint32_t MapLimitGet() const override { return 2 * MAP_ENTRIES_MAX; }
  uint32_t LpcbNamedBlkGet(int s) const override { return m_second_LPCB_blk[s]; }
  void PagesClear(int s) override;
  void PageBuild(int s, uint8_t kind, uint8_t* page) override;

 private:
  // A 2048-byte page in the socket's composition buffer: sector i from
  // sectors[i] (NULL: blank), spare slot i from slots[i] with the inverted
  // EccGen3 of sectors[i] in its bytes 8..10 (NULL: blank).
  uint8_t* SectorsCompose(int s, const uint8_t* const sectors[4], const uint8_t* const slots[4]);
  // Map form (a, b) of a map page buffer.
  uint8_t* MapFormCompose(int s, const uint8_t* map, uint32_t a, uint32_t b);
  // The text of a string parameter into the area at `at`: its first 252
  // bytes, the terminator included when it fits; 0xFF when absent.
  void EzuaTextCopy(const char* name, uint32_t at);

  bool m_bRegenerate;
  EZUA_INFO m_EZUAInfo;
  uint8_t* m_pWorkSpace;
  uint8_t* m_pUPCBPage2[MAX_SOCKET_NUM];
  uint8_t* m_pEZUAPage[MAX_SOCKET_NUM];
};
