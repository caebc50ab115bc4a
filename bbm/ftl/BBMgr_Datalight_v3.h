// "Datalight FlashFX Pro 3.0": the image block for block from block 0, a
// reserve area of (device blocks x 24) / 1024 blocks at the top of every
// device that gives each bad block below it one replacement, and two
// block-map blocks in the reserve whose page 0 tells the target's flash
// driver which reserve block replaces which bad block. The map blocks are
// the two logical blocks after the image; they are programmed but not read
// back.
#pragma once

#include "bbm/framework/BadBlockMgr.h"
#include "bbm/ftl/FfxBlockMapPage.h"

class BBMgrDatalight_v3 : public BadBlockMgr {
 public:
  BBMgrDatalight_v3(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                    uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                    uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                    uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  // Sizes the reserve, takes the page buffers, checks the layout and adds
  // the two map blocks to the program range.
  void Initialize() override;
  // Image blocks one to one or into their socket's replacement; the map
  // blocks into each socket's map pair.
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  // Image blocks and the two map blocks.
  uint32_t NumBlocksProgGet() override;
  // Image blocks only.
  uint32_t NumBlocksReadGet() override;
  // Map blocks always carry their spare area.
  uint32_t NumWordsProgPerPageGet(uint32_t block, uint32_t page) override;
  uint32_t NumWordsReadPerPageGet(uint32_t block, uint32_t page) override;
  // Image pages from the window; map page 0 per socket; other map pages
  // blank.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                   ImagePageInfo& window) override;
  // The framework's checks, then every socket's map and pages.
  int BadBlocksReadNotify() override;
  void NewImageDataNotify() override;
  // 1 on a 16-bit bus.
  int HasSpecialBBmark() override;
  uint16_t* GetSpecialBBmark() override;
  ~BBMgrDatalight_v3() override;

  // Builds both copies of every socket's block-map page; 1 when the host
  // answered a failure report with stop, else 0.
  virtual int BMPBufferGenerate();
  // Fills `map` for `socket` (bad reserve blocks, the map pair, the
  // replacements, kept in the list's aux words) and answers the upper map
  // block. The replacement search starts at the last block when `fromTop`,
  // else two blocks below the map pair.
  virtual uint32_t BlockMapGenerate(int socket, uint32_t* map, bool fromTop);

  void InsertParityBit(uint16_t& value, int mode, int position);
  void InsertParityBit(uint32_t& value, int mode, int position);

  // Lower map block of a socket (0 until the map is built).
  uint32_t LowerMapBlockGet(int socket) const { return m_map_block_low[socket]; }

 protected:
  uint32_t MapLogicalBlockGet() const { return m_map_logical_blk; }
  // Both copies of a socket's page, as BMPBufferGenerate built them.
  uint8_t* PageBufferGet(int socket, uint32_t copy) const { return m_page_buf[socket][copy]; }
  uint32_t PageBytesGet() const { return m_page_bytes; }
  // The destructor's debug line of a class that keeps this layout.
  void DtorTextSet(const char* text) { m_szDtorText = text; }
  // Initialisation after the reserve size and the framework's: the page
  // buffers, the layout checks and the map blocks added to the range.
  void LayoutInitialize();
  // One socket's failure report; true when the host wants the job stopped.
  bool SocketRefuse(int socket, const char* text);
  // The two count tests of a socket's n listed blocks (reserve and map
  // size), each reported; true when the host answered stop.
  bool CountsCheck(int socket, uint32_t n);
  // The top-cluster walk of the block-map pair: from the socket's last
  // listed block down, a bad top block is given up alone, a bad second
  // block takes the good one above it along; the first other block ends
  // the walk. Marks the map entries from `k` on, advances k, counts the
  // blocks taken at the top in `taken` (the pair included) and answers the
  // upper map block.
  uint32_t TopClusterWalk(int socket, uint32_t* map, uint32_t& k, uint32_t& taken) const;
  // The maps and pages of every socket with the map pair from the
  // top-cluster walk and the replacements directly below it, downward,
  // passing over bad blocks; listed blocks below `boot_end` belong to a
  // boot area and get no replacement. Entries name the bad block b as
  // 0x80000000 | b, or as b - boot_end with odd parity in bit 31 when
  // `relative`. The count tests come after the map. 1 when the host
  // answered a report with stop.
  int ClusterMapsGenerate(const FfxBlockMapPage::Header& header, uint32_t boot_end, bool relative);
  // The header fields of the map page for the given counts; block_size is
  // the stored field.
  FfxBlockMapPage::Header MapHeaderGet(uint32_t data_blocks, uint32_t block_size, uint32_t reserve, bool code);

  uint32_t m_map_block_low[MAX_SOCKET_NUM];

 private:
  uint32_t m_rba_start;
  uint32_t m_rba_size;
  uint32_t m_uba_start;
  uint32_t m_map_logical_blk;  // E: logical blocks E and E + 1 are the map blocks
  uint32_t m_page_bytes;
  uint8_t* m_page_buf[MAX_SOCKET_NUM][2];
  uint8_t* m_blank_page;
  uint16_t* m_special_bbmark_p;
  uint32_t m_last_blk;
  const char* m_szDtorText;
};
