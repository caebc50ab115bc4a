// "Samsung PocketMory Filesystem": the image is a device without bad blocks
// cut into seven areas, repeated in up to four banks. Most blocks stay
// where they are; the first block of the table-of-contents area moves to
// the first good block of that area, area 3 is used in good pairs, the bad
// blocks of the data areas 4 and 7 are replaced by good blocks of the
// reserved area 6, and per socket and bank a VFL context page in area 5
// tells the target's driver which blocks are bad and which reserved block
// replaces which. Erased image pages are not programmed.
//
// Replacements skip bad reserved blocks in the table and the map alike, the
// table is never written past its 800 entries, and each bank's context
// block is a good block of the slot its context names.
#pragma once

#include <cstdint>

#include "bbm/framework/BadBlockMgr.h"

class BBMgr_SAMSUNG_Pocketmory : public BadBlockMgr {
 public:
  static constexpr uint32_t AREAS = 7;
  static constexpr uint32_t MAX_BANKS = 4;
  static constexpr uint32_t CONTEXT_BYTES = 2012;
  static constexpr uint32_t REPLACE_ENTRIES = 800;
  static constexpr uint32_t STATUS_BYTES = 4;

  // The VFL context of one socket and bank, as its page carries it.
  struct PocketMoryVflContext {
    uint32_t bank;
    uint16_t vfs_start[65];  // S[7] / a + k for k < 10, 0xFFFF after
    uint32_t slot;           // the context slot
    uint16_t bad_count;
    uint16_t bad_count_pairs;
    uint16_t replace[REPLACE_ENTRIES];  // entry k: the block reserved block S[6]
                                        // + k replaces
    uint8_t bad_groups[256];            // a cleared bit: a bad block among the group's 8
    uint8_t status[STATUS_BYTES];       // area-5 blocks: 1 bad, 0 good
  };

  BBMgr_SAMSUNG_Pocketmory(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                           uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                           uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end,
                           uint32_t die_img_end, uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  int BadBlocksReadNotify() override;
  ~BBMgr_SAMSUNG_Pocketmory() override;

  // Writes the spare layout of a built page: marks, the code of every
  // 512-byte sector of the main area and the code of the spare fields,
  // twice. Main areas other than 2048 and 4096 bytes get bytes 0..3 only.
  static void MakeSpareData(const uint8_t* main, uint8_t* spare, uint32_t main_bytes, uint32_t spare_bytes,
                            uint8_t marker);

  const PocketMoryVflContext* ContextGet(int s, uint32_t bank) const { return m_pContext[s][bank]; }
  uint32_t BankCountGet() const { return m_dwTotBankNum; }

 private:
  // 1 when the block is not in the socket's list, 0 when it is.
  int CheckInitialBad(uint32_t block, int s) const;
  void MakeVFLCxtLs();
  void MapBlocks();
  // The context fields of socket s and bank b.
  void ContextBuild(int s, uint32_t b);
  // Reports a socket; true when the host answered stop.
  bool SocketReport(int s, const char* text);
  uint32_t BadCountIn(int s, uint64_t first, uint64_t last) const;
  void ContextPageFill(uint8_t* page, const PocketMoryVflContext& c) const;

  uint32_t m_dwS[AREAS + 1], m_dwE[AREAS + 1], m_dwL[AREAS + 1], m_dwOption[AREAS + 1];
  uint32_t m_dwPad[AREAS + 1];
  uint32_t m_dwTotBankNum;
  uint32_t m_dwPairStep;    // a
  uint32_t m_dwBankBlocks;  // D / banks
  uint32_t dwStart[MAX_BANKS];
  uint32_t m_dwBankStart[MAX_BANKS];
  uint32_t* m_pdwBlockMap[MAX_SOCKET_NUM];
  uint8_t* m_pPageBuf[MAX_SOCKET_NUM];
  PocketMoryVflContext* m_pContext[MAX_SOCKET_NUM][MAX_BANKS];
  uint8_t* m_pErasedPage;
};
