// nandjob: runs a whole programming job on the simulated programmer.
//
//   nandjob run JOB.json [--out DIR] [--dump-blocks A-B]
//
// Exit status: 0 every operation passed; 1 an operation failed, a socket
// was reported failed, a block of the program range was never programmed, a
// device saw a protocol violation, an error was raised or an output could
// not be written; 2 the job file (or the command line, the output folder
// among it) cannot be used, found before the module is loaded.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "sim/job/JobFileError.h"
#include "sim/job/JobFileParser.h"
#include "sim/job/JobOutput.h"
#include "sim/job/JobRunner.h"
#include "sim/job/JobWorld.h"
#include "sim/job/UnitList.h"

namespace {

constexpr int kExitUnusable = 2;

// The folder named after the job file: its name without the extension.
std::string DefaultOutDir(const std::string& job) {
  const size_t slash = job.rfind('/');
  std::string name = slash == std::string::npos ? job : job.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name.empty() ? "job" : name;
}

int RunJob(const std::string& jobFile, std::string outDir, const std::string* dumpBlocks) {
  if (outDir.empty()) outDir = DefaultOutDir(jobFile);
  // Nothing runs: a report an earlier run left must not pass for this one's.
  auto unusable = [&](const std::string& message) {
    std::cerr << "nandjob: " << message << "\n";
    simjob::JobOutput::EarlierReportRemove(outDir, jobFile);
    return kExitUnusable;
  };
  simjob::JobRunner::Options options;
  if (dumpBlocks) {
    std::string error;
    if (!simjob::UnitList::RangeParse(*dumpBlocks, 0, 4095, options.dwDumpFirst, options.dwDumpLast, error))
      return unusable("--dump-blocks: " + error);
    options.bDump = true;
  }
  simjob::JobSpec spec;
  try {
    spec = simjob::JobFileParser::Parse(jobFile);
  } catch (const simjob::JobFileError& e) {
    return unusable(e.what());
  }
  std::string error;
  if (!simjob::JobOutput::FolderMake(outDir, error)) {
    std::cerr << "nandjob: --out: " << error << "\n";
    return kExitUnusable;
  }
  if (!simjob::JobOutput::InputsCheck(outDir, spec, error)) return unusable("--out: " + error);
  if (!simjob::JobOutput::EarlierRemove(outDir, error)) {
    std::cerr << "nandjob: --out: " << error << "\n";
    return kExitUnusable;
  }
  options.sOutDir = outDir;
  if (::isatty(STDERR_FILENO))
    options.progress = [](const std::string& step) { std::fprintf(stderr, "nandjob: %s ...\n", step.c_str()); };

  const simjob::JobReport report = simjob::JobRunner(spec, options).Run();
  if (!simjob::JobOutput::Write(report, outDir, error)) {
    std::cerr << "nandjob: " << error << "\n";
    return 1;
  }
  std::cout << report.SummaryGet() << "report: " << outDir << "/report.json\n";
  return report.ExitStatusGet();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Runs a programming job on the simulated four-socket NAND gang programmer and reports what it did."};
  app.require_subcommand(1);
  app.footer(
      "Exit status: 0 every operation passed; 1 an operation failed, a socket was reported failed, a block of the "
      "program range was never programmed, a device saw a protocol violation, an error was raised or an output "
      "could not be written; 2 the job file or the command line cannot be used (nothing was run).");
  app.set_version_flag("--version", "nandjob, with the load module " + simjob::JobWorld::ModuleBuildStampGet(),
                       "Print the load module's build stamp and exit");
  CLI::App* run = app.add_subcommand("run", "Run a job file (JSON)");
  std::string jobFile;
  std::string outDir;
  std::string dumpBlocks;
  run->add_option("JOB", jobFile, "The job file")->required();
  CLI::Option* out = run->add_option("--out", outDir,
                                     "Folder for report.json, eventlog.txt, debug.txt, read.bin and the dumps "
                                     "(default: a folder named after the job file); what an earlier run left "
                                     "there is removed");
  CLI::Option* dump = run->add_option(
      "--dump-blocks", dumpBlocks,
      "Write socketN.bin per populated socket: the raw pages (2048 + 64 bytes) of physical blocks A-B");
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help, --version
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // The option parser's errors read like the runner's own.
    std::cerr << "nandjob: " << e.what() << "; see nandjob --help\n";
    return kExitUnusable;
  }
  // Given but empty is a slip, not a request for the default.
  if (out->count() > 0 && outDir.empty()) {
    std::cerr << "nandjob: --out: needs a folder\n";
    return kExitUnusable;
  }
  return RunJob(jobFile, outDir, dump->count() > 0 ? &dumpBlocks : nullptr);
}
