// A whole-device job on four sockets: erase, program and verify of an image
// that fills the device, run as nandjob runs it, on each of the three program
// paths: the standard FPGA build (the processor writes and compares every
// byte through the gang port), an accelerated build (the page sequencer) and
// a super-boost build (the host streams the image into the FPGA's buffer).
// The simulation must be well ahead of the devices: host_s (the time this
// machine took) against device_s (the devices' time on the virtual clock),
// with every bus access the algorithm makes (accesses) and the job's peak
// memory (peak_MB). BENCH_JOB_BLOCKS=n in the environment runs an image of
// n blocks instead, for quick comparisons.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "SW/SRC/include/AlgImagePaging.h"

#include "platform/bus.h"
#include "sim/job/JobFileParser.h"
#include "sim/job/JobImage.h"
#include "sim/job/JobRunner.h"
#include "sim/job/JobWorld.h"

namespace {

struct Path {
  const char* sName;
  uint16_t wVersion;
  uint8_t ucRevision;
  bool bStream;  // super-boost paging: the host streams the image
};

constexpr Path kPaths[] = {
    {"standard", 0x0010, 0, false},
    {"sequencer", 0xF116, 5, false},
    {"super_boost", 0xF117, 2, true},
};

std::string JobText(const Path& p) {
  const char* env = std::getenv("BENCH_JOB_BLOCKS");
  const unsigned long blocks = env && std::strtoul(env, nullptr, 10) ? std::strtoul(env, nullptr, 10) : 4096;
  char text[256];
  std::snprintf(text, sizeof text, R"({
  "fpga": {"version": %u, "revision": %u},
  "image": {"pattern": {"blocks": %lu}},
  "params": {"Bad block handling type": 0},
  "operations": ["erase", "program", "verify"]
})",
                p.wVersion, p.ucRevision, blocks);
  return text;
}

// Peak resident memory from here on: what the previous job freed goes back
// to the system, and the kernel's high-water mark is reset, so that each
// path's job is measured on its own.
void PeakReset() {
  malloc_trim(0);
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

double PeakMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 6, "VmHWM:") == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

struct Outcome {
  uint64_t qwDeviceNs = 0;
  double dHostSeconds = 0;
  std::string sFailure;  // empty: every step passed
};

Outcome RunByRunner(const simjob::JobSpec& spec) {
  const simjob::JobReport report = simjob::JobRunner(spec, {}).Run();
  Outcome o{report.qwDeviceNs, report.dHostSeconds, ""};
  if (report.ExitStatusGet() != 0) {
    o.sFailure = "the job did not pass";
    if (!report.vErrors.empty())
      o.sFailure += ": error " + std::to_string(report.vErrors.front().dwCode) + " in " + report.vErrors.front().sDuring;
  }
  return o;
}

// The same steps as the job runner takes, with the host streaming the image
// in super-boost paging.
Outcome RunStreamed(const simjob::JobSpec& spec) {
  using Op = sim::SimHost::ImageOperation;
  const auto start = std::chrono::steady_clock::now();
  Outcome o;
  std::vector<uint8_t> image, otp;
  if (!simjob::JobImage::Load(spec, image, otp, o.sFailure)) return o;
  simjob::JobWorld world(spec, std::move(image), std::move(otp));
  sim::SimHost& host = world.Host();
  host.SuperBoostPagingSet(true);
  ZyrAlgorithm* alg = world.AlgorithmCreate();
  AlgImagePaging* paging = dynamic_cast<AlgImagePaging*>(alg);
  if (!paging) {
    o.sFailure = "no algorithm object with image paging";
    return o;
  }
  int r = -1;
  const char* failed = nullptr;
  if (!host.Run([&] { alg->Initialize(); }))
    failed = "Initialize";
  else if (!host.Run([&] { r = alg->PowerUp(); }) || r != 0)
    failed = "PowerUp";
  else if (!host.Run([&] { r = alg->Erase(); }) || r != 0)
    failed = "erase";
  else if (host.ImageOperationRun(*paging, Op::kProgram) != 0)
    failed = "program";
  else if (host.ImageOperationRun(*paging, Op::kVerify) != 0)
    failed = "verify";
  else if (!host.Run([&] { r = alg->PowerDown(); }) || r != 0)
    failed = "PowerDown";
  if (!world.AlgorithmDestroy() && !failed) failed = "signal 4";
  world.ModuleStop();
  if (failed) o.sFailure = std::string(failed) + " did not pass";
  if (world.World().Fpga().Stream().LoadsGet() == 0 && !failed) o.sFailure = "the image was not streamed";
  o.qwDeviceNs = world.DeviceTimeNsGet();
  o.dHostSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return o;
}

void BM_WholeDeviceJob(benchmark::State& state) {
  const Path& path = kPaths[state.range(0)];
  state.SetLabel(path.sName);
  const simjob::JobSpec spec = simjob::JobFileParser::ParseText(JobText(path), "whole-device.json");
  Outcome o;
  uint64_t accesses = 0;
  double peak = 0;
  for (auto _ : state) {
    PeakReset();
    const uint64_t before = bus::AccessCount();
    o = path.bStream ? RunStreamed(spec) : RunByRunner(spec);
    accesses = bus::AccessCount() - before;
    peak = PeakMegabytes();
    benchmark::DoNotOptimize(o.qwDeviceNs);
  }
  const double device = static_cast<double>(o.qwDeviceNs) / 1e9;
  state.counters["device_s"] = device;
  state.counters["host_s"] = o.dHostSeconds;
  state.counters["host_per_device"] = device > 0 ? o.dHostSeconds / device : 0;
  state.counters["accesses"] = static_cast<double>(accesses);
  state.counters["peak_MB"] = peak;
  if (!o.sFailure.empty())
    state.SetLabel(std::string(path.sName) + ": " + o.sFailure);
  else if (o.dHostSeconds >= device)
    state.SetLabel(std::string(path.sName) + ": SLOWER than the devices");
}
BENCHMARK(BM_WholeDeviceJob)
    ->ArgName("path")
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
