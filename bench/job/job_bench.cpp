// A whole-device job on four sockets: erase, program and verify of an image
// that fills the device, run as nandjob runs it. The simulation must be
// faster than the devices themselves would be: host_s (the time this
// machine took) below device_s (the devices' time on the virtual clock).
#include <benchmark/benchmark.h>

#include <string>

#include "sim/job/JobFileParser.h"
#include "sim/job/JobRunner.h"

namespace {

constexpr const char* kWholeDeviceJob = R"({
  "image": {"pattern": {"blocks": 4096}},
  "params": {"Bad block handling type": 0},
  "operations": ["erase", "program", "verify"]
})";

void BM_WholeDeviceJob(benchmark::State& state) {
  const simjob::JobSpec spec = simjob::JobFileParser::ParseText(kWholeDeviceJob, "whole-device.json");
  simjob::JobReport report;
  for (auto _ : state) {
    report = simjob::JobRunner(spec, {}).Run();
    benchmark::DoNotOptimize(report.qwDeviceNs);
  }
  const double device = static_cast<double>(report.qwDeviceNs) / 1e9;
  state.counters["device_s"] = device;
  state.counters["host_s"] = report.dHostSeconds;
  state.counters["host_per_device"] = device > 0 ? report.dHostSeconds / device : 0;
  if (report.ExitStatusGet() != 0) {
    std::string why = "the job did not pass";
    if (!report.vErrors.empty())
      why += ": error " + std::to_string(report.vErrors.front().dwCode) + " in " + report.vErrors.front().sDuring;
    state.SetLabel(why);
  } else if (report.dHostSeconds >= device) {
    state.SetLabel("SLOWER than the devices");
  }
}
BENCHMARK(BM_WholeDeviceJob)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
