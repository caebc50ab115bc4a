#include "sim/job/JobRunner.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include <openssl/evp.h>

#include "SW/SRC/include/AlgImagePaging.h"
#include "SW/SRC/include/ImagePageInfo.h"
#include "algorithm/DevDef.h"
#include "bbm/framework/BadBlockMgr.h"
#include "platform/ose.h"
#include "sim/job/BadBlockSummary.h"
#include "sim/job/JobImage.h"
#include "sim/job/JobOutput.h"
#include "sim/job/JobWorld.h"

namespace simjob {

namespace {

constexpr uint32_t kDeviceBlocks = 4096;
constexpr uint32_t kOtpFirstSector = sim::SimImage::kOtpFirstSector;

// Job parameters that the module reads only in some steps or with some
// settings: never read in a job, they are reported as warnings, since the
// job may simply not need them. No parameter depends on the FPGA build:
// the driver reads its own ("Error bits allowed per sector", "sector
// structure for error bits") and the core "Disable Super-Boost" on every
// build.
struct SometimesRead {
  const char* sPrefix;  // the name, or its start where it ends in a number and a suffix
  const char* sSuffix;  // NULL: the whole name is sPrefix
  const char* sWhen;
};
const SometimesRead kSometimesRead[] = {
    {"MT29FCMD", nullptr, "the module reads it only in steps that may touch the OTP area"},
    {"Fill bad block with zero", nullptr, "the module reads it at the first program after power-up"},
    {"Bad Block Flag Type", nullptr, "the module reads it only where a scheme's mark check uses a special mark table"},
    {"Special BB flag", nullptr, "the module reads it only with \"Bad Block Flag Type\" nonzero"},
    {"extra ID: ", "th ID value", "the module reads only as many as \"extra ID: check extra IDs\" gives"},
};

const SometimesRead* SometimesReadOf(const std::string& name) {
  for (const SometimesRead& s : kSometimesRead) {
    if (!s.sSuffix) {
      if (name == s.sPrefix) return &s;
      continue;
    }
    const std::string prefix = s.sPrefix;
    const std::string suffix = s.sSuffix;
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::string number = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) return &s;
  }
  return nullptr;
}

// Edits from one name to the other, letters compared without their case
// (a case slip weighs least), then with it.
size_t NameDistance(const std::string& a, const std::string& b, bool ignoreCase) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      const auto ca = static_cast<unsigned char>(a[i - 1]);
      const auto cb = static_cast<unsigned char>(b[j - 1]);
      const bool same = ignoreCase ? std::tolower(ca) == std::tolower(cb) : ca == cb;
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The name looked up nearest to `name`; empty when none was.
std::string NearestName(const std::string& name, const std::vector<std::string>& asked) {
  std::string best;
  std::pair<size_t, size_t> bestScore{SIZE_MAX, SIZE_MAX};
  for (const std::string& a : asked) {
    const std::pair<size_t, size_t> score{NameDistance(name, a, true), NameDistance(name, a, false)};
    if (score < bestScore) {
      bestScore = score;
      best = a;
    }
  }
  return best;
}

std::string Sha256Hex(const std::vector<uint8_t>& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return "";
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xF];
  }
  return hex;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* FpgaKindName(const sim::FpgaBuild& build) {
  switch (build.KindGet()) {
    case sim::FpgaBuild::Kind::kStandard: return "standard";
    case sim::FpgaBuild::Kind::kAccelerated: return "accelerated";
    case sim::FpgaBuild::Kind::kSuperBoost: return "super-boost";
  }
  return "?";
}

// One job's run: the world, its host and the report being filled.
class Session {
 public:
  Session(const JobSpec& spec, const JobRunner::Options& options, std::vector<uint8_t> image, std::vector<uint8_t> otp,
          std::vector<std::vector<uint8_t>> parts, JobReport& report)
      : m_spec(spec),
        m_options(options),
        m_report(report),
        m_world(spec, std::move(image), std::move(otp), std::move(parts)),
        m_host(m_world.Host()) {
    if (m_options.worldReady) m_options.worldReady(m_world);
  }

  void Steps() {
    ZyrAlgorithm* alg = nullptr;
    Step("signal 3", false, [&] {
      alg = m_world.AlgorithmCreate();
      return alg ? 0 : -1;
    });
    if (!alg) {
      m_report.vSteps.back().sNote = "the module answered signal 3 with no algorithm object";
      return;
    }
    AlgImagePaging* paging = dynamic_cast<AlgImagePaging*>(alg);

    bool go = Step("Initialize", false, [&] {
      alg->Initialize();
      return 0;
    });
    if (go) SuperBoostPagingChoose(paging);
    go = go && Step("PowerUp", true, [&] { return alg->PowerUp(); });
    for (JobOperation op : m_spec.vOperations) {
      const char* name = JobOperationName(op);
      if (go && m_host.ActiveMaskGet() == 0) {
        // Every socket failed: the host has no device left to run it on.
        m_report.vSteps.push_back({name, false, false, 0, false, false, "no socket left active"});
        continue;
      }
      if (!go) {
        m_report.vSteps.push_back({name, false, false, 0, false, false, ""});
        continue;
      }
      switch (op) {
        case JobOperation::kIdCheck: go = Step(name, true, [&] { return alg->IDCheck(); }, 1); break;
        case JobOperation::kBlankCheck:
          go = Step(name, true, [&] { return alg->BlankCheck(); });
          m_report.vSteps.back().sPath = PagePathRan();
          break;
        case JobOperation::kErase: go = Step(name, true, [&] { return alg->Erase(); }); break;
        case JobOperation::kProtect: go = Step(name, true, [&] { return alg->Protect(); }); break;
        case JobOperation::kProgram: go = ImageStep(name, paging, sim::SimHost::ImageOperation::kProgram); break;
        case JobOperation::kVerify: go = ImageStep(name, paging, sim::SimHost::ImageOperation::kVerify); break;
        case JobOperation::kRead: go = ImageStep(name, paging, sim::SimHost::ImageOperation::kRead); break;
      }
    }
    Step("PowerDown", true, [&] { return alg->PowerDown(); });
    Step("signal 4", false, [&] { return m_world.AlgorithmDestroy() ? 0 : -1; });
    if (!m_report.vSteps.back().bPassed) m_report.vSteps.back().sNote = "the module did not answer signal 4";
  }

  void Finish() {
    m_world.ModuleStop();
    m_report.qwDeviceNs = m_world.DeviceTimeNsGet();
    const auto summary = BadBlockSummary::Parse(m_host.EventLog());
    const uint8_t failed = m_host.FailedMaskGet();
    for (uint32_t n = 1; n <= 4; ++n) {
      SocketRecord& s = m_report.aSockets[n - 1];
      simnand::NandDevice* dev = m_world.DeviceGet(n);
      s.bPopulated = dev != nullptr;
      s.bSwitchedOff = (failed >> sim::SimHost::SocketIndexOf(static_cast<int>(n))) & 1;
      s.bSummaryPosted = summary[n - 1].bPosted;
      s.bSummaryDisabled = summary[n - 1].bDisabled;
      s.dwSummaryFound = summary[n - 1].dwFound;
      s.vSummaryBlocks = summary[n - 1].vBlocks;
      if (!dev) continue;
      for (uint32_t b = 0; b < kDeviceBlocks; ++b)
        if (dev->FactoryBadGet(b)) s.vFactoryBadBlocks.push_back(b);
      const std::vector<simnand::NandViolation>& violations = dev->ViolationsGet();
      s.qwViolations = violations.size();
      for (size_t i = 0; i < violations.size() && i < SocketRecord::kViolationsKept; ++i) {
        const simnand::NandViolation& v = violations[i];
        s.vViolations.push_back({simnand::NandViolation::KindName(v.eKind), v.qwCycle, v.qwTimeNs, v.sText});
      }
    }
    m_report.vEventLog = m_host.EventLog();
    m_report.vParamsAsked = m_host.ParamNamesAskedGet();
    ParamsReport();
    SchemeReport();
  }

  // socketN.bin per populated socket: the raw pages of the blocks asked for.
  bool DumpsWrite(std::string& error) {
    for (uint32_t n = 1; n <= 4; ++n) {
      simnand::NandDevice* dev = m_world.DeviceGet(n);
      if (!dev) continue;
      const std::string path = m_options.sOutDir + "/" + JobOutput::DumpName(n);
      errno = 0;
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      for (uint32_t b = m_options.dwDumpFirst; b <= m_options.dwDumpLast && out; ++b) {
        for (uint32_t p = 0; p < JobImage::kPagesPerBlock; ++p) {
          const std::vector<uint8_t> page = dev->PageGet(b, p);
          out.write(reinterpret_cast<const char*>(page.data()), static_cast<std::streamsize>(page.size()));
        }
      }
      out.close();
      if (!out) {
        error = JobOutput::WriteFailure(path);
        return false;
      }
    }
    return true;
  }

  // Why read.bin could not be written; empty when it was (or was not asked).
  const std::string& ReadBackErrorGet() const { return m_sReadBackError; }

 private:
  // The host of a super-boost programmer streams the image whenever the
  // algorithm, set up for this job, says it can take it that way.
  void SuperBoostPagingChoose(AlgImagePaging* paging) {
    bool on = false;
    if (paging) m_host.Run([&] { on = paging->IsSupported(AlgorithmTypes::SUPER_BOOST, nullptr); });
    m_host.SuperBoostPagingSet(on);
  }

  // "FIRST to LAST" of a pass's first line, at `range`; false when it is not
  // there.
  static bool PassRange(const char* range, long& first, long& last) {
    char* rest = nullptr;
    first = std::strtol(range, &rest, 10);
    if (rest == range || std::strncmp(rest, " to ", 4) != 0) return false;
    last = std::strtol(rest + 4, nullptr, 10);
    return true;
  }

  // A pass that ends before it starts ran over no block.
  static bool PassEmpty(const char* range) {
    long first = 0;
    long last = 0;
    return PassRange(range, first, last) && last < first;
  }

  // The page paths the step's calls ran on, from the line each path starts
  // with on the debug console; a pass over no block (a window past the
  // scheme's blocks, such as the OTP window) does not count. Empty when none
  // ran.
  std::string PagePathRan() const {
    static const std::pair<const char*, const char*> kStarts[] = {
        {"StdNand::Program() blk ", "standard"},     {"StdNand::Verify() blk ", "standard"},
        {"StdNand::BlankCheck_Std()", "standard"},   {kReadLine, "standard"},
        {"StdNand::Program_SM() blk ", "sequencer"}, {"StdNand::Verify_SM() blk ", "sequencer"},
        {"StdNand::BlankCheck_SM()", "sequencer"},   {"StdNand::PV_SB runs blk ", "super-boost"},
    };
    const std::string text = sim::SimHost::DebugConsoleGet();
    std::string paths;
    for (const auto& start : kStarts) {
      bool ran = false;
      const std::string mark = start.first;
      for (size_t at = text.find(mark, m_dwDebugBefore); at != std::string::npos && !ran;
           at = text.find(mark, at + 1)) {
        // The blank checks' lines carry no range.
        ran = mark.back() != ' ' || !PassEmpty(text.c_str() + at + mark.size());
      }
      if (ran && paths.find(start.second) == std::string::npos)
        paths += (paths.empty() ? "" : ", ") + std::string(start.second);
    }
    return paths;
  }

  // Runs one step as the host's side of a call does; true when the job goes
  // on after it.
  template <typename Fn>
  bool Step(const std::string& name, bool hasResult, Fn fn, int32_t pass = 0) {
    Begin(name);
    int32_t result = 0;
    const bool ended = m_host.Run([&] { result = fn(); });
    return End(name, hasResult, ended, result, pass);
  }

  // Program, verify and read: the host calls the operation once per window.
  bool ImageStep(const std::string& name, AlgImagePaging* paging, sim::SimHost::ImageOperation op) {
    Begin(name);
    if (!paging) {
      End(name, false, true, -1, 0);
      m_report.vSteps.back().sNote = "the algorithm object has no image-paging interface";
      return false;
    }
    const int result = m_host.ImageOperationRun(*paging, op);
    const bool ended = !(result == sim::SimHost::kRaised && m_host.LastError());
    if (op == sim::SimHost::ImageOperation::kRead) ReadBackTake();
    if (op == sim::SimHost::ImageOperation::kProgram) {
      std::vector<uint32_t>& all = m_report.vLeftOut;
      const std::vector<uint32_t>& left = m_host.LeftOutGet();
      all.insert(all.end(), left.begin(), left.end());
      std::sort(all.begin(), all.end());
      all.erase(std::unique(all.begin(), all.end()), all.end());
    }
    const bool goOn = End(name, true, ended, result, 0);
    StepRecord& step = m_report.vSteps.back();
    step.sPath = PagePathRan();
    if (op == sim::SimHost::ImageOperation::kProgram && !m_host.LeftOutGet().empty()) {
      // The pass answered 0 but did not program all it owed.
      step.bPassed = false;
      step.sNote = "left blocks of the program range unprogrammed (left_out)";
    }
    return goOn;
  }

  void Begin(const std::string& name) {
    if (m_options.progress) m_options.progress(name);
    m_dwFailuresBefore = m_host.FailuresGet().size();
    m_dwDebugBefore = sim::SimHost::DebugConsoleGet().size();
  }

  // Records the step; true when the job goes on: it ended with the result
  // that passes. It passed only if, besides, no socket was reported failed
  // during it (the host's "go on" lets the other sockets finish; it does not
  // make the failed one pass).
  bool End(const std::string& name, bool hasResult, bool ended, int32_t result, int32_t pass) {
    StepRecord s{name, true, false, 0, false, false, ""};
    bool goOn = false;
    if (ended) {
      s.bHasResult = hasResult;
      s.lResult = result;
      goOn = result == pass;
      if (!goOn && !hasResult) s.sNote = "failed";
    } else {
      const HostError& e = *m_host.LastError();
      s.bError = true;
      s.sNote = "raised an error";
      m_report.vErrors.push_back({e.Code(), e.Line(), e.File(), e.HasText(), e.Text(), name});
    }
    const std::vector<sim::SimHost::FailureRecord> failures = m_host.FailuresGet();
    for (size_t i = m_dwFailuresBefore; i < failures.size(); ++i) {
      const sim::SimHost::FailureRecord& f = failures[i];
      m_report.vFailures.push_back({f.eOp, f.ucMask, f.dwAddress, f.wData, f.ucAnswer, name});
      for (int index = sim::SimHost::kSockets - 1; index >= 0; --index) {
        if (!(f.ucMask >> index & 1)) continue;
        const auto socket = static_cast<uint32_t>(sim::SimHost::HostSocketOf(index));
        const bool known = std::any_of(s.vSocketFailures.begin(), s.vSocketFailures.end(),
                                       [&](const StepRecord::SocketFailure& k) { return k.dwSocket == socket; });
        if (!known) s.vSocketFailures.push_back({socket, static_cast<uint32_t>(f.eOp), f.dwAddress});
      }
    }
    s.bPassed = goOn && s.vSocketFailures.empty();
    m_report.vSteps.push_back(s);
    return goOn;
  }

  // What the read brought: the blocks of every window that passed, as far
  // as the module's line for the window says it went (a scheme may read
  // fewer blocks than it programs), and the OTP sectors of the range. read.bin
  // holds them in that order, nothing else.
  void ReadBackTake() {
    m_report.bReadBack = true;
    m_report.vReadBlocks.clear();
    m_report.vReadOtpSectors.clear();
    const std::string text = sim::SimHost::DebugConsoleGet();
    size_t at = m_dwDebugBefore;
    for (const sim::SimHost::WindowCall& call : m_host.WindowCallsGet()) {
      at = text.find(kReadLine, at);
      if (at == std::string::npos || call.iResult != 0) break;
      at += std::strlen(kReadLine);
      long first = 0;
      long last = -1;
      if (!PassRange(text.c_str() + at, first, last)) break;
      if (call.info.beg_sector >= kOtpFirstSector) {
        for (uint32_t k = kOtpFirstSector; k < kOtpFirstSector + sim::SimImage::kOtpSectors; ++k)
          if (m_host.Ranges().Selected(RANGE_PROGRAM, k)) m_report.vReadOtpSectors.push_back(k);
        continue;
      }
      const long begin = std::max<long>(first, call.info.beg_sector);
      const long end = std::min<long>(last + 1, long{call.info.beg_sector} + call.info.num_sectors);
      for (long b = begin; b < end; ++b) m_report.vReadBlocks.push_back(static_cast<uint32_t>(b));
    }
    if (m_options.sOutDir.empty()) return;
    const std::string path = m_options.sOutDir + "/" + JobOutput::kReadBack;
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (uint32_t b : m_report.vReadBlocks) {
      const uint8_t* data = m_host.ReadBackBlockGet(b);
      if (data) out.write(reinterpret_cast<const char*>(data), JobImage::kBlockBytes);
    }
    const uint8_t* otp = m_host.ReadBackGet().data() + size_t{m_spec.ImageBlocksGet()} * JobImage::kBlockBytes;
    for (uint32_t k : m_report.vReadOtpSectors)
      out.write(reinterpret_cast<const char*>(otp + size_t{k - kOtpFirstSector} * JobImage::kPageBytes),
                JobImage::kPageBytes);
    out.close();
    m_sReadBackError = out ? "" : JobOutput::WriteFailure(path);
  }

  // The parameters the module looked up with what it got, and the job's
  // that it never looked up: each fails the job, unless the module reads it
  // only in steps or with settings this job may not have, or the job did
  // not get to every step. (Schemes read all of theirs in Initialize.)
  void ParamsReport() {
    for (const sim::SimHost::ParamAsk& a : m_host.ParamsAskedGet())
      m_report.vParamsRead.push_back({a.sName, a.bNumberGiven, a.dwNumber, a.bTextGiven, a.sText});
    const bool whole = std::all_of(m_report.vSteps.begin(), m_report.vSteps.end(),
                                   [](const StepRecord& s) { return s.bRan && !s.bError; });
    const std::vector<std::string>& asked = m_report.vParamsAsked;
    for (const ParamSpec& p : m_spec.vParams) {
      if (std::find(asked.begin(), asked.end(), p.sName) != asked.end()) continue;
      ParamUnreadRecord u{p.sName, NearestName(p.sName, asked), true, ""};
      if (const SometimesRead* when = SometimesReadOf(p.sName)) {
        u.sWhy = when->sWhen;
      } else if (!whole) {
        u.sWhy = "the job ended before every step ran, and with it what the module reads there";
      }
      u.bFails = u.sWhy.empty();
      m_report.vParamsUnread.push_back(u);
    }
  }

  // The scheme the module built from the ID its selector got, named as the
  // registry lists it.
  void SchemeReport() {
    const char* selector =
        devdef::alg_params.bbm_param_name ? devdef::alg_params.bbm_param_name : BadBlockMgr::m_spec_func_BB_type;
    for (const ParamReadRecord& p : m_report.vParamsRead) {
      if (p.sName != selector || !p.bNumber) continue;
      m_report.bScheme = true;
      m_report.dwSchemeId = p.dwNumber;
      BadBlockMgr::BBQueryFn query = nullptr;
      const char* name = nullptr;
      if (BadBlockMgr::GetBBSchemeCallBack(static_cast<int>(p.dwNumber), &query) &&
          BadBlockMgr::BBSchemeGetName(query, &name)) {
        m_report.bSchemeNamed = true;
        m_report.sSchemeName = name;
      }
    }
  }

  static constexpr const char* kReadLine = "StdNand::Read()  blk ";

  const JobSpec& m_spec;
  const JobRunner::Options& m_options;
  JobReport& m_report;
  JobWorld m_world;
  sim::SimHost& m_host;
  size_t m_dwFailuresBefore = 0;
  std::string m_sReadBackError;
  size_t m_dwDebugBefore = 0;
};

}  // namespace

JobRunner::JobRunner(const JobSpec& spec, Options options) : m_spec(spec), m_options(std::move(options)) {}

JobReport JobRunner::Run() {
  const auto start = std::chrono::steady_clock::now();
  JobReport report;
  report.sJob = BaseName(m_spec.sJobFile);
  report.qwSeed = m_spec.qwSeed;
  report.qwImageBytes = m_spec.ImageSizeGet();
  report.dwImageBlocks = m_spec.ImageBlocksGet();
  report.dwPatternBlocks = m_spec.sImageFile.empty() ? m_spec.dwPatternBlocks : 0;
  report.dwOtpPages = m_spec.dwOtpPages;
  report.dwWorkSpaceBytes = m_spec.dwWorkSpaceBytes;
  report.usFpgaVersion = m_spec.usFpgaVersion;
  report.ucFpgaRevision = m_spec.ucFpgaRevision;
  report.sFpgaKind = FpgaKindName(sim::FpgaBuild{m_spec.usFpgaVersion, m_spec.ucFpgaRevision});

  std::vector<uint8_t> image;
  std::vector<uint8_t> otp;
  std::vector<std::vector<uint8_t>> parts;
  std::string error;
  const bool loaded = JobImage::Load(m_spec, image, otp, error) && JobImage::PartsLoad(m_spec, parts, error);
  // Named by what was read, when it was read.
  if (!m_spec.sImageFile.empty()) report.imageFile = {BaseName(m_spec.sImageFile), loaded ? Sha256Hex(image) : ""};
  if (!m_spec.sOtpFile.empty()) report.otpFile = {BaseName(m_spec.sOtpFile), loaded ? Sha256Hex(otp) : ""};
  for (size_t i = 0; i < m_spec.vImageParts.size(); ++i) {
    const ImagePartSpec& p = m_spec.vImageParts[i];
    report.vImageParts.push_back({p.dwBlock, p.qwBytes, {BaseName(p.sFile), loaded ? Sha256Hex(parts[i]) : ""}});
  }
  if (!loaded) {
    report.vSteps.push_back({"image", true, false, 0, false, false, error});
    return report;
  }
  ose::DebugClear();
  {
    Session run(m_spec, m_options, std::move(image), std::move(otp), std::move(parts), report);
    run.Steps();
    run.Finish();
    report.dHostSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // An output that cannot be written fails the job.
    if (!run.ReadBackErrorGet().empty())
      report.vSteps.push_back({JobOutput::kReadBack, true, false, 0, false, false, run.ReadBackErrorGet()});
    if (m_options.bDump && !m_options.sOutDir.empty() && !run.DumpsWrite(error))
      report.vSteps.push_back({"dump", true, false, 0, false, false, error});
  }
  report.sDebugText = sim::SimHost::DebugConsoleGet();
  return report;
}

}  // namespace simjob
