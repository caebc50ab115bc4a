// The simulated programmer host: the FlashProgAPI the algorithm is handed.
//
// What the host knows of a job (parameters by exact name, job type, current
// operation, image, ranges, answers to failure reports) is set by the test or
// the job runner. What the algorithm tells it is recorded in order: event-log
// lines, raised errors, failure reports, and one line per call of the
// operations that drive the hardware or the job (supplies, pins, ranges,
// sockets, reports, ...). Everything else answers a harmless default.
//
// With the FPGA attached (HardwareAttach) the host also drives the hardware:
// - Sockets 1-4 as the host numbers them; socket index s (FPGA order) is
//   host socket 4 - s. The active socket states make the FPGA's socket
//   register. An empty socket is never active; a socket named in a failure
//   report is switched off and stays off until the next JobBegin, whatever
//   the answer (FailureAnswersSet: one answer per report, then the default).
// - Supplies: levels are pending until a call with apply 1 switches them
//   all. The devices are powered while supplies 1 and 3 are on (nonzero);
//   supply 2 plays no part for this device. Power-off clears a device's
//   volatile state, never its pages.
// - Pin 8 (the devices' CE pin) drives every device's CE#, through
//   PinLevelSet and through PinModeSet's level; it starts high. The ALE and
//   CLE pins of NandBusPinsSet route the FPGA's control-register bits.
// - The single port reads the lowest-numbered active host socket unless a
//   read socket is fixed.
//
// Super-boost stream (MassStorageControl; the image buffer's blocks, over
// the whole device, are the stream, a stream position its byte offset): a
// 64-bit position is pos[0] = high word, pos[1] = low word. 1 query: state
// {0, 1} and the position whose bytes the last half load brought, all ones
// before the first seek of a job; state {0, 0} and false without a
// super-boost FPGA. 3 seek: refused when the device has no 8 KiB from there;
// otherwise the stream loads 16 units (8 KiB) from the position into the
// next half of the super-boost buffer (the first into half 0), and the next
// load goes on after them. 2 done: the pass says it loaded up to pos[]
// beyond its first 8 KiB; the host goes on with the next 8 KiB after them,
// loaded into the next half, as far as the device reaches (otherwise nothing
// is loaded, and a query answers the position after the pass, so that a
// pass starting elsewhere seeks).
//
// The image buffer spans the device (SimImage): blocks past the user's data
// read as erased pages, through windows, ImageBufGet and the stream alike.
// Image operations (ImageOperationRun) call Program, Verify or Read once
// per window: windows of whole blocks on a grid of the window size
// (WindowBlocksSet, default 64) from block 0 over the whole device, cut
// further where the user's data starts or ends; paging mode 0, `beg_offset`
// = first block x 135168, `end_data_p` = the window's last byte. A window
// without a block the committed range of kind 1 selects is not handed over,
// so a job goes through the blocks it selects (the user's data by default,
// and whatever its scheme adds) wherever they lie. With super-boost paging
// on (SuperBoostPagingSet) the main windows come in paging mode 4. The OTP
// sectors come last, in a window of their own (`beg_sector` 4096, 30
// sectors, offset 0x21000000), when the committed range selects one of
// them. Verify and Program see the image buffer. Read asks no range and
// goes through every block of its window, so it gets the runs of blocks of
// such a window that are selected (what program and verify go through),
// each a window of its own; it fills the host's read-back copy of the image
// from block 0 (0x00 until read) and of the blocks past it that it reads.
// Before each call the current operation is set: 3 program, 10 verify, 13
// verify-read, 0 read. A program pass notes the blocks it owed that the
// algorithm never asked about (LeftOutGet).
//
// The algorithm calls the host from the host's process and, while creating
// and destroying the object, from the module's process; the two never run at
// once, but the records are guarded so that either may read them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "SW/SRC/include/AlgImagePaging.h"
#include "SW/SRC/include/HostError.h"
#include "SW/SRC/include/ImagePageInfo.h"
#include "SW/SRC/include/ProgAPI.h"
#include "sim/fpga/ImageStream.h"
#include "sim/host/SimImage.h"
#include "sim/host/SimRanges.h"

namespace sim {

class NandFpga;

class SimHost : public FlashProgAPI, public ImageStreamSource {
 public:
  static constexpr int kSockets = 4;
  static constexpr uint32_t kCePin = 8;
  static constexpr uint32_t kDefaultWindowBlocks = 64;
  // ImageOperationRun's answer when an error ended a call.
  static constexpr int kRaised = -1;

  enum class ImageOperation { kProgram, kVerify, kVerifyRead, kRead };

  // One failure report as the algorithm made it, with the host's answer.
  struct FailureRecord {
    AlgorithmTypes::DEV_OP_E eOp;
    uint8_t ucMask;
    uint32_t dwAddress;
    uint16_t wData;
    uint8_t ucAnswer;
    bool operator==(const FailureRecord& o) const {
      return eOp == o.eOp && ucMask == o.ucMask && dwAddress == o.dwAddress && wData == o.wData &&
             ucAnswer == o.ucAnswer;
    }
  };

  // One call of an image operation: the window handed over and its result.
  struct WindowCall {
    ImageOperation eOp;
    ImagePageInfo info;
    int iResult;  // kRaised when an error ended it
  };

  static int HostSocketOf(int socketIndex) { return kSockets - socketIndex; }
  static int SocketIndexOf(int hostSocket) { return kSockets - hostSocket; }

  SimHost();
  ~SimHost() override;
  SimHost(const SimHost&) = delete;
  SimHost& operator=(const SimHost&) = delete;

  // One name the algorithm looked up, and how.
  struct ParamAsk {
    std::string sName;
    bool bNumberAsked = false;  // through SFValueGet
    bool bTextAsked = false;    // through SFStringGet
    bool bNumberGiven = false;  // SFValueGet answered dwNumber
    uint32_t dwNumber = 0;
    bool bTextGiven = false;    // SFStringGet answered sText
    std::string sText;
  };

  // Job parameters by exact name: numbers for SFValueGet, texts for
  // SFStringGet. An absent parameter answers false and leaves the value; a
  // numeric look-up of a parameter that has only a text raises 553
  // 'Parameter "NAME" is not a number: "TEXT"'.
  void ParamSet(const std::string& name, uint32_t value);
  void ParamTextSet(const std::string& name, const std::string& text);
  void ParamRemove(const std::string& name);
  // Every name SFValueGet or SFStringGet was asked for, once each, in the
  // order first asked.
  std::vector<std::string> ParamNamesAskedGet() const;
  // The same with how each was asked and what it was answered.
  std::vector<ParamAsk> ParamsAskedGet() const;

  void JobTypeSet(uint32_t type);
  void CurrentOperationSet(uint32_t op);
  void JobInfoSet(uint32_t id, const std::string& text);
  // Answer to FailureReport: 0 stop, otherwise go on (the default).
  void FailureAnswerSet(uint8_t answer);
  // Answer to ByteLaneGet (1 by default: the odd byte in the low lane).
  void ByteLaneSet(int lane);

  // Runs one host operation on the algorithm as the host's side of the call
  // does: a raised error ends it and is recorded instead of escaping. True
  // when the operation ran to its end.
  bool Run(const std::function<void()>& op);
  // The same for an operation with a result: the result, or kRaised when an
  // error ended it.
  int OperationRun(const std::function<int()>& op);
  // The error that ended the last Run, if one did.
  const std::optional<HostError>& LastError() const { return m_lastError; }
  // Every error raised through ExceptionThrow, in order.
  std::vector<HostError> RaisedErrors() const;

  std::vector<std::string> EventLog() const;
  // One line per recorded call, e.g. "Supply1Set(180,1)".
  std::vector<std::string> Calls() const;
  void RecordsClear();

  // Host memory still taken with MemAlloc, and MemFree calls of pointers it
  // never handed out.
  size_t MemLiveCount() const;
  size_t MemBadFreeCount() const;
  // MemAlloc answers NULL for `count` requests (0 = every one) after
  // `after` more have been served; the requests made so far.
  void MemFailSet(uint32_t after, uint32_t count = 1);
  uint32_t MemAllocCountGet() const;

  // Work space lent by WorkSpaceGet (0 = none).
  void WorkSpaceSet(uint32_t bytes);
  // SysEvtChk answers "stop" from call n + 1 on (UINT32_MAX = never); the
  // calls made so far.
  void AbortAfterSet(uint32_t calls);
  uint32_t SysEvtChkCountGet() const { return m_dwEvtChecks; }
  // SysEvtChk also answers "stop" once the virtual clock has reached `ns`
  // (UINT64_MAX = never): an operator who stops a job that runs too long.
  void AbortAtClockSet(uint64_t ns) { m_qwAbortAtNs = ns; }

  // Failure-report answers used in order, one per report; after them the
  // answer of FailureAnswerSet.
  void FailureAnswersSet(const std::vector<uint8_t>& answers);
  std::vector<FailureRecord> FailuresGet() const;

  // --- hardware ---------------------------------------------------------
  // The FPGA the host drives and the sockets that hold a device (bit s =
  // socket index s); starts the job.
  void HardwareAttach(NandFpga* fpga, uint8_t population);
  // A new job: every populated socket active again, no socket failed, the
  // ranges back to their defaults (kind 0 every block, kind 1 the blocks
  // that hold the user's data and, with an OTP part, the OTP sectors, kind 2
  // none), committed.
  void JobBegin();
  uint8_t ActiveMaskGet() const;  // bit s = socket index s
  uint8_t FailedMaskGet() const { return m_ucFailed; }
  bool PoweredGet() const { return m_bPowered; }
  bool CePinHighGet() const { return m_bCeHigh; }
  // The host socket (1-4) the single port reads; 0 = the lowest active one.
  void ReadSocketSet(int hostSocket);

  // --- image and ranges ---------------------------------------------------
  // The image from block 0 and the OTP part; the program range becomes the
  // blocks that hold data and the OTP sectors of an OTP part, committed.
  void ImageSet(std::vector<uint8_t> pages, std::vector<uint8_t> otp = {});
  // Raw pages placed at a block of the image buffer; the program range
  // gains their blocks. False when they do not fit the device or would lie
  // over data.
  bool ImagePartAdd(uint32_t first, std::vector<uint8_t> pages);
  SimImage& Image() { return m_image; }
  SimRanges& Ranges() { return m_ranges; }
  void WindowBlocksSet(uint32_t blocks);
  void SuperBoostPagingSet(bool on) { m_bSuperBoostPaging = on; }
  // The stream positions of the done reports so far.
  std::vector<uint64_t> StreamDonesGet() const;
  // Calls the operation once per window as the host does, each call a host
  // operation of its own, and stops at the first that does not answer 0.
  // Answers that result (0 when every window passed or none was handed
  // over), kRaised when an error ended a call.
  int ImageOperationRun(AlgImagePaging& alg, ImageOperation op);
  const std::vector<WindowCall>& WindowCallsGet() const { return m_vWindowCalls; }
  // Blocks the last program pass owed but the algorithm never asked about
  // (RangeUnitSelected), so never programmed: selected as the pass began or
  // in a window handed over, and past what the algorithm goes through (its
  // scheme's block count) or never committed. Empty after a pass that did
  // not answer 0.
  const std::vector<uint32_t>& LeftOutGet() const { return m_vLeftOut; }
  // What Read stored: the padded image from block 0, then kOtpBytes of OTP
  // part.
  const std::vector<uint8_t>& ReadBackGet() const { return m_vReadBack; }
  // The bytes the last read stored for a block, of the image or beyond it;
  // NULL when no window of the read held the block.
  const uint8_t* ReadBackBlockGet(uint32_t block) const;

  // The module's debug console (dbgprintf) since it was last cleared.
  static std::string DebugConsoleGet();

  // FlashProgAPI
  int Supply1Set(uint16_t level, uint32_t apply) override;
  int Supply2Set(uint16_t level, uint32_t apply) override;
  int Supply3Set(uint16_t level, uint32_t apply) override;
  void PinLevelSet(PIN_NAME_E pin, PIN_LEVEL_E level, uint32_t arg3, uint32_t arg4) override;
  int SysEvtChk() override;
  void PinModeSet(PIN_NAME_E pin, uint32_t mode, PIN_LEVEL_E level) override;
  void DelayUs(uint32_t us) override;
  void DelayMs(uint32_t ms) override;
  uint32_t DataPortGet() override;
  uint32_t GangDataPortGet() override;
  uint32_t GangCompareRegGet() override;
  uint32_t GangCompareMaskGet() override;
  const char* JobInfoStringGet(uint32_t id) override;
  int ByteLaneGet(uint32_t width) override;
  uint32_t SingleDataPortGet() override;
  void NandBusPinsSet(uint32_t width, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle) override;
  uint8_t FailureReport(AlgorithmTypes::DEV_OP_E op, uint8_t socketMask, uint32_t address, uint16_t data) override;
  bool RangeUnitSelected(uint32_t kind, uint32_t unit) override;
  void RangeUnitSelect(uint32_t kind, uint32_t unit, uint32_t on) override;
  void BusTimingSet(uint32_t timing) override;
  void* MemAlloc(uint32_t size) override;
  void MemFree(void* p) override;
  bool SFValueGet(const char* name, uint32_t* value) override;
  void EvtLogPost(const char* text) override;
  bool PinAvailable(PIN_NAME_E pin) override;
  [[noreturn]] void ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* text) override;
  void SocketStateSet(uint32_t state, uint8_t socket) override;
  uint32_t SocketStateGet(uint16_t socket) override;
  const uint32_t* CurrentOperationGet() override;
  uint32_t WorkSpaceGet(void** base) override;
  uint32_t ImageBufGet(uint32_t offset, uint8_t** buf, uint32_t length) override;
  void ReadPhaseSet(uint32_t phase) override;
  uint32_t FPGARegAddrGet(uint32_t id) override;
  void BBDetectStateSet(uint32_t state) override;
  void PowerStateSet(uint32_t state) override;
  void RangeUnitCommit() override;
  uint32_t JobTypeGet() override;
  bool MassStorageControl(uint32_t cmd, uint32_t state[2], uint32_t pos[2], uint32_t extra[2]) override;
  bool SFStringGet(const char* name, const char** value) override;

  // ImageStreamSource
  bool StreamRead(uint64_t pos, uint8_t* dst, uint32_t n) override;

 private:
  bool StreamAvailable() const;
  // The record of a name looked up (m_m held).
  ParamAsk& AskOf(const char* name);
  // The next 8 KiB of the stream from pos into the next half.
  void StreamHalfLoad(uint64_t pos);
  void Record(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  // Socket states to the FPGA; the read socket with them.
  void HardwareSync();
  void PowerApply();
  void CeDrive(bool high);
  // The default program range of the image, committed.
  void ProgramRangeDefault();
  ImagePageInfo WindowInfo(uint8_t* data, uint32_t first, uint32_t count) const;
  int WindowRun(AlgImagePaging& alg, ImageOperation op, ImagePageInfo info);
  // Read's windows within blocks first .. end - 1 of one program window.
  int ReadWindowsRun(AlgImagePaging& alg, uint32_t first, uint32_t end);

  mutable std::mutex m_m;
  std::map<std::string, uint32_t> m_numbers;
  std::map<std::string, std::string> m_texts;
  std::vector<ParamAsk> m_asked;
  std::map<uint32_t, std::string> m_jobInfo;
  uint32_t m_jobType;
  uint32_t m_currentOp[4];
  uint8_t m_failureAnswer;
  int m_byteLane = 1;
  uint32_t m_socketState[kSockets];  // socket 1-4
  std::set<void*> m_memLive;
  size_t m_memBadFrees;
  std::vector<std::string> m_eventLog;
  std::vector<std::string> m_calls;
  std::vector<HostError> m_raised;
  std::optional<HostError> m_lastError;

  uint32_t m_dwMemAllocs = 0;
  uint32_t m_dwMemFailAt = UINT32_MAX;  // the request that fails first
  uint32_t m_dwMemFailCount = 0;
  std::vector<uint8_t> m_vWorkSpace;
  uint32_t m_dwAbortAfter = UINT32_MAX;
  uint32_t m_dwEvtChecks = 0;
  uint64_t m_qwAbortAtNs = UINT64_MAX;
  std::vector<uint8_t> m_vAnswers;
  size_t m_dwAnswersUsed = 0;
  std::vector<FailureRecord> m_vFailures;

  NandFpga* m_pFpga = nullptr;
  uint8_t m_ucPopulation = 0x0F;
  uint8_t m_ucFailed = 0;
  int m_iReadSocket = 0;  // host socket; 0 = automatic
  uint16_t m_awPending[3] = {0, 0, 0};
  uint16_t m_awApplied[3] = {0, 0, 0};
  bool m_bPowered = false;
  bool m_bCeHigh = true;

  SimImage m_image;
  SimRanges m_ranges;
  uint32_t m_dwWindowBlocks = kDefaultWindowBlocks;
  bool m_bSuperBoostPaging = false;
  uint64_t m_qwStreamPos = UINT64_MAX;  // of the last half load; all ones: none yet
  int m_iStreamHalf = 0;                // of the next half load
  std::vector<uint64_t> m_vStreamDones;
  std::vector<WindowCall> m_vWindowCalls;
  bool m_bAskTrack = false;  // during a program pass
  std::vector<bool> m_vAsked;
  std::vector<uint32_t> m_vLeftOut;
  std::vector<uint8_t> m_vReadBack;
  std::map<uint32_t, std::vector<uint8_t>> m_mReadBeyond;  // read windows past the image, by first block
};

}  // namespace sim
