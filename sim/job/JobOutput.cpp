/*
 * Prepares a job's output folder and writes the text files into it. FolderMake comes first, then
 * InputsCheck, then EarlierRemove: the removal unlinks by name, so an input under one of those
 * names would be lost if it were not refused before. Write runs after the job and puts the report
 * last. The methods keep no state and hand back failures as a text in error.
 */
#include "sim/job/JobOutput.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace simjob {

namespace {

// Clearing errno keeps WriteFailure from adding a stale reason. The stream is closed before it is
// tested, because buffered bytes may fail to reach the file only then.
bool FileWrite(const std::string& path, const std::string& text, std::string& error) {
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    error = JobOutput::WriteFailure(path);
    return false;
  }
  return true;
}

// Compares device and inode rather than text, so a link or another spelling of the path still
// matches. An empty path or one that cannot be looked up matches nothing.
bool SameFile(const struct stat& a, const std::string& path) {
  struct stat b {};
  return !path.empty() && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::string JobOutput::WriteFailure(const std::string& path) {
  return "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : "");
}

std::string JobOutput::DumpName(uint32_t socket) { return "socket" + std::to_string(socket) + ".bin"; }

std::vector<std::string> JobOutput::NamesGet() {
  std::vector<std::string> names = {kReport, kEventLog, kDebug, kReadBack};
  for (uint32_t n = 1; n <= 4; ++n) names.push_back(DumpName(n));
  return names;
}

bool JobOutput::FolderMake(const std::string& dir, std::string& error) {
  // Makes one parent after another: "a/b" gives "a", then "a/b". Starting at 1 avoids an empty
  // first part for an absolute path.
  for (size_t at = 1; at <= dir.size(); ++at) {
    if (at != dir.size() && dir[at] != '/') continue;
    const std::string part = dir.substr(0, at);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      error = "cannot make the folder " + part + ": " + std::strerror(errno);
      return false;
    }
  }
  // EEXIST was accepted above even where the name belongs to a plain file, so the final path is
  // checked here. An empty dir also ends here, as the loop never ran.
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = dir + " is not a folder";
    return false;
  }
  if (SameFile(st, "/")) {
    error = dir + " is the root folder; name a folder for the job's files";
    return false;
  }
  return true;
}

bool JobOutput::InputsCheck(const std::string& dir, const JobSpec& spec, std::string& error) {
  std::vector<std::pair<const std::string*, std::string>> inputs = {
      {&spec.sJobFile, "the job file"}, {&spec.sImageFile, "the job's image"}, {&spec.sOtpFile, "the job's OTP part"}};
  for (const ImagePartSpec& part : spec.vImageParts)
    inputs.push_back({&part.sFile, "the job's image part at block " + std::to_string(part.dwBlock)});
  for (const std::string& name : NamesGet()) {
    const std::string path = dir + "/" + name;
    struct stat st {};
    // A name that cannot be looked up is passed over, since there is no file to compare with the
    // inputs.
    if (::stat(path.c_str(), &st) != 0) continue;
    for (const auto& in : inputs) {
      if (!SameFile(st, *in.first)) continue;
      error = path + " is " + in.second + ", and the job would write " + name + " there; choose another folder";
      return false;
    }
  }
  return true;
}

bool JobOutput::EarlierRemove(const std::string& dir, std::string& error) {
  for (const std::string& name : NamesGet()) {
    const std::string path = dir + "/" + name;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      error = "cannot remove " + path + " of an earlier run: " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

void JobOutput::EarlierReportRemove(const std::string& dir, const std::string& jobFile) {
  const std::string path = dir + "/" + kReport;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || SameFile(st, jobFile)) return;
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // Parsing without exceptions turns broken text into a value that is not an object, so such a
  // file stays.
  const nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
  if (j.is_object() && j.contains("job") && j.contains("steps") && j.contains("exit_status")) ::unlink(path.c_str());
}

std::string JobOutput::EventLine(const std::string& post) {
  // Trailing line ends are dropped and inner ones escaped: a, LF, b, CR, LF becomes a\nb.
  size_t end = post.size();
  while (end > 0 && (post[end - 1] == '\n' || post[end - 1] == '\r')) --end;
  std::string line;
  for (size_t i = 0; i < end; ++i) {
    if (post[i] == '\n')
      line += "\\n";
    else if (post[i] != '\r')
      line += post[i];
  }
  return line;
}

// The chain stops at the first file that fails, so error names that one and the later files are
// not written.
bool JobOutput::Write(const JobReport& report, const std::string& dir, std::string& error) {
  std::string log;
  for (const std::string& post : report.vEventLog) log += EventLine(post) + "\n";
  // The report last: it is there only when the whole run's files are. Texts
  // that are not UTF-8 (a job file's name) are written with replacements.
  return FileWrite(dir + "/" + kEventLog, log, error) && FileWrite(dir + "/" + kDebug, report.sDebugText, error) &&
         FileWrite(dir + "/" + kReport,
                   report.ToJson().dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n", error);
}

}  // namespace simjob
