/*
 * Plays the programmer's host for a NAND algorithm: it answers the algorithm's calls on
 * parameters, memory, supplies, pins and sockets, and passes their effects on to a simulated FPGA
 * and its devices. ImageOperationRun drives a pass: it cuts the device into windows and WindowRun
 * hands each to the algorithm through OperationRun, which turns a thrown HostError into a result.
 * Population, failures and socket states meet in HardwareSync, which has to follow a change to
 * them. The mutex m_m guards the logs and tables and is not recursive, so Record and
 * ExceptionThrow, which lock it themselves, must be called without it.
 */
#include "sim/host/SimHost.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>

#include "platform/clock.h"
#include "platform/ose.h"
#include "sim/board/AddressMap.h"
#include "sim/fpga/NandFpga.h"

namespace sim {

namespace {
constexpr const char* kImageSizeDefault = "0";
}

// Until HardwareAttach or JobBegin derives the states from the population, all sockets count as
// active.
SimHost::SimHost() : m_jobType(JOB_TYPE_PROGRAM), m_currentOp{}, m_failureAnswer(1), m_memBadFrees(0) {
  for (uint32_t& s : m_socketState) s = SKT_ACTIVE;
  m_jobInfo[JOB_INFO_IMAGE_SIZE] = kImageSizeDefault;
}

// HardwareAttach gave the FPGA's stream a pointer to this object, so it is withdrawn here; an
// attached FPGA must therefore outlive the host. Blocks the algorithm never gave back are released
// as well.
SimHost::~SimHost() {
  if (m_pFpga) m_pFpga->Stream().SourceSet(nullptr);
  for (void* p : m_memLive) std::free(p);
}

void SimHost::Record(const char* fmt, ...) {
  // A longer call text is cut to 159 characters and the terminator. Formatting is done before the
  // lock is taken, which then covers the append alone.
  char line[160];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  std::lock_guard<std::mutex> lk(m_m);
  m_calls.emplace_back(line);
}

void SimHost::ParamSet(const std::string& name, uint32_t value) {
  std::lock_guard<std::mutex> lk(m_m);
  m_numbers[name] = value;
}

void SimHost::ParamTextSet(const std::string& name, const std::string& text) {
  std::lock_guard<std::mutex> lk(m_m);
  m_texts[name] = text;
}

void SimHost::ParamRemove(const std::string& name) {
  std::lock_guard<std::mutex> lk(m_m);
  m_numbers.erase(name);
  m_texts.erase(name);
}

void SimHost::JobTypeSet(uint32_t type) { m_jobType = type; }
void SimHost::CurrentOperationSet(uint32_t op) { m_currentOp[0] = op; }
void SimHost::FailureAnswerSet(uint8_t answer) { m_failureAnswer = answer; }

void SimHost::JobInfoSet(uint32_t id, const std::string& text) {
  std::lock_guard<std::mutex> lk(m_m);
  m_jobInfo[id] = text;
}

// Only a HostError is turned into false and kept in m_lastError; another exception type passes
// through to the caller. The earlier error is dropped first, so after a good run none is left.
bool SimHost::Run(const std::function<void()>& op) {
  m_lastError.reset();
  try {
    op();
    return true;
  } catch (const HostError& e) {
    m_lastError = e;
    return false;
  }
}

int SimHost::OperationRun(const std::function<int()>& op) {
  // Stays as the result when op throws, because the assignment in the lambda is then never
  // reached.
  int result = kRaised;
  Run([&] { result = op(); });
  return result;
}

std::vector<HostError> SimHost::RaisedErrors() const {
  std::lock_guard<std::mutex> lk(m_m);
  return m_raised;
}

std::vector<std::string> SimHost::EventLog() const {
  std::lock_guard<std::mutex> lk(m_m);
  return m_eventLog;
}

std::vector<std::string> SimHost::Calls() const {
  std::lock_guard<std::mutex> lk(m_m);
  return m_calls;
}

void SimHost::RecordsClear() {
  std::lock_guard<std::mutex> lk(m_m);
  m_eventLog.clear();
  m_calls.clear();
  m_raised.clear();
  m_lastError.reset();
}

size_t SimHost::MemLiveCount() const {
  std::lock_guard<std::mutex> lk(m_m);
  return m_memLive.size();
}

size_t SimHost::MemBadFreeCount() const {
  std::lock_guard<std::mutex> lk(m_m);
  return m_memBadFrees;
}

// The three supply setters only note a level unless apply is 1, and then all noted levels take
// effect together. Supply1Set(33,0) followed by Supply3Set(18,1) therefore changes both supplies
// in one step.
int SimHost::Supply1Set(uint16_t level, uint32_t apply) {
  Record("Supply1Set(%u,%u)", level, apply);
  m_awPending[0] = level;
  if (apply == 1) PowerApply();
  return 0;
}

int SimHost::Supply2Set(uint16_t level, uint32_t apply) {
  Record("Supply2Set(%u,%u)", level, apply);
  m_awPending[1] = level;
  if (apply == 1) PowerApply();
  return 0;
}

int SimHost::Supply3Set(uint16_t level, uint32_t apply) {
  Record("Supply3Set(%u,%u)", level, apply);
  m_awPending[2] = level;
  if (apply == 1) PowerApply();
  return 0;
}

void SimHost::PinLevelSet(PIN_NAME_E pin, PIN_LEVEL_E level, uint32_t arg3, uint32_t arg4) {
  Record("PinLevelSet(%u,%u,%u,%u)", pin, level, arg3, arg4);
  if (pin == kCePin) CeDrive(level != PIN_LOW);
}

int SimHost::SysEvtChk() {
  ++m_dwEvtChecks;
  // The count is raised before the test, so after AbortAfterSet(3) three checks answer 0 and the
  // fourth answers 1. Independently of the count, the answer is 1 once virtual time reaches
  // m_qwAbortAtNs.
  return m_dwEvtChecks > m_dwAbortAfter || vclock::NowNs() >= m_qwAbortAtNs ? 1 : 0;
}

void SimHost::PinModeSet(PIN_NAME_E pin, uint32_t mode, PIN_LEVEL_E level) {
  Record("PinModeSet(%u,%u,%u)", pin, mode, level);
  // Only a switch to output drives the chip-enable level; in another mode the last driven level
  // stays.
  if (pin == kCePin && mode == PIN_MODE_OUTPUT) CeDrive(level != PIN_LOW);
}

// Delays cost no real time, they move the virtual clock. The factor is widened first: 5,000,000 us
// make 5,000,000,000 ns, which no longer fits 32 bits.
void SimHost::DelayUs(uint32_t us) { vclock::AdvanceNs(uint64_t{us} * 1000u); }
void SimHost::DelayMs(uint32_t ms) { vclock::AdvanceNs(uint64_t{ms} * 1000000u); }

uint32_t SimHost::DataPortGet() { return simmap::kDataPort; }
uint32_t SimHost::GangDataPortGet() { return simmap::kGangDataPort; }
uint32_t SimHost::GangCompareRegGet() { return simmap::kGangCompareReg; }
uint32_t SimHost::GangCompareMaskGet() { return simmap::kGangCompareMask; }
uint32_t SimHost::SingleDataPortGet() { return simmap::kSingleDataPort; }

// An unknown id gives an empty string, not null. The pointer leads into the stored string, so it
// holds only until JobInfoSet replaces the text of that id.
const char* SimHost::JobInfoStringGet(uint32_t id) {
  std::lock_guard<std::mutex> lk(m_m);
  auto it = m_jobInfo.find(id);
  return it == m_jobInfo.end() ? "" : it->second.c_str();
}

int SimHost::ByteLaneGet(uint32_t) {
  std::lock_guard<std::mutex> lk(m_m);
  return m_byteLane;
}

void SimHost::ByteLaneSet(int lane) {
  std::lock_guard<std::mutex> lk(m_m);
  m_byteLane = lane;
}

void SimHost::NandBusPinsSet(uint32_t width, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle) {
  Record("NandBusPinsSet(%u,%u,%u,%u,%u)", width, we, oe, ale, cle);
  if (m_pFpga) m_pFpga->AddressPinsSet(ale, cle);
}

uint8_t SimHost::FailureReport(AlgorithmTypes::DEV_OP_E op, uint8_t socketMask, uint32_t address, uint16_t data) {
  Record("FailureReport(%u,0x%X,0x%08X,%u)", op, socketMask, address, data);
  uint8_t answer = m_failureAnswer;
  {
    std::lock_guard<std::mutex> lk(m_m);
    // Scripted answers are used up first, one per report, then the fixed one serves. With the
    // script {0, 2} and a fixed answer of 1, three reports get 0, 2 and 1.
    if (m_dwAnswersUsed < m_vAnswers.size()) answer = m_vAnswers[m_dwAnswersUsed++];
    m_vFailures.push_back({op, socketMask, address, data, answer});
  }
  // A failed socket takes no further part in the job, whatever the answer.
  uint8_t failed = socketMask & NandFpga::kAllSockets;
  if (failed) {
    // The bit stays until JobBegin, which is what makes SocketStateSet refuse to reactivate the
    // socket. Masks count sockets by FPGA index, while m_socketState is ordered by host number
    // less one, hence the conversion through HostSocketOf.
    m_ucFailed |= failed;
    for (int s = 0; s < kSockets; ++s)
      if (failed >> s & 1) m_socketState[HostSocketOf(s) - 1] = SKT_DISABLED;
    HardwareSync();
  }
  return answer;
}

bool SimHost::RangeUnitSelected(uint32_t kind, uint32_t unit) {
  // During a program pass this notes which blocks the algorithm asked about; ImageOperationRun
  // compares that with the blocks due. The bound keeps the index inside m_vAsked, which has one
  // entry per device block.
  if (m_bAskTrack && kind == RANGE_PROGRAM && unit < SimImage::kDeviceBlocks) m_vAsked[unit] = true;
  return m_ranges.Selected(kind, unit);
}

void SimHost::RangeUnitSelect(uint32_t kind, uint32_t unit, uint32_t on) {
  Record("RangeUnitSelect(%u,%u,%u)", kind, unit, on);
  m_ranges.Select(kind, unit, on != 0);
}

void SimHost::BusTimingSet(uint32_t timing) { Record("BusTimingSet(%u)", timing); }

void* SimHost::MemAlloc(uint32_t size) {
  std::lock_guard<std::mutex> lk(m_m);
  // n counts the earlier requests, refused ones included, so a failure window set by MemFailSet
  // passes even while requests are being refused. A fail count of 0 means that requests fail from
  // m_dwMemFailAt on without end.
  uint32_t n = m_dwMemAllocs++;
  if (n >= m_dwMemFailAt && (m_dwMemFailCount == 0 || n - m_dwMemFailAt < m_dwMemFailCount)) return nullptr;
  // A request for 0 bytes still gets a block of its own, since malloc(0) may return null and would
  // look like exhausted memory.
  void* p = std::malloc(size ? size : 1);
  if (!p) return nullptr;
  m_memLive.insert(p);
  return p;
}

void SimHost::MemFree(void* p) {
  if (!p) return;
  std::lock_guard<std::mutex> lk(m_m);
  // A pointer the host never handed out is counted, not freed: the call may
  // come from a destructor, which must not be made to raise.
  if (m_memLive.erase(p))
    std::free(p);
  else
    ++m_memBadFrees;
}

// Finds numbers before texts. The request is noted even when the name is unknown, so that
// ParamsAskedGet also shows what the job failed to give. A null value pointer just asks whether
// the number exists.
bool SimHost::SFValueGet(const char* name, uint32_t* value) {
  if (!name) return false;
  std::string text;
  {
    std::lock_guard<std::mutex> lk(m_m);
    ParamAsk& ask = AskOf(name);
    ask.bNumberAsked = true;
    auto it = m_numbers.find(name);
    if (it != m_numbers.end()) {
      ask.bNumberGiven = true;
      ask.dwNumber = it->second;
      if (value) *value = it->second;
      return true;
    }
    auto t = m_texts.find(name);
    if (t == m_texts.end()) return false;
    text = t->second;
  }
  // The job gives it, but as a text that is no number: the host refuses
  // the look-up rather than let the algorithm report it missing.
  const std::string message = "Parameter \"" + std::string(name) + "\" is not a number: \"" + text + "\"";
  // Must come after the block above has released m_m, because ExceptionThrow locks it again; the
  // text was copied out for that reason. The call does not return.
  SimHost::ExceptionThrow(ERR_ALG, __LINE__, __FILE__, message.c_str());
}

// Keeps one entry per name, in the order of first asking. The caller must hold m_m, and must be
// done with the reference before the next AskOf, since adding an entry can move the vector's
// elements.
SimHost::ParamAsk& SimHost::AskOf(const char* name) {
  auto it = std::find_if(m_asked.begin(), m_asked.end(), [&](const ParamAsk& a) { return a.sName == name; });
  if (it != m_asked.end()) return *it;
  m_asked.emplace_back();
  m_asked.back().sName = name;
  return m_asked.back();
}

std::vector<std::string> SimHost::ParamNamesAskedGet() const {
  std::lock_guard<std::mutex> lk(m_m);
  std::vector<std::string> names;
  for (const ParamAsk& a : m_asked) names.push_back(a.sName);
  return names;
}

std::vector<SimHost::ParamAsk> SimHost::ParamsAskedGet() const {
  std::lock_guard<std::mutex> lk(m_m);
  return m_asked;
}

bool SimHost::SFStringGet(const char* name, const char** value) {
  if (!name) return false;
  std::lock_guard<std::mutex> lk(m_m);
  ParamAsk& ask = AskOf(name);
  ask.bTextAsked = true;
  auto it = m_texts.find(name);
  // A parameter given only as a number is not found here, and its entry shows it as asked for as a
  // text but not given.
  if (it == m_texts.end()) return false;
  ask.bTextGiven = true;
  ask.sText = it->second;
  // Points into the stored text, so the caller may use it only until ParamTextSet or ParamRemove
  // touches this name.
  if (value) *value = it->second.c_str();
  return true;
}

void SimHost::EvtLogPost(const char* text) {
  std::lock_guard<std::mutex> lk(m_m);
  m_eventLog.emplace_back(text ? text : "");
}

bool SimHost::PinAvailable(PIN_NAME_E) { return true; }

// The error is listed before it is thrown, so RaisedErrors also has those the algorithm catches
// itself, whereas m_lastError gets only those that reach Run.
void SimHost::ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* text) {
  HostError e(code, line, file, text);
  {
    std::lock_guard<std::mutex> lk(m_m);
    m_raised.push_back(e);
  }
  throw e;
}

// Sockets are numbered from 1 here. A number out of range is still recorded as a call but changes
// nothing.
void SimHost::SocketStateSet(uint32_t state, uint8_t socket) {
  Record("SocketStateSet(%u,%u)", state, socket);
  if (socket < 1 || socket > kSockets) return;
  int s = SocketIndexOf(socket);
  // An empty or failed socket cannot be switched on.
  bool usable = (m_ucPopulation >> s & 1) && !(m_ucFailed >> s & 1);
  // Only a request for SKT_ACTIVE can be turned down, and it then becomes SKT_DISABLED; other
  // states are stored as given.
  m_socketState[socket - 1] = state == SKT_ACTIVE && !usable ? SKT_DISABLED : state;
  HardwareSync();
}

uint32_t SimHost::SocketStateGet(uint16_t socket) {
  return socket >= 1 && socket <= kSockets ? m_socketState[socket - 1] : SKT_DISABLED;
}

const uint32_t* SimHost::CurrentOperationGet() { return m_currentOp; }

uint32_t SimHost::WorkSpaceGet(void** base) {
  if (base) *base = m_vWorkSpace.empty() ? nullptr : m_vWorkSpace.data();
  return static_cast<uint32_t>(m_vWorkSpace.size());
}

uint32_t SimHost::ImageBufGet(uint32_t offset, uint8_t** buf, uint32_t length) {
  if (!buf) return 0;
  return m_image.Copy(offset, *buf, length);
}

void SimHost::ReadPhaseSet(uint32_t phase) { Record("ReadPhaseSet(%u)", phase); }

uint32_t SimHost::FPGARegAddrGet(uint32_t id) { return id < simmap::kFpgaRegIdCount ? simmap::FpgaRegAddr(id) : 0; }

void SimHost::BBDetectStateSet(uint32_t state) { Record("BBDetectStateSet(%u)", state); }
void SimHost::PowerStateSet(uint32_t state) { Record("PowerStateSet(%u)", state); }
void SimHost::RangeUnitCommit() {
  Record("RangeUnitCommit()");
  m_ranges.Commit();
}
uint32_t SimHost::JobTypeGet() { return m_jobType; }

namespace {
constexpr uint32_t kMsQuery = 1;
constexpr uint32_t kMsDone = 2;
constexpr uint32_t kMsSeek = 3;
constexpr uint32_t kHalfLoadUnits = 16;
constexpr uint64_t kHalfLoadBytes = kHalfLoadUnits * ImageStream::kUnitBytes;
constexpr uint32_t kPagingSuperBoost = 4;
// The high word comes first: {1, 0x20} is position 0x100000020.
uint64_t Pos64(const uint32_t pos[2]) { return uint64_t{pos[0]} << 32 | pos[1]; }
}  // namespace

bool SimHost::StreamAvailable() const { return m_pFpga && m_pFpga->BuildGet().HasSuperBoost(); }

bool SimHost::StreamRead(uint64_t pos, uint8_t* dst, uint32_t n) { return m_image.DeviceCopy(pos, dst, n); }

// Callers must have checked StreamAvailable, which also covers the null FPGA pointer. Loads go to
// the two buffer halves in turn, starting from half 0 after JobBegin, and m_qwStreamPos keeps the
// start of the latest load for the query.
void SimHost::StreamHalfLoad(uint64_t pos) {
  m_qwStreamPos = pos;
  m_pFpga->Stream().ReadPositionSet(pos);
  m_pFpga->Advance();
  m_pFpga->Stream().HalfLoad(m_iStreamHalf, kHalfLoadUnits);
  m_iStreamHalf ^= 1;
}

// The query fills state and pos, while seek and done take their position from pos. Before the
// first load of a job the query reports all ones in both words of pos.
bool SimHost::MassStorageControl(uint32_t cmd, uint32_t state[2], uint32_t pos[2], uint32_t*) {
  const uint64_t size = SimImage::kDeviceBytes;
  switch (cmd) {
    case kMsQuery:
      Record("MassStorageControl(%u)", cmd);
      state[0] = 0;
      state[1] = StreamAvailable() ? 1 : 0;
      pos[0] = static_cast<uint32_t>(m_qwStreamPos >> 32);
      pos[1] = static_cast<uint32_t>(m_qwStreamPos);
      return StreamAvailable();
    case kMsSeek: {
      const uint64_t p = Pos64(pos);
      Record("MassStorageControl(%u,0x%llX)", cmd, static_cast<unsigned long long>(p));
      // p > size is tested first so that size - p cannot wrap around. A seek needs a whole half
      // load left before the device's end.
      if (!StreamAvailable() || p > size || size - p < kHalfLoadBytes) return false;
      StreamHalfLoad(p);
      return true;
    }
    case kMsDone: {
      const uint64_t p = Pos64(pos);
      Record("MassStorageControl(%u,0x%llX)", cmd, static_cast<unsigned long long>(p));
      {
        std::lock_guard<std::mutex> g(m_m);
        // Noted before the availability test, so StreamDonesGet also lists reports that are then
        // refused.
        m_vStreamDones.push_back(p);
      }
      if (!StreamAvailable()) return false;
      // The pass has the 8 KiB after p as well: go on after them.
      const uint64_t next = p + kHalfLoadBytes;
      // At the device's end size - next is 0, so nothing is loaded there and the call still
      // succeeds.
      if (next <= size && size - next >= kHalfLoadBytes)
        StreamHalfLoad(next);
      else
        m_qwStreamPos = next;  // the stream stands past the pass, with nothing loaded
      return true;
    }
    default:
      Record("MassStorageControl(%u)", cmd);
      return false;
  }
}

std::vector<uint64_t> SimHost::StreamDonesGet() const {
  std::lock_guard<std::mutex> g(m_m);
  return m_vStreamDones;
}

// --- test and job-runner side -------------------------------------------

void SimHost::MemFailSet(uint32_t after, uint32_t count) {
  std::lock_guard<std::mutex> lk(m_m);
  // Counts from the requests made so far and stops at the maximum instead of wrapping. After 5
  // requests, MemFailSet(2, 1) sets the mark to 7: requests 5 and 6, counted from 0, succeed, 7
  // fails and 8 succeeds again.
  m_dwMemFailAt = after > UINT32_MAX - m_dwMemAllocs ? UINT32_MAX : m_dwMemAllocs + after;
  m_dwMemFailCount = count;
}

uint32_t SimHost::MemAllocCountGet() const {
  std::lock_guard<std::mutex> lk(m_m);
  return m_dwMemAllocs;
}

void SimHost::WorkSpaceSet(uint32_t bytes) { m_vWorkSpace.assign(bytes, 0); }

void SimHost::AbortAfterSet(uint32_t calls) {
  m_dwAbortAfter = calls;
  m_dwEvtChecks = 0;
}

void SimHost::FailureAnswersSet(const std::vector<uint8_t>& answers) {
  std::lock_guard<std::mutex> lk(m_m);
  m_vAnswers = answers;
  m_dwAnswersUsed = 0;
}

std::vector<SimHost::FailureRecord> SimHost::FailuresGet() const {
  std::lock_guard<std::mutex> lk(m_m);
  return m_vFailures;
}

std::string SimHost::DebugConsoleGet() { return ose::DebugText(); }

// The pointer and the population must be set before JobBegin, which derives the socket states from
// them and sends them to the FPGA. The chip-enable level is driven again because a newly attached
// FPGA has not seen earlier changes.
void SimHost::HardwareAttach(NandFpga* fpga, uint8_t population) {
  m_pFpga = fpga;
  if (m_pFpga) m_pFpga->Stream().SourceSet(this);
  m_ucPopulation = population & NandFpga::kAllSockets;
  JobBegin();
  CeDrive(m_bCeHigh);
}

// Brings back sockets that failed in the previous job and resets the stream and the range
// selections. Logs, failure records, scripted answers, supplies and the image stay as they are.
void SimHost::JobBegin() {
  m_ucFailed = 0;
  m_qwStreamPos = UINT64_MAX;
  m_iStreamHalf = 0;
  for (int s = 0; s < kSockets; ++s)
    m_socketState[HostSocketOf(s) - 1] = (m_ucPopulation >> s & 1) ? SKT_ACTIVE : SKT_DISABLED;
  for (uint32_t k = 0; k < SimRanges::kKinds; ++k) m_ranges.Clear(k);
  m_ranges.SelectRange(RANGE_ERASE, 0, SimImage::kDeviceBlocks, true);
  ProgramRangeDefault();
  HardwareSync();
}

// Replaces whatever program range was selected by the image's data blocks and, if it has one, the
// OTP area. As ImageSet and ImagePartAdd end here, range changes made before them are lost.
void SimHost::ProgramRangeDefault() {
  m_ranges.Clear(RANGE_PROGRAM);
  for (uint32_t b : m_image.DataBlocksGet()) m_ranges.Select(RANGE_PROGRAM, b, true);
  if (m_image.HasOtp()) m_ranges.SelectRange(RANGE_PROGRAM, SimImage::kOtpFirstSector, SimImage::kOtpSectors, true);
  m_ranges.Commit();
}

uint8_t SimHost::ActiveMaskGet() const {
  uint8_t mask = 0;
  for (int s = 0; s < kSockets; ++s)
    if (m_socketState[HostSocketOf(s) - 1] == SKT_ACTIVE) mask |= static_cast<uint8_t>(1u << s);
  return mask;
}

void SimHost::ReadSocketSet(int hostSocket) {
  m_iReadSocket = hostSocket >= 1 && hostSocket <= kSockets ? hostSocket : 0;
  HardwareSync();
}

// Sends the active mask and the socket to read from to the FPGA. A socket chosen with
// ReadSocketSet wins even if it is not active; otherwise the lowest active host number is taken,
// so with socket 1 failed and 2 and 3 active it is 2. With none active the FPGA keeps its previous
// read socket.
void SimHost::HardwareSync() {
  if (!m_pFpga) return;
  uint8_t active = ActiveMaskGet();
  m_pFpga->ActiveMaskSet(active);
  int read = m_iReadSocket ? SocketIndexOf(m_iReadSocket) : -1;
  for (int n = 1; read < 0 && n <= kSockets; ++n)
    if (active >> SocketIndexOf(n) & 1) read = SocketIndexOf(n);
  if (read >= 0) m_pFpga->ReadSocketSet(read);
}

void SimHost::PowerApply() {
  for (int i = 0; i < 3; ++i) m_awApplied[i] = m_awPending[i];
  // Devices count as powered when supplies 1 and 3 are both nonzero; supply 2 has no say. They are
  // told only when this changes, so going from one nonzero level to another causes no new
  // power-on.
  bool powered = m_awApplied[0] != 0 && m_awApplied[2] != 0;
  if (powered == m_bPowered) return;
  m_bPowered = powered;
  if (!m_pFpga) return;
  for (int s = 0; s < kSockets; ++s) {
    simnand::NandDevice* d = m_pFpga->DeviceGet(s);
    if (!d) continue;
    if (powered)
      d->PowerOn();
    else
      d->PowerOff();
  }
}

void SimHost::CeDrive(bool high) {
  m_bCeHigh = high;
  if (m_pFpga) m_pFpga->CePinSet(high);
}

void SimHost::ImageSet(std::vector<uint8_t> pages, std::vector<uint8_t> otp) {
  m_image.Set(std::move(pages), std::move(otp));
  JobInfoSet(JOB_INFO_IMAGE_SIZE, std::to_string(m_image.SizeGet()));
  ProgramRangeDefault();
}

bool SimHost::ImagePartAdd(uint32_t first, std::vector<uint8_t> pages) {
  // A refused part leaves the size text and the program range untouched.
  if (!m_image.PartAdd(first, std::move(pages))) return false;
  JobInfoSet(JOB_INFO_IMAGE_SIZE, std::to_string(m_image.SizeGet()));
  ProgramRangeDefault();
  return true;
}

// Zero becomes 1 because ImageOperationRun divides by this number.
void SimHost::WindowBlocksSet(uint32_t blocks) { m_dwWindowBlocks = blocks ? blocks : 1; }

ImagePageInfo SimHost::WindowInfo(uint8_t* data, uint32_t first, uint32_t count) const {
  ImagePageInfo info{};
  uint64_t offset = uint64_t{first} * SimImage::kBlockBytes;
  info.beg_data_p = data;
  // The end pointer is inclusive: it addresses the window's last byte, not the one after it.
  info.end_data_p = data + uint64_t{count} * SimImage::kBlockBytes - 1;
  info.beg_offset = static_cast<uint32_t>(offset);
  info.beg_offset_hi = static_cast<uint32_t>(offset >> 32);
  info.beg_sector = first;
  info.num_sectors = count;
  info.paging_mode = m_bSuperBoostPaging ? kPagingSuperBoost : 0;
  info.stream_offset = STREAM_OFFSET_FROM_WINDOW;
  return info;
}

// Verify and verify-read both go to alg.Verify; the algorithm can tell them apart only by the
// current operation set here.
int SimHost::WindowRun(AlgImagePaging& alg, ImageOperation op, ImagePageInfo info) {
  switch (op) {
    case ImageOperation::kProgram: CurrentOperationSet(HOST_OP_PROGRAM); break;
    case ImageOperation::kVerify: CurrentOperationSet(HOST_OP_VERIFY); break;
    case ImageOperation::kVerifyRead: CurrentOperationSet(HOST_OP_VERIFY_READ); break;
    case ImageOperation::kRead: CurrentOperationSet(0); break;
  }
  // The log keeps the window as it was handed over, whatever the call does with info.
  ImagePageInfo given = info;
  int result = OperationRun([&] {
    switch (op) {
      case ImageOperation::kProgram: return alg.Program(info);
      case ImageOperation::kVerify:
      case ImageOperation::kVerifyRead: return alg.Verify(info);
      case ImageOperation::kRead: break;
    }
    return alg.Read(info);
  });
  // Also reached after a HostError, since OperationRun does not let it through, so no operation is
  // left standing between windows.
  CurrentOperationSet(0);
  m_vWindowCalls.push_back({op, given, result});
  return result;
}

int SimHost::ReadWindowsRun(AlgImagePaging& alg, uint32_t first, uint32_t end) {
  // A read asks no range: it goes through every block of its window. The
  // window is cut to the runs of blocks that program and verify go through
  // (those selected now), so that it reads what they wrote and nothing the
  // scheme took out of the range or does not map.
  const uint32_t mainBlocks = m_image.BlocksGet();
  int r = 0;
  // Each run of selected blocks becomes one read: with blocks 0-9 selected except 4, the algorithm
  // gets 0-3 and then 5-9. A nonzero result ends the loop.
  for (uint32_t at = first; at < end && r == 0;) {
    if (!m_ranges.Selected(RANGE_PROGRAM, at)) {
      ++at;
      continue;
    }
    uint32_t stop = at + 1;
    while (stop < end && m_ranges.Selected(RANGE_PROGRAM, stop)) ++stop;
    const uint32_t count = stop - at;
    uint8_t* data = nullptr;
    // The start of a run decides its buffer, so a run must not cross the end of the image's
    // blocks; the caller's cut at the data edges sees to that. Runs beyond the image get a buffer
    // each, keyed by their first block.
    if (at < mainBlocks) {
      data = m_vReadBack.data() + size_t{at} * SimImage::kBlockBytes;
    } else {
      std::vector<uint8_t>& beyond = m_mReadBeyond[at];
      beyond.assign(size_t{count} * SimImage::kBlockBytes, 0x00);
      data = beyond.data();
    }
    r = WindowRun(alg, ImageOperation::kRead, WindowInfo(data, at, count));
    at = stop;
  }
  return r;
}

const uint8_t* SimHost::ReadBackBlockGet(uint32_t block) const {
  if (block < m_image.BlocksGet())
    return m_vReadBack.empty() ? nullptr : m_vReadBack.data() + size_t{block} * SimImage::kBlockBytes;
  // Steps back to the last run starting at or before the block, then checks that it reaches that
  // far. For a run of 4 blocks from 100, block 102 lies 2 blocks in, while 110 would lie 10 blocks
  // in and gives null.
  auto it = m_mReadBeyond.upper_bound(block);
  if (it == m_mReadBeyond.begin()) return nullptr;
  --it;
  const size_t offset = size_t{block - it->first} * SimImage::kBlockBytes;
  return offset < it->second.size() ? it->second.data() + offset : nullptr;
}

int SimHost::ImageOperationRun(AlgImagePaging& alg, ImageOperation op) {
  m_vWindowCalls.clear();
  const bool read = op == ImageOperation::kRead;
  const bool program = op == ImageOperation::kProgram;
  const uint32_t mainBlocks = m_image.BlocksGet();
  if (read) {
    // Sized once for the image's blocks with the OTP area behind them, before windows point into
    // it; resizing during the pass would leave those pointers dangling. Blocks that are not read
    // stay 0x00.
    m_vReadBack.assign(size_t{mainBlocks} * SimImage::kBlockBytes + SimImage::kOtpBytes, 0x00);
    m_mReadBeyond.clear();
  }
  uint8_t* otp = read ? m_vReadBack.data() + size_t{mainBlocks} * SimImage::kBlockBytes : m_image.OtpData();
  // The blocks a program pass owes: those selected as it starts and those
  // of every window handed over.
  std::vector<bool> due(SimImage::kDeviceBlocks, false);
  if (program) {
    m_vLeftOut.clear();
    m_vAsked.assign(SimImage::kDeviceBlocks, false);
    m_bAskTrack = true;
    // Asks m_ranges directly: RangeUnitSelected would mark all blocks as asked, as tracking is
    // already on.
    for (uint32_t b = 0; b < SimImage::kDeviceBlocks; ++b) due[b] = m_ranges.Selected(RANGE_PROGRAM, b);
  }
  // Windows lie on a grid of the window size from block 0 over the whole
  // device, cut where the user's data starts or ends, so that each is
  // either data or erased blocks. The committed selection is looked at
  // afresh before every window: a commit during a call changes what the
  // host still hands over.
  std::vector<uint8_t> scratch;
  int r = 0;
  for (uint32_t first = 0; first < SimImage::kDeviceBlocks && r == 0;) {
    // The next grid line after first: with windows of 4 blocks, first = 5 gives (5 / 4 + 1) * 4 =
    // 8. If the data ends at block 6, this window is 5 and the next one 6-7.
    const uint64_t grid = (uint64_t{first} / m_dwWindowBlocks + 1) * m_dwWindowBlocks;
    const auto end = static_cast<uint32_t>(std::min<uint64_t>(grid, m_image.EdgeAfter(first)));
    const uint32_t at = first;
    // Moved on before the skip below, which would otherwise repeat the same window forever.
    first = end;
    // One committed block is enough for the whole window to be handed over; the algorithm picks
    // the blocks by asking the range.
    if (!m_ranges.CommittedAny(RANGE_PROGRAM, at, end - at)) continue;
    for (uint32_t b = at; b < end; ++b)
      if (m_ranges.Committed(RANGE_PROGRAM, b)) due[b] = true;
    if (read) {
      r = ReadWindowsRun(alg, at, end);
      continue;
    }
    uint8_t* data = m_image.BlocksData(at, end - at);
    if (!data) {
      // Erased blocks of the buffer.
      scratch.assign(size_t{end - at} * SimImage::kBlockBytes, 0xFF);
      data = scratch.data();
    }
    r = WindowRun(alg, op, WindowInfo(data, at, end - at));
  }
  // The OTP area follows as a window of its own, after the main blocks and only if they all went
  // well.
  if (r == 0 && m_ranges.CommittedAny(RANGE_PROGRAM, SimImage::kOtpFirstSector, SimImage::kOtpSectors)) {
    ImagePageInfo info{};
    info.beg_data_p = otp;
    info.end_data_p = otp + SimImage::kOtpBytes - 1;
    info.beg_offset = SimImage::kOtpOffset;
    info.beg_sector = SimImage::kOtpFirstSector;
    info.num_sectors = SimImage::kOtpSectors;
    info.stream_offset = STREAM_OFFSET_FROM_WINDOW;
    r = WindowRun(alg, op, info);
  }
  if (program) {
    m_bAskTrack = false;
    // After a failed pass the later windows were never handed over, so their unasked blocks would
    // say nothing, and the list stays empty.
    if (r == 0)
      for (uint32_t b = 0; b < SimImage::kDeviceBlocks; ++b)
        if (due[b] && !m_vAsked[b]) m_vLeftOut.push_back(b);
  }
  return r;
}

}  // namespace sim
