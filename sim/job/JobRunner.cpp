#include "sim/job/JobRunner.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <vector>

#include "SW/SRC/include/AlgImagePaging.h"
#include "SW/SRC/include/ImagePageInfo.h"
#include "platform/ose.h"
#include "sim/job/BadBlockSummary.h"
#include "sim/job/JobImage.h"
#include "sim/job/JobWorld.h"

namespace simjob {

namespace {

constexpr uint32_t kDeviceBlocks = 4096;
constexpr uint32_t kOtpFirstSector = 4096;

// One job's run: the world, the host and the report being filled.
class Session {
 public:
  Session(const JobSpec& spec, const JobRunner::Options& options, JobImage& image, JobHost& host, JobReport& report)
      : m_spec(spec), m_options(options), m_image(image), m_host(host), m_report(report), m_world(spec, host) {}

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
    go = go && Step("PowerUp", true, [&] { return alg->PowerUp(); });
    for (JobOperation op : m_spec.vOperations) {
      const char* name = JobOperationName(op);
      if (!go) {
        m_report.vSteps.push_back({name, false, false, 0, false, false, ""});
        continue;
      }
      go = Step(name, true, [&] { return Operation(op, alg, paging); }, op == JobOperation::kIdCheck ? 1 : 0);
    }
    Step("PowerDown", true, [&] { return alg->PowerDown(); });
    Step("signal 4", false, [&] { return m_world.AlgorithmDestroy() ? 0 : -1; });
    if (!m_report.vSteps.back().bPassed) m_report.vSteps.back().sNote = "the module did not answer signal 4";
  }

  void Finish() {
    m_world.ModuleStop();
    m_report.qwDeviceNs = m_world.DeviceTimeNsGet();
    const auto summary = BadBlockSummary::Parse(m_host.EventLog());
    for (uint32_t n = 1; n <= 4; ++n) {
      SocketRecord& s = m_report.aSockets[n - 1];
      simnand::NandDevice* dev = m_world.DeviceGet(n);
      s.bPopulated = dev != nullptr;
      s.bSwitchedOff = m_host.SocketFailedGet(n);
      s.bSummaryPosted = summary[n - 1].bPosted;
      s.bSummaryDisabled = summary[n - 1].bDisabled;
      s.dwSummaryFound = summary[n - 1].dwFound;
      s.vSummaryBlocks = summary[n - 1].vBlocks;
      if (!dev) continue;
      for (uint32_t b = 0; b < kDeviceBlocks; ++b)
        if (dev->FactoryBadGet(b)) s.vFactoryBadBlocks.push_back(b);
    }
  }

  // socketN.bin per populated socket: the raw pages of the blocks asked for.
  bool DumpsWrite(std::string& error) {
    for (uint32_t n = 1; n <= 4; ++n) {
      simnand::NandDevice* dev = m_world.DeviceGet(n);
      if (!dev) continue;
      const std::string path = m_options.sOutDir + "/socket" + std::to_string(n) + ".bin";
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      for (uint32_t b = m_options.dwDumpFirst; b <= m_options.dwDumpLast && out; ++b) {
        for (uint32_t p = 0; p < JobImage::kPagesPerBlock; ++p) {
          const std::vector<uint8_t> page = dev->PageGet(b, p);
          out.write(reinterpret_cast<const char*>(page.data()), static_cast<std::streamsize>(page.size()));
        }
      }
      if (!out) {
        error = "cannot write " + path;
        return false;
      }
    }
    return true;
  }

 private:
  // Runs one step as the host's side of a call does; true when it passed.
  template <typename Fn>
  bool Step(const std::string& name, bool hasResult, Fn fn, int32_t pass = 0) {
    if (m_options.progress) m_options.progress(name);
    m_host.DuringSet(name);
    StepRecord s{name, true, false, 0, false, false, ""};
    int32_t result = 0;
    if (m_host.Run([&] { result = fn(); })) {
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
    m_host.CurrentOperationSet(0);
    m_report.vSteps.push_back(s);
    return s.bPassed;
  }

  int32_t Operation(JobOperation op, ZyrAlgorithm* alg, AlgImagePaging* paging) {
    switch (op) {
      case JobOperation::kIdCheck: return alg->IDCheck();
      case JobOperation::kBlankCheck: return alg->BlankCheck();
      case JobOperation::kErase: return alg->Erase();
      case JobOperation::kProtect: return alg->Protect();
      case JobOperation::kProgram:
        m_host.CurrentOperationSet(HOST_OP_PROGRAM);
        return Windows(op, alg, paging);
      case JobOperation::kVerify:
        m_host.CurrentOperationSet(HOST_OP_VERIFY);
        return Windows(op, alg, paging);
      case JobOperation::kRead: return Windows(op, alg, paging);
    }
    return -1;
  }

  // One call per window; the first nonzero result ends the operation.
  int32_t Windows(JobOperation op, ZyrAlgorithm* alg, AlgImagePaging* paging) {
    std::unique_ptr<std::ofstream> readOut;
    if (op == JobOperation::kRead && !m_options.sOutDir.empty())
      readOut = std::make_unique<std::ofstream>(m_options.sOutDir + "/read.bin", std::ios::binary | std::ios::trunc);
    const uint32_t blocks = m_image.BlocksGet();
    const uint32_t perWindow = std::min(m_spec.dwWindowBlocks, std::max<uint32_t>(blocks, 1));
    std::vector<uint8_t> buf(uint64_t{perWindow} * JobImage::kBlockBytes);
    for (uint32_t first = 0; first < blocks; first += perWindow) {
      const uint32_t count = std::min(perWindow, blocks - first);
      const uint64_t offset = uint64_t{first} * JobImage::kBlockBytes;
      const uint64_t length = uint64_t{count} * JobImage::kBlockBytes;
      if (op == JobOperation::kRead)
        std::fill(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(length), 0xFF);
      else
        m_image.Copy(offset, buf.data(), length);
      int32_t r = 0;
      if (m_host.WindowSelected(first, count)) r = WindowCall(op, alg, paging, buf.data(), length, offset, first, count);
      if (readOut) readOut->write(reinterpret_cast<const char*>(buf.data()), static_cast<std::streamsize>(length));
      if (r != 0) return r;
    }
    const uint32_t otp = m_image.OtpPagesGet();
    if (otp > 0 && m_host.WindowSelected(kOtpFirstSector, otp)) {
      const uint64_t length = uint64_t{otp} * JobImage::kPageBytes;
      if (op == JobOperation::kRead)
        std::fill(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(length), 0xFF);
      else
        m_image.OtpCopy(0, buf.data(), length);
      const int32_t r =
          WindowCall(op, alg, paging, buf.data(), length, JobHost::kOtpImageOffset, kOtpFirstSector, otp);
      if (readOut) readOut->write(reinterpret_cast<const char*>(buf.data()), static_cast<std::streamsize>(length));
      if (r != 0) return r;
    }
    return 0;
  }

  int32_t WindowCall(JobOperation op, ZyrAlgorithm* alg, AlgImagePaging* paging, uint8_t* data, uint64_t length,
                     uint64_t offset, uint32_t first, uint32_t count) {
    ImagePageInfo info{};
    info.beg_data_p = data;
    info.end_data_p = data + length - 1;
    info.beg_offset = static_cast<uint32_t>(offset);
    info.beg_offset_hi = static_cast<uint32_t>(offset >> 32);
    info.beg_sector = first;
    info.num_sectors = count;
    info.paging_mode = 0;
    info.stream_offset = STREAM_OFFSET_FROM_WINDOW;
    // Without the image-paging interface the host can only call the flash
    // layer's forms, which take no window.
    if (!paging) return op == JobOperation::kProgram ? alg->Program() : op == JobOperation::kVerify ? alg->Verify() : alg->Read();
    switch (op) {
      case JobOperation::kProgram: return paging->Program(info);
      case JobOperation::kVerify: return paging->Verify(info);
      default: return paging->Read(info);
    }
  }

  const JobSpec& m_spec;
  const JobRunner::Options& m_options;
  JobImage& m_image;
  JobHost& m_host;
  JobReport& m_report;
  JobWorld m_world;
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
  report.qwImageBytes = m_spec.qwImageBytes;
  report.dwImageBlocks = m_spec.ImageBlocksGet();
  report.dwOtpPages = m_spec.dwOtpPages;
  report.usFpgaVersion = m_spec.usFpgaVersion;
  report.ucFpgaRevision = m_spec.ucFpgaRevision;

  JobImage image;
  std::string error;
  if (!image.Open(m_spec, error)) {
    report.vSteps.push_back({"image", true, false, 0, false, false, error});
    return report;
  }
  ose::DebugClear();
  JobHost host(m_spec, image);
  {
    Session run(m_spec, m_options, image, host, report);
    run.Steps();
    run.Finish();
    report.dHostSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (m_options.bDump && !m_options.sOutDir.empty() && !run.DumpsWrite(error))
      report.vSteps.push_back({"dump", true, false, 0, false, false, error});
  }
  report.vFailures = host.FailuresGet();
  report.vEventLog = host.EventLog();
  report.sDebugText = ose::DebugText();
  return report;
}

}  // namespace simjob
