// The base of every bad-block-management scheme.
//
// The standard NAND algorithm builds one scheme through the registry, keeps
// it for its life and asks it, per logical block and page, which physical
// block each socket uses and which bytes to program. The base keeps the
// geometry, the per-socket lists of the bad blocks reported after each
// power-up, and a default for every operation, so a scheme overrides only
// what makes it different. Block translation and the two block counts are
// each scheme's own.
//
// Sockets are internal indexes 0..3 (bit s of a socket mask); texts show
// index s as socket number 4 - s (SocketNumChange).
//
// Objects live in the service layer's aligned buffer pool: they are built
// with `new (ALIGNED_BUF) Class(...)` by the class's static Construct and
// released with DeleteObj(), never with plain delete.
//
// Words are the board's: ulong = uint32_t, ushort = uint16_t, uchar = uint8_t.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SW/SRC/include/ImagePageInfo.h"
#include "SW/SRC/include/ProgAPI.h"

class BadBlockMgr {
 public:
  static constexpr int MAX_SOCKET_NUM = 4;
  static constexpr int BBQ_MAX_ENTRIES = 256;

  // The construction record the algorithm fills and every construct
  // function passes on, field by field, to its class's constructor.
  struct BB_SCHEME_PARAMS {
    uint32_t dev_blocks;     // blocks of the device
    uint32_t img_blocks;     // block count bounding the image
    uint32_t pages_per_blk;  // pages per block
    uint32_t blk_bad_max;    // maximum bad blocks accepted per socket
    uint32_t page_size;      // main-area words per page
    uint32_t spare_sz;       // spare-area words per page
    FlashProgAPI* flashapi_p;
    uint8_t dev_word_bits;     // bus width in bits, 8 or 16
    uint32_t die_avail_start;  // user-data area available on the die
    uint32_t die_img_start;    // user-data image for the die
    uint32_t die_avail_end;
    uint32_t die_img_end;
    uint32_t dev_avail_max;  // whole-device user-data maximum, 0 = not set
  };

  // One entry of a socket's bad-block list.
  struct BadBlkTable {
    uint32_t bad_blk;   // physical block
    uint32_t aux_word;  // the scheme's own (replacing schemes keep the replacement here)
  };

  // How PageDataGet answers.
  enum DATA_MODE_E : uint32_t {
    DATA_MODE_IMAGE = 0,   // all four pointers point into the host's image window
    DATA_MODE_SCHEME = 1,  // pointer s is the scheme's buffer for socket s; NULL = nothing to program
  };

  // Registry query codes.
  enum BB_SUPPORT_QUERY_E : uint32_t {
    BBQ_SCHEME_NAME = 0,
    BBQ_UNIQUE_ID = 1,  // the ID travels as an integer (uintptr_t) in the pointer-sized slot
    BBQ_FILE_NAME = 2,
    BBQ_CONSTRUCT = 3,  // a BBSchemeCtrFn
  };

  // Tag of the placement allocation.
  enum ALIGNED_BUF_E : uint32_t {
    ALIGNED_BUF = 1,
  };

  // Bad-block detection styles (BB_QueryStyle).
  enum BBMARK_STYLE_E : int {
    BBMARK_DEFAULT = 0,    // the algorithm reads the factory marks itself
    BBMARK_PAGECHECK = 1,  // the scheme names pages to read and judges them
    BBMARK_TABLE = 2,      // the scheme names table pages and decodes them
  };

  typedef bool (*BBQueryFn)(BB_SUPPORT_QUERY_E code, void** answer);
  typedef BadBlockMgr* (*BBSchemeCtrFn)(BB_SCHEME_PARAMS* params);

  // Job-parameter names, for the framework and for schemes.
  static const char* const m_spec_func_BB_type;
  static const char* const m_spec_func_spare_area_type;
  static const char* const m_spec_func_needed_good_blk_start;
  static const char* const m_spec_func_needed_good_blk_size;
  static const char* const m_spec_func_RBA_start;
  static const char* const m_spec_func_RBA_size;
  static const char* const m_spec_func_UBA_start;

  // The thirteen BB_SCHEME_PARAMS fields in order, then the bad-block mark
  // offset the scheme asks for (0 = none). Lists stay unallocated until
  // Initialize.
  BadBlockMgr(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
              uint32_t page_size, uint32_t spare_sz, FlashProgAPI* flashapi_p, uint8_t dev_word_bits,
              uint32_t die_avail_start, uint32_t die_img_start, uint32_t die_avail_end, uint32_t die_img_end,
              uint32_t dev_avail_max, uint32_t bb_mark_offset);
  BadBlockMgr(const BadBlockMgr&) = delete;
  BadBlockMgr& operator=(const BadBlockMgr&) = delete;

  // Memory from the service layer's pool; a full pool raises through the
  // host. Without a host to raise through it throws std::bad_alloc, which
  // nothing catches.
  static void* operator new(size_t size, ALIGNED_BUF_E tag);
  // Returns the buffer when a constructor raises.
  static void operator delete(void* p, ALIGNED_BUF_E tag) noexcept;
  // Only for the deleting destructor; release objects with DeleteObj.
  static void operator delete(void* p) noexcept;
  // Runs the destructor and returns the pool buffer (the pool drops its most
  // recently taken buffer).
  void DeleteObj();

  // ---- Virtual operations, in the order of the table of operations. ----

  // Reads the framework's job parameters and allocates the lists.
  virtual void Initialize();
  // Fills phys[s] with the physical block of `logical` on socket s. The
  // caller pre-fills all four with the logical block. Result ignored.
  virtual int BlockNumTranslate(uint32_t logical, uint32_t phys[4]) = 0;
  // Logical blocks to program, erase through the scheme and blank-check.
  virtual uint32_t NumBlocksProgGet() = 0;
  // Logical blocks to read (and verify, read-bounded).
  virtual uint32_t NumBlocksReadGet() = 0;
  virtual uint32_t NumWordsProgPerPageGet(uint32_t block, uint32_t page);
  virtual uint32_t NumWordsReadPerPageGet(uint32_t block, uint32_t page);
  // The bytes of a page per socket; the default points every socket at the
  // page in the host's window.
  virtual void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[4],
                           ImagePageInfo& window);
  // Where a read page is stored in the host's window (always the base
  // class's own PageDataGet).
  virtual void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& data, ImagePageInfo& window);
  // One call per bad block, ascending, with the sockets it is bad on;
  // nonzero = refused.
  virtual int ReportBadBlock(uint16_t socket_mask, uint32_t block);
  // After all reports: the info array, one byte per block, bit s = bad on s.
  virtual int ReportBackBadBlock(uint8_t* info);
  // Empties the lists before a new set of reports.
  virtual void NewDevicesNotify();
  // Judges the reported bad blocks; nonzero = the devices are refused.
  virtual int BadBlocksReadNotify();
  // After Initialize and after every successful read of the devices.
  virtual void NewImageDataNotify();
  // Nonzero replaces the algorithm's bad-block mark offset (low 8 bits).
  virtual uint32_t GetBadBlockMarkOffset();
  // The bad-block summary in the event log.
  virtual void PostBadBlockInfo();
  // Blocks the scheme wants marked bad: per-socket counts, per-socket block
  // lists, the mark page, and the algorithm's mark-bad info word. 2 = none.
  virtual int GetBlocksToMarkBad(int* counts, uint32_t** lists, uint8_t* page_buf, int* info);
  virtual void CleanUpGetBlocksToMarkBad(int* counts, uint32_t** lists);
  virtual int FillBadBlocksWithZeros();
  virtual int EraseBadBlockBeforeFillWithZeros();
  virtual int HasSpecialBBmark();
  virtual uint16_t* GetSpecialBBmark();
  virtual int GetNumBlocksPreProg();
  // Block of pre-program entry `index` (all ones = none), physical blocks in phys.
  virtual uint32_t GetPreProgBlock(uint32_t index, uint32_t phys[4]);
  // The skip walk: blocks below `start` map one to one, from `start` on each
  // bad block of the socket pushes the following blocks one up. Raises 40
  // past the device on an active socket.
  virtual void BlockNumTranslate_Skip(uint32_t logical, uint32_t phys[4], uint32_t start);
  // Byte-order conversion: width 8 copies, 16 swaps pairs, 32 reverses
  // groups of four. dst NULL = in place; width 0 = the bus width; length 0 =
  // a page.
  virtual void BBMgr_SwapEndian(uint8_t* src, uint32_t length, uint8_t* dst, uint8_t width);
  virtual int BBMDisturbBlankCheck();
  // Copies `count` read-back words (16-bit values in this machine's byte
  // order) to the bus layout: each word's high byte, then its low byte; an
  // 8-bit bus only the low bytes. width 0 = the bus width; count 0 = words
  // of a page.
  virtual void BBTable_Flexmemcpy(uint8_t* dst, uint8_t* src, uint32_t count, uint8_t width);
  virtual int BB_QueryStyle();
  virtual int BB_InitialHandleBBMark();
  // BBMARK_PAGECHECK: page of check `index` in `block`, with compare data
  // and masks.
  virtual int BB_MarkQueryPage(int index, int block, int& page, uint16_t* compare, uint16_t* mask);
  // BBMARK_PAGECHECK: low byte sockets that showed a mark, high byte
  // sockets in error.
  virtual int BB_MarkAnalyzePageResult(int index, int block, uint16_t* result);
  virtual int BB_MarkGetNumPages(int block);
  // BBMARK_TABLE: where table page `index` lies.
  virtual int BB_TableQueryPage(int index, int& block, int& page);
  // BBMARK_TABLE: decodes the four sockets' words of table page `index`; 0
  // ends the walk.
  virtual int BB_TableAnalyzeResult(int index, uint16_t* data[4]);
  virtual int BB_TableGetNumPages();
  // True = the scheme filled the info array itself.
  virtual bool BB_GetBadBlockInfo(uint8_t* info);
  virtual int GetPIValue(uint32_t* value, uint32_t index);
  // Expected on-chip ECC state of a block, 0 or 15.
  virtual int QueryExpOnChipECCState(int block);
  // Nonzero: erase goes through the scheme's translation.
  virtual int NeedBBMStyleErase();
  // All ones = no scheme limit.
  virtual uint32_t ErrorBitsAllowedPerPage(int block);
  virtual uint32_t ErrorBitsAllowedPerSector(int block);
  virtual uint32_t TotallyErrorBitsAllowedInBlock(int block);
  virtual ~BadBlockMgr();

  // ---- Offered to schemes. ----

  // NULL, or the event-log line with which the algorithm gives up the
  // super-boost path for the job: a scheme whose page data the image stream
  // cannot give (pages taken from other image pages) names it in its
  // Initialize.
  const char* SuperBoostRefusalGet() const { return m_pSuperBoostRefusal; }

  // The image size in bytes; raises 41 when it exceeds what is allowed.
  uint32_t UserDataSizeCheck(uint32_t limit);
  // A copy of the socket's listed bad blocks, in list order; the count.
  // Each socket has its own copy, valid until the next call for that socket.
  uint32_t GetBadBlockTable(uint32_t socket, uint32_t** list);
  // A required job parameter: raises 553 "Missing parameter: %s" at the
  // caller's position when the host does not know it.
  void SFValueGetPrivate(const char* name, uint32_t* value, uint16_t line, const char* file);
  static uint32_t SocketNumChange(uint32_t n);

  // ---- The registry. ----

  // Appends a scheme; the new count, or -1 when the registry is full.
  static int AddBBScheme(BBQueryFn query);
  // Lists the registry on the debug console; the count.
  static int GetAllBBSchemes();
  // Builds the scheme the job selects (NULL selector name = "Bad block
  // handling type").
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, const char* selector_name);
  static bool GetBBSchemeCallBack(int id, BBQueryFn* found);
  static bool BBSchemeGetName(BBQueryFn query, const char** name);
  static bool BBSchemeContruct(BBQueryFn query, BB_SCHEME_PARAMS* params, BadBlockMgr** built);

  // Module start-up: an empty registry, then every built scheme in its
  // listed order (defined beside that list, in bbm/registry/).
  static void ModuleInit();
  // For tests: an empty registry.
  static void BBRegistryReset();

  static BBQueryFn BBQ_Ptrs[BBQ_MAX_ENTRIES];
  static int iNumBBQEntries;

 protected:
  // Raises through the host; returns only without one.
  void ErrorRaise(uint32_t code, uint16_t line, const char* file, const char* text);
  // The skip walk of one socket: the first block p >= logical for which
  // p - logical is the number of the socket's listed bad blocks in [start, p].
  uint64_t SkipWalk(int socket, uint32_t logical, uint32_t start) const;
  // The skip walk for all four sockets into phys; a result past the device
  // raises 40 on every socket, or only on active ones.
  void SkipWalkAll(uint32_t logical, uint32_t phys[4], uint32_t start, bool bActiveOnly);
  // Posts `text` to the event log and reports the socket failed for the
  // read operation (address 0): how a scheme refuses a socket it cannot
  // serve. True when the host answered stop.
  bool SocketRefuse(int socket, const char* text, uint16_t data = 1);
  // Whether `block` is one of the socket's listed bad blocks.
  bool BlockListedBad(int socket, uint32_t block) const;
  // The second word of the socket's first list entry for `block` (where the
  // replacing schemes keep the replacement), else `block` itself.
  uint32_t ListedReplacementGet(int socket, uint32_t block) const;
  // Blocks left when room is kept for the maximum of bad blocks:
  // min(m_img_blocks, m_dev_blocks - m_blk_bad_max).
  uint32_t SkipBlocksGet() const;
  // Where image page `page` of `block` lies in the host's window; raises 40
  // (and answers NULL) unless the whole page lies inside the window.
  uint8_t* WindowPageGet(uint32_t block, uint32_t page, const ImagePageInfo& window);

  uint32_t m_dev_blocks;
  uint32_t m_img_blocks;
  uint32_t m_die_avail_start;
  uint32_t m_die_img_start;
  uint32_t m_dev_avail_max;
  uint32_t m_die_avail_end;
  uint32_t m_die_img_end;
  uint32_t m_pages_per_blk;
  uint32_t m_page_size;      // main words per page
  uint32_t m_mainarea_sz;    // main words per page (second copy)
  uint32_t m_spare_sz;       // spare words per page
  uint32_t m_page_sz;        // words per page, main + spare
  uint32_t m_mainarea_sz_bytes;
  uint32_t m_spare_sz_bytes;
  uint32_t m_page_size_bytes;  // bytes per page, main + spare
  uint32_t m_page_sz_bytes;    // the same
  uint32_t m_dev_word_size;    // bytes per bus word
  uint32_t m_dev_word_bits;
  uint32_t m_prog_spare_area;  // 1 = pages are programmed with their spare area
  uint32_t m_blk_bad_max;      // sizes the lists (+1 entry marking an overflow)
  uint32_t m_needed_good_blk_start;
  uint32_t m_needed_good_blk_size;
  bool m_initialized;
  FlashProgAPI* m_flashapi_p;
  BadBlkTable* m_bad_blk_tbl[MAX_SOCKET_NUM];
  // Flat copies of the lists for GetBadBlockTable: socket s at
  // s * (m_blk_bad_max + 1).
  uint32_t* m_bad_blk_list;
  uint32_t m_num_bad_listed[MAX_SOCKET_NUM];
  uint32_t m_num_bad_found[MAX_SOCKET_NUM];
  uint32_t m_bb_mark_offset;
  uint32_t m_post_count;
  const char* m_pSuperBoostRefusal;
};
