#include "sim/job/JobRunner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "SW/SRC/include/AlgImagePaging.h"
#include "SW/SRC/include/ImagePageInfo.h"
#include "platform/ose.h"
#include "sim/job/BadBlockSummary.h"
#include "sim/job/JobImage.h"
#include "sim/job/JobOutput.h"
#include "sim/job/JobWorld.h"

namespace simjob {

namespace {

constexpr uint32_t kDeviceBlocks = 4096;

// One job's run: the world, its host and the report being filled.
class Session {
 public:
  Session(const JobSpec& spec, const JobRunner::Options& options, std::vector<uint8_t> image, std::vector<uint8_t> otp,
          std::vector<std::vector<uint8_t>> parts, JobReport& report)
      : m_spec(spec),
        m_options(options),
        m_report(report),
        m_bOtp(!otp.empty()),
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

  // "FIRST to LAST" of a pass's first line: a pass that ends before it
  // starts ran over no block.
  static bool PassEmpty(const char* range) {
    char* rest = nullptr;
    const long first = std::strtol(range, &rest, 10);
    if (rest == range || std::strncmp(rest, " to ", 4) != 0) return false;
    return std::strtol(rest + 4, nullptr, 10) < first;
  }

  // The page paths the step's calls ran on, from the line each path starts
  // with on the debug console; a pass over no block (a window past the
  // scheme's blocks, such as the OTP window) does not count. Empty when none
  // ran.
  std::string PagePathRan() const {
    static const std::pair<const char*, const char*> kStarts[] = {
        {"StdNand::Program() blk ", "standard"},     {"StdNand::Verify() blk ", "standard"},
        {"StdNand::BlankCheck_Std()", "standard"},   {"StdNand::Program_SM() blk ", "sequencer"},
        {"StdNand::Verify_SM() blk ", "sequencer"},  {"StdNand::BlankCheck_SM()", "sequencer"},
        {"StdNand::PV_SB runs blk ", "super-boost"},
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

  // Runs one step as the host's side of a call does; true when it passed.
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
    if (op == sim::SimHost::ImageOperation::kRead) ReadBackWrite();
    if (op == sim::SimHost::ImageOperation::kProgram) {
      std::vector<uint32_t>& all = m_report.vLeftOut;
      const std::vector<uint32_t>& left = m_host.LeftOutGet();
      all.insert(all.end(), left.begin(), left.end());
      std::sort(all.begin(), all.end());
      all.erase(std::unique(all.begin(), all.end()), all.end());
    }
    const bool passed = End(name, true, ended, result, 0);
    if (op != sim::SimHost::ImageOperation::kRead) m_report.vSteps.back().sPath = PagePathRan();
    return passed;
  }

  void Begin(const std::string& name) {
    if (m_options.progress) m_options.progress(name);
    m_dwFailuresBefore = m_host.FailuresGet().size();
    m_dwDebugBefore = sim::SimHost::DebugConsoleGet().size();
  }

  bool End(const std::string& name, bool hasResult, bool ended, int32_t result, int32_t pass) {
    StepRecord s{name, true, false, 0, false, false, ""};
    if (ended) {
      s.bHasResult = hasResult;
      s.lResult = result;
      s.bPassed = result == pass;
      if (!s.bPassed && !hasResult) s.sNote = "failed";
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
    }
    m_report.vSteps.push_back(s);
    return s.bPassed;
  }

  // read.bin: what the host received, the image's blocks and, with an OTP
  // part, the OTP sectors.
  void ReadBackWrite() {
    if (m_options.sOutDir.empty()) return;
    const std::vector<uint8_t>& back = m_host.ReadBackGet();
    const size_t main = size_t{m_spec.ImageBlocksGet()} * JobImage::kBlockBytes;
    const size_t length = std::min(back.size(), m_bOtp ? back.size() : main);
    const std::string path = m_options.sOutDir + "/" + JobOutput::kReadBack;
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(back.data()), static_cast<std::streamsize>(length));
    out.close();
    if (!out) m_sReadBackError = JobOutput::WriteFailure(path);
  }

  const JobSpec& m_spec;
  const JobRunner::Options& m_options;
  JobReport& m_report;
  bool m_bOtp;
  JobWorld m_world;
  sim::SimHost& m_host;
  size_t m_dwFailuresBefore = 0;
  std::string m_sReadBackError;
  size_t m_dwDebugBefore = 0;
};

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

JobRunner::JobRunner(const JobSpec& spec, Options options) : m_spec(spec), m_options(std::move(options)) {}

JobReport JobRunner::Run() {
  const auto start = std::chrono::steady_clock::now();
  JobReport report;
  report.sJob = BaseName(m_spec.sJobFile);
  report.qwSeed = m_spec.qwSeed;
  report.qwImageBytes = m_spec.ImageSizeGet();
  for (const ImagePartSpec& p : m_spec.vImageParts)
    report.vImageParts.push_back({p.dwBlock, p.qwBytes});
  report.dwImageBlocks = m_spec.ImageBlocksGet();
  report.dwOtpPages = m_spec.dwOtpPages;
  report.dwWorkSpaceBytes = m_spec.dwWorkSpaceBytes;
  report.usFpgaVersion = m_spec.usFpgaVersion;
  report.ucFpgaRevision = m_spec.ucFpgaRevision;

  std::vector<uint8_t> image;
  std::vector<uint8_t> otp;
  std::vector<std::vector<uint8_t>> parts;
  std::string error;
  if (!JobImage::Load(m_spec, image, otp, error) || !JobImage::PartsLoad(m_spec, parts, error)) {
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
