/*
 * Turns a finished job's records into an exit status, a JSON document and a printed summary.
 * ToJson and SummaryGet both read the same JobReport fields and both take the verdict from
 * ExitStatusGet, so the two outputs agree on it. The helpers above them decode socket masks and
 * packed addresses and format lists. Nothing here changes the report, so the records must be
 * complete before either output is asked for.
 */
#include "sim/job/JobReport.h"

#include <cstdio>
#include <sstream>

#include "SW/SRC/include/AlgorithmTypes.h"
#include "sim/job/JobFileParser.h"

namespace simjob {

namespace {

using nlohmann::ordered_json;

// A soft limit for the parameter lines: an item longer than this still gets a line of its own,
// uncut.
constexpr size_t kSummaryWidth = 100;

// The mask runs opposite to the socket numbers, and the result is ascending: 0x05 has bits 0 and 2
// set, which are sockets 4 and 2, so it gives 2, 4.
std::vector<uint32_t> MaskSockets(uint8_t mask) {
  std::vector<uint32_t> sockets;
  for (uint32_t n = 1; n <= 4; ++n)
    if (mask & (1u << (4 - n))) sockets.push_back(n);  // host socket n is index 4 - n
  return sockets;
}

// The digits are a minimum: 0x12 with 4 digits gives "0x0012", while a wider value is written
// whole. The buffer has room for the 8 digits of a full 32-bit value.
std::string Hex(uint32_t v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
  return buf;
}

std::string ErrorLine(const ErrorRecord& e) {
  std::string s = "error " + std::to_string(e.dwCode) + " at " + e.sFile + " line " + std::to_string(e.usLine);
  if (!e.bHasText) return s;
  // One line of the summary: a text that ends its own line does not end this one early.
  std::string text = e.sText;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return s + ": " + text;
}

// Lists the blocks one by one in the order given, and says "none" for an empty list so that it can
// stand in a sentence.
std::string BlockList(const std::vector<uint32_t>& blocks) {
  std::string s;
  for (uint32_t b : blocks) s += (s.empty() ? "" : ", ") + std::to_string(b);
  return s.empty() ? "none" : s;
}

// Ascending blocks as "A-B" runs and single numbers, e.g. "3, 4056-4095".
std::string BlockRuns(const std::vector<uint32_t>& blocks) {
  // For 3, 4056 to 4095 the first pass stops at once and writes "3", and the second walks to the
  // end of the run and writes "4056-4095". An empty list gives an empty text, so callers test for
  // that first. Unsorted blocks would just break into more runs.
  std::string s;
  for (size_t i = 0; i < blocks.size();) {
    size_t j = i;
    while (j + 1 < blocks.size() && blocks[j + 1] == blocks[j] + 1) ++j;
    s += (s.empty() ? "" : ", ") + std::to_string(blocks[i]);
    if (j > i) s += "-" + std::to_string(blocks[j]);
    i = j + 1;
  }
  return s;
}

// The image, the OTP part and the image parts share this, so their file entries have the same two
// members.
ordered_json FileJson(const ImageFileRecord& f) { return {{"file", f.sFile}, {"sha256", f.sSha256}}; }

// "Skt3 program failure at block 5 page 7, Skt1 ..."
std::string SocketFailures(const std::vector<StepRecord::SocketFailure>& failures) {
  // The address packs block and page: 0x5007 is block 5 (shifted right by 12) and page 7 (the low
  // 12 bits).
  std::string s;
  for (const StepRecord::SocketFailure& f : failures)
    s += (s.empty() ? "" : ", ") + std::string("Skt") + std::to_string(f.dwSocket) + " " + DevOpName(f.dwOperation) +
         " failure at block " + std::to_string(f.dwAddress >> 12) + " page " + std::to_string(f.dwAddress & 0xFFF);
  return s;
}

// The value a given parameter answered with.
std::string ParamValue(const ParamReadRecord& p) {
  // A number wins over a text when both were answered. The caller leaves out parameters with
  // neither, which would otherwise show as an empty quoted text.
  return p.bNumber ? std::to_string(p.dwNumber) : JobFileParser::Quote(p.sText);
}

}  // namespace

// Both outputs use these names. Codes without a case share "unknown", which is why the JSON
// failures carry the raw operation code as well.
const char* DevOpName(uint32_t op) {
  switch (op) {
    case AlgorithmTypes::ID_CHECK: return "id check";
    case AlgorithmTypes::BLANK_CHECK: return "blank check";
    case AlgorithmTypes::ERASE: return "erase";
    case AlgorithmTypes::PROGRAM: return "program";
    case AlgorithmTypes::PROTECT: return "protect";
    case AlgorithmTypes::VERIFY: return "verify";
    case AlgorithmTypes::READ: return "read";
    case AlgorithmTypes::BB_READ: return "bad-block read";
    case AlgorithmTypes::NO_OP: return "none";
    default: return "unknown";
  }
}

// Adds up the full counts, not the kept records, as a socket may have had more violations than
// vViolations holds.
uint64_t JobReport::ViolationsGet() const {
  uint64_t n = 0;
  for (const SocketRecord& s : aSockets) n += s.qwViolations;
  return n;
}

// A job without steps fails too. vErrors is not consulted here: a raised error counts through its
// step, whose bPassed must be false.
int JobReport::ExitStatusGet() const {
  // A failed socket fails the job even where the host let the others go on;
  // so does a block of the program range that never got programmed.
  // A protocol violation leaves the device in a state the real one need not
  // share: nothing the job did afterwards can be trusted.
  if (vSteps.empty() || !vFailures.empty() || !vLeftOut.empty() || ViolationsGet() > 0) return 1;
  // bRan is not looked at, so a skipped step fails the job as long as its bPassed stays false.
  for (const StepRecord& s : vSteps)
    if (!s.bPassed) return 1;
  // A parameter the module never read did not do what the job file meant.
  for (const ParamUnreadRecord& p : vParamsUnread)
    if (p.bFails) return 1;
  return 0;
}

ordered_json JobReport::ToJson() const {
  // ordered_json keeps the order of insertion, so the order of the assignments below is the order
  // of the members in the file.
  ordered_json j;
  j["job"] = sJob;
  j["seed"] = qwSeed;
  j["fpga"] = {{"version", Hex(usFpgaVersion, 4)}, {"revision", ucFpgaRevision}, {"kind", sFpgaKind}};
  // A null scheme means none was built, while a null name inside it means the ID is not
  // registered.
  j["scheme"] = bScheme ? ordered_json{{"id", Hex(dwSchemeId, 3)},
                                       {"name", bSchemeNamed ? ordered_json(sSchemeName) : ordered_json(nullptr)}}
                        : ordered_json(nullptr);
  ordered_json image;
  if (dwPatternBlocks > 0)
    image["pattern"] = {{"blocks", dwPatternBlocks}};
  else
    image = FileJson(imageFile);
  // The sizes must be added after the choice above, because the file case assigns the whole object
  // and would wipe members set earlier.
  image["bytes"] = qwImageBytes;
  image["blocks"] = dwImageBlocks;
  image["otp_pages"] = dwOtpPages;
  if (dwOtpPages > 0) image["otp"] = FileJson(otpFile);
  if (!vImageParts.empty()) {
    ordered_json parts = ordered_json::array();
    for (const ImagePartRecord& p : vImageParts) {
      ordered_json part = {{"block", p.dwBlock}, {"bytes", p.qwBytes}};
      // Merges the file members in behind block and bytes, keeping one flat object per part.
      part.update(FileJson(p.file));
      parts.push_back(part);
    }
    image["parts"] = parts;
  }
  j["image"] = image;
  j["work_space"] = dwWorkSpaceBytes;
  // A parameter that was looked up but got no answer is kept with a null value, so it can be told
  // from one answered with 0 or an empty text.
  ordered_json read = ordered_json::array();
  for (const ParamReadRecord& p : vParamsRead) {
    read.push_back({{"name", p.sName},
                    {"value", p.bNumber ? ordered_json(p.dwNumber)
                                        : p.bText ? ordered_json(p.sText) : ordered_json(nullptr)}});
  }
  j["params_read"] = read;
  ordered_json unread = ordered_json::array();
  for (const ParamUnreadRecord& p : vParamsUnread) {
    ordered_json o = {{"name", p.sName},
                      {"nearest", p.sNearest.empty() ? ordered_json(nullptr) : ordered_json(p.sNearest)},
                      {"fails", p.bFails}};
    // Present only when there is a reason, unlike "nearest", which is null when empty.
    if (!p.sWhy.empty()) o["warning"] = p.sWhy;
    unread.push_back(o);
  }
  j["params_unread"] = unread;

  ordered_json steps = ordered_json::array();
  for (const StepRecord& s : vSteps) {
    ordered_json o;
    o["step"] = s.sName;
    o["ran"] = s.bRan;
    o["result"] = s.bHasResult ? ordered_json(s.lResult) : ordered_json(nullptr);
    o["passed"] = s.bPassed;
    // The members from here to the failed sockets appear only when they apply, so a reader must
    // take a missing "error" as false.
    if (s.bError) o["error"] = true;
    if (!s.sNote.empty()) o["note"] = s.sNote;
    if (!s.sPath.empty()) o["path"] = s.sPath;
    if (!s.vSocketFailures.empty()) {
      ordered_json failed = ordered_json::array();
      for (const StepRecord::SocketFailure& f : s.vSocketFailures)
        failed.push_back({{"socket", f.dwSocket},
                          {"operation", DevOpName(f.dwOperation)},
                          {"block", f.dwAddress >> 12},
                          {"page", f.dwAddress & 0xFFF}});
      o["failed_sockets"] = failed;
    }
    steps.push_back(o);
  }
  j["steps"] = steps;

  ordered_json failures = ordered_json::array();
  for (const FailureRecord& f : vFailures) {
    // The decoded sockets, block and page stand beside the raw mask and address: mask 0x04 at
    // 0x00005007 reads as socket 2, block 5, page 7.
    failures.push_back({{"during", f.sDuring},
                        {"operation", DevOpName(f.dwOperation)},
                        {"operation_code", f.dwOperation},
                        {"sockets", MaskSockets(f.ucMask)},
                        {"socket_mask", f.ucMask},
                        {"block", f.dwAddress >> 12},
                        {"page", f.dwAddress & 0xFFF},
                        {"address", Hex(f.dwAddress, 8)},
                        {"data", f.usData},
                        {"answer", f.ucAnswer ? "go on" : "stop"}});
  }
  j["failures"] = failures;

  ordered_json errors = ordered_json::array();
  for (const ErrorRecord& e : vErrors) {
    errors.push_back({{"during", e.sDuring},
                      {"code", e.dwCode},
                      {"file", e.sFile},
                      {"line", e.usLine},
                      {"text", e.bHasText ? ordered_json(e.sText) : ordered_json(nullptr)}});
  }
  j["errors"] = errors;
  j["left_out"] = vLeftOut;
  // Present only after a read back, and then even if both lists are empty.
  if (bReadBack) j["read"] = {{"blocks", vReadBlocks}, {"otp_sectors", vReadOtpSectors}};

  ordered_json sockets = ordered_json::object();
  // Sockets are numbered from 1 and keyed by that number as text, while the array starts at 0.
  for (uint32_t n = 1; n <= 4; ++n) {
    const SocketRecord& s = aSockets[n - 1];
    ordered_json o;
    o["populated"] = s.bPopulated;
    o["switched_off"] = s.bSwitchedOff;
    if (s.bSummaryPosted) {
      o["eventlog_bad_blocks"] = {{"disabled", s.bSummaryDisabled},
                                  {"found", s.dwSummaryFound},
                                  {"blocks", s.vSummaryBlocks}};
    } else {
      // Null means no summary was posted, which differs from a posted one that found 0 blocks.
      o["eventlog_bad_blocks"] = nullptr;
    }
    // Null marks an unpopulated socket; an empty list is a device without factory marks.
    o["factory_bad_blocks"] = s.bPopulated ? ordered_json(s.vFactoryBadBlocks) : ordered_json(nullptr);
    sockets[std::to_string(n)] = o;
  }
  j["sockets"] = sockets;

  ordered_json violations = ordered_json::object();
  for (uint32_t n = 1; n <= 4; ++n) {
    const SocketRecord& s = aSockets[n - 1];
    // An unpopulated socket gets null rather than a count of 0, which would claim a device ran
    // without violations.
    if (!s.bPopulated) {
      violations[std::to_string(n)] = nullptr;
      continue;
    }
    ordered_json first = ordered_json::array();
    for (const ViolationRecord& v : s.vViolations)
      first.push_back({{"kind", v.sKind}, {"cycle", v.qwCycle}, {"time_ns", v.qwTimeNs}, {"cause", v.sText}});
    // The count covers all violations, while "first" lists the kept ones and may be shorter.
    violations[std::to_string(n)] = {{"count", s.qwViolations}, {"first", first}};
  }
  j["violations"] = violations;
  // Only the number of posts goes in here; their text is written to the event log file.
  j["event_log_lines"] = vEventLog.size();
  j["device_time_ns"] = qwDeviceNs;
  j["exit_status"] = ExitStatusGet();
  // Wall-clock time differs from run to run, so two reports of one job are compared without this
  // last member.
  j["host_seconds"] = dHostSeconds;
  return j;
}

std::string JobReport::SummaryGet() const {
  std::ostringstream out;
  const int status = ExitStatusGet();
  out << "job " << sJob << ": " << (status == 0 ? "passed" : "FAILED") << " (exit " << status << ")\n";
  out << "scheme ";
  if (!bScheme)
    out << "none";
  else
    out << Hex(dwSchemeId, 3) << " " << (bSchemeNamed ? JobFileParser::Quote(sSchemeName) : "(not registered)");
  out << "; FPGA " << Hex(usFpgaVersion, 4) << " revision " << static_cast<unsigned>(ucFpgaRevision) << " ("
      << sFpgaKind << ")\n";
  out << "image ";
  if (dwPatternBlocks > 0)
    out << "pattern of " << dwPatternBlocks << " blocks";
  else
    out << imageFile.sFile << " sha256 " << imageFile.sSha256;
  out << " (" << qwImageBytes << " bytes";
  if (!vImageParts.empty()) out << ", " << vImageParts.size() << " part(s)";
  if (dwOtpPages > 0) out << ", OTP part " << otpFile.sFile << " of " << dwOtpPages << " page(s)";
  out << ")\n";
  size_t given = 0;
  // Adds 1 for a parameter with an answer of either kind, and still 1 when it has both.
  for (const ParamReadRecord& p : vParamsRead) given += p.bNumber || p.bText;
  out << "parameters read: " << vParamsRead.size() << " looked up, " << given << " given";
  // The given ones with their values, a few to a line.
  size_t column = SIZE_MAX;
  for (const ParamReadRecord& p : vParamsRead) {
    if (!p.bNumber && !p.bText) continue;
    const std::string item = JobFileParser::Quote(p.sName) + " " + ParamValue(p);
    // SIZE_MAX means nothing is written yet, so the first item follows a colon on a new line. From
    // column 60 an item of 30 characters stays on the line and moves the column to 92; one of 10
    // more would reach 102 and starts a new line at column 12.
    if (column != SIZE_MAX && column + item.size() < kSummaryWidth) {
      out << ", " << item;
      column += 2 + item.size();
    } else {
      out << (column == SIZE_MAX ? ":" : ",") << "\n  " << item;
      column = 2 + item.size();
    }
  }
  out << "\n";
  for (const ParamUnreadRecord& p : vParamsUnread) {
    // The wording follows bFails, as in the exit status: an entry that fails the job is stated
    // plainly, the others are marked as warnings.
    out << (p.bFails ? "parameter " : "warning: parameter ") << JobFileParser::Quote(p.sName)
        << (p.bFails ? " was never read by the module" : " was not read in this job");
    if (!p.sWhy.empty()) out << " (" << p.sWhy << ")";
    if (!p.sNearest.empty()) out << "; did you mean " << JobFileParser::Quote(p.sNearest) << "?";
    out << "\n";
  }
  // Walks vErrors alongside the steps: the first step ended by an error takes the first record,
  // and so on. This needs one record per such step, in step order, or the texts land on the wrong
  // steps.
  size_t error = 0;
  for (const StepRecord& s : vSteps) {
    char name[24];
    // Pads names to 14 characters so the results line up. The buffer keeps at most 21 characters
    // of a name and cuts the rest.
    std::snprintf(name, sizeof name, "  %-14s", s.sName.c_str());
    out << name;
    // The order of the cases matters: a step that did not run has no outcome to show, and a raised
    // error takes precedence over a result. Without a result, a failed step has only its note to
    // explain it.
    if (!s.bRan)
      out << "not run" << (s.sNote.empty() ? "" : ": " + s.sNote);
    else if (s.bError && error < vErrors.size())
      out << ErrorLine(vErrors[error++]);
    else if (s.bHasResult)
      out << "result " << s.lResult << (s.bPassed ? " ok" : " failed");
    else
      out << (s.bPassed ? "ok" : s.sNote);
    if (!s.sPath.empty()) out << " (" << s.sPath << " path)";
    if (!s.vSocketFailures.empty()) out << ": " << SocketFailures(s.vSocketFailures);
    // Adds the note behind a result; the cases without one have already used it where it is
    // needed.
    if (s.bRan && s.bHasResult && !s.sNote.empty()) out << ": " << s.sNote;
    out << "\n";
    // The super-boost path refuses schemes whose pages the image stream
    // cannot give; the job can take the sequencer path instead.
    if (s.bError && s.sPath.find("super-boost") != std::string::npos)
      out << "                the job parameter \"Disable Super-Boost\": 1 runs the scheme on the sequencer path\n";
  }
  // BlockRuns relies on the ascending order of this list to keep a long tail of blocks short, such
  // as "4056-4095".
  if (!vLeftOut.empty())
    out << "program range blocks never programmed (past the scheme's blocks or never committed): "
        << BlockRuns(vLeftOut) << "\n";
  if (bReadBack)
    out << "read.bin: blocks " << (vReadBlocks.empty() ? "none" : BlockRuns(vReadBlocks)) << ", OTP sectors "
        << (vReadOtpSectors.empty() ? "none" : BlockRuns(vReadOtpSectors)) << "\n";
  out << "failure reports: " << vFailures.size() << "\n";
  for (const FailureRecord& f : vFailures) {
    // The data is a status or compare word: hex reads best.
    char data[16];
    std::snprintf(data, sizeof data, "0x%04X", static_cast<unsigned>(f.usData));
    out << "  " << f.sDuring << ": " << DevOpName(f.dwOperation) << " socket(s) " << BlockList(MaskSockets(f.ucMask))
        << " block " << (f.dwAddress >> 12) << " page " << (f.dwAddress & 0xFFF) << " data " << data << " -> "
        << (f.ucAnswer ? "go on" : "stop") << "\n";
  }
  for (uint32_t n = 1; n <= 4; ++n) {
    const SocketRecord& s = aSockets[n - 1];
    out << "Skt" << n << ": ";
    if (!s.bPopulated) {
      out << "not populated\n";
      continue;
    }
    if (s.bSwitchedOff) out << "switched off; ";
    out << "factory bad blocks " << BlockList(s.vFactoryBadBlocks) << "; event log ";
    // "none" here means no summary was posted; a posted one without bad blocks reads "0 found:
    // none".
    if (!s.bSummaryPosted)
      out << "none";
    else if (s.bSummaryDisabled)
      out << "disabled";
    else
      out << s.dwSummaryFound << " found: " << BlockList(s.vSummaryBlocks);
    out << "\n";
  }
  out << "device protocol violations: " << ViolationsGet() << "\n";
  for (uint32_t n = 1; n <= 4; ++n) {
    const SocketRecord& s = aSockets[n - 1];
    // Skipping sockets with a zero count also guards the front() calls below, which need at least
    // one kept record whenever the count is above 0.
    if (s.qwViolations == 0) continue;
    out << "  Skt" << n << ": " << s.qwViolations << ", the first: " << s.vViolations.front().sKind << " at cycle "
        << s.vViolations.front().qwCycle << ": " << s.vViolations.front().sText << "\n";
  }
  char times[96];
  // The device time is divided down from nanoseconds: 1500000 prints as 0.001500 s, and anything
  // finer than a microsecond is rounded away.
  std::snprintf(times, sizeof times, "device time %.6f s, host time %.3f s\n", static_cast<double>(qwDeviceNs) / 1e9,
                dHostSeconds);
  out << times;
  return out.str();
}

}  // namespace simjob
