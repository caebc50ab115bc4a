// A whole-device job on four sockets: erase, program and verify of an image
// that fills the device, run as nandjob runs it, on each of the three program
// paths: the standard FPGA build (the processor writes and compares every
// byte through the gang port), an accelerated build (the page sequencer) and
// a super-boost build (the host streams the image into the FPGA's buffer);
// the report names the path each pass ran on.
// The simulation must be well ahead of the devices: host_s (the time this
// machine took) against device_s (the devices' time on the virtual clock),
// with every bus access the algorithm makes (accesses) and the job's peak
// memory (peak_MB). BENCH_JOB_BLOCKS=n in the environment runs an image of
// n blocks instead, for quick comparisons.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/bus.h"
#include "sim/job/JobFileParser.h"
#include "sim/job/JobRunner.h"

namespace {

struct Path {
  const char* sName;  // as the report names the page path
  uint16_t wVersion;
  uint8_t ucRevision;
};

constexpr Path kPaths[] = {
    {"standard", 0x0010, 0},
    {"sequencer", 0xF116, 5},
    {"super-boost", 0xF117, 2},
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
  std::string sFailure;  // empty: every step passed on the path asked for
};

Outcome Run(const simjob::JobSpec& spec, const Path& path) {
  const simjob::JobReport report = simjob::JobRunner(spec, {}).Run();
  Outcome o{report.qwDeviceNs, report.dHostSeconds, ""};
  if (report.ExitStatusGet() != 0) {
    o.sFailure = "the job did not pass";
    if (!report.vErrors.empty())
      o.sFailure += ": error " + std::to_string(report.vErrors.front().dwCode) + " in " + report.vErrors.front().sDuring;
    return o;
  }
  for (const simjob::StepRecord& step : report.vSteps)
    if ((step.sName == "program" || step.sName == "verify") && step.sPath != path.sName)
      o.sFailure = step.sName + " ran on the " + step.sPath + " path";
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
    o = Run(spec, path);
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
