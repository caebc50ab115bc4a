// Runs the built nandjob as a user does and collects what it said.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/job/JobTestFiles.h"

namespace testjob {

struct NandjobResult {
  int exitStatus = -1;
  std::string out;
  std::string err;
};

// Runs in the `scratch` folder; `args` go to the shell as written, the
// caller quotes them. `shell` runs first in the same shell (a limit, say).
inline NandjobResult NandjobRun(const TempDir& scratch, const std::string& args, const std::string& shell = "") {
  const std::string out = scratch.Path() + "/.stdout";
  const std::string err = scratch.Path() + "/.stderr";
  const std::string cmd = "cd '" + scratch.Path() + "' && " + (shell.empty() ? "" : shell + " && ") + "'" +
                          NANDJOB_BIN + "' " + args + " >'" + out + "' 2>'" + err + "' </dev/null";
  const int status = std::system(cmd.c_str());
  NandjobResult r;
  r.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = FileRead(out);
  r.err = FileRead(err);
  return r;
}

// report.json without the host time, the one member that differs between
// runs of the same job. A device protocol violation in it fails the test:
// no whole job may misuse the devices' bus, whatever else it shows; only a
// test of the violation report itself passes `violationsExpected`.
inline nlohmann::ordered_json ReportWithoutHostTime(const std::string& dir, bool violationsExpected = false) {
  nlohmann::ordered_json j = nlohmann::ordered_json::parse(FileRead(dir + "/report.json"));
  j.erase("host_seconds");
  if (!violationsExpected && j.contains("violations")) {
    for (const auto& socket : j["violations"].items()) {
      const nlohmann::ordered_json& v = socket.value();
      if (v.is_object() && v.value("count", 0) != 0)
        ADD_FAILURE() << dir << ": device protocol violations on socket " << socket.key() << ": " << v.dump();
    }
  }
  return j;
}

}  // namespace testjob
