// "Tarvelino2" (0x33): a flash layout fixed by the product's firmware. A
// boot area, a run of pairs and a triple from block 65, larger regions up
// to 513 and beyond, three 398-block language groups and a 330-block tail.
// On every socket each region lies on the first good blocks at or after
// its nominal start; a management page, in page 0 of logical blocks 0 and
// 65, names where each region landed and which blocks are bad. The address
// tables of a few image blocks are rewritten per socket to point where the
// addressed blocks really are, each rewritten address with its new code in
// the companion block.
//
// The class holds the machinery of both fixed layouts; BBMgr_Tarvelino2_1
// (0x41) supplies its own regions, entries and tables.
//
// The logical blocks that all translate to one physical block (82..191
// onto 192 here) leave the program range: they would write one block over.
#pragma once

#include <cstdint>

#include "bbm/skip/BBMgr_Skip.h"

class BBMgr_Tarvelino2 : public BBMgr_Skip {
 public:
  static constexpr uint32_t GROUP_BLOCKS = 398;
  static constexpr uint32_t MAX_GROUPS = 5;
  static constexpr uint32_t NAME_BYTES = 10;

  BBMgr_Tarvelino2(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                   uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
                   uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
                   uint32_t dev_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E code, void** answer);

  void Initialize() override;
  using BBMgr_Skip::BlockNumTranslate;
  int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4], ImagePageInfo& window) override;
  void NewDevicesNotify() override;
  int BadBlocksReadNotify() override;
  ~BBMgr_Tarvelino2() override;

  const uint8_t* ManagementPageGet(int s) const { return m_pMgmtPage[s]; }

 protected:
  // Image blocks kept in the work space: `count` blocks per slot (slot 0
  // the image's, slot s + 1 socket s's copy), block j of slot k at work
  // space block base + count k + j.
  struct WorkSpaceSet {
    uint32_t base, count;
    uint32_t blocks[6];
  };

  // The class's layout: its parameters, groups, work-space sets and
  // special tables; false when refused (the error raised).
  virtual bool LayoutSet();
  // Translation below the first language group on socket s.
  virtual uint64_t LowTranslate(int s, uint32_t logical);
  // The region starts of socket s and their page entries below 100.
  virtual void RegionsFind(int s);
  virtual void FixedEntriesWrite(int s);
  // The block every address of special table `i` moves into on socket s.
  virtual uint64_t SpecialTarget(int s, uint32_t i) const;

  // Search rules on socket s's list.
  bool BlockBad(int s, uint64_t block) const;
  uint64_t FirstGood(int s, uint64_t x) const;
  uint64_t GoodRun(int s, uint64_t x, uint32_t n) const;
  // The good block with index logical - start counted from start, at most
  // `most`; raises 40 past the device.
  uint64_t SkipRun(int s, uint32_t logical, uint32_t start, uint64_t most);
  // Entry k of socket s's page: the block's flash address, big-endian.
  void EntryStore(int s, uint32_t k, uint64_t block);
  void GroupsPlace(uint32_t groups, uint32_t first, uint32_t set, uint32_t base);

  uint32_t m_dwGroups;
  uint32_t m_dwGroupFirst;   // G_0
  uint32_t m_dwTailFirst;    // first block behind the groups
  uint32_t m_dwSharedFirst;  // logical blocks m_dwSharedFirst .. m_dwSharedBlock
  uint32_t m_dwSharedBlock;  // all translate to m_dwSharedBlock
  WorkSpaceSet m_sets[2 + MAX_GROUPS];
  uint32_t m_dwSets;
  uint32_t m_dwGroupSet;    // set of group 0; group g's is m_dwGroupSet + g
  uint32_t m_dwSpecials;    // special table i: block 0 of set m_dwSpecialSet + i,
  uint32_t m_dwSpecialSet;  // its codes in block 1
  uint32_t m_dwWsBlocks;    // blocks of P bytes the work space must hold
  const char* m_szDtorLine;

  // Per socket: region starts (first class e_0..e_6, H; second s_0,
  // p_1..p_7, H, J), the group pairs L_g, L'_g and R_g.
  uint32_t m_dwRegion[MAX_SOCKET_NUM][10];
  uint32_t m_dwPair[MAX_SOCKET_NUM][MAX_GROUPS][2];
  uint32_t m_dwGroupR[MAX_SOCKET_NUM][MAX_GROUPS];

 private:
  uint64_t Translate(int s, uint32_t logical);
  uint8_t* WsBlock(uint32_t set, uint32_t slot, uint32_t index) const;
  // Moves the addresses of table block `index` of `set` per socket, their
  // codes into block `codes` of the set; special table `special` moves
  // them all into its target block (-1: each where its block lies).
  void TableRewrite(uint32_t set, uint32_t index, uint32_t codes, int special);

  uint8_t* m_pMgmtPage[MAX_SOCKET_NUM];
  uint8_t* m_pWork;
  uint32_t m_dwBlockMain;   // A
  uint32_t m_dwBlockBytes;  // P
};
