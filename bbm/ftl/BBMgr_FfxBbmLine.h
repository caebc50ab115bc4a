// What the FlashFX 3.3 and Tera pre-format schemes share: the image block
// for block, a reserve of R + 2 blocks at the top of every device from which
// each bad block below it gets one replacement, and one logical image block
// near the end that stands for each socket's header block, whose first
// page(s) carry the bad-block-manager header (FfxBbmHeader). The second
// header block stays erased.
//
// The header tells the target that the last R + 2 blocks are reserved, so
// all of them leave the program range (the header block's logical number
// aside): replacements and header blocks never receive image data.
//
// The schemes differ in the default reserve share, which logical block is
// the header block, which of the two header blocks receives it, and the
// spare bytes of the header pages.
#pragma once

#include <cstdint>

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_FfxBbmLine : public BadBlockMgr {
 public:
  BBMgr_FfxBbmLine(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                   uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                   uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                   uint32_t dev_avail_max, uint32_t bb_mark_offset);
  ~BBMgr_FfxBbmLine() override;

  void Initialize() override;
  // Every block in place or into the socket's replacement; the header
  // logical block into the socket's header block.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // Image pages; the header pages as the image page with the header over
  // its main area, per socket.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  // The framework's check, then per socket the header blocks, the
  // replacements and the header; 1 when the host asked to stop.
  int BadBlocksReadNotify() override;
  void NewImageDataNotify() override;

  // Every socket's header into its header buffer. 0.
  virtual int BMPBufferGenerate();

  uint32_t HeaderPhyBlockGet(int s) const { return m_HeaderPhyBlock[s]; }
  uint32_t HeaderPhyBlockNextGet(int s) const { return m_HeaderPhyBlockNext[s]; }
  uint32_t HeaderLogicalBlockGet() const { return m_dwHeaderLogical; }
  uint32_t HeaderSizeGet() const { return m_dwHeaderSize; }
  // The socket's header bytes as the device gets them (bus order).
  const uint8_t* HeaderBufferGet(int s) const { return m_pHeaderBuf[s]; }

 protected:
  struct LINE_SHAPE {
    uint32_t reserve_share;  // default R = D x share / 1024
    uint32_t header_back;    // the header logical block is I - back
    bool header_upper;       // the header goes to the upper of the two blocks
    const char* dtor_line;   // the destructor's debug line
  };
  void ShapeSet(const LINE_SHAPE& shape) { m_shape = shape; }

  // Read right after R and before the serial number (Tera's offset).
  virtual void EarlyParamsRead() {}
  // The spare bytes of a header page `page` in a socket's page buffer (the
  // image's spare bytes are there already).
  virtual void HeaderPageSpareComplete(uint8_t* /*page_buf*/, uint32_t /*page*/) {}
  // Pages of the header block that carry the header: 0 .. Hs / M.
  bool HeaderPageIs(uint32_t block, uint32_t page) const;

  uint32_t m_dwReserve;           // R
  uint32_t m_ReservedAreaBlocks;  // R + 2, the reserve the header names
  uint32_t m_dwSerialNumber;
  uint32_t m_dwHeaderSize;  // Hs
  uint32_t m_dwHeaderLogical;
  uint32_t m_HeaderPhyBlock[MAX_SOCKET_NUM];
  uint32_t m_HeaderPhyBlockNext[MAX_SOCKET_NUM];
  uint8_t* m_pHeaderBuf[MAX_SOCKET_NUM];
  uint8_t* m_pPageBuf[MAX_SOCKET_NUM];

 private:
  // The first block at or below `start` that is not in the socket's list;
  // `moved` tells whether the search passed a listed block.
  uint32_t GoodAtOrBelow(int s, uint32_t start, bool& moved) const;
  // Event-log line and READ failure report; true when the host said stop.
  bool SocketRefuse(int s, const char* text);
  // The replacements of a socket's listed user-area blocks, in aux_word.
  void ReplacementsAssign(int s);

  LINE_SHAPE m_shape;
};
