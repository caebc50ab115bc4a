// The generic NAND algorithm: one object per module, driven by the device
// tables. It owns the FPGA driver and the job's bad-block scheme and keeps
// everything the page paths share: geometry, pins, bad-block information,
// the job's settings and the bit-error budgets.
//
// The implementation is split by area over StdNand_<Area>.cpp.
#pragma once

#include <cstdint>

#include "SW/SRC/include/AlgorithmTypes.h"
#include "SW/SRC/include/DeviceTables.h"
#include "SW/SRC/include/FlashAlg64.h"
#include "SW/SRC/include/ImagePageInfo.h"
#include "bbm/framework/BadBlockMgr.h"
#include "platform/bus.h"

class NANDHardwareAPI;

class StdNand : public FlashAlg64 {
 public:
  static constexpr int kSockets = 4;
  static constexpr uint32_t kMaxExtraIds = 10;
  static constexpr uint32_t kSpecialMarkCodes = 33;

  StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* params,
          NAND_OTP_Info* otpInfo, NandDieInfo* dieInfo, DEVPARMS_64* parms64, ALGO_TYPE_E algoType,
          uint64_t dieAvailStart, uint64_t dieImgStart, uint64_t devAvailMax, uint64_t dieAvailEnd,
          uint64_t dieImgEnd, bool use8BitBadBlockMarking);
  ~StdNand() override;

  // A StdNand in a buffer of the service layer's pool; NULL when the pool
  // could not serve it (no host yet to raise to).
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* params,
                            NAND_OTP_Info* otpInfo, NandDieInfo* dieInfo, DEVPARMS_64* parms64,
                            ALGO_TYPE_E algoType, uint64_t dieAvailStart, uint64_t dieImgStart,
                            uint64_t devAvailMax, uint64_t dieAvailEnd, uint64_t dieImgEnd,
                            bool use8BitBadBlockMarking);

  // The forms of the other interfaces stay callable beside StdNand's.
  using FlashAlg64::EraseBlock;
  using FlashAlg64::Program;
  using FlashAlg64::Read;
  using FlashAlg64::Verify;

  // --- ZyrAlgorithm / FlashAlg operations the host calls ---------------------
  void Initialize() override;
  ALGO_TYPE_E AlgoTypeGet() override;
  int PowerUp() override;
  int PowerDown() override;
  int IDCheck() override;  // 1 pass, 0 fail
  int BlankCheck() override;
  int Erase() override;
  int Protect() override;

  // --- AlgImagePaging ---------------------------------------------------------
  int Program(ImagePageInfo& info) override;
  int Verify(ImagePageInfo& info) override;
  int VerifySecProt() override;
  int Read(ImagePageInfo& info) override;
  bool IsSupported(ALG_SUPPORT_QUERY_E query, void** out) override;
  int ReadSecProt() override;

  // --- Operations StdNand adds, in table order --------------------------------
  virtual int IDCheckNoDieSwitch(char* failText);
  virtual void SetUpPrePowerUp();
  virtual void SetUpPostPowerUp();
  virtual int ProgStatusCheck();
  virtual int GetProgResult(uint32_t logBlk, uint32_t* dieBlk4, uint32_t page);
  virtual int EraseBlock(uint32_t block, uint32_t* dieBlk4, uint32_t* phys4);
  virtual int ProgramBlock_Std(ImagePageInfo& info, uint32_t logBlk, uint32_t* dieBlk4);
  virtual int ProgramBlock_SM(ImagePageInfo& info, uint32_t logBlk, uint32_t* dieBlk4);
  virtual int VerifyBlock_Std(ImagePageInfo& info, uint32_t logBlk, uint32_t* dieBlk4);
  virtual int VerifyBlock_SM(ImagePageInfo& info, uint32_t logBlk, uint32_t* dieBlk4);
  virtual int PreProgVeriBlocks();
  virtual void PreProgVeriBlocksFlagRestore();
  virtual int BlankCheckOTP();
  virtual int ProgramOTP(ImagePageInfo& info);
  virtual int VerifyOTP(ImagePageInfo& info);
  virtual int ReadOTP(ImagePageInfo& info);
  // phys4 and dieIdx4 may be NULL, dieBlk4 may not. Answers 1.
  virtual int BlockNumTranslate(uint32_t logBlk, uint32_t* phys4, uint32_t* dieBlk4, uint32_t* dieIdx4);
  // Nonzero: go on with the other sockets; 0: stop with the failure code.
  virtual uint8_t MisCompare(DEV_OP_E op, uint8_t dutMask, uint32_t address, uint16_t data);
  virtual bool CheckDieExist(uint32_t id, uint32_t* ids);
  // 1 done or nothing to do, 0 no socket left on. dieIdx4 NULL = all sockets.
  virtual int SwitchToDie(uint32_t die, uint32_t* dieIdx4);
  virtual int GetBBMarkPages(int block);
  virtual int GetRealBBMarkPage(int block, int index);

  // --- Construction helpers ----------------------------------------------------
  void CtorInit();
  uint8_t QueryExpOnChipECCState(int block);
  static uint16_t GetSocketEnumFromWord(uint16_t w);

  // --- Power-up, reset, ID check ----------------------------------------------
  void InitAPIParams(NAND_API_PARMS* p);
  int ResetDevice();  // 0 success, 1 failure
  int ResetDie();     // 0 success, 1 failure
  // 1 only when a time-out was reported and the host asked to stop.
  int BusyWait(int polls, DEV_OP_E op, int address, bool report);
  int IDCheckLoop(int count);

  // --- Bad-block detection and marks --------------------------------------------
  int BadBlockMemUpdate(uint8_t* info);  // 0 success, 1 failure
  uint16_t SpecialBBmarkCompare(const uint16_t* table);
  int CheckImageBadBlkmark(uint32_t words, uint8_t** data, BadBlockMgr::DATA_MODE_E mode, uint32_t block,
                           uint32_t page, const uint16_t* table);
  bool IsBlockBad(uint32_t socket, uint32_t block);
  void AddNewBadBlocksToTable(uint8_t* info);

  // --- Socket control, block addressing, failure reports -----------------------
  int SetDutsState(uint32_t wanted);
  void DisableAllDutsExcept(int keep, bool off[kSockets]);
  void EnableDutsExcept(int keep, bool off[kSockets]);
  uint8_t CheckDutlife(BadBlockMgr::DATA_MODE_E mode, const uint8_t** data4);
  void GetDutsValue(uint16_t out[kSockets]);
  // 0 done, 1 the device did not become ready.
  int BlkAddSet(uint8_t cmd, bool confirm, uint32_t logBlk, uint32_t* dieBlk4, uint32_t page, uint32_t polls,
                bool skipColumn = false);
  int BlkAddSet(uint8_t cmd, bool confirm, uint32_t logBlk, uint32_t page, uint32_t polls, bool skipColumn = false);
  void GenerateDevAddr(uint32_t* dieBlk4, uint32_t page, uint32_t out[5]);
  void PageProgramGang(uint8_t* data, uint32_t count);
  void PageProgramSet(uint8_t** data4, uint32_t count);
  // 0 done, 1 aborted by the operator, 2 the device did not become ready.
  int PageProgramDut(int socket, uint32_t logBlk, uint32_t* dieBlk4, uint32_t page, uint8_t* data, uint32_t count);
  // Failure address of a page: block in bits 31-12, page in bits 11-0.
  static uint32_t DeviceAddrCompute(uint32_t block, uint32_t page) { return block << 12 | page; }

  // --- Program --------------------------------------------------------------------
  int Program_Std(ImagePageInfo& info);
  int CheckBlockFreePages(ImagePageInfo& info, uint32_t logBlk);
  bool SkipPageAsFree(uint32_t logBlk, uint32_t page);
  int CheckPageFree(uint8_t* data, uint32_t logBlk, uint32_t page, uint16_t words);
  // The bad-block mark check of an image page about to be programmed, when
  // page is one of the block's mark pages and the job asks for it.
  void ImageMarkPageCheck(uint32_t words, uint8_t** data4, BadBlockMgr::DATA_MODE_E mode, uint32_t logBlk,
                          uint32_t page);
  // Last block CheckBlockFreePages examined; lives as long as the module.
  static uint32_t s_FreePagesLastBlk;

  // --- Verify and read --------------------------------------------------------------
  int Verify_Std(ImagePageInfo& info);
  int PageVerifyGang(uint32_t logBlk, uint32_t page, uint8_t* data, uint32_t words);
  int PageVerifySet(uint32_t logBlk, uint32_t page, uint8_t** data4, uint32_t words);
  uint16_t ProcessVerifyBitFail(uint32_t logBlk, uint32_t page, uint16_t failMask, int* counts);
  // Read command of a page up to data output: 0 done, 1 the device did not
  // become ready. maskInts masks external interrupts around the command.
  int PageReadStart(uint32_t logBlk, uint32_t* dieBlk4, uint32_t page, bool maskInts);

  // --- Blank check ----------------------------------------------------------------
  int BlankCheck_Std();
  // The scheme's private window of a blank check it disturbs: two erased
  // pages in a host buffer (*buf, NULL when the scheme does not disturb).
  // False after raising when the buffer could not be had.
  bool BlankCheckWindowOpen(ImagePageInfo& window, uint8_t** buf);
  // Narrows the sockets of block b's blank check to those the scheme has
  // data for in its window; false when the block is left out. *partial:
  // sockets were switched off and must come back (SetDutsState (0xFF)).
  bool BlankCheckSocketsSelect(ImagePageInfo& window, uint32_t block, bool* partial);
  // Reads one page and compares every word with all ones: 0 blank or go on,
  // 3 not ready or the host asked to stop.
  int BlankCheckPage(uint32_t block, uint32_t* dieBlk4, uint32_t page, uint32_t words);

  // --- Erase and bad-block mark writing -------------------------------------------
  int EraseFullDevice();
  int EraseUsingBBM();
  void WriteNewBadBlocks();
  void FillBadBlock();
  void MarkBadBlock();
  int SetBadBlockMarks();

  // --- Sequencer paths ------------------------------------------------------------
  int Program_SM(ImagePageInfo& info);
  int Verify_SM(ImagePageInfo& info);
  int BlankCheck_SM();
  // A page the scheme builds per socket, programmed by the CPU between
  // engine pages and collected at once: 0, or 6 when a failure report was
  // answered with stop.
  int SchemePageProgram(uint32_t logBlk, uint32_t* dieBlk4, uint32_t page, uint8_t** data4, uint32_t words);
  // Hands the bus to the engine for a pass: gang port read, CE low, engine
  // reset, switch masks, gang compare mask.
  void SequencerPassSetUp();

  // --- Super-boost path -----------------------------------------------------------
  int PV_SB(ImagePageInfo& info, DEV_OP_E op);
  int SB_Seek(uint64_t pos, int& loaded, int& needed, int& third, uint32_t& engineOffset);
  int CreatePseudoImagePageInfo(ImagePageInfo& info, int block, int page);
  void DestroyPseudoImagePageInfo(ImagePageInfo& info);

  // Stream accounting of one super-boost pass, in bytes: what the buffer
  // holds so far, what the pages taken so far need, where the engine's
  // next page starts, the 512-byte units this pass loaded.
  struct SBPassState {
    int loaded;
    int needed;
    int third;
    uint32_t engineOffset;
    uint32_t units;
    bool second;     // address slot 1 for the next engine page
    bool newStream;  // the pass did not start where the last one did
  };
  // The discarded gang-port read before a block, made with CE high: the
  // devices may stand at the end of the page the engine compared last, with
  // no byte left to put out. CE is low after it.
  void SB_GangReadDiscard();
  // Loads units until the buffer holds what the pages taken so far need.
  void SB_TopUp(SBPassState& s);
  // One block on the selected die from page `page` on: 0, or the pass's
  // result; *next = the first page not started.
  int SB_BlockRun(ImagePageInfo& info, AlgorithmTypes::DEV_OP_E op, int failCode, uint32_t logBlk,
                  uint32_t* dieBlk4, uint32_t spareCut, SBPassState& s, uint32_t* next);
  // A page the scheme builds per socket, on the CPU between engine pages.
  int SB_SchemePage(AlgorithmTypes::DEV_OP_E op, uint32_t logBlk, uint32_t* dieBlk4, uint32_t page,
                    uint8_t** data4, uint32_t words, uint32_t spareCut);
  // Pulls the stream of blocks [logBlk, stop) through the buffer from page
  // `page` of logBlk on, without programming or comparing.
  void SB_StreamPassThrough(uint32_t logBlk, uint32_t page, uint32_t stop, SBPassState& s);

  // --- Module-wide data ---------------------------------------------------------
  // Default special mark table for 16-bit small-page devices.
  static uint16_t default_BBmark_16bitsmallpage[kSpecialMarkCodes];
  // Super-boost disabled by a job; never cleared for the module's life.
  static bool bDisable_SB;
  // Mark-page layout, computed once from the algorithm flags.
  static bool s_bBBMarkPagesKnown;
  static int s_BBMarkPageCount;
  static int s_BBMarkPages[4];
  static const char* const strSFVerfiyAfterProg;  // "Verify After Programming"
  static const char* const strSFVerfiyLevel;      // "Verify Level"
  // Back to the state of a freshly loaded module (tests).
  static void ModuleStateReset();

 protected:
  // The SE line of one adapter must be on A9; the refusal raises 552.
  static bool SePinAccepted(const DEVPARMS* parms, const StdNandParamsPins* params);
  static void SePinRefusalRaise();

  // False, after raising "not intialized" (32), while no Initialize has
  // completed; callers return at once then (the raise returns without host).
  bool InitializedCheck(uint16_t line, const char* file);
  // Raises through the host, or prints while no host is known.
  void ErrorRaise(uint32_t code, uint16_t line, const char* file, const char* text);

  void CePulse();  // CE high, then low
  void PinSet(PIN_NAME_E pin, PIN_LEVEL_E level);
  uint32_t DieCountGet() const;

  // Initialize's job parameters and set-ups, split by theme.
  void InitializeBadBlockParams();
  void InitializeScheme();
  void InitializeJobParams();
  void InitializeVerifyParams();
  void InitializeFreePageTables();
  void InitializeDetection();
  void InitializeDies();
  void InitializeSuperBoost();
  void InitializeExtraIds();
  bool ParamGet(const char* name, uint32_t* value);

  // Bad-block detection, split by style; 0 done, 1 failed.
  int BadBlockDetect(uint8_t* info, int byteLane);
  int BadBlockDetectDefault(uint8_t* info, int byteLane, uint32_t* marks, bool* readStopped);
  void BadBlockDetectPageCheck(uint32_t* marks);
  void BadBlockDetectTable();
  // A whole page for the scheme's styles; lines[3] name the failing step.
  int BadBlockPageRead(uint32_t block, uint32_t* dieBlk4, uint32_t page, const char* const lines[3]);
  // The ID check before a block; false when a failing socket stopped it.
  bool BadBlockIdCheck(uint32_t block, uint32_t* marks, const char* format);
  uint16_t BadBlockMarkMaskGet(int byteLane) const;
  // Read command and address cycles of a mark page at a column.
  void BadBlockMarkReadCommand(uint32_t* dieBlk4, uint32_t page, uint32_t column);
  void BadBlockFillZeros(uint32_t block, uint8_t sockets);
  // True in special flag mode, with the flag the marks are compared against.
  bool SpecialBBFlagGet(uint16_t* flag);
  // The sockets taking part (service layer), bits 0-3.
  static uint16_t ActiveDutsGet();

  // The CPU drives every cycle: forced by the device flags, or no sequencer.
  bool StdPathUsed() const;
  // The page path a program or verify of this window takes.
  enum PagePath { PATH_STD, PATH_SEQUENCER, PATH_SUPER_BOOST };
  PagePath PagePathChoose(const ImagePageInfo& info);
  // A program or verify of the window on its page path, then of the OTP
  // area, then a reset (failing: failCode).
  int ImagePassRun(ImagePageInfo& info, DEV_OP_E op, int failCode);
  // One past the window's last block, capped by the scheme's block count.
  static uint32_t WindowEndGet(const ImagePageInfo& info, uint32_t schemeBlocks);
  // Compare set-up of a program's status: fail bit 0, bit 7 and the ready
  // bit compared, expecting pass, not protected, ready.
  void ProgStatusCompareSet();
  // The bounded status reads after 0x70: 0 when every socket passed, else
  // the last mismatch word.
  uint16_t ProgStatusPoll();
  // Failure address of the page whose program status is still to be
  // collected, else fallback; the page is collected with it.
  uint32_t ProgPendingAddressTake(uint32_t fallback);
  // The page just started, by the engine or by the CPU, is the one to collect.
  void ProgPendingSet(uint32_t logBlk, uint32_t page, bool engine);
  void EvtLogPrintf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

  // --- OTP area, shared by the generic and the device family's versions ----
  // Record i of the OTP sector table; NULL past num_otp or at the end record.
  const NAND_OTP_SECTOR* OtpSectorGet(uint32_t i) const;
  static bool OtpSectorInWindow(const ImagePageInfo& info, uint32_t sector);
  // Start address and size (address units) of a sector, the sector groups
  // counted through in order; false for a sector beyond them.
  bool SectorStartGet(uint32_t sector, uint64_t* start, uint32_t* size) const;
  // The first byte and the bus words of the sector in the window; false,
  // after raising, when the sector has no place in the sector groups or
  // does not fit the window.
  bool OtpSectorPlace(const ImagePageInfo& info, uint32_t sector, uint8_t** data, uint32_t* words);
  // Checks the place of every OTP sector of the window, so that a bad
  // window raises before any device changes mode.
  bool OtpWindowCheck(const ImagePageInfo& info);
  // Steps *i on to the next OTP sector of the window (only those selected
  // for programming unless all) and places it: 1 found, 0 past the last
  // record, -1 no place (raised).
  int OtpWindowSectorNext(const ImagePageInfo& info, bool all, uint32_t* i, const NAND_OTP_SECTOR** rec,
                          uint8_t** data, uint32_t* words);
  // The generic sequence over the window's selected OTP sectors (trace:
  // the operation's name in the debug line, NULL for none).
  int OtpWindowGeneric(DEV_OP_E op, ImagePageInfo& info, int failCode, const char* trace);
  // One command cycle and the address cycles of the style, column then row,
  // a row per socket; a style outside the table sends the command alone.
  void CmdAddrCycles(uint8_t cmd, const uint32_t dieBlk4[kSockets], uint32_t page, uint32_t column,
                     bool skipColumn, bool maskInts);
  // Words from the single-socket port into data.
  void OtpWordsRead(uint8_t* data, uint32_t words);
  // Compares the words of the sector being read on every socket with data
  // (NULL: all ones), reporting each mismatch; false when the host asked to
  // stop.
  bool OtpWordsCompare(DEV_OP_E op, const NAND_OTP_SECTOR& rec, const uint8_t* data, uint32_t words);
  // One sector through the generic sequence on every die its block lies
  // on; 0 done, else the operation's failure code.
  int OtpSectorGeneric(DEV_OP_E op, const NAND_OTP_SECTOR& rec, uint8_t* data, uint32_t words, bool* delayed);

  // --- Data model, in declaration order -----------------------------------------
  BadBlockMgr* m_bb_mgr_p;
  NANDHardwareAPI* m_nand_api_p;
  uint32_t m_AleStyle;
  uint32_t m_DevBlocks;
  uint32_t m_ImgBlocks;
  uint32_t m_BlkBadMax;
  uint64_t m_DieAvailStart;
  uint64_t m_DieImgStart;
  uint64_t m_DevAvailMax;
  uint64_t m_DieAvailEnd;
  uint64_t m_DieImgEnd;
  uint32_t m_StartBlk;
  uint64_t m_SBStreamPos;  // all ones after power-up
  NAND_OTP_Info* m_pOtpInfo;
  uint32_t m_PagesPerBlk;
  uint32_t m_MainWords;
  uint32_t m_SpareWords;
  uint32_t m_PageWords;
  uint32_t m_PageBytes;
  uint32_t m_read_timeout;
  uint32_t m_BusyTimeout;
  uint32_t m_WaitStates;
  uint32_t m_PageErrorBitsAllowed;
  uint32_t m_PageErrorBitsAllowedSF;
  uint32_t m_pdwErrorBitsAllowLeftInBlock[kSockets];
  uint32_t m_ErrorBitsAllowedPerChip;  // 0x0FFFFFFF = no limit
  uint32_t m_pErrorBitsAllowLeftPerChip[kSockets];
  uint32_t m_BitErrorCount[4][kSockets];  // [bit errors - 1][socket]
  PIN_NAME_E m_pinCE;  // the selected die's CE pin
  PIN_NAME_E m_pinWE;
  PIN_NAME_E m_pinOE;
  PIN_NAME_E m_pinALE;
  PIN_NAME_E m_pinCLE;
  PIN_NAME_E m_pinSE;
  const char* m_BBMParamName;  // NULL = "Bad block handling type"
  uint16_t m_DataCompMask;
  uint16_t m_ReadyBit;
  uint8_t m_DataWidth;
  uint32_t m_BadBlkmarkOffset;  // bus words into the spare area
  uint16_t m_BBMarkCompMask;
  uint8_t m_VerifyStep;  // 1, 2, 4 or 10
  bool m_bUse8BitBadBlockMarking;
  bool m_bLegacyAdapter;
  bool m_bCheckBBMarkInDataFile;
  bool m_bInitialized;  // the scheme was constructed and initialised
  bool m_bVerifyAfterProg;
  bool m_bResetBeforeProg;
  bool m_bResetBeforeRead;
  bool m_bForceOTPBlankCheck;
  bool m_bReadRun;
  bool m_bProgDone;
  uint8_t* m_PrimaryBadBlockInfo_p;    // per block: bit s = bad on socket s
  uint8_t* m_SecondaryBadBlockInfo_p;  // the same, read again at power-down
  Reg16Ptr m_socket_data_reg_p[kSockets];
  uint32_t m_MarkBadResult;  // 2 = nothing to mark
  int32_t* m_NewBadCount;    // [socket]
  uint32_t** m_NewBadList;   // [socket]
  uint8_t* m_pPageBuf;       // m_PageBytes, 0xFF when idle
  int32_t m_MarkBadInfo;
  uint8_t* m_pBBInfoCopy;
  uint32_t m_DutsOffMask;  // sockets this algorithm switched off
  NandDieInfo* m_pDieInfo;
  uint8_t m_FirstOpFlags;  // bit 0 no program yet, bit 1 no verify yet
  uint32_t m_BBHandlingType;
  bool m_bFill00InitialBB;
  uint8_t* m_pPageFreeStatus;               // bit per image page: only 0xFF
  uint16_t* m_pBlockLastFreeSpaceBgnPage;  // per image block
  bool m_bSkipFreePages;
  bool m_bSkipLastFreeSpace;
  uint32_t m_uSdelayBusyPoll;  // microseconds
  uint32_t m_BBMarkStyle;      // BBMARK_DEFAULT, BBMARK_PAGECHECK, BBMARK_TABLE
  uint32_t m_BBDetection;
  uint8_t* m_pPreProgFlags;
  bool m_bHardwareECC;
  bool m_bNoSafetyIDCheck;
  uint32_t m_ExtraIdCount;
  uint16_t m_ExtraIds[kMaxExtraIds];  // 0xFFFF = not given

  // Beyond the shared model: the die record built when the tables give
  // none, and whether the last Initialize ran to its end.
  NandDieInfo m_OwnDieInfo;
  bool m_bInitializeDone;
  // The last EraseBlock ended on the host's stop answer to its failure report.
  bool m_bEraseStopAnswer;

  // The page programmed last whose status has not been collected yet, so
  // that a status failure names the page that failed.
  bool m_bProgPending = false;
  bool m_bProgPendingEngine = false;  // the engine programs it; else the CPU did
  uint32_t m_ProgPendingBlk = 0;
  uint32_t m_ProgPendingPage = 0;

  // Logical blocks [first, end) that sequencer program passes compared page
  // by page as they programmed them (interleaved verify), since power-up and
  // with no erase since: the separate verify of a window inside them is left
  // out, and only of such a window.
  uint32_t m_SMComparedFirst = 0;
  uint32_t m_SMComparedEnd = 0;
  void SMComparedForget() { m_SMComparedFirst = m_SMComparedEnd = 0; }
};
